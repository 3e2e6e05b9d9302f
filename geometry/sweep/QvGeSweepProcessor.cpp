#include "geometry/sweep/QvGeSweepProcessor.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <unordered_set>

SweepEventEntry::SweepEventEntry(std::int32_t role, std::int32_t a, std::int32_t b)
    : role(role)
    , a(a)
    , b(b)
{
}

void SweepEventEntry::insertFact(std::int32_t segment, std::int32_t factRole)
{
  const auto at = std::lower_bound(facts.begin(), facts.end(), segment,
                                   [](const Fact& fact, std::int32_t s) { return fact.segment < s; });
  if (at == facts.end() || at->segment != segment)
    facts.insert(at, Fact{segment, factRole});
}

void SweepEventEntry::add(std::int32_t factRole, std::int32_t first, std::int32_t second)
{
  if (!isSet) {
    const bool hasFirst = first == a || (role == kCrossing && first == b);
    const bool hasSecond = factRole != kCrossing || second == a || (role == kCrossing && second == b);
    if (hasFirst && hasSecond)
      return;
    isSet = true;
    insertFact(a, role);
    if (role == kCrossing)
      insertFact(b, kCrossing);
  }
  insertFact(first, factRole);
  if (factRole == kCrossing)
    insertFact(second, kCrossing);
}

namespace {

struct Crossing
{
  std::int32_t lower;
  std::int32_t upper;
  QvGePoint2d point;
};

class SweepProcessor
{
public:
  SweepProcessor(QvGeSwLnEventCatcher& catcher, const HatchSweepSegments& segments, const QvGeTolerance& tolerance)
      : m_catcher(catcher)
      , m_segments(segments)
      , m_tolerance(tolerance)
      , m_queue(PointLess{tolerance.equalPoint})
      , m_status(m_position, tolerance, segments)
  {
  }

  void run();

private:
  struct PointLess
  {
    double tolerance;
    bool operator()(const QvGePoint2d& p, const QvGePoint2d& q) const { return sweepPointLess(p, q, tolerance); }
  };
  using Queue = std::map<QvGePoint2d, SweepEventEntry, PointLess>;

  void addFact(const QvGePoint2d& point, std::int32_t role, std::int32_t a, std::int32_t b = -1);
  // The place of the segment, after one repair of the status when it is missing and
  // repairAllowed is set (cleared once a repair has run); -1 when still missing.
  std::ptrdiff_t locate(std::int32_t segment, bool& repairAllowed);
  // Tests every pair of the class starting at lower against the class starting at upper.
  void testClasses(std::size_t lower, std::size_t upper, bool afterEventOnly);
  void testPair(std::int32_t lower, std::int32_t upper, bool afterEventOnly);
  void updateStart(std::int32_t segment);
  void updateEnd(std::int32_t segment);
  void updateCrossing(std::int32_t lower, std::int32_t upper);
  void updateGeneral(const SweepEventEntry& entry);
  void recordCrossings();

