#include "entities/hatch/QvDbHatch.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeLineSeg2d.h"

#include <algorithm>
#include <cmath>

namespace {

// Within it two clipped dash ends are one point.
constexpr double kDashPointTolerance = 1e-10;
// Coinciding lines of a pattern family.
constexpr double kZeroOffset = 1e-10;

// Appends the chords between consecutive points, leaving out points repeated in place
// (a polyline gives the point shared by two pieces twice).
void appendChords(const QvGePoint2dArray& points, HatchSegments& segments)
{
  for (std::uint32_t i = 1; i < points.length(); ++i)
    if (points[i].x != points[i - 1].x || points[i].y != points[i - 1].y)
      segments.append(HatchSegment{points[i - 1], points[i]});
}

// The sample points of the whole edge at the deviation.
void sampleEdge(const QvGeCurve2d& edge, double deviation, QvGePoint2dArray& points)
{
  if (edge.kind() == kGeNurbCurve2d) {
    QvGeParamRange range;
    edge.getParamRange(range);
    edge.samplePointsBetween(range.lower, range.upper, deviation, points, nullptr);
  } else {
    edge.samplePointsBetween(0.0, 0.0, deviation, points, nullptr);
  }
}

// A loop as straight segments at the deviation: a polyline's chords, and per edge a
// copy of a line or the chords of a curve; edges of other kinds give nothing.
void appendLoopSegments(const QvDbHatchImpl::Loop& loop, double deviation, HatchSegments& segments)
{
  QvGePoint2dArray points;
  if (loop.isPolyline()) {
    if (loop.polyline)
      loop.polyline->samplePointsBetween(0.0, 0.0, deviation, points, nullptr);
    appendChords(points, segments);
    return;
  }
  for (const auto& edge : loop.edges) {
    switch (edge->kind()) {
    case kGeLineSeg2d: {
      const auto& line = static_cast<const QvGeLineSeg2d&>(*edge);
      segments.append(HatchSegment{line.firstPoint(), line.secondPoint()});
      break;
    }
    case kGeCircArc2d:
    case kGeEllipArc2d:
    case kGeNurbCurve2d:
      points.clear();
      sampleEdge(*edge, deviation, points);
      appendChords(points, segments);
      break;
    default:
      break;
    }
  }
}

// The box of the ends of the segments, of which there is at least one.
void boxOf(const HatchSegments& segments, QvGePoint2d& low, QvGePoint2d& high)
{
  low = segments[0].start;
  high = low;
  for (const HatchSegment& segment : segments)
    for (const QvGePoint2d& p : {segment.start, segment.end}) {
      low.x = std::min(low.x, p.x);
      low.y = std::min(low.y, p.y);
      high.x = std::max(high.x, p.x);
      high.y = std::max(high.y, p.y);
    }
}

// The sweep's tolerance: its point tolerance follows the size of the boundary.
QvGeTolerance hatchSweepTolerance(const HatchSegments& segments)
{
  QvGePoint2d low;
  QvGePoint2d high;
  boxOf(segments, low, high);
  return QvGeTolerance(1e-9, ((high.x - low.x) + (high.y - low.y)) * 1e-9);
}

QvGePoint2d rotatedPoint(const QvGePoint2d& p, double cosine, double sine)
{
  return QvGePoint2d(p.x * cosine - p.y * sine, p.x * sine + p.y * cosine);
}

// The strokes of one definition line, clipped by the boundary and dashed.
class StrokePass
{
public:
  StrokePass(const QvHatchPatternLine& line, QvGePoint2dArray& starts, QvGePoint2dArray& ends)
      : m_rotation(kGeHalfPi - line.angle)
      , m_cos(std::cos(m_rotation))
      , m_sin(std::sin(m_rotation))
      , m_dashes(line.dashes)
      , m_starts(starts)
      , m_ends(ends)
  {
    m_base = rotatedPoint(line.basePoint, m_cos, m_sin);
    const QvGePoint2d offset = rotatedPoint(QvGePoint2d(line.offset.x, line.offset.y), m_cos, m_sin);
    m_offset = QvGeVector2d(offset.x, offset.y);
    for (const double d : m_dashes) {
      m_sum += std::fabs(d);
      if (d >= 0.0)
        ++m_marks;
    }
  }

