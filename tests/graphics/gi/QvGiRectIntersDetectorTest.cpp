#include "graphics/gi/QvGiRectIntersDetector.h"

#include "graphics/gi/SimplifierProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct DetectorFixture
{
  explicit DetectorFixture(bool front = false, double frontZ = 0.0, bool back = false, double backZ = 0.0)
  {
    detector->attachContext(&context);
    detector->inputSide().attachSource(source);
    detector->outputSide().setTarget(target);
    detector->setRectangle(QvGePoint2d(10, 10), QvGePoint2d(0, 0), front, frontZ, back, backZ);
  }
  QvGiConveyorGeometry& g() { return source.geometry(); }
  // "hit" for the detection signal, "piece" for a clipped piece, "" for nothing.
  std::string outcome() const
  {
    std::string result;
    for (std::size_t i = 0; i < target.size(); ++i) {
      if (!result.empty())
        result += ",";
      result += target[i].points.empty() ? "hit" : "piece";
    }
    return result;
  }

  QvSmartPtr<QvGiRectIntersDetector> detector = QvRxObjectImpl<QvGiRectIntersDetector>::createObject();
  ProbeContext context;
  QvGiConveyorEntryPoint source;
  RecordingGeometry target;
};

TEST(QvGiRectIntersDetectorTest, TheTransitionTableFollowsTheRegionRule)
{
  DetectorFixture f;
  int meets = 0;
  int misses = 0;
  for (std::int32_t from = 0; from < 27; ++from)
    for (std::int32_t to = 0; to < 27; ++to) {
      const auto value = f.detector->transition(from, to);
      meets += value == QvGiRectIntersDetector::kMeets;
      misses += value == QvGiRectIntersDetector::kMisses;
      // Symmetric: the direction of a segment does not matter.
      EXPECT_EQ(value, f.detector->transition(to, from));
    }
  EXPECT_EQ(meets, 59);
  // Pairs sharing an outside value on an axis, counted by inclusion and exclusion:
  // on one axis 2 · 9 · 9 ordered pairs, 3 axes, less the overlaps.
  int expectedMisses = 0;
  for (std::int32_t from = 0; from < 27; ++from)
    for (std::int32_t to = 0; to < 27; ++to) {
      const int a[] = {from / 9, from / 3 % 3, from % 3};
      const int b[] = {to / 9, to / 3 % 3, to % 3};
      bool shared = false;
      for (int axis = 0; axis < 3; ++axis)
        shared = shared || (a[axis] == b[axis] && a[axis] != 1);
      expectedMisses += shared;
    }
  EXPECT_EQ(misses, expectedMisses);
  EXPECT_EQ(f.detector->regionCode({5, 5, 0}), 13);
  EXPECT_EQ(f.detector->regionCode({-1, 11, 0}), 0 * 9 + 2 * 3 + 1);
  EXPECT_THROW(f.detector->transition(27, 0), QvError);
}

struct Case
{
  const char* what;
  std::vector<QvGePoint3d> points;
  const char* outcome;
};

// The box is the rectangle (0, 0)–(10, 10), in front bounded at z = -5 when asked.
const Case kPolylineCases[] = {
    {"one end inside", {{5, 5, 0}, {50, 50, 0}}, "hit"},
    {"straight through, left to right", {{-5, 5, 0}, {15, 5, 0}}, "hit"},
    {"above the rectangle", {{-5, 15, 0}, {15, 15, 0}}, ""},
    {"diagonal cutting the corner", {{-1, 5, 0}, {5, 11, 0}}, "piece"},
    {"diagonal passing the corner", {{-2, 9, 0}, {2, 13, 0}}, ""},
    {"a point inside", {{5, 5, 0}}, "hit"},
    {"a point outside", {{15, 5, 0}}, ""},
};

TEST(QvGiRectIntersDetectorTest, PolylinesMeetMissOrGoThroughThePrism)
{
  for (const Case& c : kPolylineCases) {
    SCOPED_TRACE(c.what);
    DetectorFixture f;
    f.g().emitPolyline(std::int32_t(c.points.size()), c.points.data(), nullptr, nullptr, -1);
    EXPECT_EQ(f.outcome(), c.outcome);
  }
  // In front of the front plane, though inside in x and y.
  DetectorFixture front(true, -5.0, false, 0.0);
  const QvGePoint3d near[] = {{2, 2, -10}, {8, 8, -9}};
  front.g().emitPolyline(2, near, nullptr, nullptr, -1);
  EXPECT_EQ(front.outcome(), "");
  const QvGePoint3d deep[] = {{2, 2, -10}, {8, 8, 0}};
  front.g().emitPolyline(2, deep, nullptr, nullptr, -1);
  EXPECT_EQ(front.outcome(), "hit");
}

