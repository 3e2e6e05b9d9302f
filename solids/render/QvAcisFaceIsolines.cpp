#include "solids/render/QvAcisFaceIsolines.h"

#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeKind.h"
#include "geometry/QvGeParamRange.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "runtime/QvError.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/render/QvAcisEdgeDrawing.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <vector>

namespace {

// Samples of an arc per whole turn, and of any other curve per edge.
constexpr double kTurnSamples = 64.0;
constexpr double kCurveSamples = 64.0;
// The most boundary points of one face; a face with more is left to its edges.
constexpr std::size_t kMaxFacePoints = 100000;
// How far boundary points stay off the iso-lines in the sweep.
constexpr double kLineClearance = 1e-8;
// Parameter step of the difference quotients on the surface.
constexpr double kStep = 1e-4;

using Points = std::vector<QvGePoint2d>;

double& coordinate(QvGePoint2d& point, int direction)
{
  return direction == 0 ? point.x : point.y;
}

double coordinate(const QvGePoint2d& point, int direction)
{
  return direction == 0 ? point.x : point.y;
}

// The value nearest ref that differs from value by whole periods.
double nearestTurn(double value, double ref, double period)
{
  return value - period * std::round((value - ref) / period);
}

// The surface shrinks to a point across v there: an apex or a pole.
bool degenerateAcrossV(const QvGeSurface& surface, const QvGePoint2d& uv)
{
  const QvGePoint3d a = surface.evaluate(QvGePoint2d(uv.x, uv.y - kStep));
  const QvGePoint3d b = surface.evaluate(QvGePoint2d(uv.x, uv.y + kStep));
  const QvGePoint3d p = surface.evaluate(uv);
  return (b - a).norm() <= 1e-9 * std::max(1.0, (p - QvGePoint3d::originPoint).norm());
}

// The edge from start to end along the loop: start and the inner samples of its curve,
// whose parameter runs along the loop; the end is the next edge's start.
void appendEdgeSamples(const QvGeCurve3d* curve, std::int32_t kind, const QvGePoint3d& start,
                       std::vector<QvGePoint3d>& out)
{
  out.push_back(start);
  if (!curve || kind == kGeLineSeg3d)
    return;
  QvGeParamRange range;
  curve->getParamRange(range);
  const double width = range.upper - range.lower;
  if (!range.isBounded() || !std::isfinite(width))
    return;
  const double wanted =
      kind == kGeEllipArc3d ? std::ceil(std::fabs(width) / (2.0 * std::numbers::pi) * kTurnSamples) : kCurveSamples;
  const int count = int(std::clamp(wanted, 2.0, kTurnSamples));
  for (int i = 1; i < count; ++i)
    out.push_back(curve->evaluate(range.lower + width * i / count));
}

// What the region is laid out in: the surface's closed directions and its intervals.
struct Domain
{
  explicit Domain(const QvGeSurface& s)
      : surface(s)
  {
    QvGeParamRange ranges[2];
    s.getParamRanges(ranges[0], ranges[1]);
    closed[0] = s.wrapsAlongU();
    closed[1] = s.wrapsAlongV();
    for (int d = 0; d < 2; ++d) {
      bounded[d] = ranges[d].isBounded() && std::isfinite(ranges[d].lower) && std::isfinite(ranges[d].upper);
      low[d] = ranges[d].lower;
      high[d] = ranges[d].upper;
      period[d] = high[d] - low[d];
    }
  }
  // A closed direction needs a usable period.
  bool usable() const
  {
    for (int d = 0; d < 2; ++d)
      if (closed[d] && !(bounded[d] && period[d] > 1e-9))
        return false;
    return true;
  }

