#include "geometry/QvGeMatrix4x4.h"

#include "geometry/QvGePlane.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <cmath>

QvGeMatrix4x4 QvGeMatrix4x4::operator*(const QvGeMatrix4x4& other) const
{
  QvGeMatrix4x4 product;
  return product.assignProduct(*this, other);
}

QvGeMatrix4x4& QvGeMatrix4x4::assignProduct(const QvGeMatrix4x4& a, const QvGeMatrix4x4& b)
{
  double product[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      product[i][j] = a.m_entry[i][0] * b.m_entry[0][j] + a.m_entry[i][1] * b.m_entry[1][j] +
                      a.m_entry[i][2] * b.m_entry[2][j] + a.m_entry[i][3] * b.m_entry[3][j];
  std::copy(&product[0][0], &product[0][0] + 16, &m_entry[0][0]);
  return *this;
}

QvGeMatrix4x4& QvGeMatrix4x4::preMultiply(const QvGeMatrix4x4& left)
{
  return assignProduct(left, *this);
}

QvGeMatrix4x4& QvGeMatrix4x4::postMultiply(const QvGeMatrix4x4& right)
{
  return assignProduct(*this, right);
}

QvGeMatrix4x4 QvGeMatrix4x4::transposed() const
{
  QvGeMatrix4x4 result;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      result.m_entry[i][j] = m_entry[j][i];
  return result;
}

double QvGeMatrix4x4::det3() const
{
  const auto& m = m_entry;
  return m[2][0] * m[0][1] * m[1][2] + m[0][2] * m[1][0] * m[2][1] + m[2][2] * m[0][0] * m[1][1] -
         m[1][1] * m[2][0] * m[0][2] - m[1][0] * m[0][1] * m[2][2] - m[1][2] * m[2][1] * m[0][0];
}

bool QvGeMatrix4x4::invertAffine(QvGeMatrix4x4& out, double threshold) const
{
  const double d = det3();
  if (!(std::fabs(d) >= threshold))
    return false;
  const auto& m = m_entry;
  QvGeMatrix4x4 r;
  r.m_entry[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
  r.m_entry[0][1] = -(m[2][2] * m[0][1] - m[2][1] * m[0][2]) / d;
  r.m_entry[0][2] = (m[1][2] * m[0][1] - m[1][1] * m[0][2]) / d;
  r.m_entry[1][0] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]) / d;
  r.m_entry[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
  r.m_entry[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]) / d;
  r.m_entry[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
  r.m_entry[2][1] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]) / d;
  r.m_entry[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
  for (int i = 0; i < 3; ++i)
    r.m_entry[i][3] = -(r.m_entry[i][0] * m[0][3] + r.m_entry[i][1] * m[1][3] + r.m_entry[i][2] * m[2][3]);
  out = r;
  return true;
}

QvGeMatrix4x4 QvGeMatrix4x4::inverseCopy() const
{
  QvGeMatrix4x4 result;
  if (!invertAffine(result))
    geErrorHook(eDegenerateGeometry);
  return result;
}

QvGeMatrix4x4& QvGeMatrix4x4::invertInPlace()
{
  *this = inverseCopy();
  return *this;
}

bool QvGeMatrix4x4::equalWithin(const QvGeMatrix4x4& other, const QvGeTolerance& tol) const
{
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(m_entry[i][j] - other.m_entry[i][j]) <= tol.equalVector))
        return false;
  return true;
}

QvGeMatrix4x4& QvGeMatrix4x4::zeroSmallEntries(const QvGeTolerance& tol)
{
  for (auto& row : m_entry)
    for (double& value : row)
      if (std::fabs(value) <= tol.equalPoint)
        value = 0.0;
  return *this;
}

void QvGeMatrix4x4::setColumn(int j, double x, double y, double z)
{
  m_entry[0][j] = x;
  m_entry[1][j] = y;
  m_entry[2][j] = z;
}

void QvGeMatrix4x4::getAxes(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis,
                            QvGeVector3d& zAxis) const
{
  const QvGeVector3d t = translationColumn();
  origin.set(t.x, t.y, t.z);
  xAxis = xColumn();
  yAxis = yColumn();
  zAxis = zColumn();
}

