#include "solids/render/QvAcisFaceQueries.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCurve2d.h"
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeKind.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeParamRange.h"
#include "geometry/QvGeSurface.h"
#include "runtime/QvError.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/render/QvAcisEdgeDrawing.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <cmath>

namespace {

// How close a parameter counts as reaching an interval's end.
constexpr double kRangeSlack = 1e-8;
// How far a parameter curve's ends may lie from the edge's, in model units.
constexpr double kPcurveReach = 0.5;

// The adaptor of class A over the surface when it is a T.
template <class T, class A> std::unique_ptr<wrSurface> adaptorTaking(std::unique_ptr<QvGeSurface>& surface)
{
  if (!dynamic_cast<T*>(surface.get()))
    return nullptr;
  return std::make_unique<A>(std::unique_ptr<T>(static_cast<T*>(surface.release())));
}

// Moves the interval by whole periods: end above start, start not below 0, end not
// above the period. The counts are computed, so any finite values end.
void wrapIntoPeriod(double& start, double& end, double period)
{
  if (!(period > 0.0) || !std::isfinite(period))
    return;
  if (!(end > start)) {
    end += (std::floor((start - end) / period) + 1.0) * period;
    if (!(end > start))
      end += period;
  }
  if (start < 0.0) {
    const double turns = std::ceil(-start / period) * period;
    start += turns;
    end += turns;
  }
  if (end > period) {
    const double turns = std::ceil((end - period) / period) * period;
    start -= turns;
    end -= turns;
  }
}

// The edge's vertex points, start first by the edge's sense.
bool senseOrderedEnds(const QvBrEdge& edge, QvGePoint3d& first, QvGePoint3d& second)
{
  if (!edgeEndPoints(edge, &first, &second))
    return false;
  if (!edge.getOrientToCurve())
    std::swap(first, second);
  return true;
}

// Whole periods to add to value so that it lies no more than the slack below bound.
double periodsUp(double bound, double value, double period)
{
  const double turns = bound - value > kRangeSlack ? std::ceil((bound - value - kRangeSlack) / period) : 0.0;
  return std::isfinite(turns) ? turns : 0.0;
}

} // namespace

std::unique_ptr<wrSurface> makeSurfaceAdaptor(const QvBrFace& face)
{
  std::unique_ptr<QvGeSurface> surface(face.getSurface());
  if (!surface)
    return nullptr;
  switch (surface->kind()) {
  case kGePlane:
    return adaptorTaking<QvGePlane, wrPlane>(surface);
  case kGeSphere:
    return adaptorTaking<QvGeSphere, wrSphere>(surface);
  case kGeCylinder:
    return adaptorTaking<QvGeCylinder, wrCylinder>(surface);
  case kGeTorus:
    return adaptorTaking<QvGeTorus, wrTorus>(surface);
  case kGeCone:
    return adaptorTaking<QvGeCone, wrCone>(surface);
  case kGeNurbSurface:
    return adaptorTaking<QvGeNurbSurface, wrNurbSurface>(surface);
  case kGeEllipCone:
    return adaptorTaking<QvGeEllipCone, wrEllipCone>(surface);
  case kGeEllipCylinder:
    return adaptorTaking<QvGeEllipCylinder, wrEllipCylinder>(surface);
  default:
    return nullptr;
  }
}

bool edgeParamRange(const QvBrEdge& edge, const QvGeCurve3d& curve, double& start, double& end)
{
  QvGePoint3d first;
  QvGePoint3d second;
  if (!senseOrderedEnds(edge, first, second))
    return false;
  start = curve.paramAtPoint(first);
  end = curve.paramAtPoint(second);
  if (!std::isfinite(start) || !std::isfinite(end))
    return false;
  if (curve.kind() == kGeEllipArc3d) {
    wrapIntoPeriod(start, end, kGeTwoPi);
  } else if (curve.kind() == kGeNurbCurve3d && !(start < end)) {
    const std::unique_ptr<QvGeCurve3d> own(edge.getCurve());
    const auto* nurbs = dynamic_cast<const QvGeNurbCurve3d*>(own.get());
    if (nurbs) {
      const QvGeKnotSequence& knots = nurbs->knotSequence();
      if (knots.isEmpty())
        throw QvError(eInvalidIndex);
      wrapIntoPeriod(start, end, knots[knots.length() - 1] - knots[0]);
    }
  }
  return true;
}