  const QvGeSurface& surface;
  bool closed[2];
  bool bounded[2];
  double low[2];
  double high[2];
  double period[2];
};

// One loop of the face in the parameter plane: its points in loop order with each
// closed direction unwrapped, so that neighbours differ by at most half a period; the
// step from the last point back to the first is implied. A pole loop is the one point
// of a loop without edges, an apex or a pole.
struct ParamLoop
{
  Points points;
  bool pole = false;
};

// The loop's parameter points; false when they cannot be had within bounds.
bool collectLoop(const QvBrLoop& loop, const Domain& domain, std::size_t& budget, ParamLoop& out)
{
  const QvGeSurface& surface = domain.surface;
  QvBrLoopEdgeTraverser edges;
  const std::int32_t status = edges.setLoop(loop);
  if (status == kBrEmptyContainer) {
    QvBrLoopVertexTraverser vertices;
    if (vertices.setLoop(loop) != kBrOk || vertices.done())
      return false;
    QvGePoint3d point;
    vertices.getVertex().getPoint(point);
    out.pole = true;
    out.points.push_back(surface.paramAtPoint(point));
    return std::isfinite(out.points[0].x) && std::isfinite(out.points[0].y);
  }
  if (status != kBrOk)
    return false;
  std::vector<QvGePoint3d> samples;
  for (; !edges.done(); edges.next()) {
    const QvBrEdge edge = edges.getEdge();
    QvGePoint3d start;
    QvGePoint3d end;
    if (!edgeEndPoints(edge, &start, &end))
      return false;
    if (!edges.getEdgeOrientToLoop())
      std::swap(start, end);
    const std::unique_ptr<QvGeCurve3d> curve(edges.getOrientedCurve());
    appendEdgeSamples(curve.get(), edge.getCurveType(), start, samples);
    if (samples.size() > budget)
      return false;
  }
  budget -= samples.size();

  // Parameter points; the points where the surface shrinks to a point across v take
  // their v from their neighbours.
  std::vector<QvGePoint2d> raw;
  std::vector<bool> singular;
  raw.reserve(samples.size());
  for (const QvGePoint3d& sample : samples) {
    const QvGePoint2d uv = surface.paramAtPoint(sample);
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y))
      return false;
    raw.push_back(uv);
    singular.push_back(domain.closed[1] && degenerateAcrossV(surface, uv));
  }
  const auto first = std::find(singular.begin(), singular.end(), false);
  if (first == singular.end()) {
    // Only points where v has no meaning: the loop stands for a pole.
    if (!raw.empty()) {
      out.pole = true;
      out.points.push_back(raw[0]);
    }
    return !raw.empty();
  }
  const std::size_t count = raw.size();
  const std::size_t k = std::size_t(first - singular.begin());
  QvGePoint2d previous = raw[k];
  bool pending = false;
  double poleU = 0.0;
  // One round from the first regular point, then its copy to close the pole run.
  for (std::size_t j = 0; j <= count; ++j) {
    const std::size_t i = (k + j) % count;
    if (singular[i]) {
      pending = true;
      poleU = raw[i].x;
      continue;
    }
    QvGePoint2d uv = raw[i];
    for (int d = 0; d < 2; ++d)
      if (domain.closed[d])
        coordinate(uv, d) = nearestTurn(coordinate(uv, d), coordinate(previous, d), domain.period[d]);
    if (pending) {
      out.points.emplace_back(poleU, previous.y);
      out.points.emplace_back(poleU, uv.y);
      pending = false;
    }
    if (j < count)
      out.points.push_back(uv);
    previous = uv;
  }
  // Neighbours at one point make no segment.
  Points kept;
  for (const QvGePoint2d& point : out.points)
    if (kept.empty() || !kept.back().coincides(point, QvGeTolerance(1e-12, 1e-12)))
      kept.push_back(point);
  while (kept.size() > 1 && kept.back().coincides(kept.front(), QvGeTolerance(1e-12, 1e-12)))
    kept.pop_back();
  out.points = std::move(kept);
  return true;
}

// The point closing the loop: its first point in the turn nearest its last.
QvGePoint2d closingPoint(const Points& points, const Domain& domain)
{
  QvGePoint2d closing = points.front();
  for (int d = 0; d < 2; ++d)
    if (domain.closed[d])
      coordinate(closing, d) = nearestTurn(coordinate(closing, d), coordinate(points.back(), d), domain.period[d]);
  return closing;
}

// Which turn of the window a value lies in.
double turnOf(double value, double windowLow, double period)
{
  return std::floor((value - windowLow) / period);
}

// Adds chains of segments to the region, noting which segments follow the face's
// boundary in its loop direction.
class RegionBuilder
{
public:
  explicit RegionBuilder(FaceParamRegion& region)
      : m_region(region)
  {
  }