  enum Outcome
  {
    kDrawn,
    kSkipped,
    kLimitPassed,
  };
  Outcome run(const HatchSegments& segments, const QvArray<std::int32_t>& loopOrdinals,
              const QvArray<std::int32_t>& loopFlags, std::int32_t hatchStyle, const QvGeTolerance& tolerance,
              std::uint32_t lineLimit);

private:
  void appendStroke(double x, double y0, double y1)
  {
    m_starts.append(rotatedPoint(QvGePoint2d(x, y0), m_cos, -m_sin));
    m_ends.append(rotatedPoint(QvGePoint2d(x, y1), m_cos, -m_sin));
  }
  void dashPiece(double x, double y0, double y1);

  double m_rotation;
  double m_cos;
  double m_sin;
  QvGePoint2d m_base;
  QvGeVector2d m_offset;
  const QvGeDoubleArray& m_dashes;
  double m_sum = 0.0;
  std::uint32_t m_marks = 0;
  QvGePoint2dArray& m_starts;
  QvGePoint2dArray& m_ends;
};

StrokePass::Outcome StrokePass::run(const HatchSegments& segments, const QvArray<std::int32_t>& loopOrdinals,
                                    const QvArray<std::int32_t>& loopFlags, std::int32_t hatchStyle,
                                    const QvGeTolerance& tolerance, std::uint32_t lineLimit)
{
  if (!(std::fabs(m_offset.x) > kZeroOffset))
    return kSkipped;
  if (m_offset.x < 0.0)
    m_offset = -m_offset;
  HatchSegments turned;
  turned.reserve(segments.length());
  for (const HatchSegment& segment : segments)
    turned.append(HatchSegment{rotatedPoint(segment.start, m_cos, m_sin), rotatedPoint(segment.end, m_cos, m_sin)});
  // The box of the turned boundary itself: a box started at fixed corners would stretch
  // to them for a boundary beyond them.
  QvGePoint2d low;
  QvGePoint2d high;
  boxOf(turned, low, high);
  // Counts stay doubles until they are known to be within the limit.
  const double lines = (high.x - low.x) / m_offset.x;
  const double count = std::ceil(lines);
  const double estimate =
      m_marks > 0 && m_sum > 0.0 ? std::ceil(count * double(m_marks) * (high.y - low.y) / m_sum) : count;
  if (!(estimate <= double(lineLimit)) || !(lines <= double(lineLimit)))
    return kSkipped;
  const double total = double(m_starts.length()) + estimate;
  if (total > double(lineLimit) && lineLimit != 0)
    return kLimitPassed;
  m_starts.reserve(std::uint32_t(total));
  m_ends.reserve(std::uint32_t(total));

  HatchSegments pieces;
  pieces.reserve(std::uint32_t(count));
  QvGeEqualStepHatchStrokes family(m_base.x, m_offset.x);
  sweepHatchLoops(turned, loopOrdinals, loopFlags, family, hatchStyle, false, pieces, tolerance, nullptr, nullptr);
  for (const HatchSegment& piece : pieces) {
    if (m_sum == 0.0)
      appendStroke(piece.start.x, piece.start.y, piece.end.y);
    else if (m_marks > 0)
      dashPiece(piece.start.x, piece.start.y, piece.end.y);
  }
  return kDrawn;
}

void StrokePass::dashPiece(double x, double y0, double y1)
{
  const double k = std::floor((x - m_base.x) / m_offset.x + 0.5);
  const double patternStart = k * m_offset.y + m_base.y;
  double t = patternStart - std::ceil((patternStart - y0) / m_sum) * m_sum;
  // A pass lays one repetition of the dash list; no more can fit than the piece holds.
  const double passes = std::floor((y1 - y0) / m_sum) + 2.0;
  for (double pass = 0.0; pass < passes && t < y1; ++pass) {
    const double passStart = t;
    for (const double d : m_dashes) {
      if (d > 0.0) {
        const double from = std::clamp(t, y0, y1);
        const double to = std::clamp(t + d, y0, y1);
        if (to - from > kDashPointTolerance)
          appendStroke(x, from, to);
      } else if (d == 0.0 && y0 <= t && t <= y1) {
        appendStroke(x, t, t);
      }
      t += std::fabs(d);
    }
    // Lengths that vanish against t would walk in place for ever.
    if (!(t > passStart))
      break;
  }
}

} // namespace

