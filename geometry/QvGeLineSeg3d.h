#pragma once
#include "geometry/QvGeLinearEnt3d.h"

// The bounded 3D segment. Built from two points it runs from start (parameter 0)
// to end (parameter 1); reversing negates both the direction and the interval.
class QvGeLineSeg3d : public QvGeLinearEnt3d
{
public:
  QvGeLineSeg3d();
  QvGeLineSeg3d(const QvGePoint3d& start, const QvGePoint3d& end);
  // The copy runs between the source's end points with the interval 0..1.
  QvGeLineSeg3d(const QvGeLineSeg3d& other);
  QvGeLineSeg3d& operator=(const QvGeLineSeg3d& other);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  bool containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRange(QvGeParamRange& range) const override;
  bool setParamRange(const QvGeParamRange& range) override;
  QvGeCurve3d& reverseParameter() override;
  // Distance to the foot clamped to 0..1, whatever the stored interval.
  double distanceToPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  double paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  // Signed: norm(direction) × (to − from).
  double lengthBetween(double from, double to, const QvGeTolerance& tol = geGlobalTolerance) const override;
  double paramAtDistance(double datum, double length, bool forward,
                         const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint3d& p) const override;
  bool getEndPoint(QvGePoint3d& p) const override;
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;
  // Normalised under the zero tolerance: any non-zero direction becomes unit length.
  QvGeVector3d unitDirection() const override;
  virtual void getRangeAndEnds(QvGeParamRange& range, QvGePoint3d& start, QvGePoint3d& end) const;

  QvGeLineSeg3d& assignEndPoints(const QvGePoint3d& start, const QvGePoint3d& end);
  QvGeLineSeg3d& setPointAndVector(const QvGePoint3d& point, const QvGeVector3d& vector);
  QvGePoint3d startPoint() const;
  QvGePoint3d endPoint() const;
  bool overlapsLinear(const QvGeLinearEnt3d& other, const QvGeTolerance& tol = geGlobalTolerance) const;

private:
  QvGeParamRange m_range;
};
