#include "viewer/MeasureState.h"

#include <cmath>
#include <cstddef>

int AreaPolygon::computeAreaAndPerimeter(double& area, double& perimeter) const
{
  area = 0.0;
  perimeter = 0.0;
  const std::size_t count = m_points.size();
  if (count < 3)
    return 0;
  double doubled = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const QvGePoint3d& from = m_points[i];
    const QvGePoint3d& to = m_points[(i + 1) % count];
    doubled += (from.x - to.x) * (from.y + to.y);
    perimeter += from.distance(to);
  }
  area = std::fabs(doubled / 2.0);
  return 1;
}
