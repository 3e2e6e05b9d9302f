#include "geometry/QvGeCircArc3d.h"

#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvResult.h"

#include <cmath>

QvGeCircArc3d::QvGeCircArc3d(const QvGePoint3d& p1, const QvGePoint3d& p2, const QvGePoint3d& p3)
    : m_normal()
    , m_refVec()
    , m_radius(0.0)
    , m_sweep(0.0)
{
  assignThroughPointsChecked(p1, p2, p3);
}

bool QvGeCircArc3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeCircArc3d || QvGeCurve3d::matchesKind(kind);
}

QvGeKind QvGeCircArc3d::kind() const
{
  return kGeCircArc3d;
}

QvGeEntity3d& QvGeCircArc3d::applyMatrix(const QvGeMatrix4x4& m)
{
  const QvGeVector3d oldNormal = m_normal;
  const QvGeVector3d oldRefVec = m_refVec;
  m_center.applyMatrix(m);
  m_normal.applyMatrix(m);
  m_refVec.applyMatrix(m);
  m_radius *= m.axisScale();
  // A mirroring matrix keeps each angle's point where the mirrored arc has it.
  if (m.det3() < 0.0)
    m_normal = -m_normal;
  m_normal.makeUnit(geGlobalTolerance);
  m_refVec.makeUnit(geGlobalTolerance);
  if (std::fmod(m_sweep, kGeTwoPi) < 1e-10)
  {
    m_startAngle = 0.0;
    m_sweep = kGeTwoPi;
    return *this;
  }
  QvGeVector3d startDirection = oldRefVec;
  startDirection.rotateAbout(std::fmod(m_startAngle, kGeTwoPi), oldNormal);
  startDirection.applyMatrix(m);
  m_startAngle = m_refVec.angleAround(startDirection, m_normal);
  return *this;
}

bool QvGeCircArc3d::containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const double slack = 1e-12;
  const double a = paramAtPoint(p, geGlobalTolerance);
  if (m_startAngle - slack >= a || m_startAngle + m_sweep + slack <= a)
    return false;
  return evaluate(a).coincides(p, tol);
}

void QvGeCircArc3d::getParamRange(QvGeParamRange& range) const
{
  range.setBounded(m_startAngle, m_startAngle + m_sweep);
}

bool QvGeCircArc3d::setParamRange(const QvGeParamRange& range)
{
  if (!range.isBounded())
    return false;
  assignAngles(range.lower, range.upper);
  return true;
}

QvGeCurve3d& QvGeCircArc3d::reverseParameter()
{
  m_normal = -m_normal;
  m_refVec = -m_refVec;
  assignAngles(kGePi - (m_startAngle + m_sweep), kGePi - m_startAngle);
  return *this;
}

void QvGeCircArc3d::boundingBlock(QvGeBoundBlock3d& block) const
{
  QvGeExtents3d extents;
  extendExtents(extents);
  block.assignExtents(extents.minPoint(), extents.maxPoint());
}

double QvGeCircArc3d::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const QvGeVector3d n = m_normal.unitCopy(geGlobalTolerance);
  QvGeVector3d v = p - m_center;
  v -= v.dot(n) * n;
  if (v.isZeroLength(tol))
    return 0.0;
  // Brought by whole turns to the start, then back below the end, each with a
  // slack of 1e-10.
  const double a = raiseByTurnsTo(m_refVec.angleAround(v, n), m_startAngle - 1e-10);
  return lowerByTurnsTo(a, m_startAngle + m_sweep + 1e-10);
}

bool QvGeCircArc3d::isClosedCurve(const QvGeTolerance& tol) const
{
  return std::fabs(m_sweep - kGeTwoPi) * m_radius <= tol.equalPoint;
}

bool QvGeCircArc3d::containingPlane(QvGePlane& plane, const QvGeTolerance& tol) const
{
  fillPlane(plane);
  return true;
}

bool QvGeCircArc3d::getLine(QvGeLine3d& line, const QvGeTolerance& tol) const
{
  return false;
}

double QvGeCircArc3d::lengthBetween(double from, double to, const QvGeTolerance& tol) const
{
  return (to - from) * m_radius;
}

double QvGeCircArc3d::paramAtDistance(double datum, double length, bool forward, const QvGeTolerance& tol) const
{
  return forward ? datum + length / m_radius : datum - length / m_radius;
}

bool QvGeCircArc3d::getStartPoint(QvGePoint3d& p) const
{
  p = startPoint();
  return true;
}

bool QvGeCircArc3d::getEndPoint(QvGePoint3d& p) const
{
  p = endPoint();
  return true;
}

QvGePoint3d QvGeCircArc3d::evaluateWithDerivatives(double angle, int count, QvGeVector3dArray& derivatives) const
{
  const QvGeVector3d x = m_refVec.unitCopy(geGlobalTolerance);
  const QvGeVector3d y = m_normal.cross(m_refVec).unitCopy(geGlobalTolerance);
  const double c = m_radius * std::cos(angle);
  const double s = m_radius * std::sin(angle);
  if (count >= 0)
  {
    derivatives.setLength(static_cast<unsigned>(count));
    // The derivatives by the angle repeat with period four.
    const QvGeVector3d cycle[4] = {c * x + s * y, -s * x + c * y, -c * x - s * y, s * x - c * y};
    for (int k = 1; k <= count; ++k)
      derivatives.setAt(static_cast<unsigned>(k - 1), cycle[k % 4]);
  }
  return m_center + c * x + s * y;
}

