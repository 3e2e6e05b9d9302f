#include "geometry/QvGeLine3d.h"

QvGeLine3d::QvGeLine3d(const QvGePoint3d& point, const QvGeVector3d& direction)
{
  assignPointDirection(point, direction);
}

bool QvGeLine3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeLine3d || QvGeLinearEnt3d::matchesKind(kind);
}

QvGeKind QvGeLine3d::kind() const
{
  return kGeLine3d;
}

QvGeEntity3d* QvGeLine3d::duplicate() const
{
  return new QvGeLine3d(*this);
}

bool QvGeLine3d::containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const QvGeVector3d d = p - m_point;
  if (d.norm() <= tol.equalPoint)
    return true;
  QvGeVector3d c = d.cross(m_direction);
  QvGeUnitStatus status;
  c.makeUnitStatus(tol, status);
  // The point lies along the direction.
  if (status != kGeUnitOk)
    return true;
  const QvGeVector3d n = m_direction.cross(c).unitCopy(geGlobalTolerance);
  return d.dot(n) <= tol.equalPoint;
}

void QvGeLine3d::getParamRange(QvGeParamRange& range) const
{
  range.setUnbounded();
}

bool QvGeLine3d::getStartPoint(QvGePoint3d& p) const
{
  return false;
}

bool QvGeLine3d::getEndPoint(QvGePoint3d& p) const
{
  return false;
}

void QvGeLine3d::samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                                     QvGeDoubleArray* params) const
{
  appendEnds(from, to, points, params);
}

QvGeLine3d& QvGeLine3d::setThroughPoints(const QvGePoint3d& p1, const QvGePoint3d& p2)
{
  assignPointDirection(p1, p2 - p1);
  return *this;
}
