#pragma once
#include "geometry/QvGeTolerance.h"

class QvGeMatrix4x4;
class QvGePlanarEnt;
class QvGeVector2d;

// A 3D direction or displacement: three doubles, copied bitwise.
class QvGeVector3d
{
public:
  constexpr QvGeVector3d() = default;
  constexpr QvGeVector3d(double xValue, double yValue, double zValue)
      : x(xValue)
      , y(yValue)
      , z(zValue)
  {
  }

  static const QvGeVector3d zeroVector;
  static const QvGeVector3d xAxisVector;
  static const QvGeVector3d yAxisVector;
  static const QvGeVector3d zAxisVector;

  QvGeVector3d operator+(const QvGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  QvGeVector3d operator-(const QvGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  QvGeVector3d operator-() const { return {-x, -y, -z}; }
  QvGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  QvGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  QvGeVector3d& operator+=(const QvGeVector3d& v);
  QvGeVector3d& operator-=(const QvGeVector3d& v);
  QvGeVector3d& operator*=(double s);
  QvGeVector3d& operator/=(double s);

  double dot(const QvGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  QvGeVector3d cross(const QvGeVector3d& v) const
  {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }

  // Length scaled by the largest component, so huge and tiny vectors neither
  // overflow nor underflow.
  double norm() const;
  double normSquared() const { return x * x + y * y + z * z; }
  bool isZeroLength(const QvGeTolerance& tol = geGlobalTolerance) const;

  // Too short (norm ≤ equalVector) reports code 5 and leaves the vector as it is.
  QvGeVector3d unitCopy(const QvGeTolerance& tol = geGlobalTolerance) const;
  QvGeVector3d& makeUnit(const QvGeTolerance& tol = geGlobalTolerance);
  QvGeVector3d& makeUnitStatus(const QvGeTolerance& tol, QvGeUnitStatus& status);
  double unitizeReturningLength();

  // Componentwise: each difference at most equalVector.
  bool isEqualWithin(const QvGeVector3d& v, const QvGeTolerance& tol = geGlobalTolerance) const;
  bool operator==(const QvGeVector3d& v) const { return isEqualWithin(v); }
  bool operator!=(const QvGeVector3d& v) const { return !isEqualWithin(v); }

  bool parallelWithin(const QvGeVector3d& v, const QvGeTolerance& tol = geGlobalTolerance) const;
  bool parallelWithin(const QvGeVector3d& v, const QvGeTolerance& tol, QvGeUnitStatus& status) const;
  bool codirectionalWithin(const QvGeVector3d& v, const QvGeTolerance& tol = geGlobalTolerance) const;
  bool codirectionalWithin(const QvGeVector3d& v, const QvGeTolerance& tol, QvGeUnitStatus& status) const;
  bool perpendicularWithin(const QvGeVector3d& v, const QvGeTolerance& tol = geGlobalTolerance) const;
  bool perpendicularWithin(const QvGeVector3d& v, const QvGeTolerance& tol, QvGeUnitStatus& status) const;

  // Unsigned, in [0, π].
  double angleBetween(const QvGeVector3d& v) const;
  // From this to v in [0, 2π), counter-clockwise seen against reference.
  double angleAround(const QvGeVector3d& v, const QvGeVector3d& reference) const;

  // A unit vector perpendicular to this one, through geOrthoVectorHook.
  QvGeVector3d orthogonalVector() const;

  // Upper-left 3x3 only: translation and the projective row do not apply.
  QvGeVector3d& applyMatrix(const QvGeMatrix4x4& m);
  QvGeVector3d& assignProduct(const QvGeMatrix4x4& m, const QvGeVector3d& v);
  QvGeVector3d& rotateAbout(double angle, const QvGeVector3d& axis);

  // (v·U, v·V) with the planar entity's stored axes, not normalised.
  QvGeVector2d planeCoordinates(const QvGePlanarEnt& plane) const;

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline constexpr QvGeVector3d QvGeVector3d::zeroVector{0.0, 0.0, 0.0};
inline constexpr QvGeVector3d QvGeVector3d::xAxisVector{1.0, 0.0, 0.0};
inline constexpr QvGeVector3d QvGeVector3d::yAxisVector{0.0, 1.0, 0.0};
inline constexpr QvGeVector3d QvGeVector3d::zAxisVector{0.0, 0.0, 1.0};

inline QvGeVector3d operator*(double s, const QvGeVector3d& v)
{
  return v * s;
}

// Whether all three components are finite numbers.
bool isFinite(const QvGeVector3d& v);

QvGeVector3d multiplyMatrixVector(const QvGeMatrix4x4& m, const QvGeVector3d& v);

// Fills out with a unit vector perpendicular to v and returns it. Replaceable by an
// embedding application; the default is the arbitrary-axis rule of the DXF format.
using QvGeOrthoVectorHook = QvGeVector3d& (*)(const QvGeVector3d& v, QvGeVector3d& out);
extern QvGeOrthoVectorHook geOrthoVectorHook;

QvGeVector3d& arbitraryAxisOrthoVector(const QvGeVector3d& v, QvGeVector3d& out);
