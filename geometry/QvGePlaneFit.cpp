#include "geometry/QvGePlaneFit.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvError.h"

#include <algorithm>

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

QvGeStatus planeOfCurves(const QvGeCurve3d* const* curves, int count, QvGePlane& plane, const QvGeTolerance& tol)
{
  if (!curves)
    return kGeStatusDegenerateAxes;
  const QvGeStatus status = fitPlaneToCurves(curves, count, plane, tol);
  if (status != kGeStatusOk)
    return status;
  return verifyCurvesInPlane(curves, count, plane, tol);
}

QvGeStatus fitPlaneToCurves(const QvGeCurve3d* const* curves, int count, QvGePlane& plane, const QvGeTolerance& tol)
{
  QvGePoint3dArray points(static_cast<std::uint32_t>(std::max(count, 0)), 8);
  for (int i = 0; curves && i < count; ++i)
  {
    if (!curves[i])
      continue;
    const QvGeCurve3d& curve = *curves[i];
    bool done = false;
    switch (curve.kind())
    {
    case kGeCircArc3d:
      static_cast<const QvGeCircArc3d&>(curve).fillPlane(plane);
      done = true;
      break;
    case kGeEllipArc3d:
      static_cast<const QvGeEllipArc3d&>(curve).fillPlane(plane);
      done = true;
      break;
    case kGeNurbCurve3d:
      points.clear();
      curve.samplePointsByCount(10, points);
      break;
    default:
      break;
    }
    QvGePoint3d start;
    if (curve.getStartPoint(start))
      points.append(start);
    if (done)
      return kGeStatusOk;
  }
  const QvGeStatus status = fitPlaneToPoints(points.dataOrNull(), static_cast<int>(points.length()), plane, tol);
  if (status != kGeStatusOk)
    return status;

  // The points in the coordinates of a frame on the plane tell which way they run;
  // the frame's inverse takes them there (the frame itself maps plane to world).
  QvGePoint3d origin;
  QvGeVector3d u;
  QvGeVector3d normal;
  plane.getOriginAxisNormal(origin, u, normal);
  const QvGeVector3d v = normal.cross(u);
  QvGeMatrix4x4 frame;
  frame.assignAxes(origin, u, v, normal);
  const QvGeMatrix4x4 toPlane = frame.inverseCopy();
  QvGePoint3d* p = points.writableData();
  for (std::uint32_t i = 0; i < points.length(); ++i)
    p[i].applyMatrix(toPlane);
  if (doubledSignedArea(points) < 0.0)
    plane.setFromOriginAndAxes(origin, u, -v);
  return kGeStatusOk;
}

QvGeStatus verifyCurvesInPlane(const QvGeCurve3d* const* curves, int count, const QvGePlane& plane,
                               const QvGeTolerance& tol)
{
  for (int i = 0; curves && i < count; ++i)
  {
    if (!curves[i])
      continue;
    const QvGeCurve3d& curve = *curves[i];
    bool inPlane = true;
    switch (curve.kind())
    {
    case kGeCircArc3d:
    {
      const auto& arc = static_cast<const QvGeCircArc3d&>(curve);
      inPlane =
          plane.containsPoint(arc.center(), geGlobalTolerance) && arc.normal().parallelWithin(plane.normal(), tol);
      break;
    }
    case kGeEllipArc3d:
    {
      const auto& arc = static_cast<const QvGeEllipArc3d&>(curve);
      inPlane = plane.containsPoint(arc.centerPoint(), tol) && arc.normalVector().parallelWithin(plane.normal(), tol);
      break;
    }
    case kGeLineSeg3d:
    {
      const auto& segment = static_cast<const QvGeLineSeg3d&>(curve);
      inPlane = plane.containsPoint(segment.startPoint(), tol) && plane.containsPoint(segment.endPoint(), tol);
      break;
    }
    case kGeNurbCurve3d:
    {
      const auto& nurb = static_cast<const QvGeNurbCurve3d&>(curve);
      for (std::int32_t k = 0; k < nurb.controlPointCount() && inPlane; ++k)
        inPlane = plane.containsPoint(nurb.controlPoint(k), tol);
      break;
    }
    default:
      break;
    }
    if (!inPlane)
      return kGeStatusNonCoplanar;
  }
  return kGeStatusOk;
}

QvGeNurbCurve2d nurbCurveWithoutZ(const QvGeNurbCurve3d& curve)
{
  std::int32_t degree = 0;
  bool rational = false;
  bool periodic = false;
  QvGeKnotSequence knots;
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  curve.getNurbsData(degree, rational, periodic, knots, points, weights);
  knots.setTolerance(1e-9);
  QvGePoint2dArray planar;
  planar.reserve(points.length());
  for (const QvGePoint3d& p : points)
    planar.append(QvGePoint2d(p.x, p.y));
  return QvGeNurbCurve2d(degree, knots, planar, weights, periodic);
}

bool nurbCurveToPlane2d(const QvGeNurbCurve3d& curve, QvGePlane& plane, QvGeNurbCurve2d& result,
                        const QvGeTolerance& tol)
{
  QvGeNurbCurve3d copy(curve);
  if (!copy.containingPlane(plane, tol))
    return false;
  copy.applyMatrix(QvGeMatrix4x4::inverseFrameOfPlanarEnt(plane));
  result = nurbCurveWithoutZ(copy);
  return true;
}
