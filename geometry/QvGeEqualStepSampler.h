#pragma once
#include "geometry/QvGeParamRange.h"
#include "geometry/QvGeTolerance.h"

// Appends count points at equal parameter steps over a bounded range, leaving out
// the end of a closed curve: the default sampling of the 2D and 3D curve bases.
template <class Curve, class PointArray>
void appendEqualStepSamples(const Curve& curve, const QvGeParamRange& range, int count, PointArray& points)
{
  points.reserve(points.length() + static_cast<unsigned>(count));
  points.append(curve.evaluate(range.lower));
  if (count == 1)
    return;
  const double step = (range.upper - range.lower) / (count - 1);
  double t = range.lower;
  for (int k = 1; k <= count - 2; ++k)
  {
    t += step;
    points.append(curve.evaluate(t));
  }
  if (!curve.isClosedCurve(geGlobalTolerance))
    points.append(curve.evaluate(range.upper));
}