  QvGeSwLnEventCatcher& m_catcher;
  const HatchSweepSegments& m_segments;
  QvGeTolerance m_tolerance;
  QvGeSweepPosition m_position;
  Queue m_queue;
  SweepStatus m_status;
  QvGePoint2d m_event;
  std::vector<Crossing> m_crossings;
  // Two straight segments cross once: a pair found again makes no second event, so
  // rounding can never feed the queue for ever.
  std::unordered_set<std::uint64_t> m_crossedPairs;
};

void SweepProcessor::addFact(const QvGePoint2d& point, std::int32_t role, std::int32_t a, std::int32_t b)
{
  const auto at = m_queue.find(point);
  if (at == m_queue.end())
    m_queue.emplace(point, SweepEventEntry(role, a, b));
  else
    at->second.add(role, a, b);
}

std::ptrdiff_t SweepProcessor::locate(std::int32_t segment, bool& repairAllowed)
{
  std::ptrdiff_t at = m_status.find(segment);
  if (at < 0 && repairAllowed && !m_status.empty()) {
    repairAllowed = false;
    m_status.repair();
    at = m_status.find(segment);
  }
  return at;
}

void SweepProcessor::testPair(std::int32_t lower, std::int32_t upper, bool afterEventOnly)
{
  if (lower == upper)
    return;
  QvGePoint2d point;
  if (!segmentsCross(m_segments[std::size_t(lower)], m_segments[std::size_t(upper)], m_tolerance.equalVector, point))
    return;
  if (afterEventOnly && !sweepPointLess(m_event, point, m_tolerance.equalPoint))
    return;
  const std::uint64_t key =
      (std::uint64_t(std::uint32_t(std::min(lower, upper))) << 32) | std::uint32_t(std::max(lower, upper));
  if (m_crossedPairs.insert(key).second)
    m_crossings.push_back(Crossing{lower, upper, point});
}

void SweepProcessor::testClasses(std::size_t lower, std::size_t upper, bool afterEventOnly)
{
  const std::size_t lowerEnd = m_status.classEnd(lower);
  const std::size_t upperEnd = m_status.classEnd(upper);
  for (std::size_t i = lower; i <= lowerEnd; ++i)
    for (std::size_t j = upper; j <= upperEnd; ++j)
      testPair(m_status[i], m_status[j], afterEventOnly);
}

void SweepProcessor::updateStart(std::int32_t segment)
{
  m_position.mode = 1;
  const std::size_t at = m_status.insert(segment);
  const std::size_t end = m_status.classEnd(at);
  if (end + 1 < m_status.size())
    for (std::size_t j = end + 1, last = m_status.classEnd(end + 1); j <= last; ++j)
      testPair(segment, m_status[j], false);
  const std::size_t start = m_status.classStart(at);
  if (start > 0)
    for (std::size_t j = m_status.classStart(start - 1); j < start; ++j)
      testPair(m_status[j], segment, false);
}

void SweepProcessor::updateEnd(std::int32_t segment)
{
  bool repairAllowed = true;
  const std::ptrdiff_t at = locate(segment, repairAllowed);
  if (at < 0)
    return;
  const std::size_t start = m_status.classStart(std::size_t(at));
  const std::size_t end = m_status.classEnd(std::size_t(at));
  if (start > 0 && end + 1 < m_status.size())
    for (std::size_t j = end + 1, last = m_status.classEnd(end + 1); j <= last; ++j)
      testPair(m_status[start - 1], m_status[j], true);
  m_status.removeAt(std::size_t(at));
}

void SweepProcessor::updateCrossing(std::int32_t lower, std::int32_t upper)
{
  bool repairAllowed = true;
  std::ptrdiff_t a = locate(lower, repairAllowed);
  std::ptrdiff_t b = locate(upper, repairAllowed);
  if (a >= 0 && repairAllowed == false)
    a = m_status.find(lower);
  m_position.mode = 1;
  if (a < 0 || b < 0)
    return;
  m_status.exchange(std::size_t(a), std::size_t(b));
  // lower now stands at b's place and upper at a's.
  if (std::size_t(b) + 1 < m_status.size())
    testPair(lower, m_status[std::size_t(b) + 1], true);
  if (a > 0)
    testPair(m_status[std::size_t(a) - 1], upper, true);
}

void SweepProcessor::updateGeneral(const SweepEventEntry& entry)
{
  bool allEnds = true;
  for (const SweepEventEntry::Fact& fact : entry.facts)
    allEnds = allEnds && fact.role == SweepEventEntry::kEnd;

  std::vector<std::size_t> places;
  bool repaired = false;
  for (bool again = true; again;) {
    again = false;
    places.clear();
    for (const SweepEventEntry::Fact& fact : entry.facts) {
      if (fact.role == SweepEventEntry::kStart)
        continue;
      std::ptrdiff_t at = m_status.find(fact.segment);
      if (at < 0 && !m_status.empty() && !repaired) {
        repaired = true;
        if (m_status.repair()) {
          again = true;
          break;
        }
        at = m_status.find(fact.segment);
      }
      if (at >= 0)
        places.push_back(std::size_t(at));
    }
  }

  // The neighbours of the run that all ends leave, by segment: places shift on removal.
  std::int32_t below = -1;
  std::int32_t above = -1;
  if (allEnds && !places.empty()) {
    const auto [lowest, highest] = std::minmax_element(places.begin(), places.end());
    const std::size_t runStart = m_status.classStart(*lowest);
    const std::size_t runEnd = m_status.classEnd(*highest);
    if (runStart > 0 && runEnd + 1 < m_status.size()) {
      below = m_status[runStart - 1];
      above = m_status[runEnd + 1];
    }
  }

  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  for (auto at = places.rbegin(); at != places.rend(); ++at)
    m_status.removeAt(*at);

  m_position.mode = 1;
  std::int32_t top = -1;
  std::int32_t bottom = -1;
  for (const SweepEventEntry::Fact& fact : entry.facts) {
    if (fact.role == SweepEventEntry::kEnd)
      continue;
    m_status.insert(fact.segment);
    const double slope = m_segments[std::size_t(fact.segment)].slope;
    if (top < 0 || slope > m_segments[std::size_t(top)].slope)
      top = fact.segment;
    if (bottom < 0 || slope < m_segments[std::size_t(bottom)].slope)
      bottom = fact.segment;
  }

  if (top >= 0) {
    bool repairAllowed = true;
    std::ptrdiff_t topAt = locate(top, repairAllowed);
    const std::ptrdiff_t bottomAt = locate(bottom, repairAllowed);
    if (!repairAllowed)
      topAt = m_status.find(top);
    if (topAt >= 0) {
      const std::size_t end = m_status.classEnd(std::size_t(topAt));
      if (end + 1 < m_status.size())
        testClasses(m_status.classStart(std::size_t(topAt)), end + 1, true);
    }
    if (bottomAt >= 0) {
      const std::size_t start = m_status.classStart(std::size_t(bottomAt));
      if (start > 0)
        testClasses(m_status.classStart(start - 1), start, true);
    }
    return;
  }
  if (below < 0)
    return;
  const std::ptrdiff_t belowAt = m_status.find(below);
  const std::ptrdiff_t aboveAt = m_status.find(above);
  if (belowAt >= 0 && aboveAt >= 0)
    testClasses(m_status.classStart(std::size_t(belowAt)), m_status.classStart(std::size_t(aboveAt)), true);
}

void SweepProcessor::recordCrossings()
{
  const double tv = m_tolerance.equalVector;
  for (const Crossing& crossing : m_crossings) {
    addFact(crossing.point, SweepEventEntry::kCrossing, crossing.lower, crossing.upper);
    SweepEventEntry& entry = m_queue.find(crossing.point)->second;
    bool repairAllowed = true;
    std::ptrdiff_t s = locate(crossing.lower, repairAllowed);
    std::ptrdiff_t t = locate(crossing.upper, repairAllowed);
    if (!repairAllowed) {
      s = m_status.find(crossing.lower);
      t = m_status.find(crossing.upper);
    }
    if (s < 0 || t < 0)
      continue;
    const HatchSweepSegment& lower = m_segments[std::size_t(crossing.lower)];
    const HatchSweepSegment& upper = m_segments[std::size_t(crossing.upper)];
    QvGePoint2d point;
    // Segments overlapping the lower one cross the upper one here too.
    for (std::size_t u = std::size_t(s); u-- > 0 && segmentsCollinear(lower, m_segments[std::size_t(m_status[u])], tv);)
      if (segmentsCross(upper, m_segments[std::size_t(m_status[u])], tv, point))
        entry.add(SweepEventEntry::kCrossing, m_status[u], crossing.upper);
    // And every one of them crosses those overlapping the upper one.
    for (std::size_t v = std::size_t(t) + 1;
         v < m_status.size() && segmentsCollinear(upper, m_segments[std::size_t(m_status[v])], tv); ++v) {
      const std::int32_t over = m_status[v];
      s = locate(crossing.lower, repairAllowed);
      if (s < 0)
        break;
      for (std::size_t w = std::size_t(s) + 1;
           w-- > 0 && segmentsCollinear(lower, m_segments[std::size_t(m_status[w])], tv);)
        if (segmentsCross(m_segments[std::size_t(m_status[w])], m_segments[std::size_t(over)], tv, point))
          entry.add(SweepEventEntry::kCrossing, m_status[w], over);
    }
  }
}

void SweepProcessor::run()
{
  for (std::size_t i = 0; i < m_segments.size(); ++i) {
    const HatchSweepSegment& segment = m_segments[i];
    if (segment.slope == DBL_MAX)
      continue;
    addFact(QvGePoint2d(segment.leftX, segment.leftY), SweepEventEntry::kStart, std::int32_t(i));
    addFact(QvGePoint2d(segment.rightX, segment.rightY), SweepEventEntry::kEnd, std::int32_t(i));
  }
  m_crossings.reserve(2);
  while (!m_queue.empty()) {
    const auto first = m_queue.begin();
    m_event = first->first;
    // A crossing found at this very point adds to the queue's entry, not to this copy.
    const SweepEventEntry entry = first->second;
    m_crossings.clear();
    m_position.x = m_event.x;
    m_position.y = -DBL_MAX;
    m_catcher.onSweepEvent(m_event, m_status, entry);
    m_position.y = m_event.y;
    m_position.mode = 0;
    if (entry.isSet)
      updateGeneral(entry);
    else if (entry.role == SweepEventEntry::kStart)
      updateStart(entry.a);
    else if (entry.role == SweepEventEntry::kEnd)
      updateEnd(entry.a);
    else
      updateCrossing(entry.a, entry.b);
    recordCrossings();
    m_queue.erase(first);
  }
}

} // namespace

void processSweepEvents(QvGeSwLnEventCatcher& catcher, const HatchSweepSegments& segments,
                        const QvGeTolerance& tolerance)
{
  SweepProcessor(catcher, segments, tolerance).run();
}
