#include "geometry/QvGePlanarEnt.h"

#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeMatrix4x4.h"

#include <cmath>

bool QvGePlanarEnt::matchesKind(QvGeKind kind) const
{
  return kind == kGePlanarEnt || QvGeSurface::matchesKind(kind);
}

QvGeKind QvGePlanarEnt::kind() const
{
  return kGePlanarEnt;
}

QvGeEntity3d& QvGePlanarEnt::applyMatrix(const QvGeMatrix4x4& m)
{
  m_origin.applyMatrix(m);
  m_uAxis.applyMatrix(m);
  m_vAxis.applyMatrix(m);
  m_normal = m_uAxis.cross(m_vAxis).unitCopy(geGlobalTolerance);
  return *this;
}

bool QvGePlanarEnt::containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  return std::fabs((p - m_origin).dot(m_normal)) <= tol.equalPoint;
}

QvGePoint2d QvGePlanarEnt::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  QvGeMatrix4x4 frame;
  frame.assignAxes(m_origin, m_uAxis, m_vAxis, m_normal);
  const QvGePoint3d local = multiplyMatrixPoint(frame.inverseCopy(), p);
  return QvGePoint2d(local.x, local.y);
}

bool QvGePlanarEnt::hasFlippedNormal() const
{
  // By sense, not by value: skewed axes store a normal shorter than unit length
  // that still points along U × V.
  return m_normal.dot(m_uAxis.cross(m_vAxis)) < 0.0;
}

QvGeSurface& QvGePlanarEnt::flipNormal()
{
  m_normal = -m_normal;
  return *this;
}

void QvGePlanarEnt::getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const
{
  uRange = m_uRange;
  vRange = m_vRange;
}

bool QvGePlanarEnt::wrapsAlongU(const QvGeTolerance&) const
{
  return false;
}

bool QvGePlanarEnt::wrapsAlongV(const QvGeTolerance&) const
{
  return false;
}

bool QvGePlanarEnt::footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const
{
  foot = p + (m_origin - p).dot(m_normal) * m_normal;
  return true;
}

QvGePoint3d QvGePlanarEnt::evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                              QvGeVector3d& normal) const
{
  // Always along U × V, whichever sense the stored normal has.
  normal = hasFlippedNormal() ? -m_normal : m_normal;
  QvGeUnitStatus status;
  normal.makeUnitStatus(geZeroTolerance, status);
  derivatives.clear();
  return evaluate(uv);
}

QvGePoint3d QvGePlanarEnt::evaluate(const QvGePoint2d& uv) const
{
  return m_origin + uv.x * m_uAxis + uv.y * m_vAxis;
}

QvGePlanarEnt& QvGePlanarEnt::setParamRanges(const QvGeParamRange& uRange, const QvGeParamRange& vRange)
{
  m_uRange = uRange;
  m_vRange = vRange;
  return *this;
}

QvGePlanarEnt& QvGePlanarEnt::setFromOriginNormal(const QvGePoint3d& origin, const QvGeVector3d& normal)
{
  const QvGeVector3d unitNormal = normal.unitCopy(geGlobalTolerance);
  m_origin = origin;
  m_normal = unitNormal;
  m_uAxis = m_normal.orthogonalVector();
  m_vAxis = m_normal.cross(m_uAxis);
  return *this;
}

bool QvGePlanarEnt::intersectLine(const QvGeLinearEnt3d& line, QvGePoint3d& point, const QvGeTolerance& tol) const
{
  const QvGeVector3d d = line.unitDirection();
  const double r = d.dot(m_normal);
  if (std::fabs(r) <= tol.equalPoint)
    return false;
  const double s = (m_origin - line.basePoint()).dot(m_normal);
  point = line.basePoint() + (s / r) * d;
  return line.containsPoint(point, tol);
}

bool QvGePlanarEnt::intersectRay(const QvGePoint3d& start, const QvGeVector3d& direction, QvGePoint3d& point,
                                 double tolerance) const
{
  const double r = m_normal.dot(direction);
  if (std::fabs(r) < tolerance)
    return false;
  point = start + (m_normal.dot(m_origin - start) / r) * direction;
  return true;
}

bool QvGePlanarEnt::intersectPlane(const QvGePlanarEnt& other, QvGeLine3d& line, const QvGeTolerance& tol) const
{
  const QvGeVector3d d = m_normal.cross(other.m_normal);
  if (d.isZeroLength(tol))
    return false;
  const QvGeVector3d w = m_normal.cross(d).unitCopy(geGlobalTolerance);
  const double a = (other.m_origin - m_origin).dot(other.m_normal);
  line.assignPointDirection(m_origin + (a / w.dot(other.m_normal)) * w, d);
  return true;
}
