#pragma once
#include <algorithm>
#include <cmath>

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

  // Same flags and both values within 1e-10, whether or not a value applies.
  bool isEqualTo(const QvGeParamRange& other) const
  {
    return boundedBelow == other.boundedBelow && boundedAbove == other.boundedAbove &&
           std::fabs(lower - other.lower) <= 1e-10 && std::fabs(upper - other.upper) <= 1e-10;
  }

  // False when the ranges are disjoint; touching ranges meet in one value. The
  // result keeps its own tolerance.
  bool intersectWith(const QvGeParamRange& other, QvGeParamRange& result) const
  {
    if ((boundedAbove && other.boundedBelow && other.lower > upper) ||
        (boundedBelow && other.boundedAbove && lower > other.upper))
      return false;
    const QvGeParamRange a = *this;
    result.upper = a.boundedAbove && other.boundedAbove ? std::min(a.upper, other.upper)
                   : a.boundedAbove                     ? a.upper
                   : other.boundedAbove                 ? other.upper
                                                        : 0.0;
    result.lower = a.boundedBelow && other.boundedBelow ? std::max(a.lower, other.lower)
                   : a.boundedBelow                     ? a.lower
                   : other.boundedBelow                 ? other.lower
                                                        : 0.0;
    result.boundedAbove = a.boundedAbove || other.boundedAbove;
    result.boundedBelow = a.boundedBelow || other.boundedBelow;
    return true;
  }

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
