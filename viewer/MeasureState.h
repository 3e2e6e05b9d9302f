#pragma once
#include "geometry/QvGePoint3d.h"
#include "platform/win32/WinGdiTypes.h"

#include <QString>

#include <vector>

// The vertices of the area command, in drawing coordinates.
class AreaPolygon
{
public:
  void clear() { m_points.clear(); }
  void append(const QvGePoint3d& point) { m_points.push_back(point); }
  const std::vector<QvGePoint3d>& points() const { return m_points; }

  // With 3 or more vertices: 1, the area in the XY plane (the absolute value of the
  // signed sum, so a self-crossing outline gives its lobes' difference) and the closed
  // outline's length in 3D. Else 0 with both 0.
  int computeAreaAndPerimeter(double& area, double& perimeter) const;

private:
  std::vector<QvGePoint3d> m_points;
};

// What the distance and area commands of the drawing control hold between clicks.
struct MeasureState
{
  // Set while a measuring command takes points; area is set while that command is the
  // area command.
  int measuring = 0;
  int area = 0;
  // 0 before the first point, 1 after it.
  int clickCount = 0;
  // The rubber band runs from the first point (the last area vertex) to the band end.
  QvGePoint3d firstPoint;
  QvGePoint3d secondPoint;
  POINT firstWindow = {};
  POINT secondWindow = {};
  POINT bandEnd = {};
  // Multiplies every measured length, and an area twice.
  double scale = 1.0;
  // Decimals of the dimension markups' lengths: 0 to 3, any other count gives 4.
  int decimals = 3;
  // The label of the results; empty: the name of the drawing's insertion units.
  QString unitText;
  AreaPolygon polygon;
};