  void addChain(const Points& points, bool boundary)
  {
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
      addSegment(points[i], points[i + 1], boundary);
    if (points.size() > 2)
      addSegment(points.back(), points.front(), boundary);
    endChain();
  }
  void addSegment(const QvGePoint2d& a, const QvGePoint2d& b, bool boundary)
  {
    m_region.segments.append(HatchSegment{a, b});
    m_region.loopOrdinals.append(m_region.loopCount);
    m_boundary.push_back(boundary);
  }
  void endChain() { ++m_region.loopCount; }
  bool isBoundary(std::size_t segment) const { return m_boundary[segment]; }
  // The whole region as one more chain: inside becomes outside and the other way round.
  void addWindow()
  {
    const FaceParamRegion& r = m_region;
    addChain({QvGePoint2d(r.low[0], r.low[1]), QvGePoint2d(r.high[0], r.low[1]), QvGePoint2d(r.high[0], r.high[1]),
              QvGePoint2d(r.low[0], r.high[1])},
             false);
  }

private:
  FaceParamRegion& m_region;
  std::vector<bool> m_boundary;
};

// Cuts every loop at the ends of the window of direction c and closes the pieces along
// them. The chain ends on each window end are joined pairwise in order of the other
// coordinate; an odd one out is joined to the far side of the region, where the two
// window ends are joined too.
bool cutAndClose(const std::vector<ParamLoop>& loops, int c, const Domain& domain, FaceParamRegion& region,
                 RegionBuilder& builder)
{
  const int o = 1 - c;
  const double windowLow = region.low[c];
  const double period = domain.period[c];
  const auto shifted = [&](QvGePoint2d point, double turn) {
    coordinate(point, c) -= turn * period;
    return point;
  };
  std::vector<double> lowEnds;
  std::vector<double> highEnds;
  // The pieces, each noted as boundary or pole run.
  std::vector<std::pair<Points, bool>> pieces;
  for (const ParamLoop& loop : loops) {
    if (loop.pole) {
      // A pole runs along the whole closed direction v.
      if (c != 1)
        return false;
      const double u = loop.points[0].x;
      pieces.emplace_back(Points{QvGePoint2d(u, region.low[1]), QvGePoint2d(u, region.high[1])}, false);
      lowEnds.push_back(u);
      highEnds.push_back(u);
      continue;
    }
    Points points = loop.points;
    points.push_back(closingPoint(loop.points, domain));
    std::vector<Points> cut;
    Points current{shifted(points[0], turnOf(coordinate(points[0], c), windowLow, period))};
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const QvGePoint2d& a = points[i];
      const QvGePoint2d& b = points[i + 1];
      const double ta = turnOf(coordinate(a, c), windowLow, period);
      const double tb = turnOf(coordinate(b, c), windowLow, period);
      if (ta != tb) {
        if (std::fabs(ta - tb) > 1.0)
          return false;
        const double end = windowLow + std::max(ta, tb) * period;
        const double t = (end - coordinate(a, c)) / (coordinate(b, c) - coordinate(a, c));
        QvGePoint2d x = a + (b - a) * t;
        coordinate(x, c) = end;
        current.push_back(shifted(x, ta));
        (ta < tb ? highEnds : lowEnds).push_back(coordinate(x, o));
        cut.push_back(std::move(current));
        current = {shifted(x, tb)};
        (ta < tb ? lowEnds : highEnds).push_back(coordinate(x, o));
      }
      current.push_back(shifted(b, tb));
    }
    if (cut.empty()) {
      // Within one turn: a closed loop; drop the closing copy of its first point.
      current.pop_back();
      builder.addChain(current, true);
      continue;
    }
    // The last piece runs on into the first.
    current.insert(current.end(), cut[0].begin() + 1, cut[0].end());
    cut[0] = std::move(current);
    for (Points& piece : cut)
      pieces.emplace_back(std::move(piece), true);
  }
  if (lowEnds.size() != highEnds.size())
    return false;
  std::sort(lowEnds.begin(), lowEnds.end());
  std::sort(highEnds.begin(), highEnds.end());
  for (const auto& [piece, boundary] : pieces)
    for (std::size_t i = 0; i + 1 < piece.size(); ++i)
      builder.addSegment(piece[i], piece[i + 1], boundary);
  const double far = region.high[o];
  const auto at = [&](double other, double along) {
    QvGePoint2d point;
    coordinate(point, o) = other;
    coordinate(point, c) = along;
    return point;
  };
  for (const auto& [ends, along] : {std::pair(&lowEnds, region.low[c]), std::pair(&highEnds, region.high[c])}) {
    for (std::size_t i = 0; i + 1 < ends->size(); i += 2)
      builder.addSegment(at((*ends)[i], along), at((*ends)[i + 1], along), false);
    if (ends->size() % 2 != 0)
      builder.addSegment(at(ends->back(), along), at(far, along), false);
  }
  if (lowEnds.size() % 2 != 0)
    builder.addSegment(at(far, region.low[c]), at(far, region.high[c]), false);
  if (!pieces.empty())
    builder.endChain();
  return true;
}

