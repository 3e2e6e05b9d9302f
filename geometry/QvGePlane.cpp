#include "geometry/QvGePlane.h"

constinit const QvGePlane QvGePlane::xyPlane(QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector,
                                             QvGeVector3d::zAxisVector);
constinit const QvGePlane QvGePlane::yzPlane(QvGeVector3d::yAxisVector, QvGeVector3d::zAxisVector,
                                             QvGeVector3d::xAxisVector);
constinit const QvGePlane QvGePlane::zxPlane(QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector,
                                             QvGeVector3d::yAxisVector);

QvGePlane::QvGePlane(const QvGePoint3d& origin, const QvGeVector3d& uAxis, const QvGeVector3d& vAxis)
{
  setFromOriginAndAxes(origin, uAxis, vAxis);
}

bool QvGePlane::matchesKind(QvGeKind kind) const
{
  return kind == kGePlane || QvGePlanarEnt::matchesKind(kind);
}

QvGeKind QvGePlane::kind() const
{
  return kGePlane;
}

QvGeEntity3d* QvGePlane::duplicate() const
{
  return new QvGePlane(*this);
}

QvGePlane& QvGePlane::setFromOriginAndAxes(const QvGePoint3d& origin, const QvGeVector3d& uAxis,
                                           const QvGeVector3d& vAxis)
{
  const QvGeVector3d normal = uAxis.unitCopy(geGlobalTolerance).cross(vAxis.unitCopy(geGlobalTolerance));
  m_origin = origin;
  m_uAxis = uAxis;
  m_vAxis = vAxis;
  m_normal = normal;
  return *this;
}

QvGePlane& QvGePlane::setFromThreePoints(const QvGePoint3d& uPoint, const QvGePoint3d& origin,
                                         const QvGePoint3d& vPoint)
{
  return setFromOriginAndAxes(origin, uPoint - origin, vPoint - origin);
}

void QvGePlane::getOriginAxisNormal(QvGePoint3d& origin, QvGeVector3d& uAxis, QvGeVector3d& normal) const
{
  origin = m_origin;
  uAxis = m_uAxis.unitCopy(geGlobalTolerance);
  normal = m_uAxis.cross(m_vAxis).unitCopy(geGlobalTolerance);
}
