#include "solids/render/QvAcisFaceGridLines.h"

#include "runtime/QvError.h"
#include "solids/render/QvAcisFaceLoops.h"
#include "solids/render/QvAcisFaceQueries.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

constexpr double kSameLine = 1e-10;
constexpr double kShortest = 1e-6;

// The face's loops as straight steps, each with its loop's ordinal and the position,
// counted over the vertices of all loops, of the vertex it leaves.
struct GridBoundary
{
  HatchSegments segments;
  QvArray<std::int32_t> loopOrdinals;
  QvArray<std::int32_t> loopFlags;
  std::vector<std::int32_t> stepOf;
};

GridBoundary boundaryOf(const FaceLoops& face)
{
  GridBoundary boundary;
  std::int32_t first = 0;
  std::int32_t ordinal = 0;
  for (const wrParamLoop& loop : face.loops) {
    const std::size_t count = loop.vertices.size();
    // A one-vertex loop has no step.
    if (count > 1)
      for (std::size_t k = 0; k < count; ++k) {
        boundary.segments.append(HatchSegment{loop.vertices[k]->uv, loop.vertices[(k + 1) % count]->uv});
        boundary.loopOrdinals.append(ordinal);
        boundary.stepOf.push_back(first + std::int32_t(k));
      }
    boundary.loopFlags.append(kHatchLoopBitExternal);
    first += std::int32_t(count);
    ++ordinal;
  }
  return boundary;
}

bool usableStep(double step)
{
  return std::isfinite(step) && std::fabs(step) > kSameLine;
}

// Drops the pieces that run along a boundary step: the boundary already has that edge,
// and a grid line on it would give cells without area.
void dropPiecesOnTheBoundary(const HatchSegments& boundary, HatchSegments& pieces,
                             std::vector<std::pair<std::int32_t, std::int32_t>>& bounding)
{
  struct Along
  {
    double x, low, high;
  };
  std::vector<Along> along;
  for (const HatchSegment& step : boundary)
    if (std::fabs(step.end.x - step.start.x) <= kSameLine)
      along.push_back({step.start.x, std::min(step.start.y, step.end.y), std::max(step.start.y, step.end.y)});
  if (along.empty())
    return;
  std::sort(along.begin(), along.end(), [](const Along& a, const Along& b) { return a.x < b.x; });
  const auto onBoundary = [&](const HatchSegment& piece) {
    const double y = 0.5 * (piece.start.y + piece.end.y);
    auto it = std::lower_bound(along.begin(), along.end(), piece.start.x - kSameLine,
                               [](const Along& a, double x) { return a.x < x; });
    for (; it != along.end() && it->x <= piece.start.x + kSameLine; ++it)
      if (y >= it->low && y <= it->high)
        return true;
    return false;
  };
  HatchSegments kept;
  std::vector<std::pair<std::int32_t, std::int32_t>> keptBounding;
  for (std::uint32_t i = 0; i < pieces.length(); ++i)
    if (!onBoundary(pieces[i])) {
      kept.append(pieces[i]);
      keptBounding.push_back(bounding[i]);
    }
  pieces = kept;
  bounding = std::move(keptBounding);
}

