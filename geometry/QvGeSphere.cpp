#include "geometry/QvGeSphere.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix4x4.h"

#include <algorithm>
#include <cmath>

QvGeSphere::QvGeSphere(double radius, const QvGePoint3d& centre, const QvGeVector3d& northAxis,
                       const QvGeVector3d& referenceAxis, double uStart, double uEnd, double vStart, double vEnd)
{
  assign(radius, centre, northAxis, referenceAxis, uStart, uEnd, vStart, vEnd);
}

bool QvGeSphere::matchesKind(QvGeKind kind) const
{
  return kind == kGeSphere || QvGeSurface::matchesKind(kind);
}

QvGeKind QvGeSphere::kind() const
{
  return kGeSphere;
}

QvGeEntity3d* QvGeSphere::duplicate() const
{
  return new QvGeSphere(*this);
}

QvGePoint2d QvGeSphere::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  QvGeMatrix4x4 frame;
  frame.assignAxes(m_center, m_referenceAxis, m_northAxis, m_referenceAxis.cross(m_northAxis));
  const QvGeVector3d q = (multiplyMatrixPoint(frame.inverseCopy(), p) - QvGePoint3d::originPoint).unitCopy(geGlobalTolerance);
  // Rounding may take a unit component just past ±1.
  const double u = std::asin(std::clamp(q.y, -1.0, 1.0));
  const double length = QvGeVector3d(q.x, 0.0, q.z).norm();
  if (scalarIsZero(length, 1e-10))
    return QvGePoint2d(u, 0.0);
  double alpha = std::acos(std::clamp(q.x / length, -1.0, 1.0));
  if (alpha >= kGePi - 1e-10)
    alpha -= kGeTwoPi;
  return QvGePoint2d(u, q.z >= -1e-10 ? -alpha : alpha);
}

void QvGeSphere::getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const
{
  uRange.setBounded(m_uStart, m_uEnd);
  vRange.setBounded(m_vStart, m_vEnd);
}

bool QvGeSphere::wrapsAlongU(const QvGeTolerance&) const
{
  return false;
}

bool QvGeSphere::wrapsAlongV(const QvGeTolerance&) const
{
  return m_vEnd - m_vStart >= kGeTwoPi;
}

QvGePoint3d QvGeSphere::evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                           QvGeVector3d& normal) const
{
  const QvGePoint3d p = evaluate(uv);
  normal = normalPointsOutward() ? p - m_center : m_center - p;
  QvGeUnitStatus status;
  normal.makeUnitStatus(geZeroTolerance, status);
  derivatives.clear();
  return p;
}

QvGePoint3d QvGeSphere::evaluate(const QvGePoint2d& uv) const
{
  const double r = std::fabs(m_radius);
  const double u = uv.x;
  const double v = uv.y;
  const QvGeVector3d z = m_referenceAxis.cross(m_northAxis);
  return m_center + (r * std::cos(u) * std::cos(v)) * m_referenceAxis + (r * std::sin(u)) * m_northAxis +
         (-r * std::cos(u) * std::sin(v)) * z;
}

QvGeSphere& QvGeSphere::assign(double radius, const QvGePoint3d& centre, const QvGeVector3d& northAxis,
                               const QvGeVector3d& referenceAxis, double uStart, double uEnd, double vStart,
                               double vEnd)
{
  const QvGeVector3d north = northAxis.unitCopy(geGlobalTolerance);
  const QvGeVector3d reference = referenceAxis.unitCopy(geGlobalTolerance);
  m_radius = radius;
  m_center = centre;
  m_northAxis = north;
  m_referenceAxis = reference;
  m_uStart = uStart;
  m_uEnd = uEnd;
  m_vStart = vStart;
  m_vEnd = vEnd;
  return *this;
}

QvGeSphere& QvGeSphere::assignCentreRadius(double radius, const QvGePoint3d& centre)
{
  return assign(radius, centre, QvGeVector3d::yAxisVector, QvGeVector3d::xAxisVector, -kGeHalfPi, kGeHalfPi, -kGePi,
                kGePi);
}

double QvGeSphere::signedRadius() const
{
  return hasFlippedNormal() ? -m_radius : m_radius;
}

bool QvGeSphere::normalPointsOutward() const
{
  return signedRadius() > 0.0;
}
