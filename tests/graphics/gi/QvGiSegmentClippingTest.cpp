#include "graphics/gi/QvGiSegmentClipping.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr QvGeTolerance kClippingTol(1e-8, 1e-8);

const QvGePoint2dArray kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const QvGePoint2dArray kConcave{{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}};
const QvGePoint2dArray kTriangle{{-8, -10}, {8, -10}, {0, 10}};
const QvGePoint2dArray kFlat{{-5, 0}, {0, 0}, {5, 0}};

TEST(QvGiSegmentClippingTest, PointInPolygonTable)
{
  struct Case
  {
    const QvGePoint2dArray* polygon;
    QvGePoint2d point;
    QvGiPointPlace expected;
  };
  const Case cases[] = {
      {&kSquare, {5, 5}, kGiPointInside},   {&kSquare, {-5, 5}, kGiPointOutside}, // the closing edge counts
      {&kSquare, {0, 5}, kGiPointOnEdge}, // on the closing edge
      {&kSquare, {10, 3}, kGiPointOnEdge},
      {&kSquare, {15, 0}, kGiPointOutside}, // on a horizontal edge's extension
      {&kConcave, {5, 8}, kGiPointOutside},
      {&kConcave, {5, 2}, kGiPointInside},
      // On the top edge and its corners, which the parity count leaves out.
      {&kSquare, {5, 10}, kGiPointOnEdge},
      {&kSquare, {10, 10}, kGiPointOnEdge},
      {&kTriangle, {0, 10}, kGiPointOnEdge},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pointInPolygon(c.point, c.polygon->begin(), c.polygon->length(), kClippingTol), c.expected)
        << c.point.x << "," << c.point.y;
  }
}

TEST(QvGiSegmentClippingTest, SplitSegmentTable)
{
  struct Case
  {
    const QvGePoint2dArray* boundary;
    QvGiSegment2d segment;
    std::vector<QvGiSegment2d> pieces;
    bool cut;
  };
  const Case cases[] = {
      {&kSquare, {{-5, 5}, {15, 5}}, {{{0, 5}, {10, 5}}}, true},
      {&kSquare, {{2, 2}, {8, 3}}, {{{2, 2}, {8, 3}}}, false},
      {&kSquare, {{-5, -5}, {-1, 20}}, {}, true},
      {&kSquare, {{5, 5}, {5, 15}}, {{{5, 5}, {5, 10}}}, true},
      // Through the inner vertex of the concave polygon: a double crossing that
      // does not leave.
      {&kConcave, {{1, 5}, {9, 5}}, {{{1, 5}, {9, 5}}}, true},
      // Leaving and coming back in across the notch.
      {&kConcave, {{1, 8}, {9, 8}}, {{{1, 8}, {2, 8}}, {{8, 8}, {9, 8}}}, true},
      // Starting on an edge and running outside.
      {&kSquare, {{0, 5}, {-5, 5}}, {}, true},
      // From the top edge inwards, and from inside out through the top edge.
      {&kSquare, {{5, 10}, {5, 5}}, {{{5, 10}, {5, 5}}}, true},
      {&kSquare, {{5, 5}, {5, 12}}, {{{5, 5}, {5, 10}}}, true},
      // Along the top edge: kept whole, as along the bottom one.
      {&kSquare, {{2, 10}, {8, 10}}, {{{2, 10}, {8, 10}}}, false},
      {&kSquare, {{2, 0}, {8, 0}}, {{{2, 0}, {8, 0}}}, false},
      // Touching the triangle's top corner only: nothing inside.
      {&kTriangle, {{-10, 10}, {10, 10}}, {}, true},
      // Along a boundary that encloses nothing: the stretch on it alone.
      {&kFlat, {{-10, 0}, {10, 0}}, {{{-5, 0}, {5, 0}}}, true},
      // Entering through the corner and leaving through the base.
      {&kTriangle, {{0, 15}, {0, -15}}, {{{0, 10}, {0, -10}}}, true},
  };
  for (const Case& c : cases) {
    QvArray<QvGiSegment2d> pieces;
    EXPECT_EQ(splitSegmentByBoundary(c.segment, *c.boundary, pieces, kClippingTol), c.cut);
    ASSERT_EQ(pieces.length(), c.pieces.size()) << c.segment.start.x << "," << c.segment.start.y;
    for (std::uint32_t i = 0; i < pieces.length(); ++i) {
      EXPECT_TRUE(pieces[i].start.coincides(c.pieces[i].start, kClippingTol));
      EXPECT_TRUE(pieces[i].end.coincides(c.pieces[i].end, kClippingTol));
    }
  }
}

TEST(QvGiSegmentClippingTest, PointsSortByTheirDistanceFromTheReference)
{
  const struct
  {
    std::vector<QvGePoint2d> points;
    QvGePoint2d reference;
    std::vector<QvGePoint2d> sorted;
  } cases[] = {
      {{{3, 0}, {1, 0}, {2, 0}}, {0, 0}, {{1, 0}, {2, 0}, {3, 0}}},
      // Equal distances keep their order.
      {{{0, 2}, {2, 0}, {1, 1}}, {1, 1}, {{1, 1}, {0, 2}, {2, 0}}},
      {{{-5, 0}, {4, 0}}, {0, 0}, {{4, 0}, {-5, 0}}},
      {{}, {0, 0}, {}},
  };
  for (auto c : cases) {
    sortByDistanceFrom(c.points.data(), c.points.data() + c.points.size(), c.reference);
    ASSERT_EQ(c.points.size(), c.sorted.size());
    for (std::size_t i = 0; i < c.points.size(); ++i)
      EXPECT_TRUE(c.points[i].coincides(c.sorted[i])) << i;
  }
}

TEST(QvGiSegmentClippingTest, HalfSpaceKeepsThePlaneAndTheNormalSide)
{
  const QvGePoint3d planePoint(0, 0, 5);
  const QvGeVector3d up(0, 0, 2);

  QvGePoint3d a(0, 0, 5), b(4, 0, 5);
  EXPECT_FALSE(clipSegmentByHalfSpace(a, b, planePoint, up));
  EXPECT_TRUE(a.coincides({0, 0, 5}) && b.coincides({4, 0, 5}));

  a.set(0, 0, 0);
  b.set(0, 0, 10);
  EXPECT_TRUE(clipSegmentByHalfSpace(a, b, planePoint, up));
  EXPECT_TRUE(a.coincides({0, 0, 5}));
  EXPECT_TRUE(b.coincides({0, 0, 10}));

  a.set(1, 2, 0);
  b.set(3, 4, 1);
  EXPECT_TRUE(clipSegmentByHalfSpace(a, b, planePoint, up));
  EXPECT_TRUE(a.coincides(QvGePoint3d()) && b.coincides(QvGePoint3d()));
}

TEST(QvGiSegmentClippingTest, TwoPointBoundaryIsItsRectangleInEitherCornerOrder)
{
  const QvGePoint2dArray expanded = expandedBoundary({{10, 5}, {0, 0}});
  ASSERT_EQ(expanded.length(), 4u);
  EXPECT_EQ(pointInPolygon({5, 2}, expanded.begin(), 4, kClippingTol), kGiPointInside);
  EXPECT_EQ(pointInPolygon({5, 6}, expanded.begin(), 4, kClippingTol), kGiPointOutside);
  EXPECT_EQ(expandedBoundary(kSquare).length(), 4u);
}

} // namespace
