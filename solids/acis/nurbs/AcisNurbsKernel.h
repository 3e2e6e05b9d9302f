#pragma once
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QvGeEllipArc3d;
class QvGeNurbCurve3d;
class QvGeNurbSurface;

// The small NURBS kernel that builds B-splines for the ACIS definitions that store
// none: rational quadratic ellipses, surfaces of revolution, extrusions, sums and
// sweeps. Everything is a plain value owned by its creator; failures give false, an
// empty curve or a null surface, never an exception.
namespace ACIS {

// A homogeneous point (w·x, w·y, w·z, w).
struct AUXpPoint
{
  static AUXpPoint fromPoint(const QvGePoint3d& p, double weight)
  {
    return {weight * p.x, weight * p.y, weight * p.z, weight};
  }
  QvGePoint3d point() const { return QvGePoint3d(wx / w, wy / w, wz / w); }
  AUXpPoint operator+(const AUXpPoint& o) const { return {wx + o.wx, wy + o.wy, wz + o.wz, w + o.w}; }
  AUXpPoint operator*(double s) const { return {wx * s, wy * s, wz * s, w * s}; }
  // The matrix applied to all four components.
  AUXpPoint transformed(const QvGeMatrix4x4& m) const;

  double wx = 0.0;
  double wy = 0.0;
  double wz = 0.0;
  double w = 1.0;
};

// The knots of one direction: last control-point index n, order k (degree + 1) and
// n + k + 1 knots. The domain is [knot k−1, knot n+1].
class ABc_KnotVector
{
public:
  ABc_KnotVector() = default;
  // n or k not positive gives an empty vector; fewer knots than n + k + 1 too.
  ABc_KnotVector(std::int32_t n, std::int32_t k, std::vector<double> knots);

  bool isEmpty() const { return m_knots.empty(); }
  std::int32_t lastIndex() const { return m_n; }
  std::int32_t order() const { return m_k; }
  std::int32_t knotCount() const { return static_cast<std::int32_t>(m_knots.size()); }
  // −9999.0 outside [0, n + k].
  double knotAt(std::int32_t i) const;
  const std::vector<double>& knots() const { return m_knots; }
  double startParam() const { return isEmpty() ? 0.0 : m_knots[m_k - 1]; }
  double endParam() const { return isEmpty() ? 0.0 : m_knots[m_n + 1]; }
  // The span i in [k−1, n] with knot i ≤ t < knot i+1, within a millionth of the
  // domain; the end of the domain belongs to span n; −1 outside.
  std::int32_t findSpan(double t) const;
  // 1 plus the directly following knots equal to knot i within 1e-8 of the domain.
  std::int32_t multiplicity(std::int32_t i) const;
  // The k non-zero basis functions at t; the span, or −1 with out untouched.
  std::int32_t basisFunctions(double t, double* out) const;
  // Row d of out holds the d-th derivatives of the k non-zero basis functions.
  std::int32_t basisDerivatives(double t, std::int32_t m, std::vector<std::vector<double>>& out) const;
  void reverse();
  void reparametrize(double lo, double hi);
  static ABc_KnotVector withInsertedKnot(const ABc_KnotVector& source, double t);

private:
  std::int32_t m_n = 0;
  std::int32_t m_k = 0;
  std::vector<double> m_knots;
};

// A rational B-spline curve over homogeneous control points.
class ABc_NURBSCurve
{
public:
  ABc_NURBSCurve() = default;
  ABc_NURBSCurve(std::vector<AUXpPoint> points, ABc_KnotVector knots, std::int32_t flags = 1);
  virtual ~ABc_NURBSCurve() = default;

  static ABc_NURBSCurve fromNurbCurve(const QvGeNurbCurve3d& curve);
  static ABc_NURBSCurve fromLineSegment(const QvGePoint3d& p0, const QvGePoint3d& p1);
  // Boehm insertion of one knot; a source without knots gives an empty curve.
  static ABc_NURBSCurve withInsertedKnot(const ABc_NURBSCurve& source, double t);

