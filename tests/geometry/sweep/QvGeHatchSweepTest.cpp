#include "geometry/sweep/QvGeHatchSweep.h"
#include "geometry/sweep/QvGeSweepProcessor.h"

#include "FinishesInTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

// The hatch sweep: stroke families, the slabs of the three hatch styles, crossings found
// on the way, and loops of any segments finishing.

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const QvGeTolerance kTolerance(1e-9, 1e-9);

struct Loop
{
  std::int32_t flags;
  std::vector<QvGePoint2d> points;
};

// The closed loops as segments, with their ordinals and flags.
struct Boundary
{
  explicit Boundary(const std::vector<Loop>& loops)
  {
    for (const Loop& loop : loops) {
      const std::int32_t ordinal = std::int32_t(flags.append(loop.flags));
      for (std::size_t i = 0; i < loop.points.size(); ++i) {
        segments.append(HatchSegment{loop.points[i], loop.points[(i + 1) % loop.points.size()]});
        ordinals.append(ordinal);
      }
    }
  }
  HatchSegments segments;
  QvArray<std::int32_t> ordinals;
  QvArray<std::int32_t> flags;
};

std::vector<QvGePoint2d> square(double x0, double y0, double x1, double y1)
{
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The area the triangles of a fill cover.
double filledArea(const Boundary& boundary, std::int32_t style, HatchShellCache* kept = nullptr)
{
  HatchShellCache shell;
  HatchSegments pieces;
  QvGeEqualStepHatchStrokes unused(0.0, 0.0);
  sweepHatchLoops(boundary.segments, boundary.ordinals, boundary.flags, unused, style, true, pieces, kTolerance,
                  nullptr, &shell);
  double area = 0.0;
  for (std::uint32_t f = 0; f + 3 < shell.faceList.length(); f += 4) {
    EXPECT_EQ(shell.faceList[f], 3);
    const QvGePoint3d& a = shell.vertices[std::uint32_t(shell.faceList[f + 1])];
    const QvGePoint3d& b = shell.vertices[std::uint32_t(shell.faceList[f + 2])];
    const QvGePoint3d& c = shell.vertices[std::uint32_t(shell.faceList[f + 3])];
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
  }
  EXPECT_EQ(shell.edgeVisibility.length() * 4, shell.faceList.length() * 3);
  EXPECT_EQ(shell.vertices.capacity(), shell.vertices.length());
  EXPECT_EQ(shell.faceList.capacity(), shell.faceList.length());
  if (kept)
    *kept = shell;
  return area;
}

// The total length of the strokes at x = 0.5, 0.5 + step, ...
double strokedLength(const Boundary& boundary, std::int32_t style, HatchSegments* kept = nullptr, double step = 1.0)
{
  HatchSegments pieces;
  QvGeEqualStepHatchStrokes family(0.5, step);
  sweepHatchLoops(boundary.segments, boundary.ordinals, boundary.flags, family, style, false, pieces, kTolerance,
                  nullptr, nullptr);
  double length = 0.0;
  for (const HatchSegment& piece : pieces) {
    EXPECT_EQ(piece.start.x, piece.end.x);
    EXPECT_LT(piece.start.y, piece.end.y);
    length += piece.end.y - piece.start.y;
  }
  if (kept)
    *kept = pieces;
  return length;
}

// Records what the processor hands the catcher.
class EventLog : public QvGeSwLnEventCatcher
{
public:
  struct Event
  {
    QvGePoint2d point;
    std::vector<std::int32_t> status;
    SweepEventEntry entry;
  };
  double onSweepEvent(const QvGePoint2d& point, const SweepStatus& status, const SweepEventEntry& entry) override
  {
    events.push_back(Event{point, status.entries(), entry});
    return point.x;
  }
  std::vector<Event> events;
};

HatchSweepSegments records(std::initializer_list<std::array<double, 4>> ends)
{
  HatchSweepSegments out;
  for (const auto& e : ends)
    out.push_back(HatchSweepSegment{e[0], e[1], e[2], e[3], (e[3] - e[1]) / (e[2] - e[0])});
  return out;
}

TEST(HatchStrokesTest, FamiliesGiveTheirStrokesInOrder)
{
  QvGeEqualStepHatchStrokes equal(0.5, 2.0);
  EXPECT_EQ(equal.firstStroke(3.0), 4.5);
  EXPECT_EQ(equal.firstStroke(4.5), 4.5);
  EXPECT_EQ(equal.nextStroke(4.5), 6.5);
  EXPECT_EQ(equal.firstStroke(-3.0), -1.5);

  QvGeNonEqualStepHatchStrokes given(QvGeDoubleArray{1.0, 2.0, 4.0});
  EXPECT_EQ(given.firstStroke(1.5), 2.0);
  EXPECT_EQ(given.nextStroke(0.0), 4.0);
  EXPECT_EQ(given.nextStroke(0.0), kInfinity);
  EXPECT_EQ(given.firstStroke(5.0), kInfinity);
  EXPECT_EQ(given.nextStroke(0.0), kInfinity);
}

TEST(HatchSweepOrderTest, PointsAndSegmentsOrderAsTheSweepMeetsThem)
{
  const double tp = 1e-6;
  // Within a column of width tp points go bottom to top, else left to right.
  EXPECT_TRUE(sweepPointLess({0, 1}, {0.5 * tp, 0}, tp) == false);
  EXPECT_TRUE(sweepPointLess({0.5 * tp, 0}, {0, 1}, tp));
  EXPECT_TRUE(sweepPointLess({0, 1}, {1.5 * tp, 0}, tp));

  // Two segments crossing at (1, 1): the steeper one is below left of the point.
  const HatchSweepSegments segments = records({{{0, 0, 2, 2}}, {{0, 2, 2, 0}}, {{0, 0, 4, 0}}, {{2, 0, 3, 0}}});
  QvGeSweepPosition position{1.0, 1.0, 0};
  const SweepStatusOrder order(position, kTolerance, segments);
  EXPECT_TRUE(order(0, 1));
  position.mode = 1;
  EXPECT_TRUE(order(1, 0));
  position.y = -DBL_MAX;
  EXPECT_TRUE(order(0, 1));
  // Collinear overlapping segments are equivalent.
  position = {2.5, 0.0, 0};
  EXPECT_TRUE(order.equivalent(2, 3));
  EXPECT_TRUE(segmentsCollinear(segments[2], segments[3], 1e-9));

  QvGePoint2d point;
  EXPECT_TRUE(segmentsCross(segments[0], segments[1], 1e-9, point));
  EXPECT_NEAR(point.x, 1.0, 1e-12);
  // Touching at an end, or nearly parallel: no crossing.
  EXPECT_FALSE(segmentsCross(segments[0], segments[2], 1e-9, point));
  const HatchSweepSegments flat = records({{{0, 0, 10, 1e-12}}, {{0, 1e-12, 10, 0}}, {{0, -1, 4, 1}}});
  EXPECT_FALSE(segmentsCross(flat[0], flat[1], 1e-9, point));
  // A horizontal segment still crosses: its y test is skipped.
  EXPECT_TRUE(segmentsCross(segments[2], flat[2], 1e-9, point));
}

TEST(HatchSweepTest, SlabsFollowTheHatchStyles)
{
  // A square of 10 with a square island of 4 (flags 16 for outermost when given) and a
  // text box of 2 by 1.
  const struct
  {
    const char* what;
    std::int32_t islandFlags;
    std::int32_t style;
    double area;
  } cases[] = {
      {"normal: the island is a hole", 0, 0, 84.0},
      {"outer: an unflagged island is left out", 0, 1, 100.0},
      {"outer: an outermost island is a hole", 16, 1, 84.0},
      {"ignore: only external loops count", 16, 2, 100.0},
      {"text box: a hole in every style", 8, 0, 98.0},
      {"text box of the outer style", 8 | 1, 1, 98.0},
      {"no style", 0, 3, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool textbox = c.islandFlags & 8;
    const Boundary boundary(
        {{1, square(0, 0, 10, 10)}, {c.islandFlags, textbox ? square(4, 4, 6, 5) : square(3, 3, 7, 7)}});
    EXPECT_NEAR(filledArea(boundary, c.style), c.area, 1e-9);
    EXPECT_NEAR(strokedLength(boundary, c.style), c.area, 1e-9);
  }
}

TEST(HatchSweepTest, BoundariesOfAnyShapeAreSweptRight)
{
  const struct
  {
    const char* what;
    std::vector<Loop> loops;
    double area;
  } cases[] = {
      {"figure-eight", {{1, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}}}, 50.0},
      {"triangle pointing right", {{1, {{0, 0}, {10, 5}, {0, 10}}}}, 50.0},
      {"triangle pointing left", {{1, {{10, 0}, {10, 10}, {0, 5}}}}, 50.0},
      {"a square given twice cancels", {{1, square(0, 0, 4, 4)}, {1, square(0, 0, 4, 4)}}, 0.0},
      {"only vertical segments", {{1, {{0, 0}, {0, 10}}}}, 0.0},
      {"overlapping squares in the normal style", {{1, square(0, 0, 4, 4)}, {1, square(2, 2, 6, 6)}}, 32.0 - 8.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Boundary boundary(c.loops);
    EXPECT_NEAR(filledArea(boundary, 0), c.area, 1e-9);
  }
}

TEST(HatchSweepTest, CrossingsBecomeEventsOfTheSweep)
{
  {
    // The figure-eight: one crossing event, after which the catcher sees the two
    // diagonals exchanged.
    EventLog log;
    processSweepEvents(log, records({{{0, 0, 10, 10}}, {{0, 10, 10, 0}}}), kTolerance);
    ASSERT_EQ(log.events.size(), 5u);
    const EventLog::Event& crossing = log.events[2];
    EXPECT_NEAR(crossing.point.x, 5.0, 1e-12);
    EXPECT_FALSE(crossing.entry.isSet);
    EXPECT_EQ(crossing.entry.role, SweepEventEntry::kCrossing);
    EXPECT_EQ(log.events[2].status, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(log.events[3].status, (std::vector<std::int32_t>{1, 0}));
  }
  {
    // Two overlapping collinear segments crossed by a third: one event with both pairs.
    EventLog log;
    processSweepEvents(log, records({{{0, 0, 10, 0}}, {{2, 0, 8, 0}}, {{5, -5, 5.5, 5}}}), kTolerance);
    std::size_t crossings = 0;
    for (const EventLog::Event& event : log.events) {
      if (std::fabs(event.point.x - 5.25) > 1e-9)
        continue;
      ++crossings;
      ASSERT_TRUE(event.entry.isSet);
      ASSERT_EQ(event.entry.facts.size(), 3u);
      for (const SweepEventEntry::Fact& fact : event.entry.facts)
        EXPECT_EQ(fact.role, SweepEventEntry::kCrossing);
    }
    EXPECT_EQ(crossings, 1u);
  }
  {
    // Meeting at a shared end only: no crossing. One segment: two calls, the second
    // with the segment in the status. None: no call.
    EventLog log;
    processSweepEvents(log, records({{{0, 0, 5, 5}}, {{5, 5, 10, 0}}}), kTolerance);
    EXPECT_EQ(log.events.size(), 3u);
    EventLog one;
    processSweepEvents(one, records({{{0, 0, 5, 5}}}), kTolerance);
    ASSERT_EQ(one.events.size(), 2u);
    EXPECT_EQ(one.events[1].status, std::vector<std::int32_t>{0});
    EventLog none;
    processSweepEvents(none, HatchSweepSegments(), kTolerance);
    EXPECT_TRUE(none.events.empty());
  }
}

TEST(HatchSweepTest, SlabEdgesAndStrokesAtTheirEnds)
{
  // A triangle with its tip at the left: the first slab has only the second triangle.
  HatchShellCache shell;
  filledArea(Boundary({{1, {{0, 5}, {10, 0}, {10, 10}}}}), 0, &shell);
  ASSERT_EQ(shell.faceList.length(), 4u);
  EXPECT_EQ(shell.edgeVisibility[0], 0);
  EXPECT_EQ(shell.edgeVisibility[1], 1);
  EXPECT_EQ(shell.edgeVisibility[2], 0);

  // A stroke on the right end of a slab is cut once, for both slabs.
  HatchSegments pieces;
  strokedLength(Boundary({{1, {{0, 0}, {1.5, 0}, {2, 0}, {2, 1}, {0, 1}}}}), 0, &pieces);
  ASSERT_EQ(pieces.length(), 2u);
  EXPECT_EQ(pieces[0].start.x, 0.5);
  EXPECT_EQ(pieces[1].start.x, 1.5);

  // Asked for, each piece comes with the input indices of the segments bounding it; the
  // vertical sides of a square bound none.
  const Boundary square({{1, {{0, 0}, {0, 2}, {2, 2}, {2, 0}}}});
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  QvGeNonEqualStepHatchStrokes given(QvGeDoubleArray{0.5, 1.0});
  sweepHatchLoops(square.segments, square.ordinals, square.flags, given, 0, false, pieces, kTolerance, &pairs, nullptr);
  ASSERT_EQ(pieces.length(), 2u);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 1}, {3, 1}}));
}

