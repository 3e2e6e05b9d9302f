#include "geometry/QvGeCone.h"

#include <algorithm>
#include <cmath>

namespace {

// Across the generator from the apex x through p, in the plane of p, x and the base
// centre o; the axis at the apex itself.
QvGeVector3d generatorNormal(const QvGePoint3d& p, const QvGePoint3d& x, const QvGePoint3d& o, const QvGeVector3d& axis,
                             bool outer)
{
  if (p.coincides(x, geGlobalTolerance))
    return axis;
  QvGeUnitStatus status;
  QvGeVector3d toPoint = p - x;
  QvGeVector3d toBase = o - x;
  toPoint.makeUnitStatus(geZeroTolerance, status);
  toBase.makeUnitStatus(geZeroTolerance, status);
  QvGeVector3d normal = toPoint.cross(toBase).cross(x - p);
  if (!outer)
    normal = -normal;
  normal.makeUnitStatus(geZeroTolerance, status);
  return normal;
}

} // namespace

QvGeCone::QvGeCone(double cosine, double sine, const QvGePoint3d& origin, double baseRadius,
                   const QvGeVector3d& axisOfSymmetry, const QvGeVector3d& referenceAxis, const QvGeParamRange& height,
                   double startAngle, double endAngle)
{
  set(cosine, sine, origin, baseRadius, axisOfSymmetry, referenceAxis, height, startAngle, endAngle);
}

bool QvGeCone::matchesKind(QvGeKind kind) const
{
  return kind == kGeCone || QvGeSurface::matchesKind(kind);
}

QvGeKind QvGeCone::kind() const
{
  return kGeCone;
}

QvGeEntity3d* QvGeCone::duplicate() const
{
  return new QvGeCone(*this);
}

QvGePoint2d QvGeCone::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const QvGeVector3d offset = p - m_origin;
  const double u = heightToParam(offset.dot(m_axis));
  const double k = 1.0 + u * m_sine;
  if (std::fabs(k) <= 1e-10)
    return QvGePoint2d(u, 0.0);
  const QvGeVector3d w = (offset / m_baseRadius - (u * m_cosine) * m_axis) / k;
  return QvGePoint2d(u, w.isZeroLength(tol) ? 0.0 : angleOf(w));
}

void QvGeCone::getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const
{
  const double a = heightToParam(m_height.lower);
  const double b = heightToParam(m_height.upper);
  uRange.setBounded(std::min(a, b), std::max(a, b));
  vRange.setBounded(m_startAngle, m_endAngle);
}

bool QvGeCone::wrapsAlongU(const QvGeTolerance&) const
{
  return false;
}

bool QvGeCone::wrapsAlongV(const QvGeTolerance&) const
{
  return isAngleRangeWhole(0.0);
}

bool QvGeCone::footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const
{
  const QvGePoint3d x = apex();
  if (p.coincides(x, geGlobalTolerance)) {
    foot = p;
    return true;
  }
  const QvGeVector3d d = p - x;
  const QvGeVector3d radial = d - d.dot(m_axis) * m_axis;
  if (radial.isZeroLength(geGlobalTolerance))
    return false;
  const QvGeVector3d unitRadial = radial.unitCopy(geGlobalTolerance);
  // The base point lies on the nappe of p: across the apex from the base circle when
  // p is. The apex is above the base along the axis when sine and cosine differ in
  // sign, so the axis alone cannot tell the side.
  const double sense = d.dot(m_origin - x) < 0.0 ? -1.0 : 1.0;
  const QvGeVector3d across = m_reference.cross(m_axis);
  const QvGePoint3d base = m_origin + m_baseRadius * (sense * unitRadial.dot(m_reference) * m_reference +
                                                      sense * unitRadial.dot(across) * across);
  const QvGeVector3d generator = (base - x).unitCopy(geGlobalTolerance);
  foot = x + d.dot(generator) * generator;
  return true;
}

QvGePoint3d QvGeCone::evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                         QvGeVector3d& normal) const
{
  const QvGePoint3d p = evaluate(uv);
  normal = generatorNormal(p, apex(), m_origin, m_axis, isOuterNormal());
  derivatives.clear();
  return p;
}

QvGePoint3d QvGeCone::evaluate(const QvGePoint2d& uv) const
{
  return m_origin + m_baseRadius * ((1.0 + uv.x * m_sine) * radialDirection(uv.y) + (uv.x * m_cosine) * m_axis);
}

void QvGeCone::set(double cosine, double sine, const QvGePoint3d& origin, double baseRadius,
                   const QvGeVector3d& axisOfSymmetry, const QvGeVector3d& referenceAxis, const QvGeParamRange& height,
                   double startAngle, double endAngle)
{
  setFrame(origin, axisOfSymmetry, referenceAxis);
  m_sine = sine;
  m_cosine = cosine;
  m_baseRadius = std::fabs(baseRadius);
  setHeight(height);
  setAngles(startAngle, endAngle);
}