// The family's strokes inside the loops, into the rows of the direction (0 lines of
// constant u, 1 of constant v) with each stroke end paired to its boundary edge.
void addGridLines(wrGridLineRequest& request, const GridBoundary& boundary, QvGeHatchStrokes& strokes, int direction)
{
  // The sweep strokes lines of constant first coordinate: v lines are made with u and v
  // exchanged and exchanged back once ordered.
  HatchSegments segments = boundary.segments;
  if (direction == 1)
    swapUV(segments);
  HatchSegments pieces;
  std::vector<std::pair<std::int32_t, std::int32_t>> bounding;
  sweepHatchLoops(segments, boundary.loopOrdinals, boundary.loopFlags, strokes, 0, false, pieces,
                  QvGeTolerance(1e-10, 1e-10), &bounding, nullptr);
  if (bounding.size() != pieces.length())
    throw QvError(eInvalidIndex);
  dropPiecesOnTheBoundary(segments, pieces, bounding);
  const auto stepAt = [&](std::int32_t segment) {
    if (segment < 0 || std::size_t(segment) >= boundary.stepOf.size())
      throw QvError(eInvalidIndex);
    return boundary.stepOf[std::size_t(segment)];
  };
  std::vector<wrStrokeEnds> ends;
  ends.reserve(bounding.size());
  for (const auto& [lower, upper] : bounding)
    ends.push_back(wrStrokeEnds{stepAt(lower), stepAt(upper)});
  sortGridSegments(pieces, ends);
  if (direction == 1)
    swapUV(pieces);
  wrGridRows& rows = direction == 0 ? request.uRows : request.vRows;
  rows.addSegments(pieces, direction);
  request.pairs.fillFromRows(request.face.loops, rows, ends);
}

} // namespace

void sortGridSegments(HatchSegments& segments, std::vector<wrStrokeEnds>& ends)
{
  const std::uint32_t count = segments.length();
  if (ends.size() != count)
    throw QvError(eInvalidIndex);
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  // Starts that follow each other within kSameLine share their run's line, so the order
  // below is a strict one even where the tolerance chains.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return segments[a].start.x < segments[b].start.x; });
  std::vector<double> line(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const double x = segments[order[i]].start.x;
    line[order[i]] = i > 0 && x - segments[order[i - 1]].start.x <= kSameLine ? line[order[i - 1]] : x;
  }
  const auto lowerEnd = [&](std::uint32_t i) { return std::min(segments[i].start.y, segments[i].end.y); };
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (line[a] != line[b])
      return line[a] < line[b];
    return lowerEnd(a) < lowerEnd(b);
  });
  HatchSegments kept;
  std::vector<wrStrokeEnds> keptEnds;
  for (const std::uint32_t i : order) {
    const HatchSegment& piece = segments[i];
    if ((piece.end - piece.start).norm() <= kShortest)
      continue;
    if (!kept.isEmpty() && (piece.start - kept.last().start).norm() <= kShortest &&
        (piece.end - kept.last().end).norm() <= kShortest)
      continue;
    kept.append(piece);
    keptEnds.push_back(ends[i]);
  }
  segments = kept;
  ends = std::move(keptEnds);
}

void wrSurface::buildGridLines(wrGridLineRequest& request)
{
  FaceLoops& face = request.face;
  const GridBoundary boundary = boundaryOf(face);
  wrParamGrid grid;
  if (meshGrid(nullptr, grid)) {
    const wrParamBox& box = face.paramBox();
    const QvGePoint2d corners[2] = {QvGePoint2d(box.uMin, box.vMin), QvGePoint2d(box.uMax, box.vMax)};
    meshGrid(corners, grid);
  }
  if (usableStep(grid.stepU)) {
    QvGeEqualStepHatchStrokes strokes(grid.originU, std::fabs(grid.stepU));
    addGridLines(request, boundary, strokes, 0);
  }
  if (usableStep(grid.stepV)) {
    QvGeEqualStepHatchStrokes strokes(grid.originV, std::fabs(grid.stepV));
    addGridLines(request, boundary, strokes, 1);
  }
}

void wrNurbSurface::buildGridLines(wrGridLineRequest& request)
{
  FaceLoops& face = request.face;
  const GridBoundary boundary = boundaryOf(face);
  const wrParamBox& box = face.paramBox();
  for (int direction = 0; direction < 2; ++direction) {
    const QvGeDoubleArray positions =
        direction == 0 ? gridPositions(true, box.uMin, box.uMax) : gridPositions(false, box.vMin, box.vMax);
    if (positions.isEmpty())
      continue;
    QvGeNonEqualStepHatchStrokes strokes(positions);
    addGridLines(request, boundary, strokes, direction);
  }
}