QvGePoint3d QvGeCircArc3d::evaluate(double angle) const
{
  return m_center + m_radius * std::cos(angle) * m_refVec + m_radius * std::sin(angle) * m_normal.cross(m_refVec);
}

void QvGeCircArc3d::samplePointsBetween(double from, double to, double deviation, QvGePoint3dArray& points,
                                        QvGeDoubleArray* params) const
{
  QvGeEllipArc3d(*this).samplePointsBetween(from, to, deviation, points, params);
}

QvGeCircArc3d& QvGeCircArc3d::assignCircle(const QvGePoint3d& centre, const QvGeVector3d& normal, double radius)
{
  // Computed before anything is stored, so that a failure leaves the arc as it was.
  const QvGeVector3d unitNormal = normal.unitCopy(geGlobalTolerance);
  const QvGeVector3d reference = normal.orthogonalVector();
  m_center = centre;
  m_normal = unitNormal;
  m_refVec = reference;
  m_radius = radius;
  m_startAngle = 0.0;
  m_sweep = kGeTwoPi;
  return *this;
}

QvGeCircArc3d& QvGeCircArc3d::assignArc(const QvGePoint3d& centre, const QvGeVector3d& normal,
                                        const QvGeVector3d& reference, double radius, double startAngle,
                                        double endAngle)
{
  const QvGeVector3d unitNormal = normal.unitCopy(geGlobalTolerance);
  const QvGeVector3d unitReference = reference.unitCopy(geGlobalTolerance);
  m_center = centre;
  m_normal = unitNormal;
  m_refVec = unitReference;
  m_radius = radius;
  return assignAngles(startAngle, endAngle);
}

QvGeCircArc3d& QvGeCircArc3d::assignAngles(double startAngle, double endAngle)
{
  m_startAngle = startAngle;
  if (endAngle < startAngle)
    endAngle += kGeTwoPi;
  m_sweep = endAngle - startAngle;
  return *this;
}

QvGeCircArc3d& QvGeCircArc3d::assignThroughPoints(const QvGePoint3d& p1, const QvGePoint3d& p2,
                                                  const QvGePoint3d& p3, QvGeStatus& status)
{
  m_normal = (p2 - p1).cross(p3 - p2);
  if (m_normal.norm() <= geGlobalTolerance.equalVector)
  {
    status = kGeStatusCollinear;
    return *this;
  }
  m_normal.makeUnit(geGlobalTolerance);
  const QvGeMatrix4x4 toPlane = QvGeMatrix4x4::inverseFrameOfNormal(m_normal);
  const QvGePoint3d q1 = multiplyMatrixPoint(toPlane, p1);
  const QvGePoint3d q2 = multiplyMatrixPoint(toPlane, p2);
  const QvGePoint3d q3 = multiplyMatrixPoint(toPlane, p3);
  QvGeCircArc2d arc;
  arc.assignThroughPoints(QvGePoint2d(q1.x, q1.y), QvGePoint2d(q2.x, q2.y), QvGePoint2d(q3.x, q3.y), status);
  if (status != kGeStatusOk)
    return *this;
  const QvGeMatrix4x4 toWorld = QvGeMatrix4x4::frameOfNormal(m_normal);
  m_center = multiplyMatrixPoint(toWorld, QvGePoint3d(arc.center().x, arc.center().y, q1.z));
  const QvGeVector2d reference = arc.referenceDirection();
  m_refVec = multiplyMatrixVector(toWorld, QvGeVector3d(reference.x, reference.y, 0.0));
  m_radius = arc.refVec().norm();
  m_startAngle = arc.startAngleOfArc();
  m_sweep = arc.endAngleOfArc() - m_startAngle;
  return *this;
}

QvGeCircArc3d& QvGeCircArc3d::assignThroughPointsChecked(const QvGePoint3d& p1, const QvGePoint3d& p2,
                                                         const QvGePoint3d& p3)
{
  QvGeStatus status;
  assignThroughPoints(p1, p2, p3, status);
  if (status != kGeStatusOk)
    geErrorHook(eInvalidInput);
  return *this;
}

QvGePoint3d QvGeCircArc3d::startPoint() const
{
  QvGeVector3d radial = m_radius * m_refVec;
  return m_center + radial.rotateAbout(std::fmod(m_startAngle, kGeTwoPi), m_normal);
}

QvGePoint3d QvGeCircArc3d::endPoint() const
{
  QvGeVector3d radial = m_radius * m_refVec;
  return m_center + radial.rotateAbout(std::fmod(m_startAngle + m_sweep, kGeTwoPi), m_normal);
}

void QvGeCircArc3d::fillPlane(QvGePlane& plane) const
{
  const QvGeVector3d n = m_normal.unitCopy(geGlobalTolerance);
  const QvGeVector3d u = n.orthogonalVector();
  plane.setFromOriginAndAxes(m_center, u, n.cross(u));
}

QvGeExtents3d& QvGeCircArc3d::extendExtents(QvGeExtents3d& extents) const
{
  if (std::fabs(m_radius) > 1e-10)
    QvGeEllipArc3d(*this).extendExtents(extents);
  else
    // Grown, not reset: extents gathered from earlier geometry are kept.
    extents.addPoint(m_center);
  return extents;
}
