#pragma once
#include "geometry/QvGeKnotSequence.h"
#include "geometry/QvGeSurface.h"

#include <cstdint>
#include <memory>
#include <vector>

class QvGeNurbCurve3d;

// A non-uniform rational B-spline surface. Control point (i, j), i along u and j
// along v, is element i × numControlPointsV() + j; the weights follow the same
// order, and none means every weight is 1. The valid parameters run from knot
// [degree] to knot [control point count] in each direction.
class QvGeNurbSurface : public QvGeSurface
{
public:
  // Bits of the property word of each direction, rebuilt from the data by set().
  enum Property : std::uint32_t
  {
    kOpen = 1,
    kClosed = 2,
    kRational = 8,
    kNoDegenerateBoundary = 16,
    kStartCollapses = 32,
    kEndCollapses = 64,
    kBothCollapse = 128,
  };

  QvGeNurbSurface();
  // The copy takes the data, not the sample cache nor the reversed-normal flag.
  QvGeNurbSurface(const QvGeNurbSurface& other);
  QvGeNurbSurface& operator=(const QvGeNurbSurface& other) { return assign(other); }
  ~QvGeNurbSurface() override;
  QvGeNurbSurface& assign(const QvGeNurbSurface& other);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  // Point inversion: samples of the knot-span patches whose control-point box lies
  // near p (refined over up to three passes), then Newton steps from the nearest
  // sample. (−∞, −∞) when no parameters are found.
  QvGePoint2d paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  // Both intervals bounded from knot [degree] to knot [count]; knot arrays too short
  // throw QvError_InvalidIndex.
  void getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const override;
  bool wrapsAlongU(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool wrapsAlongV(const QvGeTolerance& tol = geGlobalTolerance) const override;
  // The unit normal Su × Sv, reversed with the normal; zero outside the range.
  QvGePoint3d evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                 QvGeVector3d& normal) const override;
  // A closed direction wraps its parameter into its interval; outside the range of
  // an open one the point is (0, 0, 0).
  QvGePoint3d evaluate(const QvGePoint2d& uv) const override;

  // Stores the data (arrays shared), drops the sample cache and rebuilds both
  // property words: the words passed in are replaced.
  QvGeNurbSurface& set(std::int32_t degreeU, std::int32_t degreeV, std::uint32_t propertiesU, std::uint32_t propertiesV,
                       std::int32_t controlPointsU, std::int32_t controlPointsV, const QvGePoint3dArray& controlPoints,
                       const QvGeDoubleArray& weights, const QvGeKnotSequence& knotsU, const QvGeKnotSequence& knotsV,
                       const QvGeTolerance& tol = geGlobalTolerance);

  std::int32_t degreeU() const { return m_degreeU; }
  std::int32_t degreeV() const { return m_degreeV; }
  std::uint32_t propertiesU() const { return m_propertiesU; }
  std::uint32_t propertiesV() const { return m_propertiesV; }
  std::int32_t numControlPointsU() const { return m_controlPointsU; }
  std::int32_t numControlPointsV() const { return m_controlPointsV; }
  std::int32_t numKnotsU() const { return static_cast<std::int32_t>(m_knotsU.length()); }
  std::int32_t numKnotsV() const { return static_cast<std::int32_t>(m_knotsV.length()); }
  void getControlPoints(QvGePoint3dArray& points) const { points = m_controlPoints; }
  void getWeights(QvGeDoubleArray& weights) const { weights = m_weights; }
  void getUKnots(QvGeKnotSequence& knots) const { knots = m_knotsU; }
  void getVKnots(QvGeKnotSequence& knots) const { knots = m_knotsV; }
  const QvGeTolerance& tolerance() const { return m_tolerance; }
  bool isRationalInU() const { return (m_propertiesU & kRational) != 0; }
  bool isRationalInV() const { return (m_propertiesV & kRational) != 0; }

  // The partial derivatives S[k][l] (k in u, l in v) for k + l ≤ order; S[0][0] is
  // the point. Order 1 or 2; false for any other order or outside the range.
  bool derivatives(double u, double v, int order, QvGeVector3d (&result)[3][3]) const;
  // The curve running in u at the fixed v, and the one running in v at the fixed u.
  void isoCurveAtV(double v, QvGeNurbCurve3d& curve) const;
  void isoCurveAtU(double u, QvGeNurbCurve3d& curve) const;

private:
  struct SampleRecord
  {
    std::int32_t level = 0;
    QvGePoint3dArray samples;
  };

  void updateProperties();
  void dropSampleCache();
  QvGePoint3d controlPoint(std::int32_t i, std::int32_t j) const;
  double weight(std::int32_t i, std::int32_t j) const;
  // Σ basis[r]·w·P and Σ basis[r]·w over degree + 1 control points from (i, j) on,
  // along u or along v.
  void weightedSum(std::int32_t i, std::int32_t j, bool alongU, const double* basis, QvGeVector3d& sum,
                   double& w) const;
  // The homogeneous point Σ Nu·Nv·w·P and weight at (u, v) without wrapping; false
  // outside the range.
  bool homogeneousPoint(double u, double v, QvGePoint3d& weighted, double& w) const;
  QvGePoint3d pointWithoutWrap(double u, double v) const;
  // The point of a patch grid: spans i (u) and j (v), level L, grid indices a, b.
  QvGePoint3d patchSample(std::int32_t i, std::int32_t j, std::int32_t count, std::int32_t a, std::int32_t b) const;
  SampleRecord& patchRecord(std::int32_t i, std::int32_t j, int pass) const;
  bool newton(const QvGePoint3d& p, const QvGeTolerance& tol, QvGePoint2d& uv) const;
  void isoCurve(bool alongU, double at, QvGeNurbCurve3d& curve) const;

  std::int32_t m_degreeU = 0;
  std::int32_t m_degreeV = 0;
  std::uint32_t m_propertiesU = 0;
  std::uint32_t m_propertiesV = 0;
  std::int32_t m_controlPointsU = 0;
  std::int32_t m_controlPointsV = 0;
  QvGePoint3dArray m_controlPoints;
  QvGeDoubleArray m_weights;
  QvGeKnotSequence m_knotsU;
  QvGeKnotSequence m_knotsV;
  QvGeTolerance m_tolerance = geGlobalTolerance;
  // One slot per knot-span patch, made on the first inversion; it always matches the
  // data, since every change of the data drops it.
  mutable std::vector<std::unique_ptr<SampleRecord>> m_sampleCache;
};
