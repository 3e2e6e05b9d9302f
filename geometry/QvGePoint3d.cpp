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
  *this = m.mapPoint(*this);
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
  return m.mapPoint(p);
}

bool isFinite(const QvGePoint3d& p)
{
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
