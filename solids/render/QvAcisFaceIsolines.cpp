#include "solids/render/QvAcisFaceIsolines.h"

#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeKind.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "geometry/QvGeParamRange.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "runtime/QvError.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/render/QvAcisEdgeDrawing.h"
#include "solids/render/QvAcisEdgeSampleCache.h"
#include "solids/render/QvAcisFaceLoops.h"
#include "solids/render/QvAcisFaceQueries.h"
#include "solids/render/QvAcisLoopConditioning.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisSeamSplitting.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <cmath>
#include <exception>
#include <memory>
#include <vector>

namespace {

// The deviation kind of iso-lines, which the boundary's samples follow.
constexpr std::int32_t kIsolineDeviation = 3;
// Boundary points this close are one point, and steps this close to a line of constant
// u or v run along it.
constexpr double kLoopTolerance = 1e-8;
// Loops with twice their area within this have none.
constexpr double kNoArea = 1e-7;
// How far a stroke piece may reach beyond the surface's envelope.
constexpr double kEnvelopeMargin = 0.01;
// A piece this close to an end of a closed interval lies on the seam.
constexpr double kIsolineSeamTolerance = 1e-9;
// The most vertices of one face's collected loops.
constexpr std::int32_t kMaxFaceLoopVertices = 100000;

// Sets the chord tolerance of the samples about point: the world draw's deviation in
// model units.
void setSampleTolerance(wrSurface& adaptor, const QvGiWorldDraw* worldDraw, double scale, const QvGePoint3d& point)
{
  if (worldDraw)
    adaptor.sampleTolerance = worldDraw->deviationAt(kIsolineDeviation, point) / scale;
}

// The loop of a loop without edges: the pole points of its one vertex.
void collectPoleLoop(FaceLoops& loops, wrSurface& adaptor, const QvBrLoop& loop, const QvGiWorldDraw* worldDraw,
                     double scale)
{
  QvBrLoopVertexTraverser vertices;
  if (vertices.setLoop(loop) != kBrOk || vertices.done())
    return;
  QvGePoint3d point;
  vertices.getVertex().getPoint(point);
  setSampleTolerance(adaptor, worldDraw, scale, point);
  QvGePoint2dArray row;
  adaptor.poleParamPoints(point, &row);
  loops.beginLoop();
  loops.appendPoints(row, false);
  loops.endLoop();
}

// The lines of constant first coordinate inside the loops' segments, each drawn by the
// adaptor. c is 0 for lines of constant u, 1 for lines of constant v over segments with
// u and v exchanged.
void strokeLines(const HatchSegments& segments, const QvArray<std::int32_t>& loopNumbers,
                 const QvArray<std::int32_t>& loopFlags, double origin, double step, wrSurface& adaptor, int c,
                 QvGiWorldDraw& worldDraw)
{
  if (!std::isfinite(origin) || !std::isfinite(step) || !(step > 0.0))
    return;
  QvGeEqualStepHatchStrokes strokes(origin, step);
  HatchSegments pieces;
  sweepHatchLoops(segments, loopNumbers, loopFlags, strokes, 0, false, pieces, QvGeTolerance(1e-15, 1e-15), nullptr,
                  nullptr);
  dropPiecesOutsideEnvelope(pieces, adaptor, c);

  // A closed direction's seam lies at both ends of its interval: a piece at the upper
  // end that a piece at the lower end overlaps is the same line, drawn once.
  const QvGeSurface& surface = adaptor.geSurface();
  QvGeParamRange ranges[2];
  surface.getParamRanges(ranges[0], ranges[1]);
  const QvGeParamRange& across = ranges[c];
  const bool closed = (c == 0 ? surface.wrapsAlongU() : surface.wrapsAlongV()) && across.isBounded();
  std::vector<bool> drawn(pieces.length(), true);
  if (closed)
    for (std::uint32_t i = 0; i < pieces.length(); ++i) {
      const HatchSegment upper = pieces[i];
      if (std::fabs(upper.start.x - across.upper) > kIsolineSeamTolerance)
        continue;
      for (std::uint32_t j = 0; j < pieces.length() && drawn[i]; ++j) {
        const HatchSegment& lower = pieces[j];
        if (std::fabs(lower.start.x - across.lower) > kIsolineSeamTolerance ||
            lower.start.y > upper.end.y + kIsolineSeamTolerance || upper.start.y > lower.end.y + kIsolineSeamTolerance)
          continue;
        HatchSegment& joined = pieces.writableItem(j);
        joined.start.y = std::min(lower.start.y, upper.start.y);
        joined.end.y = std::max(lower.end.y, upper.end.y);
        drawn[i] = false;
      }
    }

  for (std::uint32_t i = 0; i < pieces.length(); ++i) {
    if (!drawn[i])
      continue;
    const HatchSegment& piece = pieces[i];
    if (c == 0)
      adaptor.drawIsolineAtU(piece.start.x, piece.start.y, piece.end.y, worldDraw);
    else
      adaptor.drawIsolineAtV(piece.start.x, piece.start.y, piece.end.y, worldDraw);
  }
}

// One face: its adaptor, its loops and its lines.
void drawFace(const QvBrFace& face, std::int32_t count, SharedEdgeCache& samples, std::vector<QvGePoint3d>& points,
              QvGiWorldDraw& worldDraw)
{
  const std::unique_ptr<wrSurface> adaptor = makeSurfaceAdaptor(face);
  if (!adaptor)
    return;
  SubEntityColorScope colored(face, worldDraw.traitsInterface());
  adaptor->setIsolineCount(count);
  adaptor->context = &samples;
  adaptor->faceForward = face.getOrientToSurface();
  adaptor->isolineMode = true;
  const bool noU = adaptor->noIsolinesU();
  const bool noV = adaptor->noIsolinesV();
  // A face without lines, a plane, still samples its edges for the faces after it.
  const bool skipLines = noU && noV;
  RecordPool<wrParamVertex> vertices(0, 10);
  FaceLoops loops(*adaptor, points, nullptr, vertices);
  collectFaceLoops(loops, *adaptor, face, &worldDraw, skipLines);
  if (skipLines)
    return;
  prepareIsolineLoops(loops);
  drawTrimmedIsolines(loops, *adaptor, noU, noV, worldDraw);
}

} // namespace

