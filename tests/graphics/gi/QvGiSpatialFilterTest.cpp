#include "graphics/gi/QvGiSpatialFilter.h"

#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gi/SimplifierProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct FilterFixture
{
  FilterFixture()
  {
    filter.insideOutput().setTarget(inside);
    filter.straddlingOutput().setTarget(straddling);
    filter.outsideOutput().setTarget(outside);
    filter.input().attachSource(source);
  }
  // Where a polyline through the points goes: "inside", "straddling" or "outside".
  std::string placeOf(std::vector<QvGePoint3d> points)
  {
    inside.clear();
    straddling.clear();
    outside.clear();
    source.geometry().emitPolyline(std::int32_t(points.size()), points.data(), nullptr, nullptr, -1);
    return inside.size() ? "inside" : straddling.size() ? "straddling" : outside.size() ? "outside" : "";
  }
  QvStaticRxObject<QvGiSpatialFilter> filter;
  RecordingGeometry inside, straddling, outside;
  QvGiConveyorEntryPoint source;
};

TEST(QvGiSpatialFilterTest, InactiveFilterSendsItsSourcesToTheOutsideDestination)
{
  FilterFixture f;
  EXPECT_EQ(f.source.target(), &f.outside);
  f.filter.set({{1e20, 1e20}, {-1e20, -1e20}}, false, 0.0, false, 0.0);
  EXPECT_EQ(f.source.target(), &f.outside);
  f.filter.set({{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
  EXPECT_EQ(f.source.target(), &f.filter);
  // A source never added changes nothing when removed.
  QvGiConveyorEntryPoint stranger;
  f.filter.input().detachSource(stranger);
  EXPECT_EQ(f.placeOf({{1, 1, 0}}), "inside");
}

TEST(QvGiSpatialFilterTest, PlacesByExtentsWithExactComparisons)
{
  FilterFixture f;
  f.filter.set({{0, 0}, {10, 10}}, true, -1.0, true, 1.0);
  struct Case
  {
    std::vector<QvGePoint3d> points;
    const char* place;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {10, 10, 1}}, "inside"}, // touching from inside
      {{{-5, 0, 0}, {0, 5, 0}}, "straddling"}, // touching from outside
      {{{-5, 0, 0}, {-1, 5, 0}}, "outside"},   {{{1, 1, 0}, {2, 2, 3}}, "straddling"},
      {{{1, 1, 2}, {2, 2, 3}}, "outside"},     {{}, "outside"}, // no extents at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.placeOf(c.points), c.place) << c.points.size();

  // With no box, only Z decides.
  f.filter.set({{1e20, 1e20}, {-1e20, -1e20}}, true, 0.0, false, 0.0);
  EXPECT_EQ(f.placeOf({{-1e6, 5e6, 0}}), "inside");
  EXPECT_EQ(f.placeOf({{-1e6, 5e6, -1}, {0, 0, 1}}), "straddling");
}

// Measures a text a unit square a character and a shape a unit square, from the pen.
class UnitMeasuringContext : public QvStaticRxObject<QvGiContext>
{
public:
  bool textExtents(const QvGiTextStyle&, const char16_t*, std::int32_t length, bool, QvGePoint3d& minimum,
                   QvGePoint3d& maximum) const override
  {
    minimum = QvGePoint3d::originPoint;
    maximum = QvGePoint3d(length, 1, 0);
    return true;
  }
  bool shapeExtents(const QvGiTextStyle&, std::int32_t, QvGePoint3d& minimum, QvGePoint3d& maximum) const override
  {
    minimum = QvGePoint3d::originPoint;
    maximum = QvGePoint3d(1, 1, 0);
    return true;
  }
};

// Text and shapes go by their extents once the filter has a context that measures them;
// without one, or in one without fonts, they straddle, never lost.
TEST(QvGiSpatialFilterTest, TextAndShapesGoByTheirExtentsInAContext)
{
  const double half = std::sqrt(0.5);
  enum Context
  {
    kNone,
    kWithoutFonts,
    kMeasuring,
  };
  const struct
  {
    QvGePoint3d at;
    Context context;
    const char* expected;
    QvGeVector3d u{1, 0, 0};
    QvGeVector3d v{0, 1, 0};
  } cases[] = {
      {{2, 2, 0}, kMeasuring, "inside"},
      {{9.5, 2, 0}, kMeasuring, "straddling"},
      {{50, 2, 0}, kMeasuring, "outside"},
      {{50, 2, 0}, kNone, "straddling"},
      {{2, 2, 0}, kNone, "straddling"},
      {{50, 2, 0}, kWithoutFonts, "straddling"},
      // Turned by 45 degrees from beyond the edge, the box reaches back over it.
      {{10.3, 2, 0}, kMeasuring, "straddling", {half, half, 0}, {-half, half, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << " " << c.context);
    FilterFixture f;
    UnitMeasuringContext measuring;
    QvStaticRxObject<QvGiContext> withoutFonts;
    ProbeContext context;
    context.draw = c.context == kMeasuring ? static_cast<QvGiContext*>(&measuring) : &withoutFonts;
    f.filter.set({{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
    if (c.context != kNone)
      f.filter.setConveyorContext(&context);
    const QvGiTextStyle style;
    f.source.geometry().emitText(c.at, c.u, c.v, u"ab", 2, true, style, nullptr);
    f.source.geometry().emitShape(c.at, c.u, c.v, 5, style, nullptr);
    const RecordingGeometry& expected =
        std::string(c.expected) == "inside" ? f.inside : std::string(c.expected) == "outside" ? f.outside : f.straddling;
    EXPECT_EQ(expected.kinds(), "text,shape");
  }
}

TEST(QvGiSpatialFilterTest, UnboundedPrimitivesStraddleAndAnUnconnectedOutputDrops)
{
  FilterFixture f;
  f.filter.set({{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
  f.source.geometry().emitXline({100, 100, 0}, {101, 100, 0});
  f.source.geometry().emitRay({-100, 100, 0}, {101, 100, 0});
  EXPECT_EQ(f.straddling.kinds(), "xline,ray");

  // A circle: exact box of the circle, not of its centre.
  f.source.geometry().emitCircle({9, 5, 0}, 2.0, {0, 0, 1}, nullptr);
  EXPECT_EQ(f.straddling.count(RecordedPrimitive::Circle), 1u);
  f.source.geometry().emitCircle({5, 5, 0}, 2.0, {1, 0, 0}, nullptr);
  EXPECT_EQ(f.inside.kinds(), "circle");

  f.filter.outsideOutput().setTarget(*sharedEmptyGeometry);
  f.source.geometry().emitCircle({50, 5, 0}, 2.0, {0, 0, 1}, nullptr);
  EXPECT_EQ(f.outside.size(), 0u);
}

TEST(QvGiSpatialFilterTest, ArcsAreMeasuredByTheirOwnExtentsNotTheirCircles)
{
  // A quarter arc from (9, 2) to (2, 9) lies inside the box; its circle reaches
  // x = -5.
  FilterFixture f;
  f.filter.set({{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
  f.source.geometry().emitArc({2, 2, 0}, 7.0, {0, 0, 1}, {1, 0, 0}, 1.5707963267948966, 0, nullptr);
  EXPECT_EQ(f.inside.kinds(), "arc");
  // Three quarters of it reach past the box's lower left corner.
  f.source.geometry().emitArc({2, 2, 0}, 7.0, {0, 0, 1}, {1, 0, 0}, 4.71238898038469, 0, nullptr);
  EXPECT_EQ(f.straddling.kinds(), "arc");
}

} // namespace