// The face lies to the left of a boundary step from a to b (in loop direction) when its
// normal and the step's direction on the surface say so: loops run counter-clockwise
// about the face's normal. 0 when the surface cannot tell.
int faceSideOf(const QvGeSurface& surface, bool faceForward, const QvGePoint2d& a, const QvGePoint2d& b)
{
  const QvGePoint2d m = a + (b - a) * 0.5;
  const QvGeVector3d su =
      (surface.evaluate(QvGePoint2d(m.x + kStep, m.y)) - surface.evaluate(QvGePoint2d(m.x - kStep, m.y))) /
      (2.0 * kStep);
  const QvGeVector3d sv =
      (surface.evaluate(QvGePoint2d(m.x, m.y + kStep)) - surface.evaluate(QvGePoint2d(m.x, m.y - kStep))) /
      (2.0 * kStep);
  QvGeVector3dArray derivatives;
  QvGeVector3d normal;
  surface.evaluateWithNormal(m, 1, derivatives, normal);
  if (normal.normSquared() == 0.0)
    normal = su.cross(sv);
  if (!faceForward)
    normal = -normal;
  const QvGeVector2d d = b - a;
  const QvGeVector3d along = su * d.x + sv * d.y;
  const QvGeVector3d left = su * -d.y + sv * d.x;
  const double side = left.dot(normal.cross(along));
  if (!std::isfinite(side) || side == 0.0)
    return 0;
  return side > 0.0 ? 1 : -1;
}

// The window of a closed direction starts halfway between two iso-lines, so that no
// line runs along its ends.
double windowStart(const Domain& domain, int d, double origin, double step)
{
  double start = domain.low[d];
  if (std::isfinite(step) && step > 1e-12 && std::isfinite(origin))
    start = origin + 0.5 * step;
  start = domain.low[d] + std::fmod(start - domain.low[d], domain.period[d]);
  return start < domain.low[d] ? start + domain.period[d] : start;
}

} // namespace

bool FaceParamRegion::contains(const QvGePoint2d& point) const
{
  bool inside = false;
  for (const HatchSegment& segment : segments) {
    const QvGePoint2d& a = segment.start;
    const QvGePoint2d& b = segment.end;
    if ((a.y > point.y) == (b.y > point.y))
      continue;
    const double x = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
    if (x > point.x)
      inside = !inside;
  }
  return inside;
}

