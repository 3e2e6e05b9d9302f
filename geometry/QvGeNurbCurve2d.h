#pragma once
#include "geometry/QvGeKnotSequence.h"
#include "geometry/QvGeNurbCurveImpl.h"
#include "geometry/QvGeSplineEnt2d.h"

#include <cstdint>

class QvGeLine2d;
class QvGeLinearEnt2d;

using QvGeNurbCurve2dImpl = QvGeNurbCurveImpl<QvGePoint2d, QvGeVector2d, QvGeLine2d, QvGePoint2dArray>;

// The 2D non-uniform rational B-spline curve: control data only (no fit data), read
// through non-virtual accessors. Control data must satisfy the rules of the 3D curve;
// should the error hook return from a report, the curve is left without control data.
class QvGeNurbCurve2d : public QvGeSplineEnt2d
{
public:
  QvGeNurbCurve2d();
  QvGeNurbCurve2d(const QvGeNurbCurve2d& other);
  // Shares the given buffers; the periodic flag is kept but changes nothing.
  QvGeNurbCurve2d(std::int32_t degree, const QvGeKnotSequence& knots, const QvGePoint2dArray& controlPoints,
                  const QvGeDoubleArray& weights, bool periodic = false);
  ~QvGeNurbCurve2d() override;
  QvGeNurbCurve2d& operator=(const QvGeNurbCurve2d& other);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity2d* duplicate() const override;
  // Transforms the control points and scales the knots and a set range by the
  // matrix's larger axis length.
  QvGeEntity2d& applyMatrix(const QvGeMatrix3x3& m) override;
  void getParamRange(QvGeParamRange& range) const override;
  QvGeCurve2d& reverseParameter() override;
  bool setParamRange(const QvGeParamRange& range) override;
  double paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool isClosedCurve(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint2d& p) const override;
  bool getEndPoint(QvGePoint2d& p) const override;
  QvGePoint2d evaluate(double t) const override;
  // Works to a quarter of the chord tolerance; a tolerance of 0 (or below) takes the
  // control box's larger side divided by 500.
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint2dArray& points,
                           QvGeDoubleArray* params) const override;

  std::int32_t curveDegree() const;
  const QvGeKnotSequence& knotSequence() const;
  std::int32_t controlPointCount() const;
  QvGePoint2d controlPoint(std::int32_t index) const;
  bool isRational() const;
  // The periodic flag the curve was made with.
  bool isPeriodic() const;
  const QvGeDoubleArray& weights() const;
  QvGeNurbCurve2d& assignNurbsData(std::int32_t degree, const QvGeKnotSequence& knots,
                                   const QvGePoint2dArray& controlPoints, const QvGeDoubleArray& weights);
  double startParameter() const;
  double endParameter() const;
  bool getLine(QvGeLine2d& line, const QvGeTolerance& tol = geGlobalTolerance) const;
  // Appends the points where the curve meets the line, and their parameters when
  // params is given; true when it appended any. A curve that is not straight is
  // sampled ever finer near the line down to the tolerance's point value (no finer
  // than 1e-9 of the control box), and a crossing between two samples is halved
  // down to it.
  bool intersectWithLine(const QvGeLinearEnt2d& line, QvGePoint2dArray& points,
                         const QvGeTolerance& tol = geGlobalTolerance, QvGeDoubleArray* params = nullptr) const;

private:
  // The control box's larger side divided by divisor; 0 for a divisor within 1e-10.
  double controlBoxTolerance(double divisor) const;
  void searchLine(const QvGeLinearEnt2d& line, double from, double to, double searchTolerance, double pointTolerance,
                  QvGePoint2dArray& points, QvGeDoubleArray* params, int depth) const;

  QvGeNurbCurve2dImpl* m_impl;
};
