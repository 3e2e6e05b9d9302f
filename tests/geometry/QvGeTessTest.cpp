#include "GeTestSupport.h"

#include "geometry/QvGeTess.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <utility>

using QvGeTess::Contour;
using QvGeTess::Vertex;
using Ring = std::vector<std::uint32_t>;

namespace
{
// The chain of contours over the points, the first one outer; edge i of a ring
// carries the edge value 100 × contour + i + 1.
QvSmartPtr<Contour> makeChain(const std::vector<QvGePoint2d>& points, const std::vector<Ring>& rings)
{
  QvSmartPtr<Contour> first;
  Contour* last = nullptr;
  for (std::size_t c = 0; c < rings.size(); ++c)
  {
    const QvSmartPtr<Contour> contour = Contour::create(points.data(), static_cast<std::uint32_t>(points.size()));
    for (std::size_t i = 0; i < rings[c].size(); ++i)
      contour->addVertex(rings[c][i], static_cast<std::int32_t>(100 * c + i + 1));
    if (last)
      last->setNext(contour.get());
    else
      first = contour;
    last = contour.get();
  }
  return first;
}

std::vector<Ring> ringsOf(const Contour* first)
{
  std::vector<Ring> rings;
  for (const Contour* c = first; c; c = c->next())
  {
    Ring ring;
    if (const Vertex* v = c->head())
      do
      {
        ring.push_back(v->index);
        v = v->next;
      } while (v != c->head());
    rings.push_back(ring);
  }
  return rings;
}

// Twice the area of triangle a, b, c with the tessellator's sign: positive when it
// runs clockwise with y up.
double doubledArea(const QvGePoint2d& a, const QvGePoint2d& b, const QvGePoint2d& c)
{
  return -(b - a).cross(c - a);
}

double shoelace(const std::vector<QvGePoint2d>& points, const Ring& ring)
{
  double sum = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i)
  {
    const QvGePoint2d& a = points[ring[i]];
    const QvGePoint2d& b = points[ring[(i + 1) % ring.size()]];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::fabs(sum) / 2.0;
}

// The outer contour's area less that of the holes.
double regionArea(const std::vector<QvGePoint2d>& points, const std::vector<Ring>& rings)
{
  double area = shoelace(points, rings[0]);
  for (std::size_t h = 1; h < rings.size(); ++h)
    area -= shoelace(points, rings[h]);
  return area;
}

// Fans every returned ring from its head, as callers do. Every triangle must run one
// way (no ring folds over) and together they must cover the expected area exactly.
void expectCoverage(const std::vector<QvGePoint2d>& points, double expected, const Contour* result)
{
  double total = 0.0;
  for (const Ring& ring : ringsOf(result))
    for (std::size_t i = 1; i + 1 < ring.size(); ++i)
    {
      const double area = doubledArea(points[ring[0]], points[ring[i]], points[ring[i + 1]]);
      EXPECT_GE(area, -1e-9);
      total += area / 2.0;
    }
  EXPECT_NEAR(total, expected, 1e-9 * std::max(1.0, expected));
}

std::vector<Ring> tessellate(const std::vector<QvGePoint2d>& points, const std::vector<Ring>& rings, int flags = 0)
{
  const QvSmartPtr<Contour> chain = makeChain(points, rings);
  const QvSmartPtr<Contour> result = tessellateContours(chain.get(), flags);
  expectCoverage(points, regionArea(points, rings), result.get());
  return ringsOf(result.get());
}
}