void QvDbHatchImpl::collectBoundarySegments(HatchSegments& segments, QvArray<std::int32_t>& loopOrdinals,
                                            QvArray<std::int32_t>& loopFlags) const
{
  for (const Loop& loop : loops) {
    if (solidFill && (loop.flags & (kHatchLoopNotFilled | kHatchLoopDuplicate)))
      continue;
    if ((loop.flags & kHatchLoopTextIsland) && (loop.flags & kHatchLoopTextbox))
      continue;
    const std::int32_t ordinal = std::int32_t(loopFlags.append(loop.flags));
    const std::uint32_t first = segments.length();
    appendLoopSegments(loop, cacheDeviation, segments);
    for (std::uint32_t i = first; i < segments.length(); ++i)
      loopOrdinals.append(ordinal);
  }
}

int QvDbHatchImpl::generateHatchGeometry(std::uint32_t lineLimit, const QvGePoint2d& origin)
{
  strokeStarts.clear();
  strokeEnds.clear();
  fillCache.reset();
  if (loops.empty())
    return eOk;
  HatchSegments segments(1024, 256);
  QvArray<std::int32_t> loopOrdinals(1024, 256);
  QvArray<std::int32_t> loopFlags;
  collectBoundarySegments(segments, loopOrdinals, loopFlags);
  if (segments.isEmpty())
    return eOk;
  const QvGeTolerance tolerance = hatchSweepTolerance(segments);

  if (solidFill) {
    fillCache = std::make_shared<HatchShellCache>();
    QvGeEqualStepHatchStrokes unused(0.0, 0.0);
    HatchSegments pieces;
    sweepHatchLoops(segments, loopOrdinals, loopFlags, unused, hatchStyle, true, pieces, tolerance, nullptr,
                    fillCache.get());
    if (gradient && !fillCache->faceList.isEmpty()) {
      // Colours that cannot be had (too few, an unknown gradient) leave the shell plain.
      try {
        colorGradientShell(*fillCache);
      } catch (const QvError&) {
      }
    }
    return eOk;
  }

  const QvHatchPattern lines = patternLines(origin);
  bool skipped = false;
  for (const QvHatchPatternLine& line : lines) {
    switch (StrokePass(line, strokeStarts, strokeEnds)
                .run(segments, loopOrdinals, loopFlags, hatchStyle, tolerance, lineLimit)) {
    case StrokePass::kDrawn:
      break;
    case StrokePass::kSkipped:
      skipped = true;
      break;
    case StrokePass::kLimitPassed:
      strokeStarts.clear();
      strokeEnds.clear();
      return eHatchTooDense;
    }
  }
  strokeStarts.setCapacity(strokeStarts.length());
  strokeEnds.setCapacity(strokeEnds.length());
  return skipped ? eHatchTooDense : eOk;
}

// ---- Duplicate loops ----

namespace {

constexpr double kSameLoopPoint = 1e-10;

bool samePoint2d(const QvGePoint2d& a, const QvGePoint2d& b)
{
  return std::fabs(a.x - b.x) <= kSameLoopPoint && std::fabs(a.y - b.y) <= kSameLoopPoint;
}

bool sameLoopSegment(const HatchSegment& a, const HatchSegment& b)
{
  return (samePoint2d(a.start, b.start) && samePoint2d(a.end, b.end)) ||
         (samePoint2d(a.start, b.end) && samePoint2d(a.end, b.start));
}

// An end of one segment of one loop.
struct LoopEvent
{
  std::uint32_t loop;
  std::uint32_t segment;
  std::uint32_t start;
};

} // namespace

std::uint32_t QvDbHatchImpl::loopsToSegmentArrays(std::vector<HatchSegments>& arrays) const
{
  arrays.assign(loops.size(), HatchSegments());
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    appendLoopSegments(loops[i], 0.0, arrays[i]);
    total += arrays[i].length();
  }
  return total;
}

