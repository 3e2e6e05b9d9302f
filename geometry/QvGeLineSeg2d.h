#pragma once
#include "geometry/QvGeLinearEnt2d.h"

// The 2D segment from p1 (parameter 0) to p2 (parameter 1).
class QvGeLineSeg2d : public QvGeLinearEnt2d
{
public:
  QvGeLineSeg2d() = default;
  QvGeLineSeg2d(const QvGePoint2d& start, const QvGePoint2d& end);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity2d* duplicate() const override;
  bool containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRange(QvGeParamRange& range) const override;
  bool getStartPoint(QvGePoint2d& p) const override;
  bool getEndPoint(QvGePoint2d& p) const override;

  QvGeLineSeg2d& assign(const QvGePoint2d& start, const QvGePoint2d& end);
  double length() const;
  // Start with start and end with end; the reversed pairing does not count.
  bool sameEnds(const QvGeLineSeg2d& other, const QvGeTolerance& tol = geGlobalTolerance) const;
};
