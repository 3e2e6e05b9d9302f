#include "solids/render/QvAcisLoopTriangulation.h"

#include "runtime/QvError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

using Points = std::vector<QvGePoint2d>;

class LoopTriangulation : public ::testing::Test
{
protected:
  wrParamLoop loopOf(const Points& points, std::int32_t kind)
  {
    wrParamLoop loop;
    loop.kind = kind;
    for (const QvGePoint2d& p : points) {
      wrParamVertex* vertex = pool.allocate();
      vertex->uv = p;
      loop.vertices.push_back(vertex);
    }
    return loop;
  }
  // Twice the signed area of a triangle.
  static double area(const wrParamLoop& triangle)
  {
    const QvGePoint2d& a = triangle.vertices[0]->uv;
    const QvGePoint2d& b = triangle.vertices[1]->uv;
    const QvGePoint2d& c = triangle.vertices[2]->uv;
    return 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
  }
  static double totalArea(const std::vector<wrParamLoop>& triangles)
  {
    double total = 0.0;
    for (const wrParamLoop& triangle : triangles)
      total += area(triangle);
    return total;
  }
  // The distinct edges at the triangles' corners.
  static std::set<wrParamEdge*> edgesOf(const std::vector<wrParamLoop>& triangles)
  {
    std::set<wrParamEdge*> edges;
    for (const wrParamLoop& triangle : triangles)
      for (const wrParamVertex* vertex : triangle.vertices)
        edges.insert(vertex->edges.begin(), vertex->edges.end());
    return edges;
  }

  RecordPool<wrParamVertex> pool{0, 64};
  RecordPool<wrParamEdge> edgePool{0, 64};
};

const Points kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};

} // namespace

TEST_F(LoopTriangulation, SquareGivesTwoTrianglesSharingOneEdge)
{
  const std::vector<wrParamLoop> loops = {loopOf(kSquare, wrParamLoop::kClockwise)};
  std::vector<wrParamLoop> triangles;
  triangulateLoops(loops, triangles, edgePool);
  ASSERT_EQ(triangles.size(), 2u);
  EXPECT_NEAR(totalArea(triangles), 16.0, 1e-12);
  const std::set<wrParamEdge*> edges = edgesOf(triangles);
  ASSERT_EQ(edges.size(), 5u);
  int inner = 0;
  for (const wrParamEdge* edge : edges) {
    EXPECT_EQ(edge->origin, 2);
    EXPECT_EQ(edge->forwardMark, 0);
    EXPECT_NE(edge->leftTriangle, -1);
    if (edge->rightTriangle != -1) {
      ++inner;
      EXPECT_NE(edge->leftTriangle, edge->rightTriangle);
    }
  }
  EXPECT_EQ(inner, 1);
}

TEST_F(LoopTriangulation, BoundaryEdgesMadeBeforeOnlyTakeTheTriangle)
{
  const std::vector<wrParamLoop> loops = {loopOf(kSquare, wrParamLoop::kClockwise)};
  const auto& v = loops[0].vertices;
  wrParamEdge* side = edgePool.allocate(v[0], v[1], 1);
  std::vector<wrParamLoop> triangles;
  triangulateLoops(loops, triangles, edgePool);
  EXPECT_EQ(side->origin, 1);
  EXPECT_NE(side->leftTriangle, -1);
  EXPECT_EQ(side->rightTriangle, -1);
  EXPECT_EQ(edgesOf(triangles).size(), 5u);
}

TEST_F(LoopTriangulation, OnlyTheFirstOuterLoopAndTheHolesCount)
{
  // Kinds 2, 2, 1: a 10 by 10 outer square, a second outer loop left out, a 2 by 2 hole.
  const std::vector<wrParamLoop> loops = {
      loopOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, wrParamLoop::kClockwise),
      loopOf({{20, 0}, {30, 0}, {30, 10}}, wrParamLoop::kClockwise),
      loopOf({{4, 4}, {4, 6}, {6, 6}, {6, 4}}, wrParamLoop::kCounterClockwise),
      loopOf({{40, 0}, {50, 0}, {50, 10}}, wrParamLoop::kAroundSeam),
  };
  std::vector<wrParamLoop> triangles;
  triangulateLoops(loops, triangles, edgePool);
  EXPECT_NEAR(totalArea(triangles), 96.0, 1e-9);
  for (const wrParamLoop& triangle : triangles)
    for (const wrParamVertex* vertex : triangle.vertices)
      EXPECT_LE(vertex->uv.x, 10.0);
}

TEST_F(LoopTriangulation, CoincidingCornersGiveNoTriangle)
{
  // The fourth corner lies on the first: the tessellator's ring keeps both, the fan
  // triangle using both is dropped.
  const std::vector<wrParamLoop> loops = {loopOf({{0, 0}, {4, 0}, {4, 4}, {1e-12, 0}}, wrParamLoop::kClockwise)};
  std::vector<wrParamLoop> triangles;
  triangulateLoops(loops, triangles, edgePool);
  EXPECT_NEAR(totalArea(triangles), 8.0, 1e-9);
  for (const wrParamLoop& triangle : triangles)
    EXPECT_GT(area(triangle), 1e-9);
}

TEST_F(LoopTriangulation, FaceWithoutUsableLoopIsRefused)
{
  const std::vector<wrParamLoop> loops = {loopOf({}, wrParamLoop::kClockwise), loopOf(kSquare, wrParamLoop::kNoArea)};
  std::vector<wrParamLoop> triangles;
  EXPECT_THROW(triangulateLoops(loops, triangles, edgePool), QvError_InvalidIndex);
  EXPECT_TRUE(triangles.empty());
}

TEST_F(LoopTriangulation, SingleLoopMarksTheEdgesItMakes)
{
  const wrParamLoop loop = loopOf({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, wrParamLoop::kNoArea);
  std::vector<wrParamLoop> triangles;
  loop.triangulate(triangles, edgePool);
  EXPECT_EQ(triangles.size(), 3u);
  EXPECT_NEAR(totalArea(triangles), 16.0 - 6.0, 1e-9);
  for (const wrParamEdge* edge : edgesOf(triangles)) {
    EXPECT_EQ(edge->forwardMark, 1);
    EXPECT_EQ(edge->backwardMark, 1);
  }
}