void collectFaceLoops(FaceLoops& loops, wrSurface& adaptor, const QvBrFace& face, const QvGiWorldDraw* worldDraw,
                      bool collectNothing)
{
  if (!adaptor.context)
    throw QvError(eInvalidInput);
  double scale = 1.0;
  if (worldDraw) {
    const double axisScale = worldDraw->geometryInterface().modelToWorldMatrix().axisScale();
    if (std::isfinite(axisScale) && axisScale > 0.0)
      scale = axisScale;
  }
  const QvGeSurface& surface = adaptor.geSurface();
  const bool usePcurves = facePcurvesUsable(face, surface);
  QvBrFaceLoopTraverser faceLoops;
  // A face without loops, a whole sphere or torus, has nothing to collect.
  if (faceLoops.setFace(face) != kBrOk)
    return;
  for (; !faceLoops.done(); faceLoops.next()) {
    const QvBrLoop loop = faceLoops.getLoop();
    QvBrLoopEdgeTraverser edges;
    const std::int32_t status = edges.setLoop(loop);
    if (status == kBrEmptyContainer) {
      if (!collectNothing)
        collectPoleLoop(loops, adaptor, loop, worldDraw, scale);
      continue;
    }
    if (status != kBrOk)
      continue;
    if (!collectNothing)
      loops.beginLoop();
    for (; !edges.done(); edges.next()) {
      const QvBrEdge edge = edges.getEdge();
      const std::unique_ptr<QvGeCurve3d> curve(edge.getCurve());
      if (!curve)
        continue;
      const bool isNurbs = curve->kind() == kGeNurbCurve3d;
      const std::unique_ptr<QvGeNurbCurve2d> pcurve =
          usePcurves ? edgePcurveCopy(edges, edge, curve.get(), surface, nullptr) : nullptr;
      QvGePoint3d start;
      QvGePoint3d end;
      if (!edgeEndPoints(edge, &start, &end))
        throw QvError(eInvalidInput);
      setSampleTolerance(adaptor, worldDraw, scale, start);
      adaptor.context->select(edge, isNurbs);
      QvGePoint2dArray polyline;
      adaptor.edgeParamPolyline(start, end, edge.getOrientToCurve(), edges.getEdgeOrientToLoop(), *curve, pcurve.get(),
                                collectNothing ? nullptr : &polyline);
      if (collectNothing)
        continue;
      loops.appendPoints(polyline, isNurbs);
      if (loops.totalVertexCount() > kMaxFaceLoopVertices)
        throw QvError(eInvalidInput);
    }
    if (!collectNothing)
      loops.endLoop();
  }
}

