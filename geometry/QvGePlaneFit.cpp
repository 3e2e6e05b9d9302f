#include "geometry/QvGePlaneFit.h"

#include "geometry/QvGePlane.h"
#include "runtime/QvError.h"

namespace
{
double coordinate(const QvGePoint3d& p, int axis)
{
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}
}

QvGeStatus fitPlaneToPoints(const QvGePoint3d* points, int count, QvGePlane& plane, const QvGeTolerance& tol)
{
  if (!points || count <= 0)
    return kGeStatusDegenerateAxes;

  // The pair of points farthest apart along the axis of largest spread; the first
  // point found wins ties.
  int lowest[3] = {0, 0, 0};
  int highest[3] = {0, 0, 0};
  for (int i = 1; i < count; ++i)
    for (int axis = 0; axis < 3; ++axis)
    {
      if (coordinate(points[i], axis) < coordinate(points[lowest[axis]], axis))
        lowest[axis] = i;
      if (coordinate(points[i], axis) > coordinate(points[highest[axis]], axis))
        highest[axis] = i;
    }
  double spread[3];
  for (int axis = 0; axis < 3; ++axis)
    spread[axis] = coordinate(points[highest[axis]], axis) - coordinate(points[lowest[axis]], axis);
  int chosen = 1;
  if (spread[1] < spread[0])
    chosen = 0;
  if (spread[chosen] <= spread[2])
    chosen = 2;
  const QvGePoint3d& a = points[lowest[chosen]];
  const QvGePoint3d& b = points[highest[chosen]];
  if (a.coincides(b, geGlobalTolerance))
    return kGeStatusCoincidentPoints;

  const QvGeVector3d d = b - a;
  double farthest = -1.0;
  QvGeVector3d normal;
  for (int i = 0; i < count; ++i)
  {
    const QvGeVector3d c = d.cross(points[i] - a);
    if (c.normSquared() > farthest)
    {
      farthest = c.normSquared();
      normal = c;
    }
  }
  if (farthest <= d.normSquared() * tol.equalPoint * tol.equalPoint)
    return kGeStatusDegenerateAxes;

  const double lengthBound = d.norm() * tol.equalPoint;
  normal.makeUnit(QvGeTolerance(lengthBound, tol.equalPoint)).makeUnit(geGlobalTolerance);
  const QvGeVector3d u = normal.orthogonalVector();
  plane.setFromOriginAndAxes(a + d / 2.0, u, normal.cross(u));
  for (int i = 0; i < count; ++i)
    if (!plane.containsPoint(points[i], tol))
      return kGeStatusNonCoplanar;
  return kGeStatusOk;
}

QvGeStatus normalOfPoints(const QvGePoint3d* points, int count, QvGeVector3d* normal, const QvGeTolerance& tol)
{
  QvGePlane plane(QvGePlane::xyPlane);
  const QvGeStatus status = fitPlaneToPoints(points, count, plane, tol);
  if (status == kGeStatusOk && normal)
    *normal = plane.normal().isEqualWithin(QvGeVector3d::zAxisVector, tol) ? QvGeVector3d::zAxisVector : plane.normal();
  return status;
}

QvGeStatus normalOfPointArray(const QvGePoint3dArray& points, QvGeVector3d& normal, const QvGeTolerance& tol)
{
  return normalOfPoints(points.dataOrNull(), static_cast<int>(points.length()), &normal, tol);
}

double doubledSignedArea(const QvGePoint3dArray& points)
{
  if (points.isEmpty())
    throw QvError_InvalidIndex();
  double sum = 0.0;
  const unsigned count = points.length();
  for (unsigned i = 0; i + 1 < count; ++i)
    sum += points[i].x * points[i + 1].y - points[i + 1].x * points[i].y;
  const QvGePoint3d& first = points[0];
  const QvGePoint3d& last = points[count - 1];
  if (!last.coincides(first, geGlobalTolerance))
    sum += last.x * first.y - first.x * last.y;
  return sum;
}