// A stroke through a boundary vertex is cut once, as the line meets the closed area:
// where the slabs on its two sides give it different pieces, their union.
TEST(HatchSweepTest, StrokesThroughVerticesAreCutOnce)
{
  struct Piece
  {
    double x;
    double from;
    double to;
  };
  const struct
  {
    const char* what;
    std::vector<QvGePoint2d> points;
    double first;
    double step;
    std::vector<Piece> expected;
  } cases[] = {
      {"diamond with its top and bottom on a stroke", {{0, 1}, {1, 0}, {2, 1}, {1, 2}}, 0, 1, {{1, 0, 2}}},
      {"square with its sides on strokes", square(0, 0, 2, 2), 0, 1, {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}}},
      {"vertex inside a side", {{0, 0}, {1.5, 0}, {2, 0}, {2, 1}, {0, 1}}, 0.5, 1, {{0.5, 0, 1}, {1.5, 0, 1}}},
      {"narrower on the right of a stroke",
       {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {0, 3}},
       0.5,
       0.5,
       {{0, 0, 3}, {0.5, 0, 3}, {1, 0, 3}, {1.5, 1, 2}, {2, 1, 2}}},
      {"diamond on strokes of an inexact step",
       {{0.1, 0}, {0.3, -1}, {0.5, 0}, {0.3, 1}},
       0,
       0.1,
       {{0.2, -0.5, 0.5}, {0.3, -1, 1}, {0.4, -0.5, 0.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Boundary boundary({{1, c.points}});
    HatchSegments pieces;
    QvGeEqualStepHatchStrokes family(c.first, c.step);
    sweepHatchLoops(boundary.segments, boundary.ordinals, boundary.flags, family, 0, false, pieces, kTolerance, nullptr,
                    nullptr);
    EXPECT_EQ(pieces.length(), c.expected.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(c.expected.size(), pieces.length()); ++i) {
      const HatchSegment& piece = pieces[std::uint32_t(i)];
      EXPECT_NEAR(piece.start.x, c.expected[i].x, 1e-12) << i;
      EXPECT_EQ(piece.end.x, piece.start.x) << i;
      EXPECT_NEAR(piece.start.y, c.expected[i].from, 1e-12) << i;
      EXPECT_NEAR(piece.end.y, c.expected[i].to, 1e-12) << i;
    }
  }
}

// Random loops (segments crossing, coincident, collinear and overlapping, some of them
// degenerate) run through both modes and every style without looping or reading out of
// range.
TEST(HatchSweepTest, FuzzedLoopsFinish)
{
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> coordinate(0, 8);
  std::uniform_int_distribution<int> shape(0, 3);
  for (int round = 0; round < 1000; ++round) {
    Boundary boundary({});
    const int loops = 1 + int(random() % 3);
    for (int l = 0; l < loops; ++l) {
      const std::int32_t ordinal = std::int32_t(boundary.flags.append(std::int32_t(random() % 0x40)));
      const int count = 1 + int(random() % 9);
      QvGePoint2d first(coordinate(random), coordinate(random));
      QvGePoint2d previous = first;
      for (int s = 0; s < count; ++s) {
        QvGePoint2d next(coordinate(random), coordinate(random));
        switch (shape(random)) {
        case 0:
          next = previous;
          break; // degenerate
        case 1:
          next.x = previous.x + (next.x - previous.x) * 1e-12;
          break; // nearly vertical
        case 2:
          next = QvGePoint2d(previous.x * 2 - next.x, previous.y * 2 - next.y);
          break; // collinear back
        default:
          break;
        }
        if (s + 1 == count)
          next = first;
        // Now and then a coordinate a damaged file could give.
        if (random() % 25 == 0) {
          const double wild[] = {std::numeric_limits<double>::quiet_NaN(), kInfinity, -kInfinity, 1e308, -1e308};
          (random() % 2 ? next.x : next.y) = wild[random() % 5];
        }
        boundary.segments.append(HatchSegment{previous, next});
        boundary.ordinals.append(ordinal);
        // A copy of a segment now and then, exact or off by rounding: coincident and
        // nearly coincident segments.
        if (random() % 4 == 0) {
          const double nudge = (random() % 3) * 1e-13;
          boundary.segments.append(
              HatchSegment{QvGePoint2d(next.x + nudge, next.y - nudge), QvGePoint2d(previous.x, previous.y + nudge)});
          boundary.ordinals.append(ordinal);
        }
        // And a segment through both ends' middle: crossings at shared points.
        if (random() % 5 == 0) {
          const QvGePoint2d middle((previous.x + next.x) / 2.0, (previous.y + next.y) / 2.0);
          boundary.segments.append(HatchSegment{QvGePoint2d(middle.x - 1.0 / 3.0, middle.y + 0.7),
                                                QvGePoint2d(middle.x + 1.0 / 3.0, middle.y - 0.7)});
          boundary.ordinals.append(ordinal);
        }
        previous = next;
      }
    }
    // About fifty strokes across the finite part: the hatch's line limit keeps a real
    // family to as few.
    double low = 0.0;
    double high = 0.0;
    for (const HatchSegment& segment : boundary.segments)
      for (const double x : {segment.start.x, segment.end.x})
        if (std::isfinite(x))
          low = std::min(low, x), high = std::max(high, x);
    const double step = std::max(1.0, high / 50.0 - low / 50.0);
    const std::int32_t style = std::int32_t(random() % 3);
    finishesInTime(
        [&] {
          filledArea(boundary, style);
          strokedLength(boundary, style, nullptr, step);
        },
        "a fuzzed sweep");
  }
}

} // namespace
