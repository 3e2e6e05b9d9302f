#include "geometry/sweep/QvGeHatchSweep.h"

#include "geometry/sweep/QvGeSweepProcessor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The catcher's own tolerance for slabs and strokes.
constexpr double kSlabTolerance = 1e-10;

// The classes of a loop (its flags masked with 0x19) that toggle inside and outside, that
// open and close a text box, and the flags that fill mode passes over, per hatch style.
struct SpanRule
{
  std::int32_t crossing[4];
  std::int32_t textbox[4];
  std::int32_t fillSkip;
};
constexpr SpanRule kSpanRules[] = {
    {{0, 1, 16, 17}, {8, 9, 24, 25}, kHatchLoopBitNotFilled | kHatchLoopBitDuplicate},
    {{1, 16, -1, -1}, {9, 24, -1, -1}, kHatchLoopBitNotFilled},
    {{1, -1, -1, -1}, {9, -1, -1, -1}, kHatchLoopBitNotFilled},
};

bool inClasses(const std::int32_t (&classes)[4], std::int32_t value)
{
  return std::find(std::begin(classes), std::end(classes), value) != std::end(classes);
}

using Span = std::pair<std::int32_t, std::int32_t>;

class HatchSweepCatcher : public QvGeSwLnEventCatcher
{
public:
  HatchSweepCatcher(const HatchSweepSegments& records, const std::vector<std::int32_t>& recordOrdinals,
                    const QvArray<std::int32_t>& loopFlags, std::int32_t hatchStyle, bool fillMode,
                    QvGeHatchStrokes& strokes, HatchSegments& pieces,
                    std::vector<std::pair<std::int32_t, std::int32_t>>* boundingPairs,
                    const std::vector<std::int32_t>& inputIndices, HatchShellCache* shell)
      : m_records(records)
      , m_recordOrdinals(recordOrdinals)
      , m_loopFlags(loopFlags)
      , m_hatchStyle(hatchStyle)
      , m_fillMode(fillMode)
      , m_strokes(strokes)
      , m_pieces(pieces)
      , m_boundingPairs(boundingPairs)
      , m_inputIndices(inputIndices)
      , m_shell(shell)
  {
  }

  double onSweepEvent(const QvGePoint2d& point, const SweepStatus& status, const SweepEventEntry&) override
  {
    if (!m_firstEvent) {
      if (m_fillMode)
        fillSlab(m_previousX, point.x, status);
      else
        strokeSlab(m_previousX, point.x, status);
    }
    m_firstEvent = false;
    m_previousX = point.x;
    return point.x;
  }

  // The stroke held back at the last slab's right end, cut on its own.
  void finish() { flushBoundaryStroke(); }

private:
  // A piece of a stroke and the records bounding it.
  struct Cut
  {
    double from;
    double to;
    std::int32_t lower;
    std::int32_t upper;
  };

  void collectSpans(const SweepStatus& status);
  void strokeSlab(double xp, double xc, const SweepStatus& status);
  void appendPiece(double x, const Cut& cut);
  // The pieces of the stroke at x in the current spans, added to m_boundaryCuts.
  void cutBoundaryStroke(double x);
  // The held stroke's pieces, overlapping ones joined, appended; then none is held.
  void flushBoundaryStroke();
  void fillSlab(double xp, double xc, const SweepStatus& status);
  std::uint32_t appendVertex(double x, double y) { return m_shell->vertices.append(QvGePoint3d(x, y, 0.0)); }
  void appendFace(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint8_t ea, std::uint8_t eb, std::uint8_t ec)
  {
    for (const std::uint32_t index : {3u, a, b, c})
      m_shell->faceList.append(std::int32_t(index));
    for (const std::uint8_t visible : {ea, eb, ec})
      m_shell->edgeVisibility.append(visible);
  }

  const HatchSweepSegments& m_records;
  const std::vector<std::int32_t>& m_recordOrdinals;
  const QvArray<std::int32_t>& m_loopFlags;
  std::int32_t m_hatchStyle;
  bool m_fillMode;
  QvGeHatchStrokes& m_strokes;
  HatchSegments& m_pieces;
  std::vector<std::pair<std::int32_t, std::int32_t>>* m_boundingPairs;
  const std::vector<std::int32_t>& m_inputIndices;
  HatchShellCache* m_shell;
  bool m_firstEvent = true;
  double m_previousX = 0.0;
  std::vector<Span> m_spans;
  std::vector<std::int32_t> m_openTextboxes;
  std::vector<double> m_slabStrokes;
  // A stroke through an event belongs to the slabs on both sides: it is held from the
  // slab on its left until the one on its right has added its pieces.
  bool m_holdsBoundaryStroke = false;
  double m_boundaryX = 0.0;
  std::vector<Cut> m_boundaryCuts;
};

