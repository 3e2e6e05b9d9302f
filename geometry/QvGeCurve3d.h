#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeEntity3d.h"
#include "geometry/QvGeParamRange.h"

class QvGeBoundBlock3d;
class QvGeLine3d;
class QvGePlane;

// The base of the 3D curves. Its default queries work on any bounded curve through
// samples or through a polyline approximation; a class overrides what it can answer
// better.
class QvGeCurve3d : public QvGeEntity3d
{
public:
  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;

  // The tolerance field of range is left as the caller set it.
  virtual void getParamRange(QvGeParamRange& range) const = 0;
  virtual bool setParamRange(const QvGeParamRange& range);
  virtual QvGeCurve3d& reverseParameter();
  virtual double distanceToPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual QvGePoint3d nearestPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual void boundingBlock(QvGeBoundBlock3d& block) const;
  virtual double paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual bool isClosedCurve(const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual bool containingPlane(QvGePlane& plane, const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual bool getLine(QvGeLine3d& line, const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual double lengthBetween(double from, double to, const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual double paramAtDistance(double datum, double length, bool forward,
                                 const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual bool areaBetween(double from, double to, double& area, const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual bool getStartPoint(QvGePoint3d& p) const = 0;
  virtual bool getEndPoint(QvGePoint3d& p) const = 0;
  // Entry k − 1 of derivatives receives the k-th derivative, for k = 1 … count.
  virtual QvGePoint3d evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const = 0;
  virtual QvGePoint3d evaluate(double t) const = 0;
  // Appends count points at equal parameter steps; a closed curve leaves out its end.
  virtual void samplePointsByCount(int count, QvGePoint3dArray& points) const;
  // Appends points from from to to whose chords stay within chordTolerance, and
  // their parameters when params is given.
  virtual void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                                   QvGeDoubleArray* params) const = 0;

protected:
  QvGeCurve3d() = default;
  QvGeCurve3d(const QvGeCurve3d&) = default;
  QvGeCurve3d& operator=(const QvGeCurve3d&) = default;
};
