#include "platform/QvPolygonClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

double areaOf(const QvClipContour& contour)
{
  double sum = 0.0;
  const std::size_t n = contour.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const QvClipVertex& a = contour.vertices[i];
    const QvClipVertex& b = contour.vertices[(i + 1) % n];
    sum += a.x * b.y - b.x * a.y;
  }
  return 0.5 * sum;
}

QvClipContour square(double x0, double y0, double size, bool hole = false)
{
  return {{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}}, hole};
}

TEST(QvPolygonClipperTest, IntersectionKeepsTheCommonRegionAtEveryScale)
{
  // The grid is scaled per call: tiny and huge drawings keep their digits.
  for (double scale : {1e-6, 1.0, 1e9}) {
    const auto result = intersectPolygons({square(0, 0, 10 * scale)}, {square(5 * scale, 5 * scale, 10 * scale)});
    ASSERT_EQ(result.size(), 1u) << scale;
    EXPECT_NEAR(std::fabs(areaOf(result[0])), 25 * scale * scale, 1e-12 * scale * scale);
    for (const QvClipVertex& v : result[0].vertices) {
      EXPECT_GE(v.x, 5 * scale - 1e-12 * scale);
      EXPECT_LE(v.y, 10 * scale + 1e-12 * scale);
    }
  }
}

TEST(QvPolygonClipperTest, HoleContoursCutTheirRegionAwayWhicheverWayTheyTurn)
{
  QvClipContour hole = square(4, 4, 2, true);
  for (int pass = 0; pass < 2; ++pass) {
    const auto result = intersectPolygons({square(0, 0, 10), hole}, {square(-1, -1, 20)});
    double area = 0.0;
    for (const auto& c : result)
      area += areaOf(c);
    EXPECT_NEAR(std::fabs(area), 96.0, 1e-9);
    std::swap(hole.vertices[1], hole.vertices[3]);
  }
}

TEST(QvPolygonClipperTest, NonFiniteVerticesAreDroppedNotConverted)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  QvClipContour subject = square(0, 0, 10);
  subject.vertices.insert(subject.vertices.begin() + 2, {nan, 3.0});
  subject.vertices.push_back({inf, -inf});
  const auto result = intersectPolygons({subject}, {square(0, 0, 10)});
  ASSERT_EQ(result.size(), 1u);
  EXPECT_NEAR(std::fabs(areaOf(result[0])), 100.0, 1e-9);

  // A contour of nothing but non-finite vertices leaves nothing to clip.
  EXPECT_TRUE(intersectPolygons({{{{nan, nan}, {inf, 0}, {0, -inf}}, false}}, {square(0, 0, 1)}).empty());
  EXPECT_TRUE(intersectPolygons({square(0, 0, 1)}, {}).empty());
}

} // namespace
