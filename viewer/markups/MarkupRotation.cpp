#include "viewer/markups/MarkupRotation.h"

void MarkupRotation::rotatePoint(double& x, double& y) const
{
  PlaneVector offset = CHcGePoint(x, y) - m_centre;
  offset.rotate(m_angle);
  CHcGePoint turned = m_centre;
  turned += offset;
  x = turned.x;
  y = turned.y;
}
