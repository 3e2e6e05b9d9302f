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

  // The crossing of the ray with another linear entity: false when they are parallel
  // (|d1|·equalVector at least |d1 × d2|), when the carrier lines cross behind the
  // ray's start, or when the crossing lies off either entity.
  bool intersectWith(const QvGeLinearEnt2d& other, QvGePoint2d& point,
                     const QvGeTolerance& tol = geGlobalTolerance) const;
};
