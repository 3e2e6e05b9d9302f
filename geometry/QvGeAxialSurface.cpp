#include "geometry/QvGeAxialSurface.h"

#include <cmath>
#include <utility>

void QvGeAxialSurface::setAngles(double a, double b)
{
  if (a >= b)
    std::swap(a, b);
  m_startAngle = a;
  m_endAngle = b;
}

void QvGeAxialSurface::setFrame(const QvGePoint3d& origin, const QvGeVector3d& axis, const QvGeVector3d& reference)
{
  const QvGeVector3d unitReference = reference.unitCopy(geGlobalTolerance);
  const QvGeVector3d unitAxis = axis.unitCopy(geGlobalTolerance);
  m_origin = origin;
  m_reference = unitReference;
  m_axis = unitAxis.parallelWithin(unitReference, geGlobalTolerance)
               ? unitReference.orthogonalVector()
               : unitReference.cross(unitAxis).cross(unitReference).unitCopy(geGlobalTolerance);
}

QvGeVector3d QvGeAxialSurface::radialDirection(double v) const
{
  return std::cos(v) * m_reference + std::sin(v) * minorAxisDirection();
}

double QvGeAxialSurface::angleOf(const QvGeVector3d& radial, double referenceScale, double minorScale) const
{
  const double angle =
      std::atan2(radial.dot(minorAxisDirection()) / minorScale, radial.dot(m_reference) / referenceScale);
  return angle <= -kGePi ? kGePi : angle;
}

void QvGeAxialSurface::setOrderedHeight(const QvGeParamRange& range)
{
  m_height = range;
  if (m_height.isBounded() && m_height.lower > m_height.upper)
    std::swap(m_height.lower, m_height.upper);
}

void QvGeAxialSurface::clipHeightTowardApex(const QvGeParamRange& range, double apexHeight)
{
  if (range.isEqualTo(QvGeParamRange())) {
    m_height.setBounded(std::min(apexHeight, 0.0), std::max(apexHeight, 0.0));
    return;
  }
  if (!range.isBounded())
    return;
  m_height = range;
  for (double* bound : {&m_height.lower, &m_height.upper})
    *bound = apexHeight < 0.0 ? std::max(*bound, apexHeight) : std::min(*bound, apexHeight);
  if (m_height.lower > m_height.upper)
    std::swap(m_height.lower, m_height.upper);
}
