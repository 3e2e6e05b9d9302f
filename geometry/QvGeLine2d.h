#pragma once
#include "geometry/QvGeLinearEnt2d.h"

// The unbounded 2D line.
class QvGeLine2d : public QvGeLinearEnt2d
{
public:
  QvGeLine2d() = default;
  QvGeLine2d(const QvGePoint2d& point1, const QvGePoint2d& point2);
  QvGeLine2d(const QvGePoint2d& point, const QvGeVector2d& direction);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity2d* duplicate() const override;
  void getParamRange(QvGeParamRange& range) const override;
  bool getStartPoint(QvGePoint2d& p) const override;
  bool getEndPoint(QvGePoint2d& p) const override;
  bool isOnByParameter(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
};