void HatchSweepCatcher::collectSpans(const SweepStatus& status)
{
  m_spans.clear();
  m_openTextboxes.clear();
  if (m_hatchStyle < 0 || m_hatchStyle > 2)
    return;
  const SpanRule& rule = kSpanRules[m_hatchStyle];
  const std::size_t count = status.size();
  bool inside = false;
  std::int32_t start = -1;
  for (std::size_t position = 0; position < count; ++position) {
    const std::int32_t g = status[position];
    const std::int32_t ordinal = m_recordOrdinals[std::size_t(g)];
    const std::int32_t flags = m_loopFlags[std::uint32_t(ordinal)];
    if (m_fillMode && (flags & rule.fillSkip))
      continue;
    const std::int32_t loopClass = flags & 0x19;
    if (inClasses(rule.crossing, loopClass)) {
      // The middle record of an odd count never toggles a stroke in the normal style.
      if (m_hatchStyle == 0 && !m_fillMode && count % 2 == 1 && position == count / 2)
        continue;
      if (inside && m_openTextboxes.empty())
        m_spans.emplace_back(start, g);
      inside = !inside;
      start = g;
    } else if (inClasses(rule.textbox, loopClass)) {
      const auto open = std::find(m_openTextboxes.begin(), m_openTextboxes.end(), ordinal);
      if (open == m_openTextboxes.end()) {
        if (m_openTextboxes.empty() && inside)
          m_spans.emplace_back(start, g);
        m_openTextboxes.push_back(ordinal);
      } else {
        *open = m_openTextboxes.back();
        m_openTextboxes.pop_back();
        if (m_openTextboxes.empty())
          start = g;
      }
    }
  }
}

// Strokes within the tolerance of a slab's ends pass through its events: each is cut in
// the slabs on both sides and its pieces joined, so it is neither lost nor doubled.
void HatchSweepCatcher::strokeSlab(double xp, double xc, const SweepStatus& status)
{
  const double t = kSlabTolerance;
  if (!(xc > xp))
    return;
  m_slabStrokes.clear();
  for (double x = m_strokes.firstStroke(xp - t); x <= xc + t;) {
    m_slabStrokes.push_back(x);
    const double next = m_strokes.nextStroke(x);
    // A step lost against the size of x would stroke the same line for ever.
    if (!(next > x) || next == kInfinity)
      break;
    x = next;
  }
  if (m_slabStrokes.empty() || m_slabStrokes.front() > xp + t)
    flushBoundaryStroke();
  if (m_slabStrokes.empty())
    return;
  collectSpans(status);
  std::size_t begin = 0;
  std::size_t end = m_slabStrokes.size();
  if (m_slabStrokes.front() <= xp + t) {
    cutBoundaryStroke(m_slabStrokes.front());
    // In a slab narrower than the tolerance the stroke may pass through both ends.
    if (m_slabStrokes.front() < xc - t)
      flushBoundaryStroke();
    ++begin;
  }
  const bool rightStroke = end > begin && m_slabStrokes.back() >= xc - t;
  if (rightStroke)
    --end;
  for (const auto& [lower, upper] : m_spans) {
    const HatchSweepSegment& a = m_records[std::size_t(lower)];
    const HatchSweepSegment& b = m_records[std::size_t(upper)];
    for (std::size_t i = begin; i < end; ++i) {
      const double x = m_slabStrokes[i];
      appendPiece(x, Cut{a.heightAt(x), b.heightAt(x), lower, upper});
    }
  }
  if (rightStroke)
    cutBoundaryStroke(m_slabStrokes.back());
}

void HatchSweepCatcher::appendPiece(double x, const Cut& cut)
{
  if (!(cut.to - cut.from > kSlabTolerance))
    return;
  m_pieces.append(HatchSegment{QvGePoint2d(x, cut.from), QvGePoint2d(x, cut.to)});
  if (m_boundingPairs)
    m_boundingPairs->emplace_back(m_inputIndices[std::size_t(cut.lower)], m_inputIndices[std::size_t(cut.upper)]);
}

void HatchSweepCatcher::cutBoundaryStroke(double x)
{
  if (!m_holdsBoundaryStroke)
    m_boundaryX = x;
  m_holdsBoundaryStroke = true;
  for (const auto& [lower, upper] : m_spans)
    m_boundaryCuts.push_back(
        Cut{m_records[std::size_t(lower)].heightAt(x), m_records[std::size_t(upper)].heightAt(x), lower, upper});
}

void HatchSweepCatcher::flushBoundaryStroke()
{
  if (!m_holdsBoundaryStroke)
    return;
  std::sort(m_boundaryCuts.begin(), m_boundaryCuts.end(), [](const Cut& a, const Cut& b) { return a.from < b.from; });
  std::size_t joined = 0;
  for (std::size_t i = 0; i < m_boundaryCuts.size();) {
    Cut cut = m_boundaryCuts[i];
    for (++i; i < m_boundaryCuts.size() && m_boundaryCuts[i].from <= cut.to + kSlabTolerance; ++i)
      if (m_boundaryCuts[i].to > cut.to) {
        cut.to = m_boundaryCuts[i].to;
        cut.upper = m_boundaryCuts[i].upper;
      }
    m_boundaryCuts[joined++] = cut;
  }
  m_boundaryCuts.resize(joined);
  for (const Cut& cut : m_boundaryCuts)
    appendPiece(m_boundaryX, cut);
  m_boundaryCuts.clear();
  m_holdsBoundaryStroke = false;
}