QvGeMatrix4x4& QvGeMatrix4x4::assignAxes(const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                                         const QvGeVector3d& yAxis, const QvGeVector3d& zAxis)
{
  setColumn(0, xAxis.x, xAxis.y, xAxis.z);
  setColumn(1, yAxis.x, yAxis.y, yAxis.z);
  setColumn(2, zAxis.x, zAxis.y, zAxis.z);
  setColumn(3, origin.x, origin.y, origin.z);
  m_entry[3][0] = 0.0;
  m_entry[3][1] = 0.0;
  m_entry[3][2] = 0.0;
  m_entry[3][3] = 1.0;
  return *this;
}

QvGeMatrix4x4& QvGeMatrix4x4::assignTranslationColumn(const QvGeVector3d& v)
{
  setColumn(3, v.x, v.y, v.z);
  return *this;
}

QvGeMatrix4x4& QvGeMatrix4x4::assignIdentity()
{
  *this = identityMatrix;
  return *this;
}

QvGeMatrix4x4& QvGeMatrix4x4::assignTranslation(const QvGeVector3d& v)
{
  assignIdentity();
  return assignTranslationColumn(v);
}

QvGeMatrix4x4 QvGeMatrix4x4::translationOf(const QvGeVector3d& v)
{
  QvGeMatrix4x4 m;
  return m.assignTranslation(v);
}

QvGeMatrix4x4& QvGeMatrix4x4::assignRotation(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre)
{
  assignIdentity();
  if (std::fabs(angle) < 1e-10)
    return *this;
  if (std::fabs(angle) > 1e10)
  {
    geErrorHook(eInvalidInput);
    return *this;
  }
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  m_entry[0][0] = c;
  m_entry[1][1] = c;
  m_entry[1][0] = s;
  m_entry[0][1] = -s;
  const QvGeVector3d toCentre = centre - QvGePoint3d::originPoint;
  if (axis == QvGeVector3d::zAxisVector)
  {
    *this = translationOf(toCentre) * *this * translationOf(-toCentre);
    return *this;
  }
  const QvGeMatrix4x4 frame = frameOfNormal(axis);
  *this = translationOf(toCentre) * frame * *this * frame.inverseCopy() * translationOf(-toCentre);
  return *this;
}

QvGeMatrix4x4 QvGeMatrix4x4::rotationOf(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre)
{
  QvGeMatrix4x4 m;
  return m.assignRotation(angle, axis, centre);
}

QvGeMatrix4x4& QvGeMatrix4x4::assignScaling(double s, const QvGePoint3d& centre)
{
  return assignScalingVector(QvGeVector3d(s, s, s), centre);
}

QvGeMatrix4x4 QvGeMatrix4x4::scalingUniformOf(double s, const QvGePoint3d& centre)
{
  QvGeMatrix4x4 m;
  return m.assignScaling(s, centre);
}

QvGeMatrix4x4& QvGeMatrix4x4::assignScalingVector(const QvGeVector3d& scale, const QvGePoint3d& centre)
{
  assignIdentity();
  m_entry[0][0] = scale.x;
  m_entry[1][1] = scale.y;
  m_entry[2][2] = scale.z;
  setColumn(3, (1.0 - scale.x) * centre.x, (1.0 - scale.y) * centre.y, (1.0 - scale.z) * centre.z);
  return *this;
}

QvGeMatrix4x4 QvGeMatrix4x4::scalingOf(const QvGeVector3d& scale, const QvGePoint3d& centre)
{
  QvGeMatrix4x4 m;
  return m.assignScalingVector(scale, centre);
}

QvGeMatrix4x4& QvGeMatrix4x4::assignMirroring(const QvGePlane& plane)
{
  assignIdentity();
  if (&plane == &QvGePlane::yzPlane)
  {
    m_entry[0][0] = -1.0;
    return *this;
  }
  if (&plane == &QvGePlane::zxPlane)
  {
    m_entry[1][1] = -1.0;
    return *this;
  }
  m_entry[2][2] = -1.0;
  if (&plane != &QvGePlane::xyPlane)
    *this = frameOfPlanarEnt(plane) * *this * inverseFrameOfPlanarEnt(plane);
  return *this;
}

QvGeMatrix4x4 mirroringOf(const QvGePlane& plane)
{
  QvGeMatrix4x4 m;
  return m.assignMirroring(plane);
}

