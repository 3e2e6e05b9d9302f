#include "geometry/QvGeEllipArc2d.h"

#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeMatrix3x3.h"

#include <algorithm>
#include <cmath>

QvGeEllipArc2d::QvGeEllipArc2d(const QvGeCircArc2d& arc)
    : m_center(arc.center())
{
  const double r = arc.refVec().norm();
  m_majorAxis = QvGeVector2d(r, 0.0);
  m_minorAxis = QvGeVector2d(0.0, r);
  double offset = arc.referenceDirection().polarAngle();
  if (arc.sweep() < 0.0)
  {
    m_minorAxis = QvGeVector2d(0.0, -r);
    offset = -offset;
  }
  assignAngles(arc.startAngleOfArc() + offset, arc.endAngleOfArc() + offset);
}

QvGeEllipArc2d::QvGeEllipArc2d(const QvGePoint2d& centre, const QvGeVector2d& majorDirection,
                               const QvGeVector2d& minorDirection, double majorRadius, double minorRadius)
    : m_center(centre)
    , m_majorAxis(majorDirection.unitCopy(geGlobalTolerance) * majorRadius)
    , m_minorAxis(minorDirection.unitCopy(geGlobalTolerance) * minorRadius)
{
}

QvGeEllipArc2d::QvGeEllipArc2d(const QvGePoint2d& centre, const QvGeVector2d& majorDirection,
                               const QvGeVector2d& minorDirection, double majorRadius, double minorRadius,
                               double startAngle, double endAngle)
    : QvGeEllipArc2d(centre, majorDirection, minorDirection, majorRadius, minorRadius)
{
  assignAngles(startAngle, endAngle);
}

bool QvGeEllipArc2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeEllipArc2d || QvGeCurve2d::matchesKind(kind);
}

QvGeKind QvGeEllipArc2d::kind() const
{
  return kGeEllipArc2d;
}

QvGeEntity2d* QvGeEllipArc2d::duplicate() const
{
  return new QvGeEllipArc2d(*this);
}

double QvGeEllipArc2d::angleOfVector(const QvGeVector2d& v) const
{
  double theta = m_majorAxis.angleBetween(v);
  if (!(m_majorAxis.cross(v) > 0.0))
    theta = -theta;
  double angle;
  if (std::fabs(theta) <= 1e-10)
    angle = 0.0;
  else if (std::fabs(theta - kGeTwoPi) <= 1e-10)
    angle = kGeTwoPi;
  else
    angle = std::atan2(std::sin(theta), std::cos(theta) * (minorRadius() / majorRadius())) + wholeTurnOffset(theta);
  return isLeftHanded() ? -angle : angle;
}

QvGeEntity2d& QvGeEllipArc2d::applyMatrix(const QvGeMatrix3x3& m)
{
  const QvGePoint2d centre = multiplyMatrixPoint2d(m, m_center);
  const QvGePoint2d start = multiplyMatrixPoint2d(m, startPoint());
  const QvGePoint2d end = multiplyMatrixPoint2d(m, endPoint());
  const QvGeVector2d v1 = multiplyMatrixPoint2d(m, m_center + m_majorAxis) - centre;
  const QvGeVector2d v2 = multiplyMatrixPoint2d(m, m_center + m_minorAxis) - centre;
  m_center = centre;
  if (v2.normSquared() > v1.normSquared())
  {
    m_majorAxis = v2;
    m_minorAxis = -v1;
  }
  else
  {
    m_majorAxis = v1;
    m_minorAxis = v2;
  }
  if (std::fabs(m_sweep - kGeTwoPi) > 1e-10)
  {
    double s = angleOfVector(start - centre);
    double e = angleOfVector(end - centre);
    if (s < 0.0)
    {
      s += kGeTwoPi;
      e += kGeTwoPi;
    }
    assignAngles(s, e);
  }
  return *this;
}

void QvGeEllipArc2d::getParamRange(QvGeParamRange& range) const
{
  range.setBounded(0.0, std::fabs(m_sweep));
}

QvGeCurve2d& QvGeEllipArc2d::reverseParameter()
{
  m_minorAxis = -m_minorAxis;
  m_startAngle = kGeTwoPi - (m_startAngle + m_sweep);
  return *this;
}

double QvGeEllipArc2d::paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  double a = angleOfVector(p - m_center) - m_startAngle;
  if (m_sweep < 0.0)
    a = -a;
  if (a >= 0.0)
    return a >= kGeTwoPi ? a - kGeTwoPi : a;
  return a + kGeTwoPi;
}

bool QvGeEllipArc2d::isClosedCurve(const QvGeTolerance& tol) const
{
  return std::max(majorRadius(), minorRadius()) * std::fabs(std::fabs(m_sweep) - kGeTwoPi) <= tol.equalPoint;
}

bool QvGeEllipArc2d::getStartPoint(QvGePoint2d& p) const
{
  p = startPoint();
  return true;
}

bool QvGeEllipArc2d::getEndPoint(QvGePoint2d& p) const
{
  p = endPoint();
  return true;
}

