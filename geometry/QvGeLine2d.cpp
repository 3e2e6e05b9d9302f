#include "geometry/QvGeLine2d.h"

QvGeLine2d::QvGeLine2d(const QvGePoint2d& point1, const QvGePoint2d& point2)
    : QvGeLinearEnt2d(point1, point2)
{
}

QvGeLine2d::QvGeLine2d(const QvGePoint2d& point, const QvGeVector2d& direction)
    : QvGeLinearEnt2d(point, point + direction)
{
}

bool QvGeLine2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeLine2d || QvGeLinearEnt2d::matchesKind(kind);
}

QvGeKind QvGeLine2d::kind() const
{
  return kGeLine2d;
}

QvGeEntity2d* QvGeLine2d::duplicate() const
{
  return new QvGeLine2d(*this);
}

void QvGeLine2d::getParamRange(QvGeParamRange& range) const
{
  range.setUnbounded();
}

bool QvGeLine2d::getStartPoint(QvGePoint2d& p) const
{
  return false;
}

bool QvGeLine2d::getEndPoint(QvGePoint2d& p) const
{
  return false;
}

bool QvGeLine2d::isOnByParameter(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  return true;
}
