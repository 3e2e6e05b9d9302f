#include "graphics/gi/QvGiLinetypeApplier.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "QvTestSupport.h"
#include "runtime/QvError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Keeps every report of the walker.
struct Reports : QvGiLinetypeApplier::SegTaker
{
  void takePoint(double t) override { dots.push_back(t); }
  void takeSegment(double t0, double t1) override { dashes.push_back({t0, t1}); }
  void takeShapeOrText(double t, const LinetypeDashRecord& element) override { shapes.push_back({t, element}); }
  bool abortRequested() override { return ++asked > abortAfter; }

  std::vector<std::pair<double, double>> dashes;
  std::vector<double> dots;
  std::vector<std::pair<double, LinetypeDashRecord>> shapes;
  int asked = 0;
  int abortAfter = std::numeric_limits<int>::max();
};

LinetypeData linetypeOf(std::initializer_list<double> lengths)
{
  LinetypeData data;
  for (double length : lengths) {
    LinetypeDashRecord record;
    record.length = length;
    data.dashes.append(record);
  }
  return data;
}

// Walks a line of the length along X; parameters are lengths divided by it.
struct Walk
{
  Walk(std::initializer_list<double> lengths, double lineLength, double scale = 1.0)
      : line(QvGePoint3d(0, 0, 0), QvGePoint3d(lineLength, 0, 0))
  {
    applier.setLinetype(linetypeOf(lengths), scale);
    drawn = applier.apply(line, reports, QvGiLinetypeApplier::kOpen);
  }
  QvGeLineSeg3d line;
  QvStaticRxObject<QvGiLinetypeApplier> applier;
  Reports reports;
  bool drawn = false;
};

TEST(QvGiLinetypeApplierTest, OpenCurvesShareTheRestOfTheLastPatternBetweenTheirEnds)
{
  // A pattern starting with a dash begins and ends with a dash of half the rest more.
  Walk dashed({0.5, -0.25}, 10.0);
  ASSERT_TRUE(dashed.drawn);
  const auto& dashes = dashed.reports.dashes;
  ASSERT_EQ(dashes.size(), 14u);
  EXPECT_EQ(dashed.applier.patternCount(), 13);
  EXPECT_NEAR((dashes.front().second - dashes.front().first) * 10, 0.375, 1e-9);
  EXPECT_NEAR((dashes.back().second - dashes.back().first) * 10, 0.375, 1e-9);
  EXPECT_NEAR(dashes.back().second, 1.0, 1e-12);
  for (std::size_t i = 1; i < dashes.size(); ++i) {
    EXPECT_NEAR((dashes[i].first - dashes[i - 1].second) * 10, 0.25, 1e-9) << i;
    if (i + 1 < dashes.size())
      EXPECT_NEAR((dashes[i].second - dashes[i].first) * 10, 0.5, 1e-9) << i;
  }

  // A pattern starting with a dot begins and ends with a dot.
  Walk dotted({0, -0.25}, 10.0);
  ASSERT_TRUE(dotted.drawn);
  EXPECT_TRUE(dotted.reports.dashes.empty());
  ASSERT_EQ(dotted.reports.dots.size(), 41u);
  for (std::size_t i = 0; i < 41; ++i)
    EXPECT_NEAR(dotted.reports.dots[i] * 10, 0.25 * double(i), 1e-9) << i;

  // The linetype scale multiplies every length.
  Walk scaled({0.25, -0.125}, 10.0, 2.0);
  ASSERT_EQ(scaled.reports.dashes.size(), 14u);
  EXPECT_NEAR((scaled.reports.dashes[1].second - scaled.reports.dashes[1].first) * 10, 0.5, 1e-9);
}

TEST(QvGiLinetypeApplierTest, PatternsStartingWithGapsGetADotInFront)
{
  QvStaticRxObject<QvGiLinetypeApplier> applier;
  applier.setLinetype(linetypeOf({-0.25, 0.5}), 1.0);
  ASSERT_EQ(applier.dashes().length(), 3u);
  EXPECT_EQ(applier.dashes()[0].length, 0.0);
  EXPECT_EQ(applier.dashes()[1].length, -0.25);
  EXPECT_EQ(applier.dashes()[2].length, 0.5);
  // A zero-length shape counts as nothing drawn; a dash before the last keeps it.
  LinetypeData shapes = linetypeOf({0.0, -0.25});
  shapes.dashes.writableItem(0).flags = kGiDashShape;
  applier.setLinetype(shapes, 1.0);
  EXPECT_EQ(applier.dashes().length(), 3u);
  applier.setLinetype(linetypeOf({0.5, -0.25}), 1.0);
  EXPECT_EQ(applier.dashes().length(), 2u);
}

