#include "geometry/QvGePoint2d.h"

#include "geometry/QvGeMatrix3x3.h"

#include <cmath>

QvGePoint2d& QvGePoint2d::operator+=(const QvGeVector2d& v)
{
  x += v.x;
  y += v.y;
  return *this;
}

QvGePoint2d& QvGePoint2d::operator-=(const QvGeVector2d& v)
{
  x -= v.x;
  y -= v.y;
  return *this;
}

double QvGePoint2d::distance(const QvGePoint2d& p) const
{
  const double dx = x - p.x;
  const double dy = y - p.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool QvGePoint2d::coincides(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  return distance(p) <= tol.equalPoint;
}

QvGePoint2d& QvGePoint2d::rotateAbout(double angle, const QvGePoint2d& centre)
{
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double dx = x - centre.x;
  const double dy = y - centre.y;
  x = centre.x + c * dx - s * dy;
  y = centre.y + s * dx + c * dy;
  return *this;
}

QvGePoint2d& QvGePoint2d::applyMatrix(const QvGeMatrix3x3& m)
{
  *this = multiplyMatrixPoint2d(m, *this);
  return *this;
}

QvGePoint2d multiplyMatrixPoint2d(const QvGeMatrix3x3& m, const QvGePoint2d& p)
{
  return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)};
}