QvGePoint2d QvGeEllipArc2d::evaluate(double t) const
{
  const double angle = m_sweep >= 0.0 ? m_startAngle + t : m_startAngle - t;
  return m_center + std::cos(angle) * m_majorAxis + std::sin(angle) * m_minorAxis;
}

void QvGeEllipArc2d::samplePointsBetween(double from, double to, double deviation, QvGePoint2dArray& points,
                                         QvGeDoubleArray* params) const
{
  const double a = majorRadius();
  const double b = minorRadius();
  if (deviation <= 0.0)
    deviation = 0.002 * b;
  if (from == to)
  {
    from = 0.0;
    to = m_sweep;
  }
  const bool leftHanded = isLeftHanded();
  const double first = leftHanded ? -from - m_startAngle : from + m_startAngle;
  const double last = leftHanded ? -to - m_startAngle : to + m_startAngle;
  const double span = last - first;
  // Five times the steps that a circle of the minor radius would take.
  int count = 0;
  if (!scalarIsZero(b, 1e-10))
    count = arcSegmentCount(span, 0.2 * arcStepForDeviation(deviation / b));
  const double step = count > 0 ? span / count : span;
  if (count == 0)
    count = 1;

  const double tilt = m_majorAxis.angleBetween(QvGeVector2d::xAxisVector);
  const QvGeMatrix3x3 placement = QvGeMatrix3x3::translationOf(m_center - QvGePoint2d::originPoint) *
                                  QvGeMatrix3x3::rotationOf(m_majorAxis.y >= 0.0 ? tilt : -tilt,
                                                            QvGePoint2d::originPoint);
  const auto placedAt = [&](double angle) {
    return multiplyMatrixPoint2d(placement, QvGePoint2d(a * std::cos(angle), b * std::sin(angle)));
  };
  // The step in the frame where the major axis is X maps (a cos τ, b sin τ) to
  // (a cos(τ + step), b sin(τ + step)). A flat ellipse has no such matrix: its
  // points are placed one by one.
  const bool flat = scalarIsZero(a, 1e-10) || scalarIsZero(b, 1e-10);
  QvGeMatrix3x3 stepMatrix;
  stepMatrix(0, 0) = std::cos(step);
  stepMatrix(1, 1) = std::cos(step);
  if (!flat)
  {
    stepMatrix(0, 1) = -(a / b) * std::sin(step);
    stepMatrix(1, 0) = (b / a) * std::sin(step);
  }
  const QvGeMatrix3x3 worldStep = placement * stepMatrix * placement.inverseCopy();

  QvGePoint2d point = placedAt(first);
  points.reserve(points.length() + static_cast<unsigned>(count) + 1);
  if (params)
    params->reserve(params->length() + static_cast<unsigned>(count) + 1);
  for (int i = 0; i <= count; ++i)
  {
    points.append(point);
    if (params)
      params->append(first + i * step);
    point = flat ? placedAt(first + (i + 1) * step) : multiplyMatrixPoint2d(worldStep, point);
  }
}

QvGeEllipArc2d& QvGeEllipArc2d::assignAxes(const QvGePoint2d& centre, const QvGeVector2d& majorDirection,
                                           const QvGeVector2d& minorDirection, double majorRadius,
                                           double minorRadius, double startAngle, double endAngle)
{
  const QvGeVector2d major = majorDirection.unitCopy(geZeroTolerance) * majorRadius;
  const QvGeVector2d minor = minorDirection.unitCopy(geZeroTolerance) * minorRadius;
  m_center = centre;
  m_majorAxis = major;
  m_minorAxis = minor;
  return assignAngles(startAngle, endAngle);
}

QvGeEllipArc2d& QvGeEllipArc2d::setCenter(const QvGePoint2d& centre)
{
  m_center = centre;
  return *this;
}

QvGeEllipArc2d& QvGeEllipArc2d::assignAngles(double startAngle, double endAngle)
{
  m_startAngle = startAngle;
  m_sweep = raiseByTurnsTo(endAngle, startAngle) - startAngle;
  return *this;
}

QvGeVector2d QvGeEllipArc2d::unitMajorAxis() const
{
  const double length = majorRadius();
  return length > 0.0 ? m_majorAxis / length : QvGeVector2d::xAxisVector;
}

double QvGeEllipArc2d::startAngleOfArc() const
{
  return m_sweep > 0.0 ? m_startAngle : reduceAngle(-m_startAngle);
}

double QvGeEllipArc2d::endAngleOfArc() const
{
  return startAngleOfArc() + std::fabs(m_sweep);
}

bool QvGeEllipArc2d::isLeftHanded() const
{
  return m_majorAxis.cross(m_minorAxis) < 0.0;
}

QvGePoint2d QvGeEllipArc2d::startPoint() const
{
  return evaluate(0.0);
}

QvGePoint2d QvGeEllipArc2d::endPoint() const
{
  return evaluate(std::fabs(m_sweep));
}