double QvGeCone::halfAngle() const
{
  return std::asin(m_sine);
}

double QvGeCone::heightToParam(double height) const
{
  return height / m_baseRadius / m_cosine;
}

double QvGeCone::paramToHeight(double u) const
{
  return m_baseRadius * m_cosine * u;
}

QvGePoint3d QvGeCone::apex() const
{
  return m_origin - (m_baseRadius * m_cosine / m_sine) * m_axis;
}

void QvGeCone::setHeight(const QvGeParamRange& height)
{
  clipHeightTowardApex(height, -(m_baseRadius * m_cosine / m_sine));
}

bool QvGeCone::isOuterNormal() const
{
  return (m_cosine >= 0.0) != hasFlippedNormal();
}

QvGeEllipCone::QvGeEllipCone(double cosine, double sine, const QvGePoint3d& origin, double minorRadius,
                             double majorRadius, const QvGeVector3d& axisOfSymmetry, const QvGeVector3d& majorAxis,
                             const QvGeParamRange& height, double startAngle, double endAngle)
{
  set(cosine, sine, origin, minorRadius, majorRadius, axisOfSymmetry, majorAxis, height, startAngle, endAngle);
}

bool QvGeEllipCone::matchesKind(QvGeKind kind) const
{
  return kind == kGeEllipCone || QvGeSurface::matchesKind(kind);
}

QvGeKind QvGeEllipCone::kind() const
{
  return kGeEllipCone;
}

QvGeEntity3d* QvGeEllipCone::duplicate() const
{
  return new QvGeEllipCone(*this);
}

QvGePoint2d QvGeEllipCone::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const QvGeVector3d offset = p - m_origin;
  if (p.coincides(m_origin, geGlobalTolerance))
    return QvGePoint2d(offset.dot(m_axis), 0.0);
  // The scaled ellipse at any height has the base ellipse's parameter.
  const double a = m_majorRadius + offset.dot(m_axis) * m_sine / std::fabs(m_cosine);
  const double v = angleOf(offset, m_majorRadius, m_minorRadius);
  return QvGePoint2d(offset.dot(m_axis), a < 0.0 ? (v > 0.0 ? v - kGePi : v + kGePi) : v);
}

void QvGeEllipCone::getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const
{
  uRange = m_height;
  vRange.setBounded(m_startAngle, m_endAngle);
}

bool QvGeEllipCone::wrapsAlongU(const QvGeTolerance&) const
{
  return false;
}

bool QvGeEllipCone::wrapsAlongV(const QvGeTolerance&) const
{
  return isAngleRangeWhole(0.0);
}

QvGePoint3d QvGeEllipCone::evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                              QvGeVector3d& normal) const
{
  const QvGePoint3d p = evaluate(uv);
  normal = generatorNormal(p, apex(), m_origin, m_axis, isOuterNormal());
  derivatives.clear();
  return p;
}

QvGePoint3d QvGeEllipCone::evaluate(const QvGePoint2d& uv) const
{
  const QvGePoint3d onAxis = m_origin + uv.x * m_axis;
  const double a = m_majorRadius + uv.x * m_sine / std::fabs(m_cosine);
  if (std::fabs(a) <= 1e-10)
    return onAxis;
  const double b = a * m_minorRadius / m_majorRadius;
  return onAxis + (a * std::cos(uv.y)) * m_reference + (b * std::sin(uv.y)) * minorAxisDirection();
}

void QvGeEllipCone::set(double cosine, double sine, const QvGePoint3d& origin, double minorRadius, double majorRadius,
                        const QvGeVector3d& axisOfSymmetry, const QvGeVector3d& majorAxis, const QvGeParamRange& height,
                        double startAngle, double endAngle)
{
  setFrame(origin, axisOfSymmetry, majorAxis);
  m_sine = sine;
  m_cosine = cosine;
  m_minorRadius = minorRadius;
  m_majorRadius = majorRadius;
  setHeight(height);
  setAngles(startAngle, endAngle);
}

QvGePoint3d QvGeEllipCone::apex() const
{
  return m_origin + apexHeight() * m_axis;
}

double QvGeEllipCone::apexHeight() const
{
  return -(m_majorRadius * std::fabs(m_cosine) / m_sine);
}

void QvGeEllipCone::setHeight(const QvGeParamRange& height)
{
  clipHeightTowardApex(height, apexHeight());
}

bool QvGeEllipCone::isOuterNormal() const
{
  return (m_cosine >= 0.0) != hasFlippedNormal();
}
