#include "geometry/QvGeRay2d.h"

#include <cmath>

QvGeRay2d::QvGeRay2d(const QvGePoint2d& start, const QvGePoint2d& through)
    : QvGeLinearEnt2d(start, through)
{
}

bool QvGeRay2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeRay2d || QvGeLinearEnt2d::matchesKind(kind);
}

QvGeKind QvGeRay2d::kind() const
{
  return kGeRay2d;
}

QvGeEntity2d* QvGeRay2d::duplicate() const
{
  return new QvGeRay2d(*this);
}

bool QvGeRay2d::containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  return QvGeLinearEnt2d::containsPoint(p, tol) && isOnByParameter(p, tol);
}

void QvGeRay2d::getParamRange(QvGeParamRange& range) const
{
  range.lower = 0.0;
  range.upper = 0.0;
  range.boundedBelow = true;
  range.boundedAbove = false;
}

bool QvGeRay2d::getStartPoint(QvGePoint2d& p) const
{
  p = m_p1;
  return true;
}

bool QvGeRay2d::getEndPoint(QvGePoint2d& p) const
{
  return false;
}

bool QvGeRay2d::intersectWith(const QvGeLinearEnt2d& other, QvGePoint2d& point, const QvGeTolerance& tol) const
{
  const QvGeVector2d d1 = m_p2 - m_p1;
  const QvGeVector2d d2 = other.secondPoint() - other.firstPoint();
  const double c = d1.y * d2.x - d2.y * d1.x;
  if (d1.norm() * tol.equalVector >= std::fabs(c))
    return false;
  const QvGeVector2d offset = other.firstPoint() - m_p1;
  const double s = (offset.y * d2.x - offset.x * d2.y) / c;
  if (s < 0.0)
    return false;
  point = m_p1 + s * d1;
  return containsPoint(point, tol) && other.containsPoint(point, tol);
}