TEST(QvGeTessTest, ConvexInputComesBackWhole)
{
  const std::vector<QvGePoint2d> points = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0.5}};
  const QvSmartPtr<Contour> triangle = makeChain(points, {{0, 1, 2}});
  const Vertex* head = triangle->head();
  const QvSmartPtr<Contour> result = tessellateContours(triangle.get(), 0);
  EXPECT_EQ(result.get(), triangle.get());
  EXPECT_EQ(result->head(), head);
  EXPECT_EQ(ringsOf(result.get()), std::vector<Ring>{Ring({0, 1, 2})});

  EXPECT_EQ(tessellate(points, {{0, 1, 2, 4, 3}}).size(), 1u);
  // Given counter-clockwise (a negative value), the square is reversed and every
  // edge keeps its value.
  const QvSmartPtr<Contour> square = makeChain(points, {{0, 3, 2, 1}});
  const QvSmartPtr<Contour> reversed = tessellateContours(square.get(), 0);
  EXPECT_EQ(ringsOf(reversed.get()).front().size(), 4u);
  EXPECT_GT(reversed->orientationValue(), 0.0);
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::int32_t> edgeValues;
  const Vertex* v = reversed->head();
  do
  {
    edgeValues[{std::min(v->index, v->next->index), std::max(v->index, v->next->index)}] = v->edgeValue;
    v = v->next;
  } while (v != reversed->head());
  EXPECT_EQ(edgeValues[std::make_pair(0u, 3u)], 1);
  EXPECT_EQ(edgeValues[std::make_pair(2u, 3u)], 2);
  EXPECT_EQ(edgeValues[std::make_pair(1u, 2u)], 3);
  EXPECT_EQ(edgeValues[std::make_pair(0u, 1u)], 4);
}

TEST(QvGeTessTest, ConcaveInputIsCutAlongDiagonals)
{
  // The L-shaped hexagon: exact rings in chain order, each from its head.
  const std::vector<QvGePoint2d> l = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  const std::vector<Ring> expected = {{3, 4, 5, 0}, {0, 1, 3}, {1, 2, 3}};
  EXPECT_EQ(tessellate(l, {{0, 1, 2, 3, 4, 5}}), expected);
  // 3D points give the same rings: only x and y are read.
  std::vector<QvGePoint3d> lifted;
  for (const QvGePoint2d& p : l)
    lifted.push_back(QvGePoint3d(p.x, p.y, 7.0 - p.x));
  const QvSmartPtr<Contour> spatial = Contour::create(lifted.data(), 6);
  for (std::uint32_t i = 0; i < 6; ++i)
    spatial->addVertex(i, 0);
  EXPECT_EQ(ringsOf(tessellateContours(spatial.get(), 0).get()), expected);

  // A straight vertex in the middle of a side: a triangle and a quadrilateral.
  const std::vector<QvGePoint2d> square = {{0, 0}, {0, 1}, {0, 2}, {2, 2}, {2, 0}};
  const std::vector<Ring> twoRings = tessellate(square, {{0, 1, 2, 3, 4}});
  ASSERT_EQ(twoRings.size(), 2u);
  EXPECT_EQ(twoRings[0].size() + twoRings[1].size(), 7u);

  // Stars of growing depth.
  for (int tips = 3; tips <= 9; ++tips)
  {
    std::vector<QvGePoint2d> star;
    Ring ring;
    for (int i = 0; i < 2 * tips; ++i)
    {
      const double angle = -std::numbers::pi * i / tips;
      const double radius = i % 2 ? 0.3 + 0.05 * tips : 2.0;
      star.push_back(QvGePoint2d(radius * std::cos(angle) + 5.0, radius * std::sin(angle) - 3.0));
      ring.push_back(static_cast<std::uint32_t>(i));
    }
    EXPECT_GT(tessellate(star, {ring}).size(), 1u);
  }
}

