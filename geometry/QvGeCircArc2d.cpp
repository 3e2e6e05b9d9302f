#include "geometry/QvGeCircArc2d.h"

#include "geometry/QvGeLine2d.h"
#include "geometry/QvGeMatrix3x3.h"
#include "runtime/QvResult.h"

#include <cmath>

namespace
{
QvGeVector2d rotated(QvGeVector2d v, double angle)
{
  return v.rotate(angle);
}
}

bool QvGeCircArc2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeCircArc2d || QvGeCurve2d::matchesKind(kind);
}

QvGeKind QvGeCircArc2d::kind() const
{
  return kGeCircArc2d;
}

QvGeEntity2d* QvGeCircArc2d::duplicate() const
{
  return new QvGeCircArc2d(*this);
}

QvGeEntity2d& QvGeCircArc2d::applyMatrix(const QvGeMatrix3x3& m)
{
  m_center.applyMatrix(m);
  m_refVec = multiplyMatrixVector2d(m, m_refVec);
  if (m.det2() < 0.0)
  {
    m_startAngle = -m_startAngle;
    m_sweep = -m_sweep;
  }
  return *this;
}

double QvGeCircArc2d::signedAngleOf(const QvGeVector2d& v) const
{
  const double a = m_refVec.angleBetween(v);
  return m_refVec.cross(v) > 0.0 ? a : -a;
}

bool QvGeCircArc2d::containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  const QvGeVector2d v = p - m_center;
  if (std::fabs(v.normSquared() - m_refVec.normSquared()) > 2.0 * tol.equalPoint)
    return false;
  if (m_refVec.isZeroLength(tol))
    return true;
  const double slack = tol.equalPoint / m_refVec.norm();
  const double c = signedAngleOf(v);
  const double lower = m_sweep > 0.0 ? m_startAngle - slack : m_startAngle + m_sweep - slack;
  const double upper = m_sweep > 0.0 ? m_startAngle + m_sweep + slack : m_startAngle + slack;
  // The first turn of c, up or down, at or above the lower bound decides.
  double offset = std::fmod(c - lower, kGeTwoPi);
  if (offset < 0.0)
    offset += kGeTwoPi;
  return lower + offset <= upper;
}

void QvGeCircArc2d::getParamRange(QvGeParamRange& range) const
{
  range.setBounded(0.0, std::fabs(m_sweep));
}

QvGeCurve2d& QvGeCircArc2d::reverseParameter()
{
  m_startAngle = reduceAngle(m_startAngle + m_sweep);
  m_sweep = -m_sweep;
  return *this;
}

double QvGeCircArc2d::paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  double a = signedAngleOf(p - m_center) - m_startAngle;
  if (m_sweep < 0.0)
    a = -a;
  if (a >= 0.0)
    return a >= kGeTwoPi ? a - kGeTwoPi : a;
  return (std::floor(std::fabs(a) / kGeTwoPi) + 1.0) * kGeTwoPi + a;
}

bool QvGeCircArc2d::isClosedCurve(const QvGeTolerance& tol) const
{
  return m_refVec.norm() * std::fabs(std::fabs(m_sweep) - kGeTwoPi) <= tol.equalPoint;
}

bool QvGeCircArc2d::getStartPoint(QvGePoint2d& p) const
{
  p = startPoint();
  return true;
}

bool QvGeCircArc2d::getEndPoint(QvGePoint2d& p) const
{
  p = endPoint();
  return true;
}

QvGePoint2d QvGeCircArc2d::evaluate(double t) const
{
  return m_center + rotated(m_refVec, m_sweep >= 0.0 ? m_startAngle + t : m_startAngle - t);
}

void QvGeCircArc2d::samplePointsBetween(double from, double to, double deviation, QvGePoint2dArray& points,
                                        QvGeDoubleArray* params) const
{
  double angle = m_startAngle;
  double span = m_sweep;
  if (from != 0.0 || to != 0.0)
  {
    angle = m_sweep >= 0.0 ? m_startAngle + from : m_startAngle - from;
    span = m_sweep >= 0.0 ? to - from : from - to;
  }
  const double radius = m_refVec.norm();
  int count = 1;
  if (!scalarIsZero(radius, 1e-10))
    count = arcSegmentCount(span, arcStepForDeviation(deviation / radius));
  if (count == 0)
    count = 1;
  const double step = span / count;
  const QvGeMatrix3x3 rotation = QvGeMatrix3x3::rotationOf(step, QvGePoint2d::originPoint);
  QvGeVector2d v = rotated(m_refVec, angle);
  points.reserve(points.length() + static_cast<unsigned>(count) + 1);
  points.append(m_center + v);
  if (params)
  {
    params->reserve(params->length() + static_cast<unsigned>(count) + 1);
    params->append(angle);
  }
  for (int i = 0; i < count; ++i)
  {
    v = multiplyMatrixVector2d(rotation, v);
    angle += step;
    points.append(m_center + v);
    if (params)
      params->append(angle);
  }
}

