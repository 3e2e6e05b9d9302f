#pragma once
#include "geometry/QvGeCurve3d.h"

#include <cstdint>
#include <memory>
#include <vector>

// Member curves joined in path order and parameterised by arc length: parameter 0 is
// the start of the first member and the parameter grows by each member's length
// over its own interval. Members are shared with the caller and other composites.
class QvGeCompositeCurve3d : public QvGeCurve3d
{
public:
  using CurveList = std::vector<std::shared_ptr<QvGeCurve3d>>;

  // A member without a bounded interval reports code 5.
  explicit QvGeCompositeCurve3d(const CurveList& curves);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override { return kGeCompositeCurve3d; }
  // Not duplicated: null.
  QvGeEntity3d* duplicate() const override { return nullptr; }
  // Moves the shared member objects themselves, then measures them again.
  QvGeEntity3d& applyMatrix(const QvGeMatrix4x4& m) override;
  bool containsPoint(const QvGePoint3d&, const QvGeTolerance& = geGlobalTolerance) const override { return false; }

  void setCurveList(const CurveList& curves);
  void getCurveList(CurveList& curves) const { curves = m_curves; }
  // The member holding the arc-length parameter t (the earlier one at a joint) and
  // the member's own parameter there. Beyond the total length by more than the
  // point tolerance, or without members, reports code 5; should the hook return,
  // the index is 0 and the parameter the first member's lower bound (0 without
  // members).
  double globalToLocalParam(double t, std::uint32_t& index) const;

  void getParamRange(QvGeParamRange& range) const override { range = m_interval; }
  // Takes only an interval bounded both ways; the arc-length mapping stays.
  bool setParamRange(const QvGeParamRange& range) override;
  double lengthBetween(double from, double to, const QvGeTolerance& tol = geGlobalTolerance) const override;
  // The parameter is the length: datum ± length, kept within the interval.
  double paramAtDistance(double datum, double length, bool forward,
                         const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint3d& p) const override;
  bool getEndPoint(QvGePoint3d& p) const override;
  // The member's derivatives with respect to its own parameter.
  QvGePoint3d evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const override;
  QvGePoint3d evaluate(double t) const override;
  // Each member in the stretch adds its own samples, so a joint appears once per
  // member; parameters come back on the arc-length scale. A reversed stretch adds
  // nothing.
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;

private:
  void updateLengths();
  // Where member index starts on the arc-length scale.
  double startOf(std::uint32_t index) const;

  CurveList m_curves;
  std::vector<double> m_lengths;
  std::vector<QvGeParamRange> m_intervals;
  QvGeParamRange m_interval;
};