bool buildFaceParamRegion(const QvBrFace& face, wrSurface& adaptor, FaceParamRegion& region)
{
  const Domain domain(adaptor.geSurface());
  if (!domain.usable())
    return false;
  std::vector<ParamLoop> loops;
  std::size_t budget = kMaxFacePoints;
  QvBrFaceLoopTraverser faceLoops;
  const std::int32_t status = faceLoops.setFace(face);
  if (status != kBrOk && status != kBrEmptyContainer)
    return false;
  for (; status == kBrOk && !faceLoops.done(); faceLoops.next()) {
    ParamLoop loop;
    if (!collectLoop(faceLoops.getLoop(), domain, budget, loop))
      return false;
    if (loop.pole || loop.points.size() > 1)
      loops.push_back(std::move(loop));
  }

  // The box of the boundary, and the iso-line grid, which may need it.
  double boxLow[2] = {HUGE_VAL, HUGE_VAL};
  double boxHigh[2] = {-HUGE_VAL, -HUGE_VAL};
  for (const ParamLoop& loop : loops)
    for (const QvGePoint2d& point : loop.points)
      for (int d = 0; d < 2; ++d) {
        boxLow[d] = std::min(boxLow[d], coordinate(point, d));
        boxHigh[d] = std::max(boxHigh[d], coordinate(point, d));
      }
  wrParamGrid& grid = region.grid;
  if (adaptor.isolineGrid(nullptr, grid)) {
    if (loops.empty())
      return false;
    const QvGePoint2d box[2] = {QvGePoint2d(boxLow[0], boxLow[1]), QvGePoint2d(boxHigh[0], boxHigh[1])};
    adaptor.isolineGrid(box, grid);
  }

  // The region's interval per direction: a window where the surface closes, else the
  // surface's interval with the boundary's box, or the box widened by 1.
  const double origins[2] = {grid.originU, grid.originV};
  const double steps[2] = {grid.stepU, grid.stepV};
  for (int d = 0; d < 2; ++d) {
    region.closed[d] = domain.closed[d];
    if (domain.closed[d]) {
      region.low[d] = windowStart(domain, d, origins[d], steps[d]);
      region.high[d] = region.low[d] + domain.period[d];
    } else if (domain.bounded[d]) {
      region.low[d] = std::min(domain.low[d], boxLow[d]);
      region.high[d] = std::max(domain.high[d], boxHigh[d]);
    } else if (!loops.empty()) {
      region.low[d] = boxLow[d] - 1.0;
      region.high[d] = boxHigh[d] + 1.0;
    } else {
      return false;
    }
  }

  // A loop crossing the window's ends must be cut there; only one direction can be.
  int cutDirection = -1;
  for (int d = 0; d < 2; ++d) {
    if (!domain.closed[d])
      continue;
    bool crossed = false;
    for (const ParamLoop& loop : loops) {
      if (loop.pole) {
        crossed = crossed || d == 1;
        continue;
      }
      const double turn = turnOf(coordinate(loop.points[0], d), region.low[d], domain.period[d]);
      const QvGePoint2d closing = closingPoint(loop.points, domain);
      crossed = crossed || turnOf(coordinate(closing, d), region.low[d], domain.period[d]) != turn;
      for (const QvGePoint2d& point : loop.points)
        crossed = crossed || turnOf(coordinate(point, d), region.low[d], domain.period[d]) != turn;
    }
    if (crossed && cutDirection != -1)
      return false;
    if (crossed)
      cutDirection = d;
  }
  // A closed direction that is not cut: each loop moves into the window whole.
  for (ParamLoop& loop : loops)
    for (int d = 0; d < 2; ++d)
      if (domain.closed[d] && d != cutDirection && !loop.pole) {
        const double turn = turnOf(coordinate(loop.points[0], d), region.low[d], domain.period[d]);
        for (QvGePoint2d& point : loop.points)
          coordinate(point, d) -= turn * domain.period[d];
      }

  RegionBuilder builder(region);
  if (cutDirection != -1) {
    if (!cutAndClose(loops, cutDirection, domain, region, builder))
      return false;
  } else {
    for (const ParamLoop& loop : loops)
      if (!loop.pole)
        builder.addChain(loop.points, true);
  }

  // Which side is the face: test beside the longest boundary step that is not a pole
  // run. Without boundary the face is the whole surface.
  if (loops.empty()) {
    builder.addWindow();
    return true;
  }
  double longest = 0.0;
  const HatchSegment* reference = nullptr;
  for (std::uint32_t i = 0; i < region.segments.length(); ++i) {
    const HatchSegment& segment = region.segments[i];
    if (!builder.isBoundary(i))
      continue;
    const double length = (domain.surface.evaluate(segment.end) - domain.surface.evaluate(segment.start)).norm();
    if (length > longest) {
      longest = length;
      reference = &segment;
    }
  }
  if (!reference)
    return region.loopCount > 0;
  const int side = faceSideOf(domain.surface, adaptor.faceForward, reference->start, reference->end);
  const QvGeVector2d d = reference->end - reference->start;
  const QvGeVector2d left(-d.y, d.x);
  const QvGePoint2d probe = reference->start + d * 0.5 + left * (1e-3 * side);
  if (side != 0 && !region.contains(probe))
    builder.addWindow();
  return true;
}