void HatchSweepCatcher::fillSlab(double xp, double xc, const SweepStatus& status)
{
  const double t = kSlabTolerance;
  if (!(xc - t > xp))
    return;
  collectSpans(status);
  for (const auto& [lower, upper] : m_spans) {
    const HatchSweepSegment& a = m_records[std::size_t(lower)];
    const HatchSweepSegment& b = m_records[std::size_t(upper)];
    const double ya0 = a.heightAt(xp);
    const double yb0 = b.heightAt(xp);
    const double ya1 = a.heightAt(xc);
    const double yb1 = b.heightAt(xc);
    const bool openLeft = std::fabs(ya0 - yb0) > t;
    const bool openRight = std::fabs(ya1 - yb1) > t;
    if (ya0 >= yb0 && ya1 >= yb1)
      continue;
    const std::uint32_t a0 = appendVertex(xp, ya0);
    const std::uint32_t b0 = openLeft ? appendVertex(xp, yb0) : a0;
    const std::uint32_t a1 = appendVertex(xc, ya1);
    if (openLeft)
      appendFace(a0, b0, a1, 0, 0, 1);
    if (openRight) {
      const std::uint32_t b1 = appendVertex(xc, yb1);
      appendFace(a1, b0, b1, 0, 1, 0);
    }
  }
}

// The records of the segments that can bound a slab: left end first, none parallel to
// the sweep line.
void buildSweepSegments(const HatchSegments& segments, HatchSweepSegments& records,
                        std::vector<std::int32_t>& recordOrdinals, std::vector<std::int32_t>* inputIndices,
                        const QvGeTolerance& tolerance, const QvArray<std::int32_t>& loopOrdinals)
{
  for (std::uint32_t j = 0; j < segments.length(); ++j) {
    QvGePoint2d p = segments[j].start;
    QvGePoint2d q = segments[j].end;
    if (p.x > q.x)
      std::swap(p, q);
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    // Coordinates that are not finite (from a damaged file) bound no slab either.
    if (!std::isfinite(p.y) || !std::isfinite(q.y) || !std::isfinite(dx) || !std::isfinite(dy) ||
        !(std::fabs(dx) >= tolerance.equalPoint) || std::fabs(dx) <= tolerance.equalVector * std::hypot(dx, dy))
      continue;
    records.push_back(HatchSweepSegment{p.x, p.y, q.x, q.y, dx == 0.0 ? DBL_MAX : dy / dx});
    recordOrdinals.push_back(loopOrdinals[j]);
    if (inputIndices)
      inputIndices->push_back(std::int32_t(j));
  }
}

// An empty array gets a fresh empty buffer, another one its length as its capacity.
template <class T> void trimToLength(QvArray<T>& array)
{
  array.setCapacity(array.length());
}

} // namespace

double QvGeEqualStepHatchStrokes::firstStroke(double x)
{
  return m_first - std::floor((m_first - x) / m_step) * m_step;
}

double QvGeEqualStepHatchStrokes::nextStroke(double x)
{
  return x + m_step;
}

double QvGeNonEqualStepHatchStrokes::firstStroke(double x)
{
  for (std::uint32_t i = 0; i < m_positions.length(); ++i)
    if (m_positions[i] >= x) {
      m_cursor = std::int32_t(i);
      return m_positions[i];
    }
  m_cursor = -1;
  return kInfinity;
}

double QvGeNonEqualStepHatchStrokes::nextStroke(double)
{
  if (m_cursor < 0 || std::uint32_t(m_cursor) + 1 >= m_positions.length())
    return kInfinity;
  ++m_cursor;
  return m_positions[std::uint32_t(m_cursor)];
}

void sweepHatchLoops(const HatchSegments& segments, const QvArray<std::int32_t>& loopOrdinals,
                     const QvArray<std::int32_t>& loopFlags, QvGeHatchStrokes& strokes, std::int32_t hatchStyle,
                     bool fillMode, HatchSegments& pieces, const QvGeTolerance& tolerance,
                     std::vector<std::pair<std::int32_t, std::int32_t>>* boundingPairs, HatchShellCache* shell)
{
  pieces.clear();
  if (fillMode && !shell)
    throw QvError(eInvalidInput);
  HatchSweepSegments records;
  std::vector<std::int32_t> recordOrdinals;
  std::vector<std::int32_t> inputIndices;
  records.reserve(segments.length());
  recordOrdinals.reserve(segments.length());
  buildSweepSegments(segments, records, recordOrdinals, boundingPairs ? &inputIndices : nullptr, tolerance,
                     loopOrdinals);
  HatchSweepCatcher catcher(records, recordOrdinals, loopFlags, hatchStyle, fillMode, strokes, pieces, boundingPairs,
                            inputIndices, shell);
  processSweepEvents(catcher, records, tolerance);
  catcher.finish();
  if (fillMode) {
    trimToLength(shell->edgeVisibility);
    trimToLength(shell->faceList);
    trimToLength(shell->vertices);
  }
}