TEST(QvGiRectIntersDetectorTest, AStraightExtrusionUnderAClipPlaneIsTestedWhole)
{
  // The base points lie in front of the front plane; the extruded band and prism
  // reach past it into the box.
  const QvGePoint3d line[] = {{2, 2, -10}, {8, 8, -10}};
  const QvGePoint3d square[] = {{2, 2, -10}, {8, 2, -10}, {8, 8, -10}, {2, 8, -10}};
  const QvGeVector3d deep(0, 0, 20);
  const QvGeVector3d shallow(0, 0, 2);
  struct
  {
    const char* what;
    const QvGeVector3d& extrusion;
    const char* outcome;
  } const cases[] = {{"reaching the box", deep, "hit"}, {"staying in front", shallow, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DetectorFixture polyline(true, -5.0, false, 0.0);
    polyline.g().emitPolyline(2, line, nullptr, &c.extrusion, -1);
    EXPECT_EQ(polyline.outcome().substr(0, 3), c.outcome);
    DetectorFixture polygon(true, -5.0, false, 0.0);
    polygon.g().emitPolygon(4, square, nullptr, &c.extrusion);
    EXPECT_EQ(polygon.outcome().substr(0, 3), c.outcome);
  }
}

TEST(QvGiRectIntersDetectorTest, FacesMeetTheBoxByTheirInside)
{
  // A triangle over the whole rectangle, its edges all outside.
  DetectorFixture cover;
  const QvGePoint3d big[] = {{-50, -50, 0}, {50, -50, 0}, {0, 60, 0}};
  cover.g().emitPolygon(3, big, nullptr, nullptr);
  EXPECT_EQ(cover.outcome(), "hit");
  // A square face with a hole around the rectangle misses it; without the hole it
  // meets it.
  const QvGePoint3d vertices[] = {{-50, -50, 1}, {50, -50, 1}, {50, 50, 1}, {-50, 50, 1},
                                  {-20, -20, 1}, {-20, 20, 1}, {20, 20, 1}, {20, -20, 1}};
  const std::int32_t holed[] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
  const std::int32_t whole[] = {4, 0, 1, 2, 3};
  const QvGeVector3d up(0, 0, 1);
  DetectorFixture withHole;
  withHole.detector->setVertexData(8, vertices, nullptr);
  withHole.detector->sinkFilledShape(10, holed, &up);
  EXPECT_EQ(withHole.outcome(), "");
  DetectorFixture solid;
  solid.detector->setVertexData(8, vertices, nullptr);
  solid.detector->sinkFilledShape(5, whole, &up);
  EXPECT_EQ(solid.outcome(), "hit");
  // A face standing edge-on across the rectangle, and one beside it.
  DetectorFixture edgeOn;
  const QvGePoint3d across[] = {{-5, 5, -1}, {15, 5, -1}, {15, 5, 1}, {-5, 5, 1}};
  edgeOn.g().emitPolygon(4, across, nullptr, nullptr);
  EXPECT_EQ(edgeOn.outcome(), "hit");
  DetectorFixture beside;
  const QvGePoint3d aside[] = {{-5, 15, -1}, {15, 15, -1}, {15, 15, 1}, {-5, 15, 1}};
  beside.g().emitPolygon(4, aside, nullptr, nullptr);
  EXPECT_EQ(beside.outcome(), "");
  // A broken face list is refused, not read past.
  DetectorFixture broken;
  broken.detector->setVertexData(8, vertices, nullptr);
  const std::int32_t tooLong[] = {9, 0, 1};
  EXPECT_THROW(broken.detector->sinkFilledShape(3, tooLong, &up), QvError);
  const std::int32_t offTheEnd[] = {3, 0, 1, 8};
  EXPECT_THROW(broken.detector->sinkFilledShape(4, offTheEnd, &up), QvError);
}

TEST(QvGiRectIntersDetectorTest, TheRectangleIsStoredInOrderAndAPointBoxIsTransparent)
{
  DetectorFixture f(true, -5.0, false, 0.0);
  QvGePoint2dArray corners;
  bool front = false;
  bool back = true;
  double frontZ = 0.0;
  double backZ = 123.0;
  f.detector->rectangle(corners, front, frontZ, back, backZ);
  ASSERT_EQ(corners.length(), 2u);
  EXPECT_TRUE(corners[0].coincides(QvGePoint2d(0, 0)));
  EXPECT_TRUE(corners[1].coincides(QvGePoint2d(10, 10)));
  EXPECT_TRUE(front);
  EXPECT_EQ(frontZ, -5.0);
  EXPECT_FALSE(back);
  EXPECT_EQ(backZ, 123.0);
  EXPECT_EQ(f.source.target(), f.detector.get());
  f.detector->setRectangle(QvGePoint2d(3, 3), QvGePoint2d(3, 3), false, 0, false, 0);
  EXPECT_EQ(f.source.target(), &f.target);
  EXPECT_THROW(f.detector->setRectangle(QvGePoint2dArray(), false, 0, false, 0), QvError);
}

} // namespace