QvGeMatrix4x4& QvGeMatrix4x4::assignFrameOfNormal(const QvGeVector3d& normal)
{
  // Most entities lie in the XY plane: the frame of the +Z normal is the identity, which
  // the steps below give bit for bit.
  if (normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0 && !std::signbit(normal.x) && !std::signbit(normal.y) &&
      geGlobalTolerance.equalVector < 1.0)
    return assignAxes(QvGePoint3d::originPoint, QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, normal);
  const QvGeVector3d n = normal.unitCopy(geGlobalTolerance);
  const double threshold = 1.0 / 64.0;
  QvGeVector3d xAxis = std::fabs(n.x) >= threshold || std::fabs(n.y) >= threshold
                           ? QvGeVector3d::zAxisVector.cross(n)
                           : QvGeVector3d::yAxisVector.cross(n);
  xAxis.makeUnit(geGlobalTolerance);
  return assignAxes(QvGePoint3d::originPoint, xAxis, n.cross(xAxis), n);
}

QvGeMatrix4x4 QvGeMatrix4x4::frameOfNormal(const QvGeVector3d& normal)
{
  QvGeMatrix4x4 m;
  return m.assignFrameOfNormal(normal);
}

QvGeMatrix4x4& QvGeMatrix4x4::assignInverseFrameOfNormal(const QvGeVector3d& normal)
{
  *this = frameOfNormal(normal).inverseCopy();
  return *this;
}

QvGeMatrix4x4 QvGeMatrix4x4::inverseFrameOfNormal(const QvGeVector3d& normal)
{
  QvGeMatrix4x4 m;
  return m.assignInverseFrameOfNormal(normal);
}

QvGeMatrix4x4& QvGeMatrix4x4::assignFromPlanarEnt(const QvGePlanarEnt& plane)
{
  return assignAxes(plane.origin(), plane.uAxis(), plane.vAxis(), plane.normal());
}

QvGeMatrix4x4 QvGeMatrix4x4::frameOfPlanarEnt(const QvGePlanarEnt& plane)
{
  QvGeMatrix4x4 m;
  return m.assignFromPlanarEnt(plane);
}

QvGeMatrix4x4& QvGeMatrix4x4::assignToPlanarEnt(const QvGePlanarEnt& plane)
{
  *this = frameOfPlanarEnt(plane).inverseCopy();
  return *this;
}

QvGeMatrix4x4 QvGeMatrix4x4::inverseFrameOfPlanarEnt(const QvGePlanarEnt& plane)
{
  QvGeMatrix4x4 m;
  return m.assignToPlanarEnt(plane);
}

bool QvGeMatrix4x4::isDegenerate(const QvGeTolerance& tol) const
{
  const QvGeVector3d x = xColumn();
  const QvGeVector3d y = yColumn();
  const QvGeVector3d z = zColumn();
  if (x.isZeroLength(tol) || y.isZeroLength(tol) || z.isZeroLength(tol))
    return true;
  return x.parallelWithin(y, tol) || y.parallelWithin(z, tol) || z.parallelWithin(x, tol);
}

bool QvGeMatrix4x4::hasPerpendicularAxes(const QvGeTolerance& tol) const
{
  const QvGeVector3d x = xColumn();
  const QvGeVector3d y = yColumn();
  const QvGeVector3d z = zColumn();
  return x.perpendicularWithin(y, tol) && y.perpendicularWithin(z, tol) && z.perpendicularWithin(x, tol);
}

bool QvGeMatrix4x4::isConformal(const QvGeTolerance& tol) const
{
  const double xLength = xColumn().norm();
  if (!scalarIsEqual(xLength, yColumn().norm(), tol.equalPoint) ||
      !scalarIsEqual(xLength, zColumn().norm(), tol.equalPoint))
    return false;
  return hasPerpendicularAxes(tol);
}

bool QvGeMatrix4x4::hasProjectiveRow(const QvGeTolerance& tol) const
{
  return std::fabs(m_entry[3][0]) > tol.equalVector || std::fabs(m_entry[3][1]) > tol.equalVector ||
         std::fabs(m_entry[3][2]) > tol.equalVector;
}

double QvGeMatrix4x4::axisScale() const
{
  return std::sqrt(std::max({xColumn().normSquared(), yColumn().normSquared(), zColumn().normSquared()}));
}