TEST(QvGiLinetypeApplierTest, ClosedCurvesTakeAWholeNumberOfPatterns)
{
  const double circumference = 2 * kGePi;
  for (const auto& [repeats, whole] : {std::pair{2.4, 2}, std::pair{2.6, 3}}) {
    const double half = circumference / repeats / 2;
    QvGeCircArc3d circle;
    circle.assignCircle(QvGePoint3d(), QvGeVector3d::zAxisVector, 1.0);
    QvStaticRxObject<QvGiLinetypeApplier> applier;
    applier.setLinetype(linetypeOf({half, -half}), 1.0);
    Reports reports;
    ASSERT_TRUE(applier.apply(circle, reports, QvGiLinetypeApplier::kAskCurve));
    EXPECT_EQ(applier.patternCount(), whole) << repeats;
    ASSERT_EQ(reports.dashes.size(), std::size_t(whole));
    EXPECT_NEAR(reports.dashes[0].first, 0.0, 1e-12);
    for (const auto& [t0, t1] : reports.dashes)
      EXPECT_NEAR(t1 - t0, circumference / whole / 2, 1e-9) << repeats;
  }
}

TEST(QvGiLinetypeApplierTest, UnfittablePatternsDrawOneDashOrNothingAndNeverRunAway)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double huge = std::numeric_limits<double>::max();
  const struct
  {
    const char* name;
    std::initializer_list<double> lengths;
    double lineLength;
    double scale;
    bool drawn;
    std::size_t dashes;
  } cases[] = {
      {"longer than the curve", {5, -6}, 10, 1, true, 1},
      {"dots longer than the curve", {0, -20}, 10, 1, false, 0},
      {"more than 50000 patterns", {0.5, -0.5}, 1e6, 1, true, 1},
      {"a billion tiny patterns", {1e-9, -1e-9}, 10, 1, true, 1},
      {"all zero", {0, 0, 0}, 10, 1, false, 0},
      {"negative scale", {0.5, -0.25}, 10, -1, true, 1},
      {"zero scale", {0.5, -0.25}, 10, 0, true, 1},
      {"not a number", {nan, -0.25}, 10, 1, true, 1},
      {"infinite total", {huge, -huge}, 10, 1, true, 1},
      {"empty pattern", {}, 10, 1, false, 0},
      {"lengths below the smallest normal number", {1e-310, -1e-310}, 10, 1, false, 0},
      {"infinite dash", {std::numeric_limits<double>::infinity(), -0.25}, 10, 1, true, 1},
      {"huge scale against a tiny curve", {0.5, -0.25}, 1e-6, 1e300, true, 1},
      {"infinite scale", {0.5, -0.25}, 10, std::numeric_limits<double>::infinity(), true, 1},
      {"scale not a number", {0.5, -0.25}, 10, nan, true, 1},
      {"tiny scale", {0.5, -0.25}, 10, 1e-300, true, 1},
      {"lengths whose sum overflows", {1e308, -1e308, 1e308}, 10, 1, true, 1},
  };
  for (const auto& c : cases) {
    Walk walk(c.lengths, c.lineLength, c.scale);
    EXPECT_EQ(walk.drawn, c.drawn) << c.name;
    ASSERT_EQ(walk.reports.dashes.size(), c.dashes) << c.name;
    EXPECT_TRUE(walk.reports.dots.empty()) << c.name;
    if (c.dashes == 1) {
      EXPECT_EQ(walk.reports.dashes[0].first, 0.0) << c.name;
      EXPECT_EQ(walk.reports.dashes[0].second, 1.0) << c.name;
    }
  }
  // An interval shorter than the point tolerance is one dot.
  QvGeLineSeg3d stub(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0));
  stub.setParamRange(QvGeParamRange(0.0, 5e-11));
  QvStaticRxObject<QvGiLinetypeApplier> applier;
  applier.setLinetype(linetypeOf({0.5, -0.25}), 1.0);
  Reports reports;
  EXPECT_TRUE(applier.apply(stub, reports, QvGiLinetypeApplier::kOpen));
  EXPECT_EQ(reports.dots, std::vector<double>{0.0});
  EXPECT_TRUE(reports.dashes.empty());
}

TEST(QvGiLinetypeApplierTest, AbortsStopTheWalkAndUnboundedCurvesAreRefused)
{
  QvStaticRxObject<QvGiLinetypeApplier> applier;
  applier.setLinetype(linetypeOf({0.01, -0.01}), 1.0);
  const QvGeLineSeg3d line(QvGePoint3d(0, 0, 0), QvGePoint3d(100, 0, 0));
  Reports reports;
  reports.abortAfter = 3;
  ASSERT_TRUE(applier.apply(line, reports, QvGiLinetypeApplier::kOpen));
  // The walk asks before every tenth element and stops at the first yes.
  EXPECT_EQ(reports.asked, 4);
  EXPECT_EQ(reports.dashes.size(), 15u);

  QvGeLineSeg3d unbounded(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0));
  QvGeParamRange range;
  range.setUnbounded();
  unbounded.setParamRange(range);
  Reports none;
  EXPECT_EQ(errorCodeOf([&] { applier.apply(unbounded, none, QvGiLinetypeApplier::kOpen); }), eDegenerateGeometry);
  EXPECT_TRUE(none.dashes.empty());
}

