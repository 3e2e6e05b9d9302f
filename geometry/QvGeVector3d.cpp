#include "geometry/QvGeVector3d.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlanarEnt.h"
#include "geometry/QvGeVector2d.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <cmath>

QvGeOrthoVectorHook geOrthoVectorHook = arbitraryAxisOrthoVector;

QvGeVector3d& QvGeVector3d::operator+=(const QvGeVector3d& v)
{
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

QvGeVector3d& QvGeVector3d::operator-=(const QvGeVector3d& v)
{
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

QvGeVector3d& QvGeVector3d::operator*=(double s)
{
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

QvGeVector3d& QvGeVector3d::operator/=(double s)
{
  x /= s;
  y /= s;
  z /= s;
  return *this;
}

double QvGeVector3d::norm() const
{
  const double m = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
  if (m == 0.0)
    return 0.0;
  const double sx = x / m;
  const double sy = y / m;
  const double sz = z / m;
  return m * std::sqrt(sx * sx + sy * sy + sz * sz);
}

bool QvGeVector3d::isZeroLength(const QvGeTolerance& tol) const
{
  return normSquared() <= tol.equalVector * tol.equalVector;
}

QvGeVector3d QvGeVector3d::unitCopy(const QvGeTolerance& tol) const
{
  QvGeVector3d copy(*this);
  return copy.makeUnit(tol);
}

QvGeVector3d& QvGeVector3d::makeUnit(const QvGeTolerance& tol)
{
  const double length = norm();
  if (length <= tol.equalVector)
  {
    geErrorHook(eInvalidInput);
    return *this;
  }
  return *this /= length;
}

QvGeVector3d& QvGeVector3d::makeUnitStatus(const QvGeTolerance& tol, QvGeUnitStatus& status)
{
  const double length = norm();
  if (length > tol.equalVector)
  {
    *this /= length;
    status = kGeUnitOk;
  }
  else
  {
    status = kGeUnitFirstZero;
  }
  return *this;
}

double QvGeVector3d::unitizeReturningLength()
{
  const double length = norm();
  if (length > 0.0)
    *this /= length;
  return length;
}

bool QvGeVector3d::isEqualWithin(const QvGeVector3d& v, const QvGeTolerance& tol) const
{
  return std::fabs(x - v.x) <= tol.equalVector && std::fabs(y - v.y) <= tol.equalVector &&
         std::fabs(z - v.z) <= tol.equalVector;
}

namespace
{
// Shared by the parallel and same-direction tests; false for a zero vector.
bool directionsMatch(const QvGeVector3d& a, const QvGeVector3d& b, bool eitherSense,
                     const QvGeTolerance& tol, QvGeUnitStatus& status)
{
  const double lengthA = a.norm();
  const double lengthB = b.norm();
  if (lengthA <= tol.equalVector)
  {
    status = kGeUnitFirstZero;
    return false;
  }
  if (lengthB <= tol.equalVector)
  {
    status = kGeUnitSecondZero;
    return false;
  }
  status = kGeUnitOk;
  const QvGeVector3d unitA = a / lengthA;
  const QvGeVector3d unitB = b / lengthB;
  if (unitA.isEqualWithin(unitB, tol))
    return true;
  return eitherSense && unitA.isEqualWithin(-unitB, tol);
}
}

bool QvGeVector3d::parallelWithin(const QvGeVector3d& v, const QvGeTolerance& tol) const
{
  QvGeUnitStatus status;
  return parallelWithin(v, tol, status);
}

bool QvGeVector3d::parallelWithin(const QvGeVector3d& v, const QvGeTolerance& tol,
                                  QvGeUnitStatus& status) const
{
  return directionsMatch(*this, v, true, tol, status);
}

bool QvGeVector3d::codirectionalWithin(const QvGeVector3d& v, const QvGeTolerance& tol) const
{
  QvGeUnitStatus status;
  return codirectionalWithin(v, tol, status);
}

bool QvGeVector3d::codirectionalWithin(const QvGeVector3d& v, const QvGeTolerance& tol,
                                       QvGeUnitStatus& status) const
{
  return directionsMatch(*this, v, false, tol, status);
}

bool QvGeVector3d::perpendicularWithin(const QvGeVector3d& v, const QvGeTolerance& tol) const
{
  QvGeUnitStatus status;
  return perpendicularWithin(v, tol, status);
}

bool QvGeVector3d::perpendicularWithin(const QvGeVector3d& v, const QvGeTolerance& tol,
                                       QvGeUnitStatus& status) const
{
  QvGeVector3d unitA(*this);
  QvGeVector3d unitB(v);
  QvGeUnitStatus unitStatus;
  unitA.makeUnitStatus(tol, unitStatus);
  if (unitStatus != kGeUnitOk)
  {
    status = kGeUnitFirstZero;
    return true;
  }
  unitB.makeUnitStatus(tol, unitStatus);
  if (unitStatus != kGeUnitOk)
  {
    status = kGeUnitSecondZero;
    return true;
  }
  status = kGeUnitOk;
  return std::fabs(unitA.dot(unitB)) <= tol.equalVector;
}

double QvGeVector3d::angleBetween(const QvGeVector3d& v) const
{
  const double length = norm();
  const double otherLength = v.norm();
  if (!(length * otherLength > 0.0))
    return 0.0;
  // atan2 of sine and cosine keeps full precision near 0 and π, where the arc
  // cosine of the cosine loses half the digits.
  const QvGeVector3d a = *this / length;
  const QvGeVector3d b = v / otherLength;
  return std::atan2(a.cross(b).norm(), a.dot(b));
}

double QvGeVector3d::angleAround(const QvGeVector3d& v, const QvGeVector3d& reference) const
{
  const double angle = angleBetween(v);
  if (cross(v).dot(reference) >= -1e-10)
    return angle;
  return kGeTwoPi - angle;
}

QvGeVector3d QvGeVector3d::orthogonalVector() const
{
  QvGeVector3d out;
  return geOrthoVectorHook(*this, out);
}

QvGeVector3d& QvGeVector3d::applyMatrix(const QvGeMatrix4x4& m)
{
  return assignProduct(m, *this);
}

QvGeVector3d& QvGeVector3d::assignProduct(const QvGeMatrix4x4& m, const QvGeVector3d& v)
{
  return *this = m.mapVector(v);
}

QvGeVector3d& QvGeVector3d::rotateAbout(double angle, const QvGeVector3d& axis)
{
  QvGeMatrix4x4 rotation;
  rotation.assignRotation(angle, axis, QvGePoint3d::originPoint);
  return applyMatrix(rotation);
}

QvGeVector2d QvGeVector3d::planeCoordinates(const QvGePlanarEnt& plane) const
{
  return QvGeVector2d(dot(plane.uAxis()), dot(plane.vAxis()));
}

QvGeVector3d multiplyMatrixVector(const QvGeMatrix4x4& m, const QvGeVector3d& v)
{
  return m.mapVector(v);
}

QvGeVector3d& arbitraryAxisOrthoVector(const QvGeVector3d& v, QvGeVector3d& out)
{
  const QvGeVector3d u = v.unitCopy(geGlobalTolerance);
  const double threshold = 1.0 / 64.0;
  if (std::fabs(u.x) >= threshold || std::fabs(u.y) >= threshold)
    out = QvGeVector3d(-u.y, u.x, 0.0);
  else
    out = QvGeVector3d(u.z, 0.0, -u.x);
  return out.makeUnit(geGlobalTolerance);
}

bool isFinite(const QvGeVector3d& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
