#include "GeTestSupport.h"

#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeParamRange.h"
#include "geometry/QvGeRay2d.h"

namespace {

QvGeParamRange below(double lower)
{
  QvGeParamRange range;
  range.lower = lower;
  range.boundedBelow = true;
  return range;
}

QvGeParamRange above(double upper)
{
  QvGeParamRange range;
  range.upper = upper;
  range.boundedAbove = true;
  return range;
}

} // namespace

TEST(QvGeParamRangeTest, IntersectionsOfRanges)
{
  const struct
  {
    QvGeParamRange a;
    QvGeParamRange b;
    bool meet;
    QvGeParamRange expected;
  } cases[] = {
      {QvGeParamRange(0.0, 1.0), QvGeParamRange(1.0, 2.0), true, QvGeParamRange(1.0, 1.0)},
      {QvGeParamRange(0.0, 1.0), QvGeParamRange(1.5, 2.0), false, {}},
      {QvGeParamRange(1.5, 2.0), QvGeParamRange(0.0, 1.0), false, {}},
      {below(0.0), above(5.0), true, QvGeParamRange(0.0, 5.0)},
      {QvGeParamRange(-1.0, 3.0), below(2.0), true, QvGeParamRange(2.0, 3.0)},
      {QvGeParamRange(), QvGeParamRange(), true, QvGeParamRange()},
  };
  for (const auto& c : cases) {
    QvGeParamRange result(7.0, 8.0);
    result.tolerance = 0.5;
    ASSERT_EQ(c.a.intersectWith(c.b, result), c.meet) << c.a.lower << " " << c.b.lower;
    if (c.meet) {
      EXPECT_TRUE(result.isEqualTo(c.expected)) << result.lower << " " << result.upper;
      EXPECT_EQ(result.tolerance, 0.5);
    }
  }
}

TEST(QvGeParamRangeTest, EqualityComparesFlagsAndBothValues)
{
  EXPECT_FALSE(QvGeParamRange().isEqualTo(below(0.0)));
  EXPECT_TRUE(QvGeParamRange(0.0, 1.0).isEqualTo(QvGeParamRange(1e-11, 1.0 - 1e-11)));
  EXPECT_FALSE(QvGeParamRange(0.0, 1.0).isEqualTo(QvGeParamRange(0.0, 1.0 + 1e-9)));
  // Values count even where no flag makes them apply.
  QvGeParamRange unboundedAtOne;
  unboundedAtOne.upper = 1.0;
  EXPECT_FALSE(QvGeParamRange().isEqualTo(unboundedAtOne));
}

TEST(QvGeParamRangeTest, RayMeetsLinesOnlyAheadOfItsStart)
{
  const QvGeRay2d ray(QvGePoint2d(0.0, 0.0), QvGePoint2d(1.0, 0.0));
  const struct
  {
    QvGePoint2d a;
    QvGePoint2d b;
    bool meets;
    QvGePoint2d at;
  } cases[] = {
      {QvGePoint2d(2.0, -1.0), QvGePoint2d(2.0, 1.0), true, QvGePoint2d(2.0, 0.0)},
      {QvGePoint2d(-2.0, -1.0), QvGePoint2d(-2.0, 1.0), false, {}},
      {QvGePoint2d(3.0, 0.0), QvGePoint2d(3.0, 1.0), true, QvGePoint2d(3.0, 0.0)},
      {QvGePoint2d(3.0, 1e-11), QvGePoint2d(4.0, 1.0), true, QvGePoint2d(3.0 - 1e-11, 0.0)},
      {QvGePoint2d(3.0, 0.5), QvGePoint2d(3.0, 1.0), false, {}},
      {QvGePoint2d(0.0, 1.0), QvGePoint2d(5.0, 1.0), false, {}},
  };
  for (const auto& c : cases) {
    QvGePoint2d at;
    const QvGeLineSeg2d segment(c.a, c.b);
    ASSERT_EQ(ray.intersectWith(segment, at), c.meets) << c.a.x << " " << c.a.y;
    if (c.meets)
      expectNear(at, c.at, 1e-12);
  }
  QvGeParamRange interval;
  interval.tolerance = 0.25;
  ray.getParamRange(interval);
  EXPECT_TRUE(interval.isEqualTo(below(0.0)));
  EXPECT_EQ(interval.tolerance, 0.25);
}
