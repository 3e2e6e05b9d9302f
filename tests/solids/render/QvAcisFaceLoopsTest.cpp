#include "solids/render/QvAcisFaceLoops.h"
#include "ParamGraphSupport.h"
#include "solids/render/QvAcisLoopConditioning.h"
#include "solids/render/QvAcisLoopTriangulation.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include "runtime/QvError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A face on a surface: loops of vertices built by hand in its parameter plane.
class LoopsPreparedFace : public ::testing::Test
{
protected:
  FaceLoops& faceOn(std::unique_ptr<wrSurface> surface)
  {
    adaptor = std::move(surface);
    face = std::make_unique<FaceLoops>(*adaptor, points, nullptr, pool);
    return *face;
  }
  wrParamLoop& addLoop(const Points& points, bool closed = false)
  {
    wrParamLoop& loop = face->loops.emplace_back();
    for (const QvGePoint2d& p : points) {
      wrParamVertex* vertex = pool.allocate();
      vertex->uv = p;
      loop.vertices.push_back(vertex);
    }
    if (closed)
      loop.vertices.push_back(loop.vertices.front());
    return loop;
  }

  RecordPool<wrParamVertex> pool{0, 64};
  std::vector<QvGePoint3d> points;
  std::unique_ptr<wrSurface> adaptor;
  std::unique_ptr<FaceLoops> face;
};

std::unique_ptr<wrSurface> planeAdaptor(bool isolineMode = false)
{
  auto adaptor = std::make_unique<wrPlane>(std::make_unique<QvGePlane>(QvGePoint3d(0, 0, 0), kX, kY));
  adaptor->isolineMode = isolineMode;
  return adaptor;
}

// u along the axis in radii over 0..2, v the angle over -pi..pi.
std::unique_ptr<wrSurface> unitCylinderAdaptor()
{
  return std::make_unique<wrCylinder>(
      std::make_unique<QvGeCylinder>(2.0, QvGePoint3d(0, 0, 0), kZ, kX, QvGeParamRange(0.0, 4.0), -kGePi, kGePi));
}

} // namespace

