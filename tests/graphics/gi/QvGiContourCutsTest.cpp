#include "graphics/gi/QvGiContourCuts.h"
#include "graphics/gi/QvGiLoopNesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr QvGeTolerance kTol(1e-8, 1e-8);

double areaOf(const QvGiContour2d& contour)
{
  double sum = 0.0;
  for (std::uint32_t i = 0; i < contour.length(); ++i) {
    const QvGePoint2d& a = contour[i];
    const QvGePoint2d& b = contour[(i + 1) % contour.length()];
    sum += a.x * b.y - b.x * a.y;
  }
  return 0.5 * sum;
}

QvGiContour3d square3d(double z)
{
  return {{0, 0, z}, {10, 0, z}, {10, 10, z}, {0, 10, z}};
}

TEST(QvGiContourCutsTest, PlaneCutsKeepWholeContoursInOrderOrDropThem)
{
  const QvGiContourList3d input{square3d(1), square3d(2), square3d(3)};
  QvGiContourList3d kept;
  EXPECT_FALSE(cutContoursByPlane(input, kept, {0, 0, 0}, {0, 0, 1}));
  ASSERT_EQ(kept.length(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(kept[i][0].z, i + 1.0);

  QvGiContourList3d none;
  EXPECT_TRUE(cutContoursByPlane(input, none, {0, 0, 5}, {0, 0, 1}));
  EXPECT_TRUE(none.isEmpty());
  EXPECT_FALSE(cutContoursByPlane({}, none, {0, 0, 5}, {0, 0, 1}));
}

TEST(QvGiContourCutsTest, SquareCutThroughItsMiddleKeepsOneHalf)
{
  QvGiContourList3d out;
  EXPECT_TRUE(cutContourByPlane(square3d(0), out, {4, 0, 0}, {1, 0, 0}));
  ASSERT_EQ(out.length(), 1u);
  QvGiContour2d flat;
  for (const QvGePoint3d& p : out[0]) {
    EXPECT_GE(p.x, 4 - 1e-12);
    flat.append({p.x, p.y});
  }
  EXPECT_EQ(out[0].length(), 4u);
  EXPECT_NEAR(areaOf(flat), 60.0, 1e-9);
}

TEST(QvGiContourCutsTest, UShapeGivesTwoLegsOrOneBend)
{
  // A U standing on its bend: legs from y = 1 up to y = 3.
  const QvGiContour2d u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  QvGiContourList2d legs;
  EXPECT_TRUE(cutContourByLine(u, legs, {0, 2}, {0, 1}));
  ASSERT_EQ(legs.length(), 2u);
  EXPECT_NEAR(areaOf(legs[0]) + areaOf(legs[1]), 2.0, 1e-12);

  QvGiContourList2d bend;
  EXPECT_TRUE(cutContourByLine(u, bend, {0, 2}, {0, -1}));
  ASSERT_EQ(bend.length(), 1u);
  EXPECT_NEAR(areaOf(bend[0]), 5.0, 1e-12);

  // Contours already in the output list are never joined with new chains.
  QvGiContourList2d shared{u};
  cutContourByLine(u, shared, {0, 2}, {0, -1});
  ASSERT_EQ(shared.length(), 2u);
  EXPECT_EQ(shared[0].length(), u.length());
}

TEST(QvGiContourCutsTest, HalfPlaneClipsATriangle)
{
  const QvGePoint2d triangle[] = {{0, 0}, {4, 0}, {0, 4}};
  QvGePoint2dArray out;
  clipPolygonByHalfPlane(triangle, 3, out, {0, 2}, {0, -1}, kTol);
  EXPECT_EQ(out.length(), 4u);
  EXPECT_NEAR(areaOf(out), 6.0, 1e-12);
  clipPolygonByHalfPlane(triangle, 3, out, {0, -1}, {0, 1}, kTol);
  ASSERT_EQ(out.length(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(out[i].coincides(triangle[i]));
}

TEST(QvGiContourCutsTest, PrismSectionOfALevelPlane)
{
  const QvGePoint2dArray boundary{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const QvGiPlaneFrame plane({0, 0, 5}, {0, 0, 1});
  QvGePoint2dArray section;
  prismSectionInPlane(boundary, plane, true, 10.0, false, 0.0, section, kTol);
  EXPECT_TRUE(section.isEmpty());
  prismSectionInPlane(boundary, plane, true, 0.0, false, 0.0, section, kTol);
  EXPECT_EQ(section.length(), 4u);
  EXPECT_NEAR(std::fabs(areaOf(section)), 100.0, 1e-9);

  // A plane rising along X at 45 degrees keeps the part of the square between
  // heights 2 and 6: x from 2 to 6.
  const QvGiPlaneFrame slope({0, 0, 0}, QvGeVector3d(-1, 0, 1).unitCopy());
  prismSectionInPlane(boundary, slope, true, 2.0, true, 6.0, section, kTol);
  EXPECT_NEAR(std::fabs(areaOf(section)), 40.0 * std::sqrt(2.0), 1e-9);
}

struct NestCase
{
  const char* name;
  std::vector<std::vector<QvGePoint2d>> contours;
  std::vector<std::int32_t> counts; // the loop counts of the face list in order
};

std::vector<QvGePoint2d> box(double x0, double y0, double x1, double y1)
{
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(QvGiLoopNestingTest, NestingTable)
{
  const NestCase cases[] = {
      {"hole first", {box(2, 2, 4, 4), box(0, 0, 10, 10)}, {4, -4}},
      {"disjoint", {box(0, 0, 1, 1), box(5, 5, 6, 6)}, {4, 4}},
      {"island in hole", {box(0, 0, 10, 10), box(1, 1, 9, 9), box(3, 3, 7, 7)}, {4, -4, 4}},
      {"island first", {box(3, 3, 7, 7), box(1, 1, 9, 9), box(0, 0, 10, 10)}, {4, -4, 4}},
      // Shares the corner (0, 0) with its container: the shared point is skipped.
      {"shared vertex", {box(0, 0, 10, 10), {{0, 0}, {4, 1}, {1, 4}}}, {4, -3}},
      {"empty", {}, {}},
  };
  for (const NestCase& c : cases) {
    QvGiContourList2d contours;
    for (const auto& contour : c.contours) {
      QvGiContour2d ring;
      for (const QvGePoint2d& p : contour)
        ring.append(p);
      contours.append(ring);
    }
    QvGePoint2dArray points;
    QvArray<std::int32_t> faceList;
    nestLoops(contours, points, faceList, kTol);
    std::vector<std::int32_t> counts;
    for (std::uint32_t i = 0; i < faceList.length(); i += 1 + std::abs(faceList[i]))
      counts.push_back(faceList[i]);
    EXPECT_EQ(counts, c.counts) << c.name;
    // The outer loop of each face contains its holes' points.
    for (std::uint32_t i = 0; i < faceList.length();) {
      const std::int32_t n = faceList[i];
      QvArray<std::int32_t> outer;
      for (std::int32_t k = 1; k <= n; ++k)
        outer.append(faceList[i + k]);
      i += 1 + n;
      while (i < faceList.length() && faceList[i] < 0) {
        for (std::int32_t k = 1; k <= -faceList[i]; ++k)
          EXPECT_NE(pointInLoop(points[faceList[i + k]], outer, points, kTol), 0) << c.name;
        i += 1 - faceList[i];
      }
    }
  }
}

TEST(QvGiLoopNestingTest, PointLevelWithAVertexCountsItOnce)
{
  const QvGePoint2dArray points{{0, 0}, {10, 5}, {0, 10}};
  const QvArray<std::int32_t> loop{0, 1, 2};
  // Level with the apex (10, 5): the two edges meeting there cross once.
  EXPECT_EQ(pointInLoop({12, 5}, loop, points, kTol), 0);
  EXPECT_EQ(pointInLoop({5, 5}, loop, points, kTol), 1);
  EXPECT_EQ(pointInLoop({10, 5}, loop, points, kTol), 2);
  // Level with the horizontal-free base corners.
  EXPECT_EQ(pointInLoop({-1, 0}, loop, points, kTol), 0);
}

} // namespace