void prepareIsolineLoops(FaceLoops& loops)
{
  wrSurface& adaptor = *loops.adaptor;
  const bool reversed = adaptorNormalsReversed(adaptor);
  prepareFaceLoops(loops, reversed);
  wrSeamSplitter seams(adaptor, *loops.points, nullptr, *loops.vertexPool);
  seams.cutLoops(loops);
  if (reversed) {
    seams.reverseSides();
    loops.flipLoopKinds();
  }
  seams.normaliseSides();
  // Every step runs whatever the seams answer: the lines follow the loops that remain.
  seams.addCorners(loops);
  seams.normaliseSides();
  seams.rebuildLoops(loops, false);
  loops.dropDegenerateLoops(kNoArea);
}

void drawTrimmedIsolines(FaceLoops& loops, wrSurface& adaptor, bool noU, bool noV, QvGiWorldDraw& worldDraw)
{
  HatchSegments segments;
  QvArray<std::int32_t> loopNumbers;
  buildLoopSegments(loops, segments, loopNumbers);
  if (segments.isEmpty())
    return;
  // Every loop toggles inside and outside.
  QvArray<std::int32_t> loopFlags;
  loopFlags.setLengthFill(std::uint32_t(loops.loops.size()), kHatchLoopBitExternal);
  wrParamGrid grid;
  if (adaptor.isolineGrid(nullptr, grid)) {
    const wrParamBox& box = loops.paramBox();
    const QvGePoint2d corners[2] = {QvGePoint2d(box.uMin, box.vMin), QvGePoint2d(box.uMax, box.vMax)};
    adaptor.isolineGrid(corners, grid);
  }
  if (!noU)
    strokeLines(segments, loopNumbers, loopFlags, grid.originU, grid.stepU, adaptor, 0, worldDraw);
  if (!noV) {
    swapUV(segments);
    strokeLines(segments, loopNumbers, loopFlags, grid.originV, grid.stepV, adaptor, 1, worldDraw);
  }
}

void buildLoopSegments(const FaceLoops& loops, HatchSegments& segments, QvArray<std::int32_t>& loopNumbers)
{
  segments.clear();
  loopNumbers.clear();
  const std::uint32_t room = std::uint32_t(loops.segmentCount());
  segments.reserve(room);
  loopNumbers.reserve(room);
  const QvGeTolerance same(kLoopTolerance, kLoopTolerance);
  const auto near = [](double a, double b) { return std::fabs(a - b) <= kLoopTolerance; };
  std::int32_t ordinal = 0;
  for (const wrParamLoop& loop : loops.loops) {
    const std::vector<wrParamVertex*>& vertices = loop.vertices;
    std::size_t n = vertices.size();
    while (n > 1 && vertices[n - 1]->uv.coincides(vertices[0]->uv, same))
      --n;
    if (n <= 2)
      continue;
    segments.append(HatchSegment{vertices[0]->uv, vertices[1]->uv});
    for (std::size_t i = 2; i < n; ++i) {
      const QvGePoint2d& h = vertices[i - 1]->uv;
      const QvGePoint2d& g = vertices[i]->uv;
      HatchSegment& last = segments.lastItemMutable();
      if ((near(last.start.x, h.x) && near(g.x, h.x)) || (near(last.start.y, h.y) && near(g.y, h.y)))
        last.end = g;
      else
        segments.append(HatchSegment{h, g});
    }
    segments.append(HatchSegment{vertices[n - 1]->uv, vertices[0]->uv});
    loopNumbers.setLengthFill(segments.length(), ordinal);
    ++ordinal;
  }
}

void dropPiecesOutsideEnvelope(HatchSegments& pieces, const wrSurface& adaptor, int c)
{
  QvGeParamRange ranges[2];
  adaptor.geSurface().getParamRanges(ranges[0], ranges[1]);
  const auto within = [](double x, const QvGeParamRange& range) {
    return (!range.boundedBelow || x >= range.lower - kEnvelopeMargin) &&
           (!range.boundedAbove || x <= range.upper + kEnvelopeMargin);
  };
  const auto inside = [&](const QvGePoint2d& p) {
    const double u = c == 0 ? p.x : p.y;
    const double v = c == 0 ? p.y : p.x;
    return within(u, ranges[0]) && within(v, ranges[1]);
  };
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < pieces.length(); ++i)
    if (inside(pieces[i].start) && inside(pieces[i].end))
      pieces.setAt(kept++, pieces[i]);
  pieces.setLength(kept);
}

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
  // The samples of edges that two faces share, taken once for both, and the points of
  // the body's parameter vertices.
  SharedEdgeCache sharedSamples;
  std::vector<QvGePoint3d> points;
  for (; !faces.done(); faces.next()) {
    try {
      drawFace(faces.getFace(), count, sharedSamples, points, *worldDraw);
    } catch (const QvError&) {
      // A face that cannot be laid out is left to its edges; the others draw.
    } catch (const std::exception&) {
    }
  }
}
