#pragma once

// The parameter interval of a curve. Each bound applies only when its flag is set.
struct QvGeParamRange
{
  constexpr QvGeParamRange() = default;
  constexpr QvGeParamRange(double lowerBound, double upperBound)
      : lower(lowerBound)
      , upper(upperBound)
      , boundedAbove(true)
      , boundedBelow(true)
  {
  }

  // Both setters leave the tolerance as the caller set it.
  void setBounded(double lowerBound, double upperBound)
  {
    lower = lowerBound;
    upper = upperBound;
    boundedAbove = true;
    boundedBelow = true;
  }
  void setUnbounded()
  {
    lower = 0.0;
    upper = 0.0;
    boundedAbove = false;
    boundedBelow = false;
  }

  bool isBounded() const { return boundedAbove && boundedBelow; }

  // The linear entities' range test: outside only beyond a bound by more than the
  // interval's own tolerance.
  bool isOutside(double t) const
  {
    return (boundedBelow && t <= lower - tolerance) || (boundedAbove && t >= upper + tolerance);
  }

  double lower = 0.0;
  double upper = 0.0;
  // Used only by the linear entities' range tests.
  double tolerance = 1e-12;
  bool boundedAbove = false;
  bool boundedBelow = false;
};