namespace {

// The lines of constant coordinate d (0 u, 1 v) inside the region, each drawn by the
// adaptor. A span over a whole period of a closed direction is drawn as the full turn.
void drawRegionLines(const FaceParamRegion& region, const wrSurface& adaptor, int d, QvGiWorldDraw& worldDraw)
{
  const double origin = d == 0 ? region.grid.originU : region.grid.originV;
  const double step = d == 0 ? region.grid.stepU : region.grid.stepV;
  if (!std::isfinite(step) || !std::isfinite(origin) || step <= 0.0)
    return;
  // The sweep may lose or repeat a line that passes through a boundary point: such
  // points move off the line by a hair.
  const auto clear = [&](QvGePoint2d point) {
    const double line = origin + std::round((point.x - origin) / step) * step;
    if (std::fabs(point.x - line) < kLineClearance)
      point.x = line + kLineClearance;
    return point;
  };
  HatchSegments segments = region.segments;
  if (d == 1)
    swapUV(segments);
  for (HatchSegment* segment = segments.writableData(); segment != segments.writableEnd(); ++segment)
    *segment = HatchSegment{clear(segment->start), clear(segment->end)};
  QvArray<std::int32_t> loopFlags;
  for (std::int32_t i = 0; i < region.loopCount; ++i)
    loopFlags.append(kHatchLoopBitExternal);
  QvGeEqualStepHatchStrokes strokes(origin, step);
  HatchSegments pieces;
  sweepHatchLoops(segments, region.loopOrdinals, loopFlags, strokes, 0, false, pieces, QvGeTolerance(1e-10, 1e-10),
                  nullptr, nullptr);
  const int along = 1 - d;
  QvGeParamRange ranges[2];
  adaptor.geSurface().getParamRanges(ranges[0], ranges[1]);
  for (const HatchSegment& piece : pieces) {
    const double at = piece.start.x;
    double from = piece.start.y;
    double to = piece.end.y;
    if (region.closed[along] && to - from >= region.high[along] - region.low[along] - 1e-9) {
      from = ranges[along].lower;
      to = ranges[along].upper;
    }
    if (d == 0) {
      // A line of constant u at a pole or apex is a point.
      if (region.closed[1] && degenerateAcrossV(adaptor.geSurface(), QvGePoint2d(at, 0.5 * (from + to))))
        continue;
      adaptor.drawIsolineAtU(at, from, to, worldDraw);
    } else {
      adaptor.drawIsolineAtV(at, from, to, worldDraw);
    }
  }
}

} // namespace

void drawFaceIsolines(const QvBrBrep& brep, QvGiWorldDraw* worldDraw)
{
  if (!worldDraw)
    return;
  const std::int32_t count = worldDraw->contextSetting();
  if (count <= 0)
    return;
  ModelTransformScope placed(brep, worldDraw->worldGeometry());
  QvBrBrepFaceTraverser faces;
  if (faces.setBrep(brep) != kBrOk)
    return;
  for (; !faces.done(); faces.next()) {
    try {
      const QvBrFace face = faces.getFace();
      const std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
      if (!adaptor)
        continue;
      adaptor->setIsolineCount(count);
      adaptor->faceForward = face.getOrientToSurface();
      adaptor->isolineMode = true;
      const bool noU = adaptor->noIsolinesU();
      const bool noV = adaptor->noIsolinesV();
      if (noU && noV)
        continue;
      FaceParamRegion region;
      if (!buildFaceParamRegion(face, *adaptor, region))
        continue;
      SubEntityColorScope colored(face, worldDraw->traitsInterface());
      if (!noU)
        drawRegionLines(region, *adaptor, 0, *worldDraw);
      if (!noV)
        drawRegionLines(region, *adaptor, 1, *worldDraw);
    } catch (const QvError&) {
      // A face the model cannot give is left to its edges; the others draw.
    } catch (const std::exception&) {
    }
  }
}
