#pragma once
#include "viewer/markups/CPQGePoint.h"

class QDataStream;

// A vector of the drawing plane: the difference of two points, turned by an angle with its
// length kept.
using PlaneVector = CPQVector;

// A point of the drawing plane, (0, 0) when made, which an archive keeps as its x and then
// its y, each a double: the centre and the points that a rotation turns.
class CHcGePoint
{
public:
  CHcGePoint() = default;
  CHcGePoint(double xValue, double yValue)
      : x(xValue)
      , y(yValue)
  {
  }

  // This point minus the other.
  PlaneVector operator-(const CHcGePoint& other) const { return PlaneVector(x - other.x, y - other.y); }
  CHcGePoint& operator+=(const PlaneVector& offset)
  {
    x += offset.x;
    y += offset.y;
    return *this;
  }

  void write(QDataStream& archive) const;
  // False, with the point unchanged, for an archive cut short or damaged.
  bool read(QDataStream& archive);

  double x = 0.0;
  double y = 0.0;
};
