#include "geometry/QvGeExtents3d.h"

#include "geometry/QvGeMatrix4x4.h"

#include <algorithm>
#include <cmath>

bool QvGeExtents3d::isValidExtents() const
{
  return m_max.x >= m_min.x && m_max.y >= m_min.y && m_max.z >= m_min.z;
}

QvGeExtents3d& QvGeExtents3d::addPoint(const QvGePoint3d& p)
{
  if (!isValidExtents())
  {
    m_min = p;
    m_max = p;
    return *this;
  }
  m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
  m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
  return *this;
}

QvGeExtents3d& QvGeExtents3d::expandByVector(const QvGeVector3d& v)
{
  const QvGePoint3d movedMin = m_min + v;
  const QvGePoint3d movedMax = m_max + v;
  addPoint(movedMin);
  return addPoint(movedMax);
}

QvGeExtents3d& QvGeExtents3d::transformByMatrix(const QvGeMatrix4x4& m)
{
  const QvGeVector3d d = m_max - m_min;
  m_min.applyMatrix(m);
  m_max = m_min;
  const QvGeVector3d edges[3] = {QvGeVector3d(d.x, 0.0, 0.0), QvGeVector3d(0.0, d.y, 0.0),
                                 QvGeVector3d(0.0, 0.0, d.z)};
  const double lengths[3] = {d.x, d.y, d.z};
  for (int axis = 0; axis < 3; ++axis)
    if (std::fabs(lengths[axis]) > 1e-200)
      expandByVector(multiplyMatrixVector(m, edges[axis]));
  return *this;
}
