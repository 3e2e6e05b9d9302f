#include "geometry/QvGeMatrix3x3.h"

#include "runtime/QvResult.h"

#include <algorithm>
#include <cmath>

QvGeMatrix3x3& QvGeMatrix3x3::assignIdentity()
{
  *this = identityMatrix;
  return *this;
}

QvGeMatrix3x3 QvGeMatrix3x3::operator*(const QvGeMatrix3x3& other) const
{
  QvGeMatrix3x3 product;
  return product.assignProduct(*this, other);
}

QvGeMatrix3x3& QvGeMatrix3x3::assignProduct(const QvGeMatrix3x3& a, const QvGeMatrix3x3& b)
{
  double product[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      product[i][j] = a.m_entry[i][0] * b.m_entry[0][j] + a.m_entry[i][1] * b.m_entry[1][j] +
                      a.m_entry[i][2] * b.m_entry[2][j];
  std::copy(&product[0][0], &product[0][0] + 9, &m_entry[0][0]);
  return *this;
}

double QvGeMatrix3x3::det2() const
{
  return m_entry[0][0] * m_entry[1][1] - m_entry[1][0] * m_entry[0][1];
}

QvGeMatrix3x3 QvGeMatrix3x3::inverseCopy() const
{
  QvGeMatrix3x3 r;
  const double d = det2();
  if (scalarIsZero(d, 1e-100))
  {
    geErrorHook(eInvalidInput);
    return r;
  }
  const auto& m = m_entry;
  r.m_entry[0][0] = m[1][1] / d;
  r.m_entry[0][1] = -m[0][1] / d;
  r.m_entry[1][0] = -m[1][0] / d;
  r.m_entry[1][1] = m[0][0] / d;
  r.m_entry[0][2] = (m[0][1] * m[1][2] - m[1][1] * m[0][2]) / d;
  r.m_entry[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]) / d;
  return r;
}

QvGeMatrix3x3& QvGeMatrix3x3::assignTranslation(const QvGeVector2d& v)
{
  assignIdentity();
  return assignTranslationColumn(v);
}

QvGeMatrix3x3 QvGeMatrix3x3::translationOf(const QvGeVector2d& v)
{
  QvGeMatrix3x3 m;
  return m.assignTranslation(v);
}

QvGeMatrix3x3& QvGeMatrix3x3::assignTranslationColumn(const QvGeVector2d& v)
{
  m_entry[0][2] = v.x;
  m_entry[1][2] = v.y;
  return *this;
}

QvGeMatrix3x3& QvGeMatrix3x3::assignRotation(double angle, const QvGePoint2d& centre)
{
  QvGeMatrix3x3 rotation;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  rotation.m_entry[0][0] = c;
  rotation.m_entry[1][1] = c;
  rotation.m_entry[1][0] = s;
  rotation.m_entry[0][1] = -s;
  const QvGeVector2d toCentre = centre - QvGePoint2d::originPoint;
  *this = translationOf(toCentre) * rotation * translationOf(-toCentre);
  return *this;
}

QvGeMatrix3x3 QvGeMatrix3x3::rotationOf(double angle, const QvGePoint2d& centre)
{
  QvGeMatrix3x3 m;
  return m.assignRotation(angle, centre);
}

QvGeMatrix3x3& QvGeMatrix3x3::assignScaling(double s, const QvGePoint2d& centre)
{
  assignIdentity();
  m_entry[0][0] = s;
  m_entry[1][1] = s;
  m_entry[0][2] = (1.0 - s) * centre.x;
  m_entry[1][2] = (1.0 - s) * centre.y;
  return *this;
}

QvGeMatrix3x3 QvGeMatrix3x3::scalingOf(double s, const QvGePoint2d& centre)
{
  QvGeMatrix3x3 m;
  return m.assignScaling(s, centre);
}

QvGeMatrix3x3& QvGeMatrix3x3::assignAxes(const QvGePoint2d& origin, const QvGeVector2d& xAxis,
                                         const QvGeVector2d& yAxis)
{
  m_entry[0][0] = xAxis.x;
  m_entry[1][0] = xAxis.y;
  m_entry[0][1] = yAxis.x;
  m_entry[1][1] = yAxis.y;
  m_entry[0][2] = origin.x;
  m_entry[1][2] = origin.y;
  m_entry[2][0] = 0.0;
  m_entry[2][1] = 0.0;
  m_entry[2][2] = 1.0;
  return *this;
}

void QvGeMatrix3x3::getAxes(QvGePoint2d& origin, QvGeVector2d& xAxis, QvGeVector2d& yAxis) const
{
  origin = QvGePoint2d(m_entry[0][2], m_entry[1][2]);
  xAxis = QvGeVector2d(m_entry[0][0], m_entry[1][0]);
  yAxis = QvGeVector2d(m_entry[0][1], m_entry[1][1]);
}

double QvGeMatrix3x3::axisScale() const
{
  return std::max(QvGeVector2d(m_entry[0][0], m_entry[1][0]).norm(),
                  QvGeVector2d(m_entry[0][1], m_entry[1][1]).norm());
}
