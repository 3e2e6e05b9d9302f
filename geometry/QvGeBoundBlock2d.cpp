#include "geometry/QvGeBoundBlock2d.h"

#include "geometry/QvGeMatrix3x3.h"

#include <algorithm>
#include <cmath>

void extendMinMax2d(QvGePoint2d& minimum, QvGePoint2d& maximum, const QvGePoint2d& p)
{
  if (maximum.x >= minimum.x && maximum.y >= minimum.y)
  {
    minimum = QvGePoint2d(std::min(minimum.x, p.x), std::min(minimum.y, p.y));
    maximum = QvGePoint2d(std::max(maximum.x, p.x), std::max(maximum.y, p.y));
  }
  else
  {
    minimum = p;
    maximum = p;
  }
}

QvGeBoundBlock2d::QvGeBoundBlock2d(const QvGePoint2d& p1, const QvGePoint2d& p2)
    : m_point1(p1)
    , m_point2(p1)
{
  extendByPoint(p2);
}

bool QvGeBoundBlock2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeBoundBlock2d || QvGeEntity2d::matchesKind(kind);
}

QvGeKind QvGeBoundBlock2d::kind() const
{
  return kGeBoundBlock2d;
}

QvGeBoundBlock2d& QvGeBoundBlock2d::assignMinMax(const QvGePoint2d& minimum, const QvGePoint2d& maximum)
{
  m_point1 = minimum;
  m_point2 = maximum;
  m_side1 = QvGeVector2d::zeroVector;
  m_side2 = QvGeVector2d::zeroVector;
  m_isBox = true;
  return *this;
}

void QvGeBoundBlock2d::getMinMax(QvGePoint2d& minimum, QvGePoint2d& maximum) const
{
  minimum = m_point1;
  maximum = m_point2;
}

void QvGeBoundBlock2d::getBaseAndSides(QvGePoint2d& base, QvGeVector2d& side1, QvGeVector2d& side2) const
{
  base = m_point1;
  if (m_isBox)
  {
    side1 = QvGeVector2d(m_point2.x - m_point1.x, 0.0);
    side2 = QvGeVector2d(0.0, m_point2.y - m_point1.y);
  }
  else
  {
    side1 = m_side1;
    side2 = m_side2;
  }
}

QvGeBoundBlock2d& QvGeBoundBlock2d::setToBox(bool toBox)
{
  if (toBox == m_isBox)
    return *this;
  if (!toBox)
  {
    getBaseAndSides(m_point1, m_side1, m_side2);
    m_point2 = m_point1;
    m_isBox = false;
    return *this;
  }
  const QvGePoint2d base = m_point1;
  const QvGeVector2d side1 = m_side1;
  const QvGeVector2d side2 = m_side2;
  assignMinMax(base, base);
  if (!std::isnan(base.x) && !std::isnan(base.y))
  {
    extendMinMax2d(m_point1, m_point2, base + side1);
    const QvGePoint2d minimum = m_point1;
    const QvGePoint2d maximum = m_point2;
    extendMinMax2d(m_point1, m_point2, minimum + side2);
    extendMinMax2d(m_point1, m_point2, maximum + side2);
  }
  return *this;
}

QvGeEntity2d& QvGeBoundBlock2d::applyMatrix(const QvGeMatrix3x3& m)
{
  setToBox(false);
  m_point1.applyMatrix(m);
  m_point2 = m_point1;
  m_side1 = multiplyMatrixVector2d(m, m_side1);
  m_side2 = multiplyMatrixVector2d(m, m_side2);
  if (std::fabs(m_side1.dot(m_side2)) > geGlobalTolerance.equalVector)
    setToBox(true);
  return *this;
}

QvGeEntity2d& QvGeBoundBlock2d::moveBy(const QvGeVector2d& v)
{
  m_point1 += v;
  m_point2 += v;
  return *this;
}

QvGeBoundBlock2d& QvGeBoundBlock2d::extendByPoint(const QvGePoint2d& p)
{
  if (m_isBox)
  {
    extendMinMax2d(m_point1, m_point2, p);
    return *this;
  }
  // Grows within the parallelogram's own frame, where it is the unit square.
  QvGeMatrix3x3 frame;
  frame.assignAxes(m_point1, m_side1, m_side2);
  QvGeBoundBlock2d grown(QvGePoint2d(0.0, 0.0), QvGePoint2d(1.0, 1.0));
  grown.extendByPoint(multiplyMatrixPoint2d(frame.inverseCopy(), p));
  grown.applyMatrix(frame);
  *this = grown;
  return *this;
}

bool QvGeBoundBlock2d::isDisjoint(const QvGeBoundBlock2d& other) const
{
  if (!m_isBox && !other.m_isBox)
    return false;
  QvGeBoundBlock2d a(*this);
  QvGeBoundBlock2d b(other);
  a.setToBox(true);
  b.setToBox(true);
  return b.m_point1.x > a.m_point2.x || b.m_point1.y > a.m_point2.y || a.m_point1.x > b.m_point2.x ||
         a.m_point1.y > b.m_point2.y;
}
