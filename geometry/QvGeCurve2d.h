#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeEntity2d.h"
#include "geometry/QvGeParamRange.h"

// The base of the 2D curves.
class QvGeCurve2d : public QvGeEntity2d
{
public:
  bool matchesKind(QvGeKind kind) const override;

  // The tolerance field of range is left as the caller set it.
  virtual void getParamRange(QvGeParamRange& range) const = 0;
  // Reports code 124 unless a class answers it.
  virtual QvGeCurve2d& reverseParameter();
  virtual bool setParamRange(const QvGeParamRange& range);
  virtual double paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const = 0;
  virtual bool isClosedCurve(const QvGeTolerance& tol = geGlobalTolerance) const = 0;
  virtual bool getStartPoint(QvGePoint2d& p) const = 0;
  virtual bool getEndPoint(QvGePoint2d& p) const = 0;
  // No 2D curve has derivatives: reports code 124 and returns (0, 0).
  virtual QvGePoint2d evaluateWithDerivatives(double t, int count, QvGeVector2dArray& derivatives) const;
  virtual QvGePoint2d evaluate(double t) const = 0;
  // Appends count points at equal parameter steps (nothing unless count > 1); a
  // closed curve leaves out its end.
  virtual void samplePointsByCount(int count, QvGePoint2dArray& points) const;
  virtual void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint2dArray& points,
                                   QvGeDoubleArray* params) const = 0;

protected:
  QvGeCurve2d() = default;
  QvGeCurve2d(const QvGeCurve2d&) = default;
  QvGeCurve2d& operator=(const QvGeCurve2d&) = default;
};
