#pragma once
#include "geometry/QvGeTolerance.h"

class QvGeMatrix3x3;

// A 2D direction or displacement: two doubles, copied bitwise. Unlike the 3D vector,
// equality is a Euclidean distance and the perpendicular test does not normalise.
class QvGeVector2d
{
public:
  constexpr QvGeVector2d() = default;
  constexpr QvGeVector2d(double xValue, double yValue)
      : x(xValue)
      , y(yValue)
  {
  }

  static const QvGeVector2d zeroVector;
  static const QvGeVector2d xAxisVector;
  static const QvGeVector2d yAxisVector;

  QvGeVector2d operator+(const QvGeVector2d& v) const { return {x + v.x, y + v.y}; }
  QvGeVector2d operator-(const QvGeVector2d& v) const { return {x - v.x, y - v.y}; }
  QvGeVector2d operator-() const { return {-x, -y}; }
  QvGeVector2d operator*(double s) const { return {x * s, y * s}; }
  QvGeVector2d operator/(double s) const { return {x / s, y / s}; }
  QvGeVector2d& operator+=(const QvGeVector2d& v);
  QvGeVector2d& operator-=(const QvGeVector2d& v);
  QvGeVector2d& operator*=(double s);
  QvGeVector2d& operator/=(double s);

  double dot(const QvGeVector2d& v) const { return x * v.x + y * v.y; }
  // The z component of the 3D cross product.
  double cross(const QvGeVector2d& v) const { return x * v.y - y * v.x; }
  // (−y, x): this turned a quarter counter-clockwise.
  QvGeVector2d perpendicular() const { return {-y, x}; }

  double norm() const;
  double normSquared() const { return x * x + y * y; }
  bool isZeroLength(const QvGeTolerance& tol = geGlobalTolerance) const;
  QvGeVector2d unitCopy(const QvGeTolerance& tol = geGlobalTolerance) const;
  QvGeVector2d& makeUnit(const QvGeTolerance& tol = geGlobalTolerance);
  QvGeVector2d& makeUnitStatus(const QvGeTolerance& tol, QvGeUnitStatus& status);
  double unitizeReturningLength();

  bool isEqualWithin(const QvGeVector2d& v, const QvGeTolerance& tol = geGlobalTolerance) const;
  // A zero vector reports code 5.
  bool parallelWithin(const QvGeVector2d& v, const QvGeTolerance& tol = geGlobalTolerance) const;
  bool codirectionalWithin(const QvGeVector2d& v, const QvGeTolerance& tol = geGlobalTolerance) const;
  bool perpendicularWithin(const QvGeVector2d& v, const QvGeTolerance& tol = geGlobalTolerance) const;

  // atan2(y, x) in (−π, π]; 0 for the zero vector only.
  double polarAngle() const;
  // Unsigned, in [0, π]; a zero vector reports code 5.
  double angleBetween(const QvGeVector2d& v) const;
  QvGeVector2d& rotate(double angle);

  double x = 0.0;
  double y = 0.0;
};

inline constexpr QvGeVector2d QvGeVector2d::zeroVector{0.0, 0.0};
inline constexpr QvGeVector2d QvGeVector2d::xAxisVector{1.0, 0.0};
inline constexpr QvGeVector2d QvGeVector2d::yAxisVector{0.0, 1.0};

inline QvGeVector2d operator*(double s, const QvGeVector2d& v)
{
  return v * s;
}

// The upper-left 2x2 times the vector.
QvGeVector2d multiplyMatrixVector2d(const QvGeMatrix3x3& m, const QvGeVector2d& v);
