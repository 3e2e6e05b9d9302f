#pragma once
#include "viewer/markups/CHcGePoint.h"
#include "viewer/markups/CPQGePoint.h"

// Turns (x, y) pairs counter-clockwise about a centre by an angle in radians: a boxed note
// turns its frame about the frame's centre with it as the view rolls.
class MarkupRotation
{
public:
  void setCentre(double x, double y) { m_centre = CHcGePoint(x, y); }
  void setAngle(double radians) { m_angle = radians; }
  void rotatePoint(double& x, double& y) const;
  // The x and y of the point; z stays.
  void rotatePoint(CPQGePoint& point) const { rotatePoint(point.x, point.y); }

private:
  CHcGePoint m_centre;
  double m_angle = 0.0;
};