bool QvGeCircArc2d::areaBetween(double from, double to, double& area, const QvGeTolerance& tol) const
{
  double d = std::fabs(to - from);
  if (d > kGeTwoPi)
    d -= std::trunc(d / kGeTwoPi) * kGeTwoPi;
  if (std::fabs(d) <= 1e-10)
    d = m_sweep;
  area = m_refVec.normSquared() * (d - std::sin(d)) / 2.0;
  return true;
}

QvGeCircArc2d& QvGeCircArc2d::assignArc(const QvGePoint2d& centre, double radius, double startAngle, double endAngle,
                                        const QvGeVector2d& referenceDirection, bool clockwise)
{
  const QvGeVector2d reference = referenceDirection.unitCopy(geGlobalTolerance) * radius;
  m_center = centre;
  m_refVec = reference;
  if (clockwise)
  {
    m_startAngle = -startAngle;
    m_sweep = startAngle - endAngle;
    if (m_sweep > 0.0)
      m_sweep = lowerByTurnsTo(m_sweep, 0.0);
  }
  else
  {
    m_startAngle = startAngle;
    m_sweep = endAngle - startAngle;
    if (m_sweep < 0.0)
      m_sweep = raiseByTurnsTo(m_sweep, 0.0);
  }
  return *this;
}

QvGeCircArc2d& QvGeCircArc2d::assignByBulge(const QvGePoint2d& start, const QvGePoint2d& end, double value,
                                            bool valueIsHeight)
{
  if (start.coincides(end, geGlobalTolerance))
  {
    geErrorHook(eInvalidInput);
    return *this;
  }
  const QvGeVector2d chord = start - end;
  const double bulge = valueIsHeight ? value / (chord.norm() / 2.0) : value;
  if (std::fabs(bulge) <= geGlobalTolerance.equalVector)
  {
    geErrorHook(eInvalidInput);
    return *this;
  }
  const double g = (1.0 / bulge - bulge) / 2.0;
  const QvGeVector2d half = chord / 2.0;
  m_refVec = half + g * half.perpendicular();
  m_center = start - m_refVec;
  m_startAngle = 0.0;
  m_sweep = 4.0 * std::atan(bulge);
  return *this;
}

QvGeCircArc2d& QvGeCircArc2d::assignThroughPoints(const QvGePoint2d& p1, const QvGePoint2d& p2,
                                                  const QvGePoint2d& p3, QvGeStatus& status)
{
  const QvGeVector2d d1 = p2 - p1;
  const QvGeVector2d d2 = p3 - p2;
  const QvGeLine2d bisector1(p1 + d1 / 2.0, d1.perpendicular());
  const QvGeLine2d bisector2(p2 + d2 / 2.0, d2.perpendicular());
  QvGePoint2d centre;
  if (!bisector1.intersect(bisector2, centre, geGlobalTolerance))
  {
    status = kGeStatusCollinear;
    return *this;
  }
  m_center = centre;
  m_refVec = p1 - centre;
  m_startAngle = 0.0;
  const QvGeVector2d u = p1 - centre;
  const QvGeVector2d w = p3 - centre;
  m_sweep = std::atan2(u.cross(w), u.dot(w));
  // A clockwise or straight turn of the three points runs the arc clockwise.
  if (d2.x * d1.y >= d2.y * d1.x)
  {
    if (m_sweep > 0.0)
      m_sweep -= kGeTwoPi;
  }
  else if (m_sweep < 0.0)
  {
    m_sweep += kGeTwoPi;
  }
  status = kGeStatusOk;
  return *this;
}

double QvGeCircArc2d::startAngleOfArc() const
{
  return m_sweep > 0.0 ? m_startAngle : reduceAngle(-m_startAngle);
}

double QvGeCircArc2d::endAngleOfArc() const
{
  return startAngleOfArc() + std::fabs(m_sweep);
}

double QvGeCircArc2d::startAngleFromXAxis() const
{
  const double a = m_refVec.polarAngle() + m_startAngle;
  return reduceAngle(m_sweep < 0.0 ? -a : a);
}

double QvGeCircArc2d::endAngleFromXAxis() const
{
  return startAngleFromXAxis() + std::fabs(m_sweep);
}

QvGePoint2d QvGeCircArc2d::startPoint() const
{
  return m_center + rotated(m_refVec, m_startAngle);
}

QvGePoint2d QvGeCircArc2d::endPoint() const
{
  return m_center + rotated(m_refVec, m_startAngle + m_sweep);
}

QvGeVector2d QvGeCircArc2d::referenceDirection() const
{
  return m_refVec.unitCopy(geZeroTolerance);
}
