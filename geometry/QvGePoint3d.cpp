#include "geometry/QvGePoint3d.h"

#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlanarEnt.h"
#include "runtime/QvResult.h"

#include <cmath>

QvGePoint3d& QvGePoint3d::setToZero()
{
  return set(0.0, 0.0, 0.0);
}

QvGePoint3d& QvGePoint3d::set(double xValue, double yValue, double zValue)
{
  x = xValue;
  y = yValue;
  z = zValue;
  return *this;
}

QvGePoint3d& QvGePoint3d::operator+=(const QvGeVector3d& v)
{
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

QvGePoint3d& QvGePoint3d::operator-=(const QvGeVector3d& v)
{
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

QvGePoint3d& QvGePoint3d::addInto(const QvGeVector3d& v, QvGePoint3d& out) const
{
  out = *this + v;
  return out;
}

QvGeVector3d& QvGePoint3d::subtractInto(const QvGePoint3d& p, QvGeVector3d& out) const
{
  out = *this - p;
  return out;
}

double QvGePoint3d::distance(const QvGePoint3d& p) const
{
  const double dx = x - p.x;
  const double dy = y - p.y;
  const double dz = z - p.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool QvGePoint3d::coincides(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  return distance(p) <= tol.equalPoint;
}

QvGePoint3d& QvGePoint3d::applyMatrix(const QvGeMatrix4x4& m)
{
  const double px = x;
  const double py = y;
  const double pz = z;
  // No guard for w = 0: callers that pass projective matrices keep points off the
  // vanishing plane.
  const double w = m(3, 0) * px + m(3, 1) * py + m(3, 2) * pz + m(3, 3);
  x = (m(0, 0) * px + m(0, 1) * py + m(0, 2) * pz + m(0, 3)) / w;
  y = (m(1, 0) * px + m(1, 1) * py + m(1, 2) * pz + m(1, 3)) / w;
  z = (m(2, 0) * px + m(2, 1) * py + m(2, 2) * pz + m(2, 3)) / w;
  return *this;
}

QvGePoint3d& QvGePoint3d::rotateAbout(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre)
{
  return applyMatrix(QvGeMatrix4x4::rotationOf(angle, axis, centre));
}

QvGePoint3d QvGePoint3d::projectAlong(const QvGePlanarEnt& plane, const QvGeVector3d& direction) const
{
  QvGeLine3d line;
  line.assignPointDirection(*this, direction);
  QvGePoint3d result;
  // The intersection also fails when rounding puts a far point just off the line;
  // only a direction parallel to the plane is an error.
  if (!plane.intersectLine(line, result, geGlobalTolerance) &&
      std::fabs(line.unitDirection().dot(plane.normal())) <= geGlobalTolerance.equalPoint)
    geErrorHook(eInvalidAxis);
  return result;
}

QvGePoint3d QvGePoint3d::projectOntoPlane(const QvGePlanarEnt& plane) const
{
  return projectAlong(plane, plane.normal());
}

QvGePoint3d multiplyMatrixPoint(const QvGeMatrix4x4& m, const QvGePoint3d& p)
{
  QvGePoint3d result(p);
  return result.applyMatrix(m);
}