TEST_F(LoopsPreparedFace, ShortLoopsGoAndGivenClosureIsKept)
{
  FaceLoops& loops = faceOn(planeAdaptor());
  addLoop({{0, 0}, {1, 0}});
  addLoop({{5, 5}});
  wrParamLoop& closed = addLoop({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
  wrParamVertex* first = closed.vertices.front();
  // Its last point is the first's, in another record: an open loop.
  addLoop({{0, 0}, {2, 0}, {2, 2}, {0, 0}});
  prepareFaceLoops(loops, false);
  ASSERT_EQ(loops.loops.size(), 2u);
  ASSERT_EQ(loops.loops[0].vertices.size(), 5u);
  EXPECT_EQ(loops.loops[0].vertices.front(), first);
  EXPECT_EQ(loops.loops[0].vertices.back(), first);
  EXPECT_EQ(loops.loops[0].kind, wrParamLoop::kCounterClockwise);
  ASSERT_EQ(loops.loops[1].vertices.size(), 3u);
  EXPECT_FALSE(loops.loops[1].isExplicitlyClosed());

  FaceLoops& empty = faceOn(planeAdaptor());
  addLoop({{0, 0}, {1, 1}});
  prepareFaceLoops(empty, false);
  EXPECT_TRUE(empty.loops.empty());
}

TEST_F(LoopsPreparedFace, DuplicateToleranceFollowsTheBoxWithoutStepBounds)
{
  // A plane without an edge length has no step bounds: the tolerance is 1e-5 of the
  // box's smaller side, 2e-5 for a box of 2 by 10. On the iso-line path its unbounded
  // steps leave the tolerance to the box as well.
  for (bool isolineMode : {false, true}) {
    FaceLoops& loops = faceOn(planeAdaptor(isolineMode));
    addLoop({{0, 0}, {2, 0}, {2, 5}, {2, 5 + 1.5e-5}, {2, 7}, {2, 7 + 2.5e-5}, {2, 10}, {0, 10}});
    prepareFaceLoops(loops, false);
    ASSERT_EQ(loops.loops.size(), 1u) << isolineMode;
    EXPECT_EQ(loops.loops[0].vertices.size(), 7u) << isolineMode;
  }
}

TEST_F(LoopsPreparedFace, CylinderLoopsComeOutInTheDomain)
{
  FaceLoops& loops = faceOn(unitCylinderAdaptor());
  // The two end circles, the bottom one given a turn too high, run opposite ways.
  Points bottom;
  Points top;
  for (int k = 0; k < 8; ++k) {
    bottom.emplace_back(0.0, -kGePi + k * kGePi / 4 + 2 * kGePi);
    top.emplace_back(2.0, kGePi - k * kGePi / 4);
  }
  addLoop(bottom, true);
  addLoop(top, true);
  // A small square across the seam.
  addLoop({{1.0, 3.0}, {1.0, -3.0}, {1.5, -3.0}, {1.5, 3.0}});
  prepareFaceLoops(loops, false);
  ASSERT_EQ(loops.loops.size(), 3u);
  EXPECT_EQ(loops.loops[0].kind, wrParamLoop::kAroundSeam);
  EXPECT_EQ(loops.loops[1].kind, wrParamLoop::kAroundSeamReversed);
  EXPECT_EQ(loops.loops[2].kind, wrParamLoop::kClockwise);
  for (const wrParamLoop& loop : loops.loops)
    for (const wrParamVertex* vertex : loop.vertices) {
      EXPECT_GE(vertex->uv.y, -kGePi);
      EXPECT_LE(vertex->uv.y, kGePi);
    }
  EXPECT_NEAR(loops.loops[0].vertices[0]->uv.y, -kGePi, 1e-12);
}

TEST_F(LoopsPreparedFace, SphereLuneFansOutAtBothPoles)
{
  // A lune between the meridians v = 0 and v = 1, each pole given as one vertex.
  FaceLoops& loops = faceOn(std::make_unique<wrSphere>(
      std::make_unique<QvGeSphere>(3.0, QvGePoint3d(0, 0, 0), kZ, kX, -kGePi / 2, kGePi / 2, -kGePi, kGePi)));
  const double q = kGePi / 4;
  addLoop({{-2 * q, 0.5}, {-q, 0}, {0, 0}, {q, 0}, {2 * q, 0.5}, {q, 1}, {0, 1}, {-q, 1}});
  prepareFaceLoops(loops, false);
  ASSERT_EQ(loops.loops.size(), 1u);
  const wrParamLoop& lune = loops.loops[0];
  EXPECT_EQ(lune.kind, wrParamLoop::kCounterClockwise);
  const Points expected = {{-2 * q, 1}, {-2 * q, 0}, {-q, 0}, {0, 0}, {q, 0},
                           {2 * q, 0},  {2 * q, 1},  {q, 1},  {0, 1}, {-q, 1}};
  ASSERT_EQ(lune.vertices.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(lune.vertices[i]->uv.coincides(expected[i])) << i;
}

TEST_F(LoopsPreparedFace, PreparedLoopsTriangulateToTheFaceArea)
{
  // A clockwise 6 by 4 outer loop, given closed, with a doubled corner, and a
  // counter-clockwise 1 by 1 hole: the triangles cover 24 - 1.
  FaceLoops& loops = faceOn(planeAdaptor());
  addLoop({{0, 0}, {0, 4}, {6, 4}, {6, 4}, {6, 0}}, true);
  addLoop({{2, 1}, {3, 1}, {3, 2}, {2, 2}});
  prepareFaceLoops(loops, false);
  ASSERT_EQ(loops.loops.size(), 2u);
  EXPECT_EQ(loops.loops[0].kind, wrParamLoop::kClockwise);
  EXPECT_EQ(loops.loops[1].kind, wrParamLoop::kCounterClockwise);
  RecordPool<wrParamEdge> edges(0, 64);
  std::vector<wrParamLoop> triangles;
  triangulateLoops(loops.loops, triangles, edges);
  double area = 0.0;
  for (const wrParamLoop& triangle : triangles) {
    const QvGePoint2d& a = triangle.vertices[0]->uv;
    const QvGePoint2d& b = triangle.vertices[1]->uv;
    const QvGePoint2d& c = triangle.vertices[2]->uv;
    area += 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
  }
  EXPECT_NEAR(area, 23.0, 1e-9);
}

TEST_F(LoopsPreparedFace, HostileParametersEndOrAreRefused)
{
  // Far values are brought into the domain in bounded work.
  FaceLoops& far = faceOn(unitCylinderAdaptor());
  addLoop({{0.5, 1e300}, {1.5, -1e300}, {1.0, 1e300}, {0.2, 0.5}});
  prepareFaceLoops(far, false);
  for (const wrParamLoop& loop : far.loops)
    for (const wrParamVertex* vertex : loop.vertices)
      EXPECT_TRUE(std::isfinite(vertex->uv.x) && std::isfinite(vertex->uv.y));
  // Values that are not finite refuse the face.
  for (double bad : {std::nan(""), HUGE_VAL}) {
    FaceLoops& refused = faceOn(unitCylinderAdaptor());
    addLoop({{0.5, 0.0}, {1.5, bad}, {1.0, 1.0}});
    try {
      prepareFaceLoops(refused, false);
      ADD_FAILURE() << bad;
    } catch (const QvError& error) {
      EXPECT_EQ(error.resultCode(), eInvalidInput);
    }
  }
}
