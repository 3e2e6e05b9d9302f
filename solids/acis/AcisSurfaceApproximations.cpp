// The NURBS surfaces that revolutions, sums, pipes, offsets and rolling-ball blends
// build from their defining data.
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisSplSurfaces.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc3d.h"

#include <cmath>

namespace ACIS {
namespace {

constexpr double kMinArcSpan = 0.001;

// The interval limited by the range's bounds; true when that reversed it (the new
// interval is the old one negated and swapped).
bool clipToRange(const QvGeParamRange& range, double& lo, double& hi)
{
  const double oldLo = lo, oldHi = hi;
  if (range.boundedBelow)
    lo = range.lower;
  if (range.boundedAbove)
    hi = range.upper;
  return (lo != oldLo || hi != oldHi) && lo == -oldHi && hi == -oldLo;
}

// The curve's NURBS form over its own range: a line between its points at the
// interval's bounds when it is straight, so that its parameters are the interval's.
bool nurbsOf(const CurveDef& definition, const QvGeParamRange& range, ABc_NURBSCurve& curve, double& lo, double& hi)
{
  if (const auto* line = dynamic_cast<const StraightDef*>(&definition)) {
    const QvGeParamRange& own = line->range();
    lo = own.boundedBelow ? own.lower : range.lower;
    hi = own.boundedAbove ? own.upper : range.upper;
    clipToRange(range, lo, hi);
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo)
      return false;
    curve = ABc_NURBSCurve::fromLineSegment(line->evaluate(lo), line->evaluate(hi));
    ABc_KnotVector knots = curve.knots();
    knots.reparametrize(lo, hi);
    curve = ABc_NURBSCurve(curve.controlPoints(), knots, curve.flags());
    return !curve.isEmpty();
  }
  if (const auto* ellipse = dynamic_cast<const EllipseDef*>(&definition)) {
    lo = 0.0;
    hi = kGeTwoPi;
    clipToRange(range, lo, hi);
    curve = ABc_NURBSEllipse(ellipse->arc(), lo, hi, 1);
    return !curve.isEmpty();
  }
  QvGeNurbCurve3d nurbs;
  if (!definition.getNurbs(nurbs, definition.range()))
    return false;
  curve = ABc_NURBSCurve::fromNurbCurve(nurbs);
  lo = curve.startParam();
  hi = curve.endParam();
  if (clipToRange(range, lo, hi)) {
    curve.reverse();
    ABc_KnotVector knots = curve.knots();
    knots.reparametrize(lo, hi);
    curve = ABc_NURBSCurve(curve.controlPoints(), knots, curve.flags());
  }
  return !curve.isEmpty();
}

bool store(const ABc_NURBSSurface& surface, BS3_Surface& target)
{
  if (surface.isEmpty())
    return false;
  target.assignSurface(surface);
  return true;
}

} // namespace

bool Rot_spl_sur::makeApproximation(BS3_Surface& target) const
{
  ABc_NURBSCurve profile;
  double t0 = 0.0, t1 = 0.0;
  if (!m_profile || !nurbsOf(*m_profile, rangeU(), profile, t0, t1))
    return false;
  double a0 = 0.0, a1 = kGeTwoPi;
  clipToRange(rangeV(), a0, a1);
  return store(ABc_NURBSSurface::revolution(m_root, m_direction, profile, t0, t1, a0, a1), target);
}