void QvDbHatchImpl::flagDuplicateLoops()
{
  std::vector<HatchSegments> arrays;
  if (loopsToSegmentArrays(arrays) == 0)
    return;
  const auto pointOf = [&](const LoopEvent& e) -> const QvGePoint2d& {
    const HatchSegment& segment = arrays[e.loop][e.segment];
    return e.start ? segment.start : segment.end;
  };
  // The exact order of the points, x then y.
  const auto less = [&](const LoopEvent& a, const LoopEvent& b) {
    const QvGePoint2d& p = pointOf(a);
    const QvGePoint2d& q = pointOf(b);
    return p.x < q.x || (p.x <= q.x && p.y < q.y);
  };
  std::vector<LoopEvent> events;
  for (std::uint32_t i = 0; i < arrays.size(); ++i)
    for (std::uint32_t j = 0; j < arrays[i].length(); ++j) {
      events.push_back(LoopEvent{i, j, 1});
      events.push_back(LoopEvent{i, j, 0});
    }
  // A stable sort: coordinates that are not numbers (from a damaged file) break the order,
  // under which a quicksort's partition could run off the range.
  std::stable_sort(events.begin(), events.end(), less);

  for (std::uint32_t a = 0; a < arrays.size(); ++a) {
    const HatchSegments& first = arrays[a];
    const std::uint32_t n = first.length();
    if ((loops[a].flags & kHatchLoopDuplicate) || n == 0)
      continue;
    const LoopEvent key{a, 0, 1};
    auto run = std::lower_bound(events.begin(), events.end(), key, less);
    for (auto at = run; at != events.end() && !less(key, *at); ++at) {
      const std::uint32_t b = at->loop;
      if (b == a || arrays[b].length() != n || !samePoint2d(first[0].start, pointOf(*at)))
        continue;
      const HatchSegments& other = arrays[b];
      const std::uint32_t u = at->segment;
      bool duplicate = n == 1;
      if (!duplicate) {
        // Forward when the second segments agree, else backward, else not the same loop.
        int direction = 0;
        if (sameLoopSegment(first[1], other[(u + 1) % n]))
          direction = 1;
        else if (sameLoopSegment(first[1], other[(u + n - 1) % n]))
          direction = -1;
        duplicate = direction != 0;
        for (std::uint32_t t = 2; t < n && duplicate; ++t)
          duplicate = sameLoopSegment(first[t], other[direction > 0 ? (u + t) % n : (u + n - t) % n]);
      }
      if (duplicate)
        loops[b].flags |= kHatchLoopDuplicate;
    }
  }
}

// ---- Gradient ----

