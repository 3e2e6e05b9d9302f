#include "graphics/gi/QvGiHLRemover.h"

#include "graphics/gi/SimplifierProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Points = std::vector<QvGePoint3d>;

struct Fixture
{
  Fixture()
  {
    stage->attachContext(&context);
    stage->inputSide().attachSource(source);
    stage->outputSide().setTarget(target);
    stage->enable(true);
  }
  void line(const Points& points)
  {
    source.geometry().emitPolyline(std::int32_t(points.size()), points.data(), nullptr, nullptr, -1);
  }
  void triangle(const Points& corners)
  {
    stage->setVertexData(3, corners.data(), nullptr);
    stage->sinkTriangle(0, 1, 2, nullptr);
  }
  // The summed length of what came out; every piece is a flat two-point polyline.
  double visibleLength() const
  {
    double length = 0.0;
    for (std::size_t i = 0; i < target.size(); ++i) {
      EXPECT_EQ(target[i].points.size(), 2u);
      EXPECT_EQ(target[i].points[0].z, 0.0);
      EXPECT_EQ(target[i].points[1].z, 0.0);
      length += (target[i].points[1] - target[i].points[0]).norm();
    }
    return length;
  }

  QvSmartPtr<QvGiHLRemover> stage = QvRxObjectImpl<QvGiHLRemover>::createObject();
  ProbeContext context;
  QvGiConveyorEntryPoint source;
  RecordingGeometry target;
};

struct Case
{
  const char* what;
  Points line;
  std::vector<Points> triangles;
  double visible;
};

// A triangle facing the viewer at depth 0 over (0, 0), (10, 0), (0, 10).
const Points kFace = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};

const Case kCases[] = {
    {"behind the face", {{1, 1, 5}, {3, 3, 5}}, {kFace}, 0.0},
    {"in front of the face", {{1, 1, -5}, {3, 3, -5}}, {kFace}, 2 * std::sqrt(2.0)},
    {"crossing its outline behind it", {{-5, 2, 5}, {15, 2, 5}}, {kFace}, 5.0 + 7.0},
    {"in its plane", {{1, 1, 0}, {3, 3, 0}}, {kFace}, 2 * std::sqrt(2.0)},
    {"behind a face standing edge-on", {{-5, 0, 5}, {15, 0, 5}}, {{{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}}, 20.0},
    {"along the view direction", {{2, 2, 0}, {2, 2, 9}}, {kFace}, 0.0},
    {"a single point", {{2, 2, 5}}, {kFace}, 0.0},
    {"behind a triangle with two equal vertices",
     {{1, 1, 5}, {3, 3, 5}},
     {{{0, 0, 0}, {0, 0, 0}, {0, 10, 0}}},
     2 * std::sqrt(2.0)},
    {"behind three collinear vertices",
     {{1, 1, 5}, {3, 3, 5}},
     {{{0, 0, 0}, {5, 5, 0}, {10, 10, 0}}},
     2 * std::sqrt(2.0)},
    {"no triangle", {{-5, 2, 5}, {15, 2, 5}}, {}, 20.0},
    {"half hidden by one of two faces",
     {{-5, 2, 5}, {15, 2, 5}},
     {kFace, {{20, 20, 0}, {30, 20, 0}, {20, 30, 0}}},
     12.0},
    {"flat in x: nothing can hide", {{3, 0, 5}, {3, 8, 5}}, {{{3, 0, 0}, {3, 10, 1}, {3, 5, 9}}}, 8.0},
    {"flat in y: nothing can hide", {{0, 3, 5}, {8, 3, 5}}, {{{0, 3, 0}, {10, 3, 1}, {5, 3, 9}}}, 8.0},
};

TEST(QvGiHLRemoverTest, LinesLoseThePartsBehindFaces)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    for (const Points& corners : c.triangles)
      f.triangle(corners);
    f.line(c.line);
    f.stage->process();
    EXPECT_NEAR(f.visibleLength(), c.visible, 1e-9);
    // The store is empty after a run: a second one emits nothing.
    const std::size_t emitted = f.target.size();
    EXPECT_EQ(f.stage->segmentCount(), 0u);
    EXPECT_EQ(f.stage->triangleCount(), 0u);
    f.stage->process();
    EXPECT_EQ(f.target.size(), emitted);
  }
}