bool Sum_spl_sur::makeApproximation(BS3_Surface& target) const
{
  ABc_NURBSCurve curves[2];
  double lo[2] = {0.0, 0.0}, hi[2] = {0.0, 0.0};
  const QvGeParamRange* ranges[2] = {&rangeU(), &rangeV()};
  for (int i : {0, 1})
    if (!m_curves[i] || !nurbsOf(*m_curves[i], *ranges[i], curves[i], lo[i], hi[i]))
      return false;
  // A curve of degree 1 is swept along by the other between its end offsets.
  const auto endOffsets = [&](int i, QvGeVector3d& a, QvGeVector3d& b) {
    QvGePoint3d p, q;
    if (curves[i].degree() != 1 || !curves[i].pointAt(lo[i], p) || !curves[i].pointAt(hi[i], q))
      return false;
    a = p - m_origin;
    b = q - m_origin;
    return true;
  };
  QvGeVector3d a, b;
  if (endOffsets(0, a, b))
    return store(ABc_NURBSSurface::extrusionU(a, b, lo[0], hi[0], curves[1]), target);
  if (endOffsets(1, a, b))
    return store(ABc_NURBSSurface::extrusionV(curves[0], a, b, lo[1], hi[1]), target);
  return store(ABc_NURBSSurface::sum(curves[0], curves[1], m_origin), target);
}

bool Pipe_spl_sur::makeApproximation(BS3_Surface& target) const
{
  QvGeNurbCurve3d spineNurbs, referenceNurbs;
  if (!m_spine || !m_reference || !m_reference->getNurbs(referenceNurbs, m_reference->range()) ||
      !m_spine->getNurbs(spineNurbs, m_spine->range()))
    return false;
  const ABc_NURBSCurve spine = ABc_NURBSCurve::fromNurbCurve(spineNurbs);
  const ABc_NURBSCurve reference = ABc_NURBSCurve::fromNurbCurve(referenceNurbs);
  const std::unique_ptr<ABc_NURBSSurface> surface =
      sweepApproximation([&](double t) { return crossSection(spine, reference, t); }, spine);
  return surface && store(*surface, target);
}

std::unique_ptr<ABc_NURBSCurve> Pipe_spl_sur::makeCrossSection(const ABc_NURBSCurve& spine, double t) const
{
  QvGeNurbCurve3d referenceNurbs;
  if (!m_reference || !m_reference->getNurbs(referenceNurbs, m_reference->range()))
    return nullptr;
  return crossSection(spine, ABc_NURBSCurve::fromNurbCurve(referenceNurbs), t);
}

std::unique_ptr<ABc_NURBSCurve> Pipe_spl_sur::crossSection(const ABc_NURBSCurve& spine, const ABc_NURBSCurve& reference,
                                                           double t) const
{
  QvGePoint3d q, p;
  if (!reference.pointAt(t, q) || !spine.pointAt(t, p))
    return nullptr;
  double lo = -kGePi, hi = kGePi;
  clipToRange(m_interval, lo, hi);
  QvGeVector3d tangent = spine.unitTangentAt(t);
  if (m_radius < 0.0)
    tangent = -tangent;
  QvGeCircArc3d circle;
  circle.assignArc(p, tangent, q - p, std::abs(m_radius), 0.0, kGeTwoPi);
  auto curve = std::make_unique<ABc_NURBSEllipse>(QvGeEllipArc3d(circle), lo, hi, 1);
  if (curve->isEmpty())
    return nullptr;
  return curve;
}

bool Off_spl_sur::makeApproximation(BS3_Surface& target) const
{
  if (!m_base || !m_base->makeApproximation(target, m_ranges[0], m_ranges[1]))
    return false;
  // Bounded intervals parametrise the approximation; otherwise it gives them.
  if (m_ranges[0].isBounded() && m_ranges[1].isBounded()) {
    target.setRangeU(m_ranges[0].lower, m_ranges[0].upper);
    target.setRangeV(m_ranges[1].lower, m_ranges[1].upper);
  } else {
    target.getParamRanges(m_ranges[0], m_ranges[1]);
  }
  return target.offsetControlNet(m_distance);
}

// --- rolling-ball blend ---