namespace {

// Weighted squared colour difference beyond which an edge's middle is not its average.
constexpr int kColorDifferenceBound = 3000;
constexpr double kCollapsedTolerance = 1e-6;
// Refinement stops splitting at this many triangles; the rest stay as they are.
constexpr std::size_t kMinTriangleCap = 65536;
constexpr std::size_t kTriangleCapFactor = 64;
constexpr std::size_t kMaxTriangleCap = std::size_t(1) << 22;

struct Triangle
{
  std::int32_t p[3];
  std::uint8_t e[3];
};

int channel(std::uint32_t color, int shift)
{
  return int((color >> shift) & 0xFF);
}

bool colorsDiffer(std::uint32_t middle, std::uint32_t a, std::uint32_t b)
{
  const int dr = channel(middle, 16) - (channel(a, 16) + channel(b, 16)) / 2;
  const int dg = channel(middle, 8) - (channel(a, 8) + channel(b, 8)) / 2;
  const int db = channel(middle, 0) - (channel(a, 0) + channel(b, 0)) / 2;
  return 30 * dr * dr + 59 * dg * dg + 11 * db * db > kColorDifferenceBound;
}

bool collapsed(const QvGePoint3d& p0, const QvGePoint3d& p1, const QvGePoint3d& p2)
{
  const double dx = p1.x - p0.x;
  const double dy = p1.y - p0.y;
  const double length = std::hypot(dx, dy);
  if (!(length > kCollapsedTolerance))
    return true;
  return std::fabs(dx * (p2.y - p0.y) - dy * (p2.x - p0.x)) / length <= kCollapsedTolerance;
}

double distance2d(const QvGePoint3d& a, const QvGePoint3d& b)
{
  return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

void QvDbHatchImpl::colorGradientShell(HatchShellCache& shell) const
{
  int kind = 0;
  bool inverted = false;
  gradientKind(kind, inverted);
  std::uint8_t rgb[6];
  gradientColorsRgb(rgb);
  // Built aside and installed whole: a colour that fails leaves the shell as it was.
  std::vector<QvGePoint3d> vertices(shell.vertices.begin(), shell.vertices.end());
  if (vertices.empty())
    return;
  QvGePoint2d low(vertices[0].x, vertices[0].y);
  QvGePoint2d high = low;
  for (const QvGePoint3d& v : vertices) {
    low.x = std::min(low.x, v.x);
    low.y = std::min(low.y, v.y);
    high.x = std::max(high.x, v.x);
    high.y = std::max(high.y, v.y);
  }
  const auto colorAt = [&](const QvGePoint3d& p) {
    const double t = gradientValueAt(low, high, QvGePoint2d(p.x, p.y), kind, inverted);
    std::uint32_t word = 0xC2u << 24;
    for (int c = 0; c < 3; ++c) {
      const double value = std::floor(rgb[c] * (1.0 - t) + rgb[3 + c] * t);
      word |= std::uint32_t(std::clamp(value, 0.0, 255.0)) << (16 - 8 * c);
    }
    return word;
  };
  std::vector<std::uint32_t> colors;
  colors.reserve(vertices.size());
  for (const QvGePoint3d& v : vertices)
    colors.push_back(colorAt(v));

  std::vector<Triangle> queue;
  const QvArray<std::int32_t>& faces = shell.faceList;
  const QvArray<std::uint8_t>& visibility = shell.edgeVisibility;
  for (std::uint32_t f = 0, e = 0; f + 3 < faces.length(); f += 4, e += 3) {
    Triangle triangle{{faces[f + 1], faces[f + 2], faces[f + 3]}, {1, 1, 1}};
    if (e + 2 < visibility.length())
      triangle.e[0] = visibility[e], triangle.e[1] = visibility[e + 1], triangle.e[2] = visibility[e + 2];
    queue.push_back(triangle);
  }
  const std::size_t cap = std::min(std::max(queue.size() * kTriangleCapFactor, kMinTriangleCap), kMaxTriangleCap);
  std::vector<Triangle> pending;
  std::vector<Triangle> done;
  const double deviation = cacheDeviation;
  const auto addVertex = [&](const QvGePoint3d& p, std::uint32_t color) {
    vertices.push_back(p);
    colors.push_back(color);
    return std::int32_t(vertices.size() - 1);
  };
  while (!pending.empty() || !queue.empty()) {
    std::vector<Triangle>& from = pending.empty() ? queue : pending;
    Triangle tri = from.back();
    from.pop_back();
    QvGePoint3d p[3];
    QvGePoint3d m[3];
    std::uint32_t c[3];
    bool marked[3];
    int markedCount = 0;
    for (int k = 0; k < 3; ++k)
      p[k] = vertices[std::size_t(tri.p[k])];
    bool longMarked = false;
    bool longAny = false;
    for (int k = 0; k < 3; ++k) {
      const int next = (k + 1) % 3;
      m[k] = QvGePoint3d((p[k].x + p[next].x) / 2.0, (p[k].y + p[next].y) / 2.0, (p[k].z + p[next].z) / 2.0);
      c[k] = colorAt(m[k]);
      marked[k] = colorsDiffer(c[k], colors[std::size_t(tri.p[k])], colors[std::size_t(tri.p[next])]);
      markedCount += marked[k];
      const bool longer = distance2d(p[k], p[next]) > deviation;
      longMarked = longMarked || (marked[k] && longer);
      longAny = longAny || longer;
    }
    if (markedCount > 0 && collapsed(p[0], p[1], p[2]))
      continue;
    // A split needs room under the cap and a marked edge longer than the deviation; the
    // split about the centroid is bounded by any of its edges.
    if (markedCount == 0 || !longAny || done.size() + pending.size() + 4 > cap) {
      done.push_back(tri);
      continue;
    }
    if (markedCount == 1 && !longMarked) {
      done.push_back(tri);
      continue;
    }
    if (markedCount == 1) {
      const int b = marked[0] ? 0 : marked[1] ? 1 : 2;
      const int b1 = (b + 1) % 3;
      const int o = (b + 2) % 3;
      const std::int32_t mid = addVertex(m[b], c[b]);
      pending.push_back(Triangle{{mid, tri.p[o], tri.p[b]}, {0, tri.e[o], tri.e[b]}});
      pending.push_back(Triangle{{mid, tri.p[b1], tri.p[o]}, {tri.e[b], tri.e[b1], 0}});
      continue;
    }
    if (markedCount == 2) {
      int b1 = marked[0] ? 0 : 1;
      int b2 = marked[2] ? 2 : 1;
      const int s = (b1 == 0 && b2 == 2) ? 0 : b2;
      const QvGeVector3d a = p[(s + 1) % 3] - p[s];
      const QvGeVector3d bv = p[(s + 2) % 3] - p[s];
      const bool acute = a.x * bv.x + a.y * bv.y >= 0.0;
      if (acute && !longMarked) {
        done.push_back(tri);
        continue;
      }
      if (acute) {
        if (b1 == 0 && b2 == 2) {
          tri = Triangle{{tri.p[1], tri.p[2], tri.p[0]}, {tri.e[1], tri.e[2], tri.e[0]}};
          std::rotate(m, m + 1, m + 3);
          std::rotate(c, c + 1, c + 3);
          b1 = 1;
          b2 = 2;
        }
        const int j = 3 - b1 - b2;
        const std::int32_t pb = addVertex(m[b1], c[b1]);
        const std::int32_t qb = addVertex(m[b2], c[b2]);
        pending.push_back(Triangle{{tri.p[b1], pb, qb}, {tri.e[b1], 0, 0}});
        pending.push_back(Triangle{{tri.p[b2], qb, pb}, {tri.e[b2], 0, tri.e[b1]}});
        pending.push_back(Triangle{{tri.p[j], tri.p[b1], qb}, {tri.e[j], 0, tri.e[b2]}});
        continue;
      }
    }
    // Three marked edges, or two at an obtuse corner: four triangles about the centroid.
    const QvGePoint3d g = p[0] + (m[1] - p[0]) * (2.0 / 3.0);
    std::int32_t mids[3];
    for (int k = 0; k < 3; ++k)
      mids[k] = addVertex(m[k], c[k]);
    const std::int32_t centre = addVertex(g, colorAt(g));
    for (int k = 0; k < 3; ++k) {
      const int before = (k + 2) % 3;
      pending.push_back(Triangle{{tri.p[k], mids[k], centre}, {tri.e[k], 0, 0}});
      pending.push_back(Triangle{{tri.p[k], mids[before], centre}, {tri.e[before], 0, 0}});
    }
  }

  QvGePoint3dArray outVertices;
  outVertices.reserve(std::uint32_t(vertices.size()));
  for (const QvGePoint3d& v : vertices)
    outVertices.append(v);
  QvArray<std::uint32_t> outColors;
  outColors.reserve(std::uint32_t(colors.size()));
  for (const std::uint32_t color : colors)
    outColors.append(color);
  QvArray<std::int32_t> outFaces;
  outFaces.reserve(std::uint32_t(done.size() * 4));
  QvArray<std::uint8_t> outVisibility;
  outVisibility.reserve(std::uint32_t(done.size() * 3));
  for (const Triangle& triangle : done) {
    outFaces.append(3);
    for (int k = 0; k < 3; ++k) {
      outFaces.append(triangle.p[k]);
      outVisibility.append(triangle.e[k]);
    }
  }
  shell.vertices = outVertices;
  shell.vertexColors = outColors;
  shell.faceList = outFaces;
  shell.edgeVisibility = outVisibility;
}