TEST(QvGiHLRemoverTest, EveryCellASegmentCrossesSeesIt)
{
  // A hundred short segments make a 10 × 10 grid over (0, 0)–(100, 100); the long
  // diagonals run exactly through the cell corners.
  Fixture f;
  for (int k = 0; k < 98; ++k)
    f.line({{double(k), 50.5, 1}, {double(k) + 0.25, 50.5, 1}});
  f.line({{0, 0, 1}, {100, 100, 1}});
  f.line({{0, 100, 1}, {100, 0, 1}});
  // A face over the lower left quarter hides the diagonals' pieces there.
  f.triangle({{-1, -1, 0}, {60, -1, 0}, {-1, 60, 0}});
  f.stage->process();
  const double diagonal = 100 * std::sqrt(2.0);
  // Under the face (x + y < 59): the first diagonal up to x = y = 29.5, none of the
  // second, and the nine short segments left of x = 8.5.
  const double hidden = 29.5 * std::sqrt(2.0) + 9 * 0.25;
  EXPECT_NEAR(f.visibleLength(), 98 * 0.25 + 2 * diagonal - hidden, 1e-6);
}

TEST(QvGiHLRemoverTest, SegmentsNearCellCornersKeepEveryPiece)
{
  // Fourteen segments make a 4 × 4 grid over the box of the short marks at two corners;
  // the long segment passes cell corners where a walk from cell to cell by its edge
  // crossings can stop early and lose the pieces of the cells it never reaches.
  const struct
  {
    QvGePoint2d low;
    QvGePoint2d high;
    QvGePoint3d from;
    QvGePoint3d to;
  } cases[] = {
      {{-0.3, -6.0}, {6.3, 6.0}, {1.35, 3.0, 1}, {3.63, 0.58, 1}},
      {{-2.2, -3.9}, {5.4, 8.5}, {-0.3, 8.26, 1}, {-0.3, -2.75, 1}},
  };
  for (const auto& c : cases) {
    Fixture f;
    for (int k = 0; k < 6; ++k)
      f.line({{c.low.x, c.low.y, 1}, {c.low.x + 0.01, c.low.y, 1}});
    for (int k = 0; k < 7; ++k)
      f.line({{c.high.x - 0.01, c.high.y, 1}, {c.high.x, c.high.y, 1}});
    f.line({c.from, c.to});
    f.stage->process();
    EXPECT_NEAR(f.visibleLength(), 13 * 0.01 + (c.to - c.from).norm(), 1e-9);
  }
}

TEST(QvGiHLRemoverTest, DisabledItIsBypassedAndEnabledItSwallowsEverything)
{
  Fixture f;
  f.source.geometry().emitXline({0, 0, 0}, {1, 1, 0});
  f.source.geometry().emitRay({0, 0, 0}, {1, 1, 0});
  f.stage->process();
  EXPECT_EQ(f.target.size(), 0u);
  f.stage->enable(false);
  EXPECT_FALSE(f.stage->isEnabled());
  EXPECT_EQ(f.source.target(), &f.target);
  f.line({{0, 0, 3}, {1, 1, 3}});
  ASSERT_EQ(f.target.size(), 1u);
  EXPECT_EQ(f.target[0].points[0].z, 3.0);
  f.stage->enable(true);
  EXPECT_EQ(f.source.target(), f.stage.get());
}

TEST(QvGiHLRemoverTest, AnAbortKeepsTheStoreForTheNextRun)
{
  Fixture f;
  f.line({{0, 0, 1}, {4, 3, 1}});
  f.context.abort = [] { return true; };
  f.stage->process();
  EXPECT_EQ(f.target.size(), 0u);
  EXPECT_EQ(f.stage->segmentCount(), 1u);
  f.context.abort = nullptr;
  f.stage->process();
  EXPECT_NEAR(f.visibleLength(), 5.0, 1e-12);
}

} // namespace
