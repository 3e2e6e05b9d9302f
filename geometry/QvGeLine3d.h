#pragma once
#include "geometry/QvGeLinearEnt3d.h"

// The unbounded 3D line.
class QvGeLine3d : public QvGeLinearEnt3d
{
public:
  QvGeLine3d() = default;
  QvGeLine3d(const QvGePoint3d& point, const QvGeVector3d& direction);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  bool containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRange(QvGeParamRange& range) const override;
  bool getStartPoint(QvGePoint3d& p) const override;
  bool getEndPoint(QvGePoint3d& p) const override;
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;

  QvGeLine3d& setThroughPoints(const QvGePoint3d& p1, const QvGePoint3d& p2);
};
