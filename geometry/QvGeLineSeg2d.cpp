#include "geometry/QvGeLineSeg2d.h"

QvGeLineSeg2d::QvGeLineSeg2d(const QvGePoint2d& start, const QvGePoint2d& end)
    : QvGeLinearEnt2d(start, end)
{
}

bool QvGeLineSeg2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeLineSeg2d || QvGeLinearEnt2d::matchesKind(kind);
}

QvGeKind QvGeLineSeg2d::kind() const
{
  return kGeLineSeg2d;
}

QvGeEntity2d* QvGeLineSeg2d::duplicate() const
{
  return new QvGeLineSeg2d(*this);
}

bool QvGeLineSeg2d::containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  if (!QvGeLinearEnt2d::containsPoint(p, tol))
    return false;
  if (p.coincides(m_p1, tol) || p.coincides(m_p2, tol))
    return true;
  return (p - m_p1).dot(p - m_p2) < 0.0;
}

void QvGeLineSeg2d::getParamRange(QvGeParamRange& range) const
{
  range.lower = 0.0;
  range.upper = 1.0;
  range.boundedAbove = true;
  range.boundedBelow = true;
}

bool QvGeLineSeg2d::getStartPoint(QvGePoint2d& p) const
{
  p = m_p1;
  return true;
}

bool QvGeLineSeg2d::getEndPoint(QvGePoint2d& p) const
{
  p = m_p2;
  return true;
}

QvGeLineSeg2d& QvGeLineSeg2d::assign(const QvGePoint2d& start, const QvGePoint2d& end)
{
  m_p1 = start;
  m_p2 = end;
  return *this;
}

double QvGeLineSeg2d::length() const
{
  return (m_p2 - m_p1).norm();
}

bool QvGeLineSeg2d::sameEnds(const QvGeLineSeg2d& other, const QvGeTolerance& tol) const
{
  return m_p1.coincides(other.m_p1, tol) && m_p2.coincides(other.m_p2, tol);
}