  bool isEmpty() const { return m_points.empty() || m_knots.isEmpty(); }
  std::int32_t controlPointCount() const { return static_cast<std::int32_t>(m_points.size()); }
  const std::vector<AUXpPoint>& controlPoints() const { return m_points; }
  const ABc_KnotVector& knots() const { return m_knots; }
  // The geometry library's bits: open 1, closed 2, periodic 4, rational 8.
  std::int32_t flags() const { return m_flags; }
  std::int32_t degree() const { return m_knots.order() - 1; }
  double startParam() const { return m_knots.startParam(); }
  double endParam() const { return m_knots.endParam(); }
  // The first and last control points coincide.
  bool isClosed() const;
  // A closed curve shifts t by one period when it lies before or after the domain.
  bool homogeneousPointAt(double t, AUXpPoint& point) const;
  bool pointAt(double t, QvGePoint3d& point) const;
  // out[0 … m]: the point and its derivatives; m from 1 to 4.
  bool derivatives(double t, std::int32_t m, QvGeVector3d* out) const;
  // The zero vector where the first derivative is shorter than 1e-6.
  QvGeVector3d unitTangentAt(double t) const;
  void reverse();
  void toNurbCurve(QvGeNurbCurve3d& curve) const;

protected:
  std::vector<AUXpPoint> m_points;
  ABc_KnotVector m_knots;
  std::int32_t m_flags = 1;
  mutable std::vector<double> m_scratch;
};

// The curve with every distinct interior knot raised to a multiplicity of at least
// the degree: one Bezier segment per knot interval.
ABc_NURBSCurve bezierDecomposition(const ABc_NURBSCurve& curve);

// The rational quadratic form of an elliptical arc from start to end angle: the end
// is brought above the start by whole turns. Knot mode 0 keeps the knots on [0, 1],
// 1 puts them on [start, end], 2 on [lo, hi] when hi > lo. Angles that are not
// finite, or tangents that do not meet, leave the curve empty.
class ABc_NURBSEllipse : public ABc_NURBSCurve
{
public:
  ABc_NURBSEllipse(const QvGeEllipArc3d& curve, double startAngle, double endAngle, std::int32_t knotMode = 0,
                   double lo = 0.0, double hi = 0.0, std::int32_t minimumSegments = 1);

  double startAngle() const { return m_startAngle; }
  double angleStep() const { return m_angleStep; }
  std::int32_t segmentCount() const { return m_segments; }

private:
  double m_startAngle = 0.0;
  double m_angleStep = 0.0;
  std::int32_t m_segments = 0;
};

// A rational B-spline surface; control point (i, j), i along u and j along v, is
// element i + j·nu of the net.
class ABc_NURBSSurface
{
public:
  ABc_NURBSSurface() = default;
  virtual ~ABc_NURBSSurface() = default;

  static ABc_NURBSSurface fromNet(std::vector<AUXpPoint> net, std::int32_t nu, std::int32_t nv,
                                  std::vector<double> uKnots, std::vector<double> vKnots);
  // The profile turned about the axis from angle a0 to a1: u follows the profile over
  // t0 … t1, v the circular arc, with angle 0 towards the profile's middle point.
  static ABc_NURBSSurface revolution(const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection,
                                     const ABc_NURBSCurve& profile, double t0, double t1, double a0, double a1);
  // v follows the curve; u runs linearly over [lo, hi] from the curve moved by a to
  // the curve moved by b.
  static ABc_NURBSSurface extrusionU(const QvGeVector3d& a, const QvGeVector3d& b, double lo, double hi,
                                     const ABc_NURBSCurve& curve);
  // The same with the curve along u and the linear direction along v.
  static ABc_NURBSSurface extrusionV(const ABc_NURBSCurve& curve, const QvGeVector3d& a, const QvGeVector3d& b,
                                     double lo, double hi);
  // Point (i, j) = curve1 point i + (curve2 point j − o), weight w1·w2.
  static ABc_NURBSSurface sum(const ABc_NURBSCurve& curve1, const ABc_NURBSCurve& curve2, const QvGePoint3d& o);

  bool isEmpty() const { return m_net.empty(); }
  std::int32_t nu() const { return m_nu; }
  std::int32_t nv() const { return m_nv; }
  const ABc_KnotVector& uKnots() const { return m_uKnots; }
  const ABc_KnotVector& vKnots() const { return m_vKnots; }
  std::int32_t uFlags() const { return m_uFlags; }
  std::int32_t vFlags() const { return m_vFlags; }
  // The 3D control point and its weight; (0, 0, 0) and 1 outside the net.
  QvGePoint3d pointAt(std::int32_t i, std::int32_t j, double& weight) const;
  // The geometry library's surface of the same net (u index major there), knots
  // and weights, under the global tolerance.
  void toNurbSurface(QvGeNurbSurface& surface) const;

private:
  std::vector<AUXpPoint> m_net;
  std::int32_t m_nu = 0;
  std::int32_t m_nv = 0;
  ABc_KnotVector m_uKnots;
  ABc_KnotVector m_vKnots;
  std::int32_t m_uFlags = 1;
  std::int32_t m_vFlags = 1;
};

// The cross-section curve at a spine parameter, or null.
using CrossSectionMaker = std::function<std::unique_ptr<ABc_NURBSCurve>(double)>;

// A surface through the cross-sections at the spine's knots (u) swept along the
// spine's Bezier segments (v); null when a section is missing or the spine's control
// polygon has a zero edge.
std::unique_ptr<ABc_NURBSSurface> sweepApproximation(const CrossSectionMaker& makeCrossSection,
                                                     const ABc_NURBSCurve& spine);

// A knot list as records hold it: distinct values with their multiplicities, the
// first and last one short by one.
using KnotPairs = std::vector<std::pair<double, std::int32_t>>;
std::vector<double> expandKnots(const KnotPairs& pairs);
// Equal knots (within the tolerance) as pairs, the ends one short; a multiplicity
// above the degree is split into pairs of at most the degree (at the last value the
// remainder comes first).
KnotPairs compressKnots(const std::vector<double>& knots, std::int32_t degree, double tolerance = 1e-9);

} // namespace ACIS