QvGePoint2d surfaceParamOf(const QvGeSurface& surface, const QvGePoint3d& point)
{
  return surface.paramAtPoint(point, QvGeTolerance(1e-4, 1e-4));
}

QvGePoint2d adaptorParamOf(const QvGeCurve2d* pcurve, double param, const QvGeSurface& surface,
                           const QvGePoint3d& point)
{
  return pcurve ? pcurve->evaluate(param) : surfaceParamOf(surface, point);
}

QvGePoint3d surfacePointAt(const QvGeSurface& surface, const QvGePoint2d& uv)
{
  return surface.evaluate(uv);
}

bool paramInEnvelope(const QvGeSurface& surface, const QvGePoint2d& uv)
{
  QvGeParamRange u;
  QvGeParamRange v;
  surface.getParamRanges(u, v);
  if (!surface.wrapsAlongU() && (uv.x < u.lower - kRangeSlack || uv.x > u.upper + kRangeSlack))
    return false;
  if (!surface.wrapsAlongV() && (uv.y < v.lower - kRangeSlack || uv.y > v.upper + kRangeSlack))
    return false;
  return true;
}

bool curvePeriod(const QvGeCurve3d& curve, double* period)
{
  double length = -1.0;
  bool closed = false;
  if (curve.kind() == kGeEllipArc3d) {
    length = kGeTwoPi;
    closed = true;
  } else if (curve.kind() == kGeNurbCurve3d) {
    // Closed over its whole knot range, whatever interval it is bounded to.
    const std::unique_ptr<QvGeEntity3d> copy(curve.duplicate());
    auto& nurbs = static_cast<QvGeNurbCurve3d&>(*copy);
    const QvGeKnotSequence& knots = nurbs.knotSequence();
    if (knots.isEmpty())
      throw QvError(eInvalidIndex);
    nurbs.setParamRange(QvGeParamRange(knots[0], knots[knots.length() - 1]));
    closed = nurbs.isClosedCurve(QvGeTolerance(1e-8, 1e-8));
    length = knots[knots.length() - 1] - knots[0];
  } else {
    if (!curve.isClosedCurve())
      return false;
    QvGeParamRange range;
    curve.getParamRange(range);
    length = range.isBounded() ? range.upper - range.lower : -1.0;
    closed = true;
  }
  if (period)
    *period = length;
  return closed;
}

bool pcurveMatchesEdge(const QvBrEdge& edge, const QvGeCurve3d* curve, QvGeNurbCurve2d& pcurve,
                       const QvGeSurface& surface)
{
  if (!curve)
    return false;
  double period = 0.0;
  if (!curvePeriod(*curve, &period) || !(period > 0.0) || !std::isfinite(period))
    period = 0.0;
  QvGePoint3d first;
  QvGePoint3d second;
  if (!senseOrderedEnds(edge, first, second))
    return false;
  QvGePoint3d p = first;
  QvGePoint3d q = second;
  double from = 0.0;
  double to = 0.0;
  if (first.coincides(second)) {
    // A closed edge: its ends say nothing of its direction, points inside it do.
    const double s = curve->paramAtPoint(first);
    from = s + 0.2 * period;
    to = s + 0.8 * period;
    p = curve->evaluate(from);
    q = curve->evaluate(to);
  } else {
    from = curve->paramAtPoint(first, QvGeTolerance(0.001, 0.001));
    to = curve->paramAtPoint(second, QvGeTolerance(0.001, 0.001));
    if (period > 0.0 && from > to)
      from -= std::ceil((from - to) / period) * period;
  }
  if (!std::isfinite(from) || !std::isfinite(to))
    return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    double f = from;
    double t = to;
    shiftIntoCurveRange(pcurve, period, f, t);
    QvGeParamRange range;
    pcurve.getParamRange(range);
    if (f > range.lower - kRangeSlack && t < range.upper + kRangeSlack) {
      const QvGePoint2d uvA = pcurve.evaluate(f);
      const QvGePoint2d uvB = pcurve.evaluate(t);
      if (paramInEnvelope(surface, uvA) && paramInEnvelope(surface, uvB)) {
        const QvGePoint3d a = surfacePointAt(surface, uvA);
        const QvGePoint3d b = surfacePointAt(surface, uvB);
        if (p.distance(a) < p.distance(b) && q.distance(b) < q.distance(a) && p.distance(a) <= kPcurveReach &&
            q.distance(b) <= kPcurveReach)
          return true;
      }
    }
    if (attempt == 0)
      pcurve.reverseParameter();
  }
  return false;
}

