#include "geometry/QvGeVector2d.h"

#include "geometry/QvGeMatrix3x3.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <cmath>

QvGeVector2d& QvGeVector2d::operator+=(const QvGeVector2d& v)
{
  x += v.x;
  y += v.y;
  return *this;
}

QvGeVector2d& QvGeVector2d::operator-=(const QvGeVector2d& v)
{
  x -= v.x;
  y -= v.y;
  return *this;
}

QvGeVector2d& QvGeVector2d::operator*=(double s)
{
  x *= s;
  y *= s;
  return *this;
}

QvGeVector2d& QvGeVector2d::operator/=(double s)
{
  x /= s;
  y /= s;
  return *this;
}

double QvGeVector2d::norm() const
{
  const double m = std::max(std::fabs(x), std::fabs(y));
  if (m == 0.0)
    return 0.0;
  const double sx = x / m;
  const double sy = y / m;
  return m * std::sqrt(sx * sx + sy * sy);
}

bool QvGeVector2d::isZeroLength(const QvGeTolerance& tol) const
{
  return normSquared() <= tol.equalVector * tol.equalVector;
}

QvGeVector2d QvGeVector2d::unitCopy(const QvGeTolerance& tol) const
{
  QvGeVector2d copy(*this);
  return copy.makeUnit(tol);
}

QvGeVector2d& QvGeVector2d::makeUnit(const QvGeTolerance& tol)
{
  const double length = norm();
  if (length <= tol.equalVector)
  {
    geErrorHook(eInvalidInput);
    return *this;
  }
  return *this /= length;
}

QvGeVector2d& QvGeVector2d::makeUnitStatus(const QvGeTolerance& tol, QvGeUnitStatus& status)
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

double QvGeVector2d::unitizeReturningLength()
{
  const double length = norm();
  if (length > 0.0)
    *this /= length;
  return length;
}

bool QvGeVector2d::isEqualWithin(const QvGeVector2d& v, const QvGeTolerance& tol) const
{
  return (*this - v).norm() <= tol.equalVector;
}

bool QvGeVector2d::parallelWithin(const QvGeVector2d& v, const QvGeTolerance& tol) const
{
  const QvGeVector2d a = unitCopy(tol);
  const QvGeVector2d b = v.unitCopy(tol);
  return (a - b).norm() <= tol.equalVector || (a + b).norm() <= tol.equalVector;
}

bool QvGeVector2d::codirectionalWithin(const QvGeVector2d& v, const QvGeTolerance& tol) const
{
  return unitCopy(tol).isEqualWithin(v.unitCopy(tol), tol);
}

bool QvGeVector2d::perpendicularWithin(const QvGeVector2d& v, const QvGeTolerance& tol) const
{
  return std::fabs(dot(v)) <= tol.equalVector;
}

double QvGeVector2d::polarAngle() const
{
  // atan2 of a negative zero y would give -pi, outside (-pi, pi].
  if (x == 0.0 && y == 0.0)
    return 0.0;
  return std::atan2(y == 0.0 ? 0.0 : y, x);
}

double QvGeVector2d::angleBetween(const QvGeVector2d& v) const
{
  const QvGeVector2d a = unitCopy(geZeroTolerance);
  const QvGeVector2d b = v.unitCopy(geZeroTolerance);
  // atan2 keeps full precision near 0 and π, unlike the arc cosine.
  return std::atan2(std::fabs(a.cross(b)), a.dot(b));
}

QvGeVector2d& QvGeVector2d::rotate(double angle)
{
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double rx = c * x - s * y;
  y = c * y + s * x;
  x = rx;
  return *this;
}

QvGeVector2d multiplyMatrixVector2d(const QvGeMatrix3x3& m, const QvGeVector2d& v)
{
  return {m(0, 0) * v.x + m(0, 1) * v.y, m(1, 0) * v.x + m(1, 1) * v.y};
}
