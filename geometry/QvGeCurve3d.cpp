#include "geometry/QvGeCurve3d.h"

#include "geometry/QvGeEqualStepSampler.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGePolyline3d.h"
#include "runtime/QvResult.h"

#include <limits>

bool QvGeCurve3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeCurve3d || QvGeEntity3d::matchesKind(kind);
}

QvGeKind QvGeCurve3d::kind() const
{
  return kGeCurve3d;
}

bool QvGeCurve3d::setParamRange(const QvGeParamRange& range)
{
  return false;
}

QvGeCurve3d& QvGeCurve3d::reverseParameter()
{
  geErrorHook(eNotImplemented);
  return *this;
}

double QvGeCurve3d::distanceToPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  return p.distance(nearestPoint(p, tol));
}

QvGePoint3d QvGeCurve3d::nearestPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  QvGeParamRange range;
  getParamRange(range);
  if (!range.isBounded())
  {
    geErrorHook(eNotImplemented);
    return QvGePoint3d::originPoint;
  }
  QvGePoint3dArray points;
  QvGeDoubleArray params;
  samplePointsBetween(range.lower, range.upper, tol.equalPoint, points, &params);
  if (points.isEmpty())
  {
    geErrorHook(eDegenerateGeometry);
    return QvGePoint3d::originPoint;
  }
  // A single sample forms no chord: it is itself the nearest point.
  if (points.length() == 1)
    return points[0];
  double bestDistance = std::numeric_limits<double>::max();
  QvGePoint3d best;
  for (unsigned i = 1; i < points.length(); ++i)
  {
    const QvGePoint3d candidate = QvGeLineSeg3d(points[i - 1], points[i]).nearestPoint(p, tol);
    const double distance = (candidate - p).normSquared();
    if (distance < bestDistance)
    {
      bestDistance = distance;
      best = candidate;
    }
  }
  return best;
}

void QvGeCurve3d::boundingBlock(QvGeBoundBlock3d& block) const
{
  QvGePolyline3d(*this, 0.0).boundingBlock(block);
}

double QvGeCurve3d::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  return 0.0;
}

bool QvGeCurve3d::isClosedCurve(const QvGeTolerance& tol) const
{
  QvGePoint3d start;
  QvGePoint3d end;
  return getStartPoint(start) && getEndPoint(end) && start.coincides(end, tol);
}

bool QvGeCurve3d::containingPlane(QvGePlane& plane, const QvGeTolerance& tol) const
{
  return QvGePolyline3d(*this, tol.equalPoint).containingPlane(plane, tol);
}

bool QvGeCurve3d::getLine(QvGeLine3d& line, const QvGeTolerance& tol) const
{
  return QvGePolyline3d(*this, tol.equalPoint).getLine(line, tol);
}

double QvGeCurve3d::lengthBetween(double from, double to, const QvGeTolerance& tol) const
{
  QvGePoint3dArray points;
  samplePointsBetween(from, to, 0.0, points, nullptr);
  double length = 0.0;
  for (unsigned i = 1; i < points.length(); ++i)
    length += points[i - 1].distance(points[i]);
  return length;
}

double QvGeCurve3d::paramAtDistance(double datum, double length, bool forward, const QvGeTolerance& tol) const
{
  QvGeParamRange range;
  getParamRange(range);
  QvGePoint3dArray points;
  QvGeDoubleArray params;
  if (forward)
  {
    samplePointsBetween(datum, range.upper, tol.equalPoint, points, &params);
    double accumulated = 0.0;
    for (unsigned i = 1; i < points.length(); ++i)
    {
      const double previous = accumulated;
      accumulated += points[i - 1].distance(points[i]);
      if (accumulated > length)
        return params[i - 1] + (params[i] - params[i - 1]) * (length - previous) / (accumulated - previous);
    }
    return range.upper;
  }
  samplePointsBetween(range.lower, datum, tol.equalPoint, points, &params);
  double accumulated = 0.0;
  for (unsigned i = points.length(); i-- > 1;)
  {
    const double previous = accumulated;
    accumulated += points[i].distance(points[i - 1]);
    if (accumulated > length)
      return params[i] - (params[i] - params[i - 1]) * (length - previous) / (accumulated - previous);
  }
  return range.lower;
}

bool QvGeCurve3d::areaBetween(double from, double to, double& area, const QvGeTolerance& tol) const
{
  const QvGePolyline3d approximation(*this, tol.equalPoint);
  if (from == to)
    return approximation.areaBetween(from, to, area, tol);
  return approximation.areaBetween(approximation.paramAtPoint(evaluate(from), tol),
                                   approximation.paramAtPoint(evaluate(to), tol), area, tol);
}

void QvGeCurve3d::samplePointsByCount(int count, QvGePoint3dArray& points) const
{
  QvGeParamRange range;
  getParamRange(range);
  if (range.isBounded() && count > 0)
    appendEqualStepSamples(*this, range, count, points);
}
