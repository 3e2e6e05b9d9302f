#include "geometry/QvGeLineSeg3d.h"

QvGeLineSeg3d::QvGeLineSeg3d()
    : m_range(0.0, 1.0)
{
}

QvGeLineSeg3d::QvGeLineSeg3d(const QvGePoint3d& start, const QvGePoint3d& end)
    : QvGeLinearEnt3d(start, end - start)
    , m_range(0.0, 1.0)
{
}

QvGeLineSeg3d::QvGeLineSeg3d(const QvGeLineSeg3d& other)
    : QvGeLineSeg3d(other.startPoint(), other.endPoint())
{
}

QvGeLineSeg3d& QvGeLineSeg3d::operator=(const QvGeLineSeg3d& other)
{
  return assignEndPoints(other.startPoint(), other.endPoint());
}

bool QvGeLineSeg3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeLineSeg3d || QvGeLinearEnt3d::matchesKind(kind);
}

QvGeKind QvGeLineSeg3d::kind() const
{
  return kGeLineSeg3d;
}

QvGeEntity3d* QvGeLineSeg3d::duplicate() const
{
  return new QvGeLineSeg3d(*this);
}

bool QvGeLineSeg3d::containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  if (!QvGeLinearEnt3d::containsPoint(p, tol))
    return false;
  const QvGePoint3d start = startPoint();
  const QvGePoint3d end = endPoint();
  if (p.coincides(start, tol) || p.coincides(end, tol))
    return true;
  return (p - start).dot(p - end) < 0.0;
}

void QvGeLineSeg3d::getParamRange(QvGeParamRange& range) const
{
  range = m_range;
}

bool QvGeLineSeg3d::setParamRange(const QvGeParamRange& range)
{
  m_range = range;
  return true;
}

QvGeCurve3d& QvGeLineSeg3d::reverseParameter()
{
  m_direction = -m_direction;
  m_range.setBounded(-m_range.upper, -m_range.lower);
  return *this;
}

double QvGeLineSeg3d::distanceToPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const double t = (p - m_point).dot(m_direction) / m_direction.dot(m_direction);
  QvGePoint3d foot = m_point;
  if (t >= 0.0 && t <= 1.0)
    foot = m_point + t * m_direction;
  else if (t > 1.0)
    foot = m_point + m_direction;
  return p.distance(foot);
}

double QvGeLineSeg3d::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  if (m_direction.isZeroLength(geGlobalTolerance))
    return 0.0;
  return QvGeLinearEnt3d::paramAtPoint(p, tol);
}

double QvGeLineSeg3d::lengthBetween(double from, double to, const QvGeTolerance& tol) const
{
  return m_direction.norm() * (to - from);
}

double QvGeLineSeg3d::paramAtDistance(double datum, double length, bool forward, const QvGeTolerance& tol) const
{
  const double step = length / m_direction.norm();
  return forward ? datum + step : datum - step;
}

bool QvGeLineSeg3d::getStartPoint(QvGePoint3d& p) const
{
  p = startPoint();
  return true;
}

bool QvGeLineSeg3d::getEndPoint(QvGePoint3d& p) const
{
  p = endPoint();
  return true;
}

void QvGeLineSeg3d::samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                                        QvGeDoubleArray* params) const
{
  appendEnds(from, to, points, params);
}

QvGeVector3d QvGeLineSeg3d::unitDirection() const
{
  QvGeVector3d unit(m_direction);
  QvGeUnitStatus status;
  return unit.makeUnitStatus(geZeroTolerance, status);
}

void QvGeLineSeg3d::getRangeAndEnds(QvGeParamRange& range, QvGePoint3d& start, QvGePoint3d& end) const
{
  range = m_range;
  start = startPoint();
  end = endPoint();
}

QvGeLineSeg3d& QvGeLineSeg3d::assignEndPoints(const QvGePoint3d& start, const QvGePoint3d& end)
{
  return setPointAndVector(start, end - start);
}

QvGeLineSeg3d& QvGeLineSeg3d::setPointAndVector(const QvGePoint3d& point, const QvGeVector3d& vector)
{
  m_point = point;
  m_direction = vector;
  m_range = QvGeParamRange(0.0, 1.0);
  return *this;
}

QvGePoint3d QvGeLineSeg3d::startPoint() const
{
  return evaluate(m_range.lower);
}

QvGePoint3d QvGeLineSeg3d::endPoint() const
{
  return evaluate(m_range.upper);
}

bool QvGeLineSeg3d::overlapsLinear(const QvGeLinearEnt3d& other, const QvGeTolerance& tol) const
{
  const QvGePoint3d start = startPoint();
  const QvGePoint3d end = endPoint();
  if (start.coincides(end, tol))
    return other.containsPoint(start, tol);
  const QvGeVector3d otherDirection = other.unitDirection();
  if (otherDirection.isZeroLength(tol))
    return containsPoint(other.evaluate(0.0), tol);
  if (!unitDirection().parallelWithin(otherDirection, tol))
    return false;
  return other.containsPoint(start, tol) || other.containsPoint(end, tol) || containsPoint(other.basePoint(), tol);
}
