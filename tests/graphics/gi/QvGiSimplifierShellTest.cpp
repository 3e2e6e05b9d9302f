#include "graphics/gi/SimplifierProbe.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

const QvGeVector3d kZ = QvGeVector3d::zAxisVector;

// A 3 × 3 grid of unit squares' corners in the XY plane, row by row.
std::vector<QvGePoint3d> grid3x3()
{
  std::vector<QvGePoint3d> points;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      points.emplace_back(c, r, 0);
  return points;
}

// The vertex indices of a recorded polyline, found by position in the grid.
std::vector<int> gridIndices(const RecordedPrimitive& polyline)
{
  std::vector<int> indices;
  for (const QvGePoint3d& p : polyline.points)
    indices.push_back(int(p.y) * 3 + int(p.x));
  return indices;
}

double triangleArea(const RecordedPrimitive& triangle)
{
  const std::vector<QvGePoint3d>& p = triangle.points;
  return (p[1] - p[0]).cross(p[2] - p[0]).norm() / 2;
}

TEST(SimplifierShellTest, MeshEdgesAndFacesFollowTheRenderModeAndFill)
{
  const std::vector<QvGePoint3d> grid = grid3x3();
  {
    SimplifierProbe probe(1);
    probe.emitMesh(3, 3, grid.data(), nullptr, nullptr, nullptr);
    ASSERT_EQ(probe.sink.count(RecordedPrimitive::Polyline), 9u);
    const std::vector<std::vector<int>> expected = {{0, 3}, {1, 4}, {2, 5},    {0, 1, 2}, {3, 6},
                                                    {4, 7}, {5, 8}, {3, 4, 5}, {6, 7, 8}};
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(gridIndices(probe.sink[i]), expected[i]) << i;
  }
  {
    SimplifierProbe probe(3, kFillAlways);
    probe.emitMesh(3, 3, grid.data(), nullptr, nullptr, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polygon,polygon,polygon,polygon,polygon,polygon,polygon,polygon");
    double area = 0.0;
    for (const RecordedPrimitive& triangle : probe.sink.primitives())
      area += triangleArea(triangle);
    EXPECT_DOUBLE_EQ(area, 4.0);
    // Face (0, 0): (v, v + 1, v + C) and (v + C + 1, v + C, v + 1).
    EXPECT_EQ(gridIndices(probe.sink[0]), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(gridIndices(probe.sink[1]), (std::vector<int>{4, 3, 1}));
  }
  {
    SimplifierProbe probe(3, kFillNever);
    probe.emitMesh(3, 3, grid.data(), nullptr, nullptr, nullptr);
    EXPECT_EQ(probe.sink.count(RecordedPrimitive::Polyline), 9u);
    EXPECT_EQ(probe.sink.count(RecordedPrimitive::Polygon), 0u);
  }
  {
    SimplifierProbe probe(5, kFillAlways);
    probe.emitMesh(3, 3, grid.data(), nullptr, nullptr, nullptr);
    EXPECT_EQ(probe.sink.count(RecordedPrimitive::Polygon), 8u);
    EXPECT_EQ(probe.sink.count(RecordedPrimitive::Polyline), 9u);
  }
}

TEST(SimplifierShellTest, MeshEdgeAndFaceAttributesColourAndHideTheirElements)
{
  const std::vector<QvGePoint3d> grid = grid3x3();
  // Six row edges, then six column edges column by column.
  std::uint16_t colors[12];
  std::uint8_t visible[12];
  for (int i = 0; i < 12; ++i) {
    colors[i] = std::uint16_t(10 + i);
    visible[i] = 1;
  }
  visible[0] = 0;
  EdgeAttributes edges;
  edges.colorIndices = colors;
  edges.visibility = visible;
  SimplifierProbe probe(1);
  probe.emitMesh(3, 3, grid.data(), &edges, nullptr, nullptr);
  ASSERT_EQ(probe.sink.size(), 11u);
  const auto rowEdge = [](int r, int c) { return r * 2 + c; };
  const auto columnEdge = [](int r, int c) { return 6 + c * 2 + r; };
  for (const RecordedPrimitive& edge : probe.sink.primitives()) {
    const std::vector<int> ends = gridIndices(edge);
    ASSERT_EQ(ends.size(), 2u);
    const int r = ends[0] / 3;
    const int c = ends[0] % 3;
    const int number = ends[1] == ends[0] + 1 ? rowEdge(r, c) : columnEdge(r, c);
    EXPECT_NE(number, 0);
    EXPECT_EQ(edge.traits->color & 0xFFFF, colors[number]);
  }
  // The walk: face by face its row and column edge, then the last column, then the
  // last row.
  EXPECT_EQ(gridIndices(probe.sink[0]), (std::vector<int>{0, 3}));
  EXPECT_EQ(gridIndices(probe.sink[7]), (std::vector<int>{2, 5}));
  EXPECT_EQ(gridIndices(probe.sink[8]), (std::vector<int>{5, 8}));
  EXPECT_EQ(gridIndices(probe.sink[10]), (std::vector<int>{7, 8}));

  // Face attributes alone: each face's closed outline.
  std::uint16_t faceColors[] = {1, 2, 3, 4};
  FaceAttributes faces;
  faces.colorIndices = faceColors;
  SimplifierProbe outlines(1);
  outlines.emitMesh(3, 3, grid.data(), nullptr, &faces, nullptr);
  ASSERT_EQ(outlines.sink.size(), 4u);
  EXPECT_EQ(gridIndices(outlines.sink[3]), (std::vector<int>{4, 5, 8, 7, 4}));
  EXPECT_EQ(outlines.sink[3].traits->color & 0xFFFF, 4u);

  // Geometry on a layer that is not shown draws nothing even when visible.
  SimplifierProbe hidden(1);
  hidden.context.hiddenFlags = kTraitsNotShown;
  hidden.emitMesh(3, 3, grid.data(), nullptr, &faces, nullptr);
  EXPECT_EQ(hidden.sink.size(), 0u);
}

TEST(SimplifierShellTest, SmoothShadingGivesTheSeamOfAClosedCylinderOneNormal)
{
  // Two rings of five columns; the last column repeats the first.
  std::vector<QvGePoint3d> cylinder;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 5; ++c)
      cylinder.emplace_back(std::cos(c * kGePi / 2), std::sin(c * kGePi / 2), r);
  cylinder[4] = cylinder[0];
  cylinder[9] = cylinder[5];
  SimplifierProbe probe(4, kFillAlways);
  probe.emitMesh(2, 5, cylinder.data(), nullptr, nullptr, nullptr);
  ASSERT_EQ(probe.meshNormals.size(), 10u);
  for (int r = 0; r < 2; ++r) {
    const QvGeVector3d& first = probe.meshNormals[r * 5];
    const QvGeVector3d& last = probe.meshNormals[r * 5 + 4];
    EXPECT_NEAR((first - last).norm(), 0.0, 1e-12) << r;
    EXPECT_NEAR(first.norm(), 1.0, 1e-12);
    // Radial, in the plane of the ring.
    EXPECT_NEAR(std::abs(first.x), 1.0, 1e-12);
  }
  // Flat shading computes none.
  SimplifierProbe flat(3, kFillAlways);
  flat.emitMesh(2, 5, cylinder.data(), nullptr, nullptr, nullptr);
  EXPECT_TRUE(flat.meshNormals.empty());
}

TEST(SimplifierShellTest, AnAbortStopsTheWalkAtOnce)
{
  const std::vector<QvGePoint3d> grid = grid3x3();
  SimplifierProbe probe(1);
  probe.context.abort = [&] { return probe.sink.size() >= 2; };
  probe.emitMesh(3, 3, grid.data(), nullptr, nullptr, nullptr);
  EXPECT_EQ(probe.sink.size(), 2u);
  probe.sink.clear();
  const std::int32_t faces[] = {3, 0, 1, 3, 3, 1, 4, 3, 3, 4, 5, 8};
  probe.emitShell(9, grid.data(), 12, faces, nullptr, nullptr, nullptr);
  EXPECT_LE(probe.sink.size(), 3u);
}

TEST(SimplifierShellTest, ShellFacesAreTriangulatedAroundTheirHoles)
{
  const QvGePoint3d points[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
  {
    // Three vertices go straight to one triangle.
    SimplifierProbe probe(0, kFillAlways);
    const std::int32_t faces[] = {3, 0, 1, 2};
    probe.emitShell(8, points, 4, faces, nullptr, nullptr, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polygon");
    EXPECT_EQ(probe.sink[0].points, (std::vector<QvGePoint3d>{points[0], points[1], points[2]}));
  }
  {
    SimplifierProbe probe(0, kFillAlways);
    const std::int32_t faces[] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
    probe.emitShell(8, points, 10, faces, nullptr, nullptr, nullptr);
    ASSERT_GE(probe.sink.size(), 8u);
    double area = 0.0;
    for (const RecordedPrimitive& triangle : probe.sink.primitives()) {
      ASSERT_EQ(triangle.kind, RecordedPrimitive::Polygon);
      area += triangleArea(triangle);
      // No triangle reaches into the hole.
      const QvGePoint3d& a = triangle.points[0];
      const QvGePoint3d& b = triangle.points[1];
      const QvGePoint3d& c = triangle.points[2];
      const QvGePoint3d centroid((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0);
      EXPECT_FALSE(centroid.x > 1 && centroid.x < 3 && centroid.y > 1 && centroid.y < 3);
    }
    EXPECT_NEAR(area, 12.0, 1e-9);
  }
  {
    // A normal against the winding is still the one the triangles carry.
    SimplifierProbe probe(0, kFillAlways);
    const std::int32_t faces[] = {4, 0, 1, 2, 3};
    const QvGeVector3d down(0, 0, -1);
    const QvGeVector3d up(0, 0, 1);
    for (const QvGeVector3d* normal : {&down, &up}) {
      FaceAttributes attributes;
      attributes.normals = normal;
      probe.sink.clear();
      probe.emitShell(8, points, 5, faces, nullptr, &attributes, nullptr);
      ASSERT_EQ(probe.sink.size(), 2u);
      for (const RecordedPrimitive& triangle : probe.sink.primitives())
        EXPECT_EQ(triangle.normal, std::optional<QvGeVector3d>(*normal));
    }
  }
  {
    // A face of no area draws nothing.
    SimplifierProbe probe(0, kFillAlways);
    const QvGePoint3d line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const std::int32_t faces[] = {4, 0, 1, 2, 3};
    probe.emitShell(4, line, 5, faces, nullptr, nullptr, nullptr);
    EXPECT_EQ(probe.sink.size(), 0u);
  }
}

TEST(SimplifierShellTest, AHiddenShellFaceStillCountsItsEdges)
{
  const QvGePoint3d points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
  // Three faces of 4, 3 and 3 edges.
  const std::int32_t faces[] = {4, 0, 1, 2, 3, 3, 1, 4, 5, 3, 1, 5, 2};
  std::uint8_t faceVisible[] = {1, 0, 1};
  FaceAttributes faceAttributes;
  faceAttributes.visibility = faceVisible;
  std::uint16_t edgeColors[10];
  for (int i = 0; i < 10; ++i)
    edgeColors[i] = std::uint16_t(20 + i);
  EdgeAttributes edgeAttributes;
  edgeAttributes.colorIndices = edgeColors;
  SimplifierProbe probe(2, kFillAlways);
  probe.emitShell(6, points, 13, faces, &edgeAttributes, &faceAttributes, nullptr);
  // Faces 0 and 2 filled (two triangles and one), then their edges.
  ASSERT_EQ(probe.sink.kinds(),
            "polygon,polygon,polygon,polyline,polyline,polyline,polyline,polyline,polyline,polyline");
  EXPECT_EQ(probe.sink[2].points, (std::vector<QvGePoint3d>{points[1], points[5], points[2]}));
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(probe.sink[3 + k].traits->color & 0xFFFF, 20u + k);
  // Face 2's edges are 7, 8 and 9: face 1's three come before them.
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(probe.sink[7 + k].traits->color & 0xFFFF, 27u + k);
  EXPECT_EQ(probe.sink[9].points, (std::vector<QvGePoint3d>{points[2], points[1]}));

  // Without edge attributes each loop is its run and its closing edge.
  SimplifierProbe plain(1);
  plain.emitShell(6, points, 13, faces, nullptr, &faceAttributes, nullptr);
  ASSERT_EQ(plain.sink.size(), 4u);
  EXPECT_EQ(plain.sink[0].points, (std::vector<QvGePoint3d>{points[0], points[1], points[2], points[3]}));
  EXPECT_EQ(plain.sink[1].points, (std::vector<QvGePoint3d>{points[0], points[3]}));
}

TEST(SimplifierShellTest, FaceListsFromAFileAreCheckedBeforeAnyWalk)
{
  const struct
  {
    std::vector<std::int32_t> list;
    int code;
  } cases[] = {
      {{4, 0, 1, 2, 3, -3, 0, 1, 2}, eOk},    {{}, eOk},
      {{4, 0, 1, 2, 6}, eInvalidInput},       {{4, 0, 1, 2, -1}, eInvalidInput},
      {{5, 0, 1, 2, 3}, eInvalidInput},       {{-3, 0, 1, 2}, eInvalidInput},
      {{3, 0, 1, 2, INT_MIN}, eInvalidInput}, {{3, 0, 1, 2, INT_MAX}, eInvalidInput},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorCodeOf([&] { checkShellFaceList(6, std::int32_t(c.list.size()), c.list.data()); }), c.code)
        << c.list.size();
  EXPECT_EQ(errorCodeOf([] { checkShellFaceList(-1, 0, nullptr); }), eInvalidInput);

  // The walks themselves never read past the list: a loop that runs over its end
  // ends the walk.
  const QvGePoint3d points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const std::int32_t truncated[] = {3, 0, 1, 2, 3, 0, 1};
  SimplifierProbe probe(1);
  probe.emitShell(3, points, 7, truncated, nullptr, nullptr, nullptr);
  EXPECT_EQ(probe.sink.size(), 2u);
}

TEST(SimplifierShellTest, FacesAsPolygonsGoWholeOrAsNumberedTriangles)
{
  const QvGePoint3d points[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {3, 1, 0}, {2, 3, 0}};
  const std::int32_t faces[] = {4, 0, 1, 2, 3, -3, 4, 5, 6, 3, 0, 1, 2};
  SimplifierProbe probe(1);
  probe.recordEmits({RecordedPrimitive::Shell});
  probe.setVertexData(7, points, nullptr);
  probe.sinkShellFacesAsPolygons(13, faces, nullptr, 4);
  // The face with a hole comes as triangles (other pieces of the tessellation are
  // left out), the plain triangle whole.
  ASSERT_GE(probe.sink.size(), 2u);
  double area = 0.0;
  for (std::size_t i = 0; i + 1 < probe.sink.size(); ++i) {
    ASSERT_EQ(probe.sink[i].points.size(), 3u);
    const std::vector<QvGePoint3d>& p = probe.sink[i].points;
    area += (p[1] - p[0]).cross(p[2] - p[0]).norm() / 2;
  }
  EXPECT_GT(area, 0.0);
  EXPECT_LE(area, 16.0 - 2.0 + 1e-9);
  EXPECT_EQ(probe.sink.last().points, (std::vector<QvGePoint3d>{points[0], points[1], points[2]}));
}

} // namespace
