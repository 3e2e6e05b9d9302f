#pragma once
#include "geometry/QvGeVector3d.h"

class QvGeMatrix4x4;
class QvGePlanarEnt;

// A 3D position: three doubles, copied bitwise.
class QvGePoint3d
{
public:
  constexpr QvGePoint3d() = default;
  constexpr QvGePoint3d(double xValue, double yValue, double zValue)
      : x(xValue)
      , y(yValue)
      , z(zValue)
  {
  }

  static const QvGePoint3d originPoint;

  QvGePoint3d& setToZero();
  QvGePoint3d& set(double xValue, double yValue, double zValue);

  QvGePoint3d operator+(const QvGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  QvGePoint3d operator-(const QvGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  QvGeVector3d operator-(const QvGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  QvGePoint3d& operator+=(const QvGeVector3d& v);
  QvGePoint3d& operator-=(const QvGeVector3d& v);
  // out = this + v and out = this − p, for callers that fill existing values.
  QvGePoint3d& addInto(const QvGeVector3d& v, QvGePoint3d& out) const;
  QvGeVector3d& subtractInto(const QvGePoint3d& p, QvGeVector3d& out) const;

  // Plain Euclidean distance, not scaled.
  double distance(const QvGePoint3d& p) const;
  bool coincides(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const;

  // With the homogeneous division by the fourth row's result.
  QvGePoint3d& applyMatrix(const QvGeMatrix4x4& m);
  QvGePoint3d& rotateAbout(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre);

  // Where the line through this point along direction meets the plane. A direction
  // parallel to the plane reports code 83.
  QvGePoint3d projectAlong(const QvGePlanarEnt& plane, const QvGeVector3d& direction) const;
  QvGePoint3d projectOntoPlane(const QvGePlanarEnt& plane) const;

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline constexpr QvGePoint3d QvGePoint3d::originPoint{0.0, 0.0, 0.0};

QvGePoint3d multiplyMatrixPoint(const QvGeMatrix4x4& m, const QvGePoint3d& p);

// Whether all three coordinates are finite numbers.
bool isFinite(const QvGePoint3d& p);
