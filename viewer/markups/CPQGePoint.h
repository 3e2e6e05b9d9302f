#pragma once
#include "geometry/QvGePoint3d.h"

#include <string>
#include <string_view>

class CPQVector;

// A markup's point in drawing coordinates; markup files hold it as "%.6f,%.6f,%.6f".
class CPQGePoint
{
public:
  CPQGePoint() = default;
  CPQGePoint(double xValue, double yValue, double zValue = 0.0)
      : x(xValue)
      , y(yValue)
      , z(zValue)
  {
  }
  explicit CPQGePoint(const QvGePoint3d& point)
      : x(point.x)
      , y(point.y)
      , z(point.z)
  {
  }

  QvGePoint3d toPoint3d() const { return QvGePoint3d(x, y, z); }
  double distanceTo(const CPQGePoint& other) const;
  // This point minus the other, x and y only.
  CPQVector vectorTo(const CPQGePoint& other) const;
  // x and y become the larger (smaller) of the two points' coordinates, each axis on its
  // own; z stays.
  void setMaxOf(const CPQGePoint& a, const CPQGePoint& b);
  void setMinOf(const CPQGePoint& a, const CPQGePoint& b);
  // Two opposite corners of a box become its lower-left and upper-right corners (x and y).
  static void orderCorners(CPQGePoint& low, CPQGePoint& high);

  std::string toText() const;
  // Splits at the first two commas, each of the three texts read as a decimal prefix;
  // a text with fewer than two commas leaves the point as it was.
  void fromText(std::string_view text);

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// A 2D vector of markup geometry, in drawing units or window pixels; angles in radians.
class CPQVector
{
public:
  CPQVector() = default;
  CPQVector(double xValue, double yValue)
      : x(xValue)
      , y(yValue)
  {
  }
  static CPQVector fromAngle(double angle);

  void set(double xValue, double yValue);
  CPQVector& operator-=(const CPQVector& other);
  double length() const;
  // The polar angle in [0, 2π); 0 for a zero vector.
  double angle() const;
  // angle(b) - angle(a), taken into [0, 2π).
  static double angleBetween(const CPQVector& a, const CPQVector& b);
  // The unit vector of the same angle; a zero vector becomes (1, 0).
  void normalize();
  void rotate(double angle);
  void scale(double factor);
  // Becomes the projection of itself on the direction of the other.
  void projectOnto(CPQVector other);

  double x = 0.0;
  double y = 0.0;
};