TEST(QvGeTessTest, HolesAreBridgedIntoTheOuterContour)
{
  const std::vector<QvGePoint2d> points = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1},
                                           {2.5, 2.5}, {2.5, 3.5}, {3.5, 3.5}, {20, 20}, {20, 21}, {21, 21}};
  const QvSmartPtr<Contour> chain = makeChain(points, {{0, 1, 2, 3}, {4, 5, 6, 7}});
  const QvSmartPtr<Contour> result = tessellateContours(chain.get(), 0);
  expectCoverage(points, 15.0, result.get());
  int bridgeEdges = 0;
  for (const Contour* c = result.get(); c; c = c->next())
  {
    const Vertex* v = c->head();
    double x = 0.0;
    double y = 0.0;
    int n = 0;
    do
    {
      bridgeEdges += v->edgeValue == 0 && v->next->index != v->index;
      x += c->pointAt(v->index).x;
      y += c->pointAt(v->index).y;
      ++n;
      v = v->next;
    } while (v != c->head());
    // No ring lies over the hole.
    EXPECT_FALSE(std::fabs(x / n - 1.5) < 0.5 && std::fabs(y / n - 1.5) < 0.5);
  }
  EXPECT_GE(bridgeEdges, 2);

  tessellate(points, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10}});
  // A hole outside the outer contour cannot be bridged and is left out.
  const QvSmartPtr<Contour> outside = makeChain(points, {{0, 1, 2, 3}, {11, 12, 13}});
  const QvSmartPtr<Contour> kept = tessellateContours(outside.get(), 0);
  expectCoverage(points, 16.0, kept.get());
  for (const Ring& ring : ringsOf(kept.get()))
    for (std::uint32_t index : ring)
      EXPECT_LT(index, 11u);
}

TEST(QvGeTessTest, DegenerateInput)
{
  // Consecutive points within 1e-15 of the extent merge, unless the merge is skipped.
  const std::vector<QvGePoint2d> points = {{0, 0}, {0, 1}, {0, 1 + 1e-16}, {1, 1}, {1, 0}, {0, 0}};
  EXPECT_EQ(tessellate(points, {{0, 1, 2, 3, 4}}), std::vector<Ring>{Ring({0, 1, 3, 4})});
  EXPECT_EQ(tessellate(points, {{0, 1, 2, 3, 4}}, kTessSkipMerge).front().size(), 5u);
  // An outer contour that empties in the clean-up leaves nothing.
  const QvSmartPtr<Contour> collapsed = makeChain(points, {{0, 5, 0}});
  EXPECT_FALSE(tessellateContours(collapsed.get(), 0));

  // A spike that touches the far side splits the square at that point.
  const std::vector<QvGePoint2d> spiked = {{2, 0}, {1.5, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {2.5, 4}};
  const std::vector<Ring> halves = tessellate(spiked, {{0, 1, 2, 3, 4, 5, 6}});
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_EQ(halves[0].size(), 4u);
  EXPECT_EQ(halves[1].size(), 4u);

  // With kTessWorkOnCopy the caller's chain stays as it was.
  const std::vector<QvGePoint2d> l = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
  const QvSmartPtr<Contour> caller = makeChain(l, {{5, 4, 3, 2, 1, 0}});
  const QvSmartPtr<Contour> copy = tessellateContours(caller.get(), kTessWorkOnCopy);
  EXPECT_NE(copy.get(), caller.get());
  EXPECT_EQ(ringsOf(caller.get()), std::vector<Ring>{Ring({5, 4, 3, 2, 1, 0})});
  EXPECT_EQ(caller->flags(), std::uint32_t(QvGeTess::kContour2d));
  EXPECT_EQ(ringsOf(copy.get()).size(), 3u);

  EXPECT_EQ(failureCode([&] { caller->addVertex(6, 0); }), eInvalidIndex);
}

TEST(QvGeTessTest, SelfCrossingAndRandomInputEnds)
{
  // Random rings cross themselves and their holes, repeat points and lie outside
  // one another: every call ends, and nothing it returns indexes a foreign point.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> coordinate(0, 6);
  std::uniform_int_distribution<int> length(3, 10);
  for (int round = 0; round < 300; ++round)
  {
    std::vector<QvGePoint2d> points;
    std::vector<Ring> rings(1 + round % 3);
    for (Ring& ring : rings)
      for (int i = length(random); i > 0; --i)
      {
        ring.push_back(static_cast<std::uint32_t>(points.size()));
        points.push_back(QvGePoint2d(coordinate(random), coordinate(random)));
      }
    const QvSmartPtr<Contour> chain = makeChain(points, rings);
    const QvSmartPtr<Contour> result = tessellateContours(chain.get(), round % 2 ? kTessSkipMerge : 0);
    for (const Ring& ring : ringsOf(result.get()))
      for (std::uint32_t index : ring)
        EXPECT_LT(index, points.size());
  }
}
