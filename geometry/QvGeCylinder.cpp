#include "geometry/QvGeCylinder.h"

#include <cmath>

namespace {

QvGeVector3d radialNormal(const QvGePoint3d& p, const QvGePoint3d& onAxis, bool outer)
{
  QvGeVector3d normal = outer ? p - onAxis : onAxis - p;
  QvGeUnitStatus status;
  normal.makeUnitStatus(geZeroTolerance, status);
  return normal;
}

} // namespace

QvGeCylinder::QvGeCylinder(double radius, const QvGePoint3d& origin, const QvGeVector3d& axisOfSymmetry,
                           const QvGeVector3d& referenceAxis, const QvGeParamRange& height, double startAngle,
                           double endAngle)
{
  set(radius, origin, axisOfSymmetry, referenceAxis, height, startAngle, endAngle);
}

bool QvGeCylinder::matchesKind(QvGeKind kind) const
{
  return kind == kGeCylinder || QvGeSurface::matchesKind(kind);
}

QvGeKind QvGeCylinder::kind() const
{
  return kGeCylinder;
}

QvGeEntity3d* QvGeCylinder::duplicate() const
{
  return new QvGeCylinder(*this);
}

QvGePoint2d QvGeCylinder::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const QvGeVector3d offset = p - m_origin;
  return QvGePoint2d(offset.dot(m_axis) / radius(), angleOf(offset));
}

void QvGeCylinder::getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const
{
  if (m_height.isBounded())
    uRange.setBounded(m_height.lower / radius(), m_height.upper / radius());
  else
    uRange = QvGeParamRange();
  vRange.setBounded(m_startAngle, m_endAngle);
}

bool QvGeCylinder::wrapsAlongU(const QvGeTolerance&) const
{
  return false;
}

bool QvGeCylinder::wrapsAlongV(const QvGeTolerance&) const
{
  return isAngleRangeWhole(1e-10);
}

bool QvGeCylinder::footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const
{
  const double h = (p - m_origin).dot(m_axis);
  if (m_height.isOutside(h))
    return false;
  const QvGeVector3d radial = (p - m_origin) - h * m_axis;
  if (radial.isZeroLength(geGlobalTolerance))
    return false;
  foot = m_origin + h * m_axis + radius() * radial.unitCopy(geGlobalTolerance);
  return true;
}

QvGePoint3d QvGeCylinder::evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                             QvGeVector3d& normal) const
{
  const QvGePoint3d p = evaluate(uv);
  normal = radialNormal(p, m_origin + (radius() * uv.x) * m_axis, isOuterNormal());
  derivatives.clear();
  return p;
}

QvGePoint3d QvGeCylinder::evaluate(const QvGePoint2d& uv) const
{
  return m_origin + radius() * (uv.x * m_axis + radialDirection(uv.y));
}

void QvGeCylinder::set(double radius, const QvGePoint3d& origin, const QvGeVector3d& axisOfSymmetry,
                       const QvGeVector3d& referenceAxis, const QvGeParamRange& height, double startAngle,
                       double endAngle)
{
  setFrame(origin, axisOfSymmetry, referenceAxis);
  setRadius(radius);
  setHeight(height);
  setAngles(startAngle, endAngle);
}

double QvGeCylinder::radius() const
{
  return std::fabs(m_radius);
}

void QvGeCylinder::setRadius(double radius)
{
  m_radius = std::copysign(std::fabs(radius), m_radius);
}

void QvGeCylinder::setOuterNormal(bool outer)
{
  m_radius = outer ? radius() : -radius();
}

bool QvGeCylinder::isOuterNormal() const
{
  return (m_radius >= 0.0) != hasFlippedNormal();
}

QvGeEllipCylinder::QvGeEllipCylinder(double minorRadius, double majorRadius, const QvGePoint3d& origin,
                                     const QvGeVector3d& axisOfSymmetry, const QvGeVector3d& majorAxis,
                                     const QvGeParamRange& height, double startAngle, double endAngle)
{
  set(minorRadius, majorRadius, origin, axisOfSymmetry, majorAxis, height, startAngle, endAngle);
}

bool QvGeEllipCylinder::matchesKind(QvGeKind kind) const
{
  return kind == kGeEllipCylinder || QvGeSurface::matchesKind(kind);
}

QvGeKind QvGeEllipCylinder::kind() const
{
  return kGeEllipCylinder;
}

QvGeEntity3d* QvGeEllipCylinder::duplicate() const
{
  return new QvGeEllipCylinder(*this);
}

QvGePoint2d QvGeEllipCylinder::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const QvGeVector3d offset = p - m_origin;
  return QvGePoint2d(offset.dot(m_axis), angleOf(offset, majorRadius(), m_minorRadius));
}

void QvGeEllipCylinder::getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const
{
  uRange = m_height;
  vRange.setBounded(m_startAngle, m_endAngle);
}

bool QvGeEllipCylinder::wrapsAlongU(const QvGeTolerance&) const
{
  return false;
}

bool QvGeEllipCylinder::wrapsAlongV(const QvGeTolerance&) const
{
  return isAngleRangeWhole(1e-10);
}

bool QvGeEllipCylinder::footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const
{
  const QvGePoint2d uv = paramAtPoint(p, geGlobalTolerance);
  if (m_height.isOutside(uv.x))
    return false;
  foot = evaluate(uv);
  return true;
}

QvGePoint3d QvGeEllipCylinder::evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                                  QvGeVector3d& normal) const
{
  const QvGePoint3d p = evaluate(uv);
  normal = radialNormal(p, m_origin + uv.x * m_axis, isOuterNormal());
  derivatives.clear();
  return p;
}

QvGePoint3d QvGeEllipCylinder::evaluate(const QvGePoint2d& uv) const
{
  return m_origin + uv.x * m_axis + (majorRadius() * std::cos(uv.y)) * m_reference +
         (m_minorRadius * std::sin(uv.y)) * minorAxisDirection();
}

void QvGeEllipCylinder::set(double minorRadius, double majorRadius, const QvGePoint3d& origin,
                            const QvGeVector3d& axisOfSymmetry, const QvGeVector3d& majorAxis,
                            const QvGeParamRange& height, double startAngle, double endAngle)
{
  setFrame(origin, axisOfSymmetry, majorAxis);
  m_minorRadius = std::fabs(minorRadius);
  m_majorRadius = std::fabs(majorRadius);
  setHeight(height);
  setAngles(startAngle, endAngle);
}

double QvGeEllipCylinder::majorRadius() const
{
  return std::fabs(m_majorRadius);
}

void QvGeEllipCylinder::setOuterNormal(bool outer)
{
  m_majorRadius = outer ? majorRadius() : -majorRadius();
}

bool QvGeEllipCylinder::isOuterNormal() const
{
  return (m_majorRadius >= 0.0) != hasFlippedNormal();
}