TEST(QvGiLinetypeApplierTest, ShapesSitAtTheEndOfTheirElementWithScaledOffsets)
{
  LinetypeData data = linetypeOf({0.5, -0.25});
  LinetypeDashRecord& gap = data.dashes.writableItem(1);
  gap.flags = kGiDashText;
  gap.xOffset = 0.1;
  gap.yOffset = 0.2;
  gap.shapeScale = 0.5;
  QvStaticRxObject<QvGiLinetypeApplier> applier;
  applier.setLinetype(data, 2.0);
  const QvGeLineSeg3d line(QvGePoint3d(0, 0, 0), QvGePoint3d(20, 0, 0));
  Reports reports;
  ASSERT_TRUE(applier.apply(line, reports, QvGiLinetypeApplier::kOpen));
  ASSERT_EQ(reports.shapes.size(), 13u);
  // The first dash is 0.75 long at scale 2; the text sits after the gap of 0.5.
  EXPECT_NEAR(reports.shapes[0].first * 20, 1.25, 1e-9);
  EXPECT_NEAR(reports.shapes[0].second.xOffset, 0.2, 1e-12);
  EXPECT_NEAR(reports.shapes[0].second.yOffset, 0.4, 1e-12);
  EXPECT_NEAR(reports.shapes[0].second.shapeScale, 1.0, 1e-12);
  // The walker's own pattern keeps its unscaled values.
  EXPECT_EQ(applier.dashes()[1].xOffset, 0.1);

  // A shape whose offsets, scale or rotation are not finite is left out; the dashes stay.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (double LinetypeDashRecord::*field :
       {&LinetypeDashRecord::xOffset, &LinetypeDashRecord::yOffset, &LinetypeDashRecord::shapeScale,
        &LinetypeDashRecord::rotation})
    for (const double value : {nan, infinity, -std::numeric_limits<double>::max() * 2}) {
      LinetypeData hostile = data;
      hostile.dashes.writableItem(1).*field = value;
      applier.setLinetype(hostile, 2.0);
      Reports kept;
      ASSERT_TRUE(applier.apply(line, kept, QvGiLinetypeApplier::kOpen));
      EXPECT_TRUE(kept.shapes.empty()) << value;
      EXPECT_EQ(kept.dashes.size(), reports.dashes.size()) << value;
    }
}

// The curves of one entity share one budget of elements: once a curve's pattern needs
// more than is left, it and the curves after it draw as one dash each, until the budget
// is set again.
TEST(QvGiLinetypeApplierTest, CurvesBeyondTheBudgetOfTheirEntityDrawAsOneDash)
{
  QvStaticRxObject<QvGiLinetypeApplier> applier;
  EXPECT_EQ(applier.elementBudget(), QvGiLinetypeApplier::kMaxEntityElements);
  applier.setLinetype(linetypeOf({0.5, -0.5}), 1.0);
  // Each line of 10 takes 10 patterns of 2 elements (11 dashes, the rest shared between
  // the ends): 20 elements a line, 5 lines in a budget of 110.
  applier.setElementBudget(110);
  const QvGeLineSeg3d line(QvGePoint3d(0, 0, 0), QvGePoint3d(10, 0, 0));
  std::vector<std::size_t> dashes;
  for (int i = 0; i < 7; ++i) {
    Reports reports;
    ASSERT_TRUE(applier.apply(line, reports, QvGiLinetypeApplier::kOpen));
    dashes.push_back(reports.dashes.size());
    if (i >= 5) {
      ASSERT_EQ(reports.dashes.size(), 1u);
      EXPECT_EQ(reports.dashes[0], std::make_pair(0.0, 1.0));
    }
  }
  EXPECT_EQ(dashes, (std::vector<std::size_t>{11, 11, 11, 11, 11, 1, 1}));
  EXPECT_EQ(applier.elementBudget(), 10.0);
  // A shorter curve whose pattern still fits in what is left is dashed.
  Reports shortOne;
  ASSERT_TRUE(applier.apply(QvGeLineSeg3d(QvGePoint3d(0, 0, 0), QvGePoint3d(4, 0, 0)), shortOne,
                            QvGiLinetypeApplier::kOpen));
  EXPECT_EQ(shortOne.dashes.size(), 5u);
  EXPECT_EQ(applier.elementBudget(), 2.0);
  applier.setElementBudget(QvGiLinetypeApplier::kMaxEntityElements);
  Reports again;
  ASSERT_TRUE(applier.apply(line, again, QvGiLinetypeApplier::kOpen));
  EXPECT_EQ(again.dashes.size(), 11u);
}

} // namespace
