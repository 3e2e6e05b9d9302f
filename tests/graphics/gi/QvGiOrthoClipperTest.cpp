#include "graphics/gi/QvGiOrthoClipper.h"

#include "graphics/gi/RecordingGeometry.h"

#include <gtest/gtest.h>

namespace {

struct Fixture
{
  Fixture()
  {
    clipper.outputSide().setTarget(sink);
    clipper.inputSide().attachSource(source);
  }
  QvStaticRxObject<QvGiOrthoClipper> clipper;
  RecordingGeometry sink;
  QvGiConveyorEntryPoint source;
};

TEST(QvGiOrthoClipperTest, TransparentUntilABoundaryOrAPlaneIsSet)
{
  Fixture f;
  EXPECT_EQ(f.source.target(), &f.sink);
  f.clipper.setBoundary(0, nullptr, false, 0.0, false, 0.0);
  EXPECT_EQ(f.source.target(), &f.sink);
  f.clipper.setBoundary(0, nullptr, true, -1.0, false, 0.0);
  EXPECT_EQ(f.source.target(), &f.clipper);
  f.clipper.setBoundary(0, nullptr, false, 0.0, false, 0.0);
  EXPECT_EQ(f.source.target(), &f.sink);
}

TEST(QvGiOrthoClipperTest, RectangularBoundaries)
{
  struct Case
  {
    const char* name;
    QvGePoint2dArray points;
    bool rectangular;
  };
  const Case cases[] = {
      {"two corners", {{0, 0}, {10, 5}}, true},
      {"four corners", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true},
      {"four corners, Y first", {{0, 0}, {0, 5}, {10, 5}, {10, 0}}, true},
      {"rotated square", {{0, 0}, {1, 1}, {0, 2}, {-1, 1}}, false},
      {"six points", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {5, 5}, {0, 5}}, false},
      {"triangle", {{0, 0}, {10, 0}, {0, 10}}, false},
  };
  Fixture f;
  for (const Case& c : cases) {
    f.clipper.setBoundaryPoints(c.points, false, 0.0, false, 0.0);
    EXPECT_EQ(f.clipper.isRectangular(), c.rectangular) << c.name;
  }
}

TEST(QvGiOrthoClipperTest, CurvesInsidePassWholeOutsideVanishAndPolylinesAlwaysMeetTheIntersector)
{
  for (bool rectangle : {true, false}) {
    Fixture f;
    const QvGePoint2dArray square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const QvGePoint2dArray triangle{{0, 0}, {20, 0}, {0, 20}};
    f.clipper.setBoundaryPoints(rectangle ? square : triangle, false, 0.0, false, 0.0);
    f.clipper.setDeviationTable({0.01, 0.01, 0.01, 0.01, 0.01});
    f.source.geometry().emitCircle({5, 5, 0}, 2.0, {0, 0, 1}, nullptr);
    f.source.geometry().emitCircle({50, 5, 0}, 2.0, {0, 0, 1}, nullptr);
    EXPECT_EQ(f.sink.kinds(), "circle") << rectangle;

    // The intersector gives its pieces no marker: a polyline inside shows it met it.
    f.sink.clear();
    const QvGePoint3d points[] = {{1, 1, 0}, {2, 2, 0}};
    f.source.geometry().emitPolyline(2, points, nullptr, nullptr, 7);
    ASSERT_EQ(f.sink.kinds(), "polyline");
    EXPECT_EQ(f.sink[0].marker, -1);

    f.sink.clear();
    f.source.geometry().emitCircle({5, 0, 0}, 2.0, {0, 0, 1}, nullptr);
    EXPECT_GT(f.sink.count(RecordedPrimitive::Polyline), 0u);
    EXPECT_EQ(f.sink.count(RecordedPrimitive::Circle), 0u);
  }
}

TEST(QvGiOrthoClipperTest, DropAllLastsOnlyUntilTheBoundaryChanges)
{
  Fixture f;
  const QvGePoint3d points[] = {{1, 1, 0}, {2, 2, 0}};
  f.clipper.setBoundaryPoints({{0, 10}, {10, 0}}, false, 0.0, false, 0.0);
  EXPECT_TRUE(f.clipper.dropsAll());
  f.source.geometry().emitPolyline(2, points, nullptr, nullptr, -1);
  EXPECT_EQ(f.sink.size(), 0u);

  f.clipper.setBoundaryPoints({{0, 0}, {10, 10}}, false, 0.0, false, 0.0);
  EXPECT_FALSE(f.clipper.dropsAll());
  f.source.geometry().emitPolyline(2, points, nullptr, nullptr, -1);
  EXPECT_EQ(f.sink.kinds(), "polyline");
}

} // namespace