bool edgePcurve(const QvBrLoopEdgeTraverser& edges, const QvBrEdge& edge, const QvGeCurve3d* curve,
                const QvGeSurface& surface, QvGeNurbCurve2d& pcurve, std::int32_t* status)
{
  std::unique_ptr<QvGeCurve3d> own;
  if (!curve) {
    own.reset(edge.getCurve());
    curve = own.get();
  }
  if (edges.getParamCurve(pcurve) != kBrOk)
    return false;
  const bool matches = pcurveMatchesEdge(edge, curve, pcurve, surface);
  if (status)
    *status = matches ? 0 : eInvalidInput;
  return matches;
}

std::unique_ptr<QvGeNurbCurve2d> edgePcurveCopy(const QvBrLoopEdgeTraverser& edges, const QvBrEdge& edge,
                                                const QvGeCurve3d* curve, const QvGeSurface& surface,
                                                std::int32_t* status)
{
  QvGeNurbCurve2d pcurve;
  if (!edgePcurve(edges, edge, curve, surface, pcurve, status))
    return nullptr;
  return std::make_unique<QvGeNurbCurve2d>(pcurve);
}

bool facePcurvesUsable(const QvBrFace& face, const QvGeSurface& surface)
{
  QvBrFaceLoopTraverser loops;
  if (loops.setFace(face) != kBrOk)
    return true;
  for (; !loops.done(); loops.next()) {
    QvBrLoopEdgeTraverser edges;
    if (edges.setLoop(loops.getLoop()) != kBrOk)
      continue;
    for (; !edges.done(); edges.next()) {
      QvGeNurbCurve2d pcurve;
      if (!edgePcurve(edges, edges.getEdge(), nullptr, surface, pcurve, nullptr))
        return false;
    }
  }
  return true;
}

void shiftIntoCurveRange(const QvGeCurve2d& pcurve, double period, double& from, double& to)
{
  // A period that is not positive (an unbounded closed curve reports -1) would never
  // bring the values into range.
  if (!(period > 1e-10) || !std::isfinite(period))
    return;
  QvGeParamRange range;
  pcurve.getParamRange(range);
  for (const double* value : {&from, &to}) {
    const double up = periodsUp(range.lower, *value, period) * period;
    from += up;
    to += up;
  }
  for (const double* value : {&from, &to}) {
    const double down = -periodsUp(-range.upper, -*value, period) * period;
    from += down;
    to += down;
  }
}

double periodShiftOf(const QvGeCurve2d& pcurve, double period, double from, double to)
{
  const double incoming = from;
  shiftIntoCurveRange(pcurve, period, from, to);
  return incoming - from;
}

bool atDomainCorner(const QvGeSurface& surface, const QvGePoint2d& uv, double tolerance)
{
  if (!surface.wrapsAlongU() || !surface.wrapsAlongV())
    return false;
  QvGeParamRange u;
  QvGeParamRange v;
  surface.getParamRanges(u, v);
  const auto near = [tolerance](double a, double b) { return std::fabs(a - b) <= tolerance; };
  return (near(uv.y, v.lower) || near(uv.y, v.upper)) && (near(uv.x, u.lower) || near(uv.x, u.upper));
}

void swapUV(HatchSegments& segments)
{
  for (HatchSegment* segment = segments.writableData(); segment != segments.writableEnd(); ++segment) {
    std::swap(segment->start.x, segment->start.y);
    std::swap(segment->end.x, segment->end.y);
  }
}

bool loopsCrossSegment(const std::vector<wrParamLoop>& loops, const wrParamVertex& p, const wrParamVertex& q,
                       double tolerance)
{
  const QvGeLineSeg2d segment(p.uv, q.uv);
  const QvGeTolerance tol(tolerance, tolerance);
  for (const wrParamLoop& loop : loops) {
    if (loop.vertices.size() <= 2)
      continue;
    for (std::size_t i = 0; i + 1 < loop.vertices.size(); ++i) {
      const QvGeLineSeg2d step(loop.vertices[i]->uv, loop.vertices[i + 1]->uv);
      QvGePoint2d crossing;
      if (step.intersect(segment, crossing, tol) && !crossing.coincides(p.uv) && !crossing.coincides(q.uv))
        return true;
    }
  }
  return false;
}
