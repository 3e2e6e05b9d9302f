#include "viewer/markups/MarkupRotation.h"

void MarkupRotation::rotatePoint(double& x, double& y) const
{
  PlaneVector offset(x - m_centre.x, y - m_centre.y);
  offset.rotate(m_angle);
  x = m_centre.x + offset.x;
  y = m_centre.y + offset.y;
}
