#pragma once
#include "geometry/QvGeLinearEnt2d.h"

// The 2D ray from p1 through p2, unbounded beyond p2.
class QvGeRay2d : public QvGeLinearEnt2d
{
public:
  QvGeRay2d() = default;
  QvGeRay2d(const QvGePoint2d& start, const QvGePoint2d& through);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity2d* duplicate() const override;
  bool containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRange(QvGeParamRange& range) const override;
  bool getStartPoint(QvGePoint2d& p) const override;
  bool getEndPoint(QvGePoint2d& p) const override;
};
