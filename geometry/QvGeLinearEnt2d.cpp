#include "geometry/QvGeLinearEnt2d.h"

#include "geometry/QvGeMatrix3x3.h"

#include <cmath>
#include <utility>

bool QvGeLinearEnt2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeLinearEnt2d || QvGeCurve2d::matchesKind(kind);
}

QvGeKind QvGeLinearEnt2d::kind() const
{
  return kGeLinearEnt2d;
}

QvGeEntity2d& QvGeLinearEnt2d::applyMatrix(const QvGeMatrix3x3& m)
{
  m_p1.applyMatrix(m);
  m_p2.applyMatrix(m);
  return *this;
}

bool QvGeLinearEnt2d::containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  QvGeVector2d d = m_p2 - m_p1;
  if (d.unitizeReturningLength() == 0.0)
    return p.coincides(m_p1, tol);
  return std::fabs((p - m_p1).dot(d.perpendicular())) <= tol.equalPoint;
}

QvGeCurve2d& QvGeLinearEnt2d::reverseParameter()
{
  std::swap(m_p1, m_p2);
  return *this;
}

double QvGeLinearEnt2d::paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  const QvGeVector2d d = m_p2 - m_p1;
  return (p - m_p1).dot(d) / d.normSquared();
}

bool QvGeLinearEnt2d::isClosedCurve(const QvGeTolerance& tol) const
{
  return false;
}

QvGePoint2d QvGeLinearEnt2d::evaluate(double t) const
{
  return m_p1 + t * (m_p2 - m_p1);
}

void QvGeLinearEnt2d::samplePointsBetween(double from, double to, double chordTolerance, QvGePoint2dArray& points,
                                          QvGeDoubleArray* params) const
{
  points.append(evaluate(from));
  points.append(evaluate(to));
  if (params)
  {
    params->append(from);
    params->append(to);
  }
}

bool QvGeLinearEnt2d::isOnByParameter(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  QvGeParamRange range;
  range.tolerance = tol.equalPoint;
  getParamRange(range);
  return !range.isOutside(paramAtPoint(p, tol));
}

bool QvGeLinearEnt2d::intersect(const QvGeLinearEnt2d& other, QvGePoint2d& point, const QvGeTolerance& tol) const
{
  const QvGeVector2d d1 = m_p2 - m_p1;
  const QvGeVector2d d2 = other.m_p2 - other.m_p1;
  const double k = d1.y * d2.x - d2.y * d1.x;
  // The sine of the angle between the lines is at most equalVector.
  if (tol.equalVector * tol.equalVector * d1.normSquared() * d2.normSquared() >= k * k)
    return false;
  const QvGeVector2d offset = other.m_p1 - m_p1;
  const double s = (offset.y * d2.x - offset.x * d2.y) / k;
  point = m_p1 + s * d1;
  return isOnByParameter(point, tol) && other.isOnByParameter(point, tol);
}

double QvGeLinearEnt2d::distanceToFoot(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  return p.distance(evaluate(paramAtPoint(p, tol)));
}
