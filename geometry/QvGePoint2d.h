#pragma once
#include "geometry/QvGeVector2d.h"

class QvGeMatrix3x3;

// A 2D position: two doubles, copied bitwise.
class QvGePoint2d
{
public:
  constexpr QvGePoint2d() = default;
  constexpr QvGePoint2d(double xValue, double yValue)
      : x(xValue)
      , y(yValue)
  {
  }

  static const QvGePoint2d originPoint;

  QvGePoint2d operator+(const QvGeVector2d& v) const { return {x + v.x, y + v.y}; }
  QvGePoint2d operator-(const QvGeVector2d& v) const { return {x - v.x, y - v.y}; }
  QvGeVector2d operator-(const QvGePoint2d& p) const { return {x - p.x, y - p.y}; }
  QvGePoint2d& operator+=(const QvGeVector2d& v);
  QvGePoint2d& operator-=(const QvGeVector2d& v);

  double distance(const QvGePoint2d& p) const;
  bool coincides(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const;
  QvGePoint2d& rotateAbout(double angle, const QvGePoint2d& centre);
  // Row 2 of the matrix is not used and nothing is divided.
  QvGePoint2d& applyMatrix(const QvGeMatrix3x3& m);

  double x = 0.0;
  double y = 0.0;
};

inline constexpr QvGePoint2d QvGePoint2d::originPoint{0.0, 0.0};

QvGePoint2d multiplyMatrixPoint2d(const QvGeMatrix3x3& m, const QvGePoint2d& p);
