// The parameter ranges of edges and faces and their bounded geometry: an edge's range
// from its vertices, a face's from the extreme points of its boundary.
#include "geometry/QvGeAngle.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisTopology.h"

#include "geometry/QvGeCone.h"
#include "geometry/QvGeCylinder.h"
#include "geometry/QvGeExtents3d.h"

#include <cmath>
#include <memory>

namespace ACIS {
namespace {

constexpr double kFaceRangeTolerance = 1e-10;
constexpr double kMarginShare = 0.01;

enum CurveKind : int
{
  kStraight = 0,
  kEllipse = 1,
  kIntcurve = 2,
};

const Curve* curveOf(const Edge& edge)
{
  return dynamic_cast<const Curve*>(edge.curve());
}

QvGeParamRange boundedRange(double lower, double upper, double tolerance)
{
  QvGeParamRange range(lower, upper);
  range.tolerance = tolerance;
  return range;
}

// The parameter of a vertex on the curve; the fallback when the curve cannot say.
double vertexParam(const CurveDef& definition, const Vertex* vertex, double fallback)
{
  if (!vertex)
    return fallback;
  try {
    return definition.paramOf(vertex->position());
  } catch (const ABException&) {
    return fallback;
  }
}

// Whole periods that bring value up to at least bound; 0 when it is there already.
double periodsUpTo(double value, double bound, double period)
{
  return value < bound ? std::ceil((bound - value) / period) * period : 0.0;
}

// Start and end into the curve's period: end not before start, neither below the
// curve's start nor beyond its end. Whole periods are added at once, so that values of
// any size from a file end.
void intoPeriod(const CurveDef& definition, double& start, double& end)
{
  const double period = definition.period();
  const double low = definition.startParam();
  const double high = definition.endParam() - 1e-6;
  if (!(period > 0.0) || !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(low) || !std::isfinite(high))
    fail(kAcisMalformed);
  end += periodsUpTo(end, start, period);
  const double up = periodsUpTo(std::min(start, end), low, period);
  start += up;
  end += up;
  const double down = periodsUpTo(-std::max(start, end), -high, period);
  start -= down;
  end -= down;
}

} // namespace

// --- Edge ---

void Edge::computeParamRange() const
{
  if (m_rangeValid)
    return;
  m_rangeValid = true;
  const Curve* curve = curveOf(*this);
  if (!curve) {
    m_startParam = m_endParam = 0.0;
    return;
  }
  const CurveDef& definition = curve->definition();
  double start = vertexParam(definition, this->start(), 0.0);
  double end = vertexParam(definition, this->end(), 1.0);
  if (m_reversed) {
    start = -start;
    end = -end;
  }
  try {
    if (start == end) {
      if (definition.isPeriodic()) {
        end = start + definition.period();
      } else {
        start = definition.startParam();
        end = definition.endParam();
      }
    }
    if (definition.isPeriodic())
      intoPeriod(definition, start, end);
  } catch (const ABException&) {
    start = end = 0.0;
  }
  m_startParam = start;
  m_endParam = end;
}

double Edge::startParameter() const
{
  computeParamRange();
  if (m_reversed)
    return curveOf(*this) && curveOf(*this)->curveKind() == kEllipse ? m_startParam + kGePi : -m_startParam;
  return m_startParam;
}

double Edge::endParameter() const
{
  computeParamRange();
  if (m_reversed)
    return curveOf(*this) && curveOf(*this)->curveKind() == kEllipse ? m_endParam + kGePi : -m_endParam;
  return m_endParam;
}

QvGeParamRange Edge::paramInterval() const
{
  return boundedRange(startParameter(), endParameter(), kFaceRangeTolerance);
}

QvGeParamRange Edge::curveInterval() const
{
  const Vertex* first = start();
  const Vertex* last = end();
  if (first && last && first->position().coincides(last->position()))
    return QvGeParamRange();
  const double s = startParameter();
  const double e = endParameter();
  if (m_reversed)
    return curveOf(*this)->curveKind() == kEllipse ? boundedRange(kGePi - e, kGePi - s, kFaceRangeTolerance)
                                                   : boundedRange(e, s, kFaceRangeTolerance);
  return boundedRange(s, e, kFaceRangeTolerance);
}

QvGeCurve3d* Edge::curveGeometry() const
{
  const Curve* curve = curveOf(*this);
  return curve ? curve->definition().makeGeCurve(curveInterval()) : nullptr;
}

bool Edge::curveAsNurbs(QvGeNurbCurve3d& nurbs) const
{
  const Curve* curve = curveOf(*this);
  return curve && curve->definition().getNurbs(nurbs, curveInterval());
}

// --- Face ---

void Face::getRanges(QvGeParamRange* u, QvGeParamRange* v) const
{
  if (u)
    *u = m_uRange;
  if (v)
    *v = m_vRange;
}

void Face::setRanges(const QvGeParamRange* u, const QvGeParamRange* v)
{
  if (u)
    m_uRange = *u;
  if (v)
    m_vRange = *v;
}

void Face::supportPoints(std::span<const QvGeVector3d> directions, QvGePoint3d* points) const
{
  std::vector<double> best(directions.size(), -HUGE_VAL);
  const auto offer = [&](const QvGePoint3d& candidate) {
    for (std::size_t i = 0; i < directions.size(); ++i) {
      const double along = (candidate - QvGePoint3d()).dot(directions[i]);
      if (along > best[i]) {
        best[i] = along;
        points[i] = candidate;
      }
    }
  };
  const int cap = model().entityCount() + 1;
  const Loop* first = firstLoop();
  int loops = cap;
  for (const Loop* loop = first; loop && loops-- > 0;) {
    const Coedge* ringStart = loop->ringStart();
    int steps = cap;
    for (const Coedge* coedge = ringStart; coedge && steps-- > 0;) {
      if (const Edge* edge = coedge->edge()) {
        const Curve* curve = curveOf(*edge);
        const int kind = curve ? curve->curveKind() : -1;
        if (kind == kEllipse) {
          const std::unique_ptr<QvGeCurve3d> geometry(edge->curveGeometry());
          QvGeExtents3d box;
          static_cast<const QvGeEllipArc3d&>(*geometry).extendExtents(box);
          const QvGePoint3d& low = box.minPoint();
          const QvGePoint3d& high = box.maxPoint();
          for (int corner = 0; corner < 8; ++corner)
            offer(QvGePoint3d(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z));
        } else if (kind == kStraight) {
          if (edge->start())
            offer(edge->start()->position());
          if (edge->end())
            offer(edge->end()->position());
        } else if (kind == kIntcurve) {
          const std::unique_ptr<QvGeCurve3d> geometry(edge->curveGeometry());
          if (const auto* nurbs = dynamic_cast<const QvGeNurbCurve3d*>(geometry.get()))
            for (std::int32_t i = 0; i < nurbs->controlPointCount(); ++i)
              offer(nurbs->controlPoint(i));
        } else if (edge->start()) {
          offer(edge->start()->position());
        }
      }
      coedge = coedge->next();
      if (coedge == ringStart)
        break;
    }
    loop = loop->next();
    if (loop == first)
      break;
  }
}

QvGeSurface* Face::surfaceGeometry()
{
  const auto* surface = dynamic_cast<const Surface*>(this->surface());
  if (!surface)
    fail(kAcisInconsistent);
  const SurfaceDef& definition = surface->definition();
  const int kind = definition.geKind();
  QvGeSurface* copy = definition.makeGeSurface();
  if (!copy)
    return nullptr;
  if (kind == kSurfacePlane)
    return planeSurface(copy);
  if (kind == kSurfaceCylinder || kind == kSurfaceCone || kind == kSurfaceEllipCone || kind == kSurfaceEllipCylinder)
    return coneSurface(copy, kind);
  return copy;
}

QvGeSurface* Face::planeSurface(QvGeSurface* copy)
{
  // Held until the ranges are set: a damaged face throws while they are measured.
  std::unique_ptr<QvGeSurface> owned(copy);
  auto* plane = static_cast<QvGePlanarEnt*>(copy);
  if (!m_uRange.isBounded() || !m_vRange.isBounded()) {
    const QvGeVector3d directions[] = {plane->uAxis(), plane->vAxis(), -plane->uAxis(), -plane->vAxis()};
    QvGePoint3d points[4];
    supportPoints(directions, points);
    double low[2] = {HUGE_VAL, HUGE_VAL};
    double high[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const QvGePoint3d& point : points) {
      const QvGePoint2d uv = plane->paramAtPoint(point);
      low[0] = std::min(low[0], uv.x);
      high[0] = std::max(high[0], uv.x);
      low[1] = std::min(low[1], uv.y);
      high[1] = std::max(high[1], uv.y);
    }
    const double du = (high[0] - low[0]) * kMarginShare;
    const double dv = (high[1] - low[1]) * kMarginShare;
    m_uRange = boundedRange(low[0] - du, high[0] + du, kFaceRangeTolerance);
    m_vRange = boundedRange(low[1] - dv, high[1] + dv, kFaceRangeTolerance);
  }
  plane->setParamRanges(m_uRange, m_vRange);
  owned.release();
  return plane;
}

QvGeSurface* Face::coneSurface(QvGeSurface* copy, int kind)
{
  std::unique_ptr<QvGeSurface> owned(copy);
  if (!m_uRange.isBounded()) {
    const ConeDef& cone = static_cast<const Cone*>(surface())->definition();
    const QvGeVector3d directions[] = {cone.axis(), -cone.axis()};
    QvGePoint3d points[2];
    supportPoints(directions, points);
    const double first = copy->paramAtPoint(points[0]).x;
    const double second = copy->paramAtPoint(points[1]).x;
    const double lo = std::min(first, second);
    const double hi = std::max(first, second);
    const double margin = (hi - lo) * kMarginShare;
    double lower = lo - margin;
    double upper = hi + margin;
    if (kind == kSurfaceCone || kind == kSurfaceEllipCone) {
      const QvGePoint3d apex =
          kind == kSurfaceCone ? static_cast<QvGeCone*>(copy)->apex() : static_cast<QvGeEllipCone*>(copy)->apex();
      const double a = copy->paramAtPoint(apex).x;
      if (std::abs(hi - a) <= margin)
        upper = a;
      if (std::abs(lo - a) <= margin)
        lower = a;
    }
    m_uRange = boundedRange(lower, upper, kFaceRangeTolerance);
  }
  switch (kind) {
  case kSurfaceCylinder: {
    auto* cylinder = static_cast<QvGeCylinder*>(copy);
    const double radius = std::abs(cylinder->radius());
    cylinder->setHeight(QvGeParamRange(m_uRange.lower * radius, m_uRange.upper * radius));
    break;
  }
  case kSurfaceCone: {
    auto* cone = static_cast<QvGeCone*>(copy);
    cone->setHeight(QvGeParamRange(cone->paramToHeight(m_uRange.lower), cone->paramToHeight(m_uRange.upper)));
    break;
  }
  case kSurfaceEllipCone:
    static_cast<QvGeEllipCone*>(copy)->setHeight(QvGeParamRange(m_uRange.lower, m_uRange.upper));
    break;
  default:
    static_cast<QvGeEllipCylinder*>(copy)->setHeight(QvGeParamRange(m_uRange.lower, m_uRange.upper));
  }
  return owned.release();
}

} // namespace ACIS
