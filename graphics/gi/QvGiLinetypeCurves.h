#pragma once
#include "geometry/QvGeCompositeCurve3d.h"
#include "geometry/QvGeCurve3d.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Within this distance the linetype walkers take two points as one.
inline constexpr double kLinetypePointTolerance = 1e-10;

// A curve sampled once within a deviation that answers length and distance queries
// on its samples, while its parameters stay those of the wrapped curve: the dash
// walker measures cheaply and the dashes are cut from the wrapped curve itself. The
// wrapped curve must outlive the cache.
class QvGeCachingCurve3d : public QvGeCurve3d
{
public:
  QvGeCachingCurve3d(const QvGeCurve3d& curve, double deviation);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override { return kGeCachingCurve3d; }
  const QvGeCurve3d& wrapped() const { return *m_curve; }
  std::uint32_t sampleCount() const { return m_points.length(); }

  void getParamRange(QvGeParamRange& range) const override { m_curve->getParamRange(range); }
  bool setParamRange(const QvGeParamRange&) override { return false; }
  // Parameters more than 1e-10 outside the samples, or an empty cache, throw
  // eDegenerateGeometry.
  double lengthBetween(double from, double to, const QvGeTolerance& tol = geGlobalTolerance) const override;
  double paramAtDistance(double datum, double length, bool forward,
                         const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint3d& p) const override;
  bool getEndPoint(QvGePoint3d& p) const override;
  QvGePoint3d evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const override;
  QvGePoint3d evaluate(double t) const override;
  // Throws eNotImplemented.
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;

private:
  // The first sample of the span holding t.
  std::uint32_t spanOf(double t) const;
  double spanLength(std::uint32_t span, double from, double to) const;

  const QvGeCurve3d* m_curve;
  QvGePoint3dArray m_points;
  QvGeDoubleArray m_params;
  QvGeDoubleArray m_lengths;
};

// A curve whose lengths are those of the wrapped curve times a factor; the walker
// measures the dashes of a wide arc along its outer half-width with it. Only the
// range and the two length queries are answered; the rest throws eNotImplemented.
class QvGeLengthScaledCurve3d : public QvGeCurve3d
{
public:
  // A factor that is not a positive number counts as 1, so that no query divides by
  // zero or runs on not-a-number.
  QvGeLengthScaledCurve3d(const QvGeCurve3d& curve, double factor)
      : m_curve(&curve)
      , m_factor(std::isfinite(factor) && factor > 0.0 ? factor : 1.0)
  {
  }

  void getParamRange(QvGeParamRange& range) const override { m_curve->getParamRange(range); }
  double lengthBetween(double from, double to, const QvGeTolerance& tol = geGlobalTolerance) const override;
  double paramAtDistance(double datum, double length, bool forward,
                         const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint3d& p) const override;
  bool getEndPoint(QvGePoint3d& p) const override;
  QvGePoint3d evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const override;
  QvGePoint3d evaluate(double t) const override;
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;

private:
  const QvGeCurve3d* m_curve;
  double m_factor;
};
