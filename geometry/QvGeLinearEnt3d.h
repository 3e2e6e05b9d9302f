#pragma once
#include "geometry/QvGeCurve3d.h"

// The base of the 3D straight curves: a base point at parameter 0 and a direction,
// not normalised, so that the point at t is point + t × direction.
class QvGeLinearEnt3d : public QvGeCurve3d
{
public:
  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;

  QvGeEntity3d& applyMatrix(const QvGeMatrix4x4& m) override;
  // Within equalPoint of the unbounded line.
  bool containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  // The projection, clamped to the parameter interval.
  QvGePoint3d nearestPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void boundingBlock(QvGeBoundBlock3d& block) const override;
  double paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool containingPlane(QvGePlane& plane, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getLine(QvGeLine3d& line, const QvGeTolerance& tol = geGlobalTolerance) const override;
  // The first derivative is the direction, the others zero.
  QvGePoint3d evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const override;
  QvGePoint3d evaluate(double t) const override;
  // Not applicable to the bare base: reports code 4.
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;
  // A direction that is zero length under the global tolerance comes back unchanged.
  virtual QvGeVector3d unitDirection() const;

  const QvGePoint3d& basePoint() const { return m_point; }
  const QvGeVector3d& direction() const { return m_direction; }
  // A direction no longer than 1e-10 reports code 82 and is stored all the same.
  QvGeLinearEnt3d& assignPointDirection(const QvGePoint3d& point, const QvGeVector3d& direction);
  void getUnitLine(QvGeLine3d& line) const;
  // Directions equal or opposite within equalVector, as Euclidean distances of the
  // unit directions; a zero direction reports code 5.
  bool isParallelToLine(const QvGeLinearEnt3d& other, const QvGeTolerance& tol = geGlobalTolerance) const;
  // The meeting point of the two entities taken as unbounded; false for parallel or
  // skew ones.
  bool intersectLines(const QvGeLinearEnt3d& other, QvGePoint3d& point,
                      const QvGeTolerance& tol = geGlobalTolerance) const;

protected:
  QvGeLinearEnt3d() = default;
  QvGeLinearEnt3d(const QvGePoint3d& point, const QvGeVector3d& direction)
      : m_point(point)
      , m_direction(direction)
  {
  }
  // The end points and their parameters: the sampling of a straight curve.
  void appendEnds(double from, double to, QvGePoint3dArray& points, QvGeDoubleArray* params) const;

  QvGePoint3d m_point;
  QvGeVector3d m_direction;
};
