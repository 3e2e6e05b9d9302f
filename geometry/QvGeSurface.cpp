#include "geometry/QvGeSurface.h"

bool QvGeSurface::matchesKind(QvGeKind kind) const
{
  return kind == kGeSurface || QvGeEntity3d::matchesKind(kind);
}

QvGeKind QvGeSurface::kind() const
{
  return kGeSurface;
}

QvGePoint2d QvGeSurface::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  return QvGePoint2d::originPoint;
}

bool QvGeSurface::hasFlippedNormal() const
{
  return m_flippedNormal;
}

QvGeSurface& QvGeSurface::flipNormal()
{
  m_flippedNormal = !m_flippedNormal;
  return *this;
}

bool QvGeSurface::footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const
{
  return false;
}

QvGePoint3d QvGeSurface::evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                            QvGeVector3d& normal) const
{
  derivatives.clear();
  normal = QvGeVector3d::zeroVector;
  return QvGePoint3d::originPoint;
}

QvGePoint3d QvGeSurface::evaluateWithDerivatives(const QvGePoint2d& uv, int count,
                                                 QvGeVector3dArray& derivatives) const
{
  derivatives.clear();
  return QvGePoint3d::originPoint;
}