bool Rb_Blend_spl_sur::crossSectionArc(const ABc_NURBSCurve& spine, double t, QvGeCircArc3d& arc, double& a0,
                                       double& a1) const
{
  QvGePoint3d p, left, right;
  if (!spine.pointAt(t, p) || !support(0) || !support(1) || !support(0)->supportPoint(p, t, left) ||
      !support(1)->supportPoint(p, t, right))
    return false;
  arc.assignCircle(p, spine.unitTangentAt(t), std::abs(radius()));
  a0 = arc.paramAtPoint(left);
  a1 = arc.paramAtPoint(right);
  if (a1 < a0 && a0 - a1 > kGePi) {
    a1 += kGeTwoPi;
  } else if (a1 < a0 || a1 - a0 > kGePi) {
    arc.reverseParameter();
    a0 = arc.paramAtPoint(left);
    a1 = arc.paramAtPoint(right);
  } else if (a1 - a0 < kMinArcSpan) {
    a0 -= kMinArcSpan;
    a1 += kMinArcSpan;
  }
  return true;
}

int Rb_Blend_spl_sur::countArcSegments(const ABc_NURBSCurve& spine) const
{
  const ABc_KnotVector& knots = spine.knots();
  int segments = 0;
  for (std::int32_t i = 0; i < knots.knotCount(); i += knots.multiplicity(i)) {
    QvGeCircArc3d arc;
    double a0 = 0.0, a1 = 0.0;
    if (!crossSectionArc(spine, knots.knotAt(i), arc, a0, a1))
      break;
    double span = std::abs(a1 - a0);
    if (span > kGePi)
      span = kGeTwoPi - span;
    const int needed = span <= kGePi / 2 ? 1 : span <= kGePi ? 2 : span <= 1.5 * kGePi ? 3 : 4;
    segments = std::max(segments, needed);
  }
  return segments;
}

ABc_NURBSCurve Rb_Blend_spl_sur::ellipseSpine(const QvGeEllipArc3d& ellipse) const
{
  double s = 0.0, e = kGeTwoPi;
  clipToRange(spineRange(), s, e);
  clipToRange(rangeV(), s, e);
  ABc_NURBSCurve curve = ABc_NURBSEllipse(ellipse, s, e, 2, s, e, 1);
  const double step = (e - s) / 20.0;
  for (int i = 1; i < 20; ++i) {
    const double t = s + i * step;
    bool near = false;
    for (double knot : curve.knots().knots())
      near = near || std::abs(knot - t) < 0.1 * step;
    if (!near)
      curve = ABc_NURBSCurve::withInsertedKnot(curve, t);
  }
  return curve;
}

bool Rb_Blend_spl_sur::makeApproximation(BS3_Surface& target) const
{
  if (!spine())
    return false;
  ABc_NURBSCurve spineCurve;
  if (const auto* ellipse = dynamic_cast<const EllipseDef*>(spine())) {
    spineCurve = ellipseSpine(ellipse->arc());
  } else {
    QvGeNurbCurve3d nurbs;
    if (!spine()->getNurbs(nurbs, spine()->range()))
      return false;
    spineCurve = ABc_NURBSCurve::fromNurbCurve(nurbs);
  }
  const int segments = countArcSegments(spineCurve);
  if (segments == 0)
    return false;
  const std::unique_ptr<ABc_NURBSSurface> surface =
      sweepApproximation([&](double t) { return crossSection(spineCurve, t, segments); }, spineCurve);
  return surface && store(*surface, target);
}

std::unique_ptr<ABc_NURBSCurve> Rb_Blend_spl_sur::makeCrossSection(const ABc_NURBSCurve& spine, double t) const
{
  return crossSection(spine, t, countArcSegments(spine));
}

std::unique_ptr<ABc_NURBSCurve> Rb_Blend_spl_sur::crossSection(const ABc_NURBSCurve& spine, double t,
                                                               int segments) const
{
  QvGeCircArc3d arc;
  double a0 = 0.0, a1 = 0.0;
  if (!crossSectionArc(spine, t, arc, a0, a1))
    return nullptr;
  auto curve = std::make_unique<ABc_NURBSEllipse>(QvGeEllipArc3d(arc), a0, a1, 0, 0.0, 0.0, segments);
  if (curve->isEmpty())
    return nullptr;
  return curve;
}

} // namespace ACIS
