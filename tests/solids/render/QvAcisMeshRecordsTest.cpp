// The records of the shaded mesh: the cache's drawing and transform, face normals,
// degenerate triangles, reversed shells, the record pools, parameter edges and the
// colour scope.
#include "RenderTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "solids/render/QvAcisMeshRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using MeshRecordsTest = RenderTest;

// A part of two triangles on four points in the plane z = 0.
MeshPart twoTriangles()
{
  MeshPart part;
  part.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  part.faceList = {3, 0, 1, 2, 3, 0, 2, 3};
  part.edgeVisibility = {1, 0, 2, 0, 1, 1};
  return part;
}

} // namespace

// A then B applied to the cache draw its points as B(A(p)): the second matrix comes
// after the first, whatever transform the cache had.
TEST_F(MeshRecordsTest, CacheTransformsApplyInTheOrderGiven)
{
  const QvGeMatrix4x4 stored = QvGeMatrix4x4::translationOf(QvGeVector3d(10, 10, 7.5));
  const QvGeMatrix4x4 a = QvGeMatrix4x4::rotationOf(std::numbers::pi / 2, QvGeVector3d(0, 0, 1), QvGePoint3d());
  const QvGeMatrix4x4 b = QvGeMatrix4x4::translationOf(QvGeVector3d(5, 0, 0));
  ASSERT_FALSE((a * b).equalWithin(b * a));

  MeshCache cache;
  cache.parts.push_back(twoTriangles());
  cache.transform = stored;
  cache.transformBy(a);
  cache.transformBy(b);
  record([&](QvGiWorldDraw& draw) {
    cache.draw(draw);
    return true;
  });
  ASSERT_EQ(sink.kinds(), "shell");
  const std::vector<QvGePoint3d>& drawn = sink[0].points;
  ASSERT_EQ(drawn.size(), 4u);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    QvGePoint3d expected = cache.parts[0].vertices[i];
    expected.applyMatrix(stored);
    expected.applyMatrix(a);
    expected.applyMatrix(b);
    EXPECT_TRUE(drawn[i].coincides(expected)) << i;
  }
  // Drawn with the faces turned: (n, a, z, ..., b).
  EXPECT_EQ(sink[0].faceList, (std::vector<std::int32_t>{3, 0, 2, 1, 3, 0, 3, 2}));
  EXPECT_TRUE(vectorizer.modelToWorldMatrix().equalWithin(QvGeMatrix4x4::identityMatrix));
}

TEST_F(MeshRecordsTest, ReversedShellKeepsEachEdgeAttributeOnItsEdge)
{
  const std::int32_t faceList[] = {3, 0, 1, 2, 3, 2, 3, 4};
  const std::uint8_t visibility[] = {10, 11, 12, 13, 14, 15};
  EdgeAttributes edges;
  edges.visibility = visibility;
  const EdgeAttributes* reversedEdges = &edges;
  const std::int32_t* reversedFaces = faceList;
  ReversedShellData reversed;
  reversed.reverseEdgeData(8, faceList, reversedEdges);
  reversed.reverseFaceList(8, reversedFaces);
  EXPECT_EQ(std::vector<std::int32_t>(reversedFaces, reversedFaces + 8),
            (std::vector<std::int32_t>{3, 0, 2, 1, 3, 2, 4, 3}));
  EXPECT_EQ(std::vector<std::uint8_t>(reversedEdges->visibility, reversedEdges->visibility + 6),
            (std::vector<std::uint8_t>{12, 11, 10, 15, 14, 13}));
  EXPECT_EQ(reversedEdges->colorIndices, nullptr);

  // A count running past the list is an index error, not a read beyond it.
  const std::int32_t damaged[] = {3, 0, 1, 7, 2};
  const std::int32_t* list = damaged;
  EXPECT_EQ(errorCodeOf([&] { reversed.reverseFaceList(5, list); }), eInvalidIndex);
}

TEST_F(MeshRecordsTest, FaceNormalsAndDegenerateTriangles)
{
  MeshPart part = twoTriangles();
  part.computeFaceNormals();
  ASSERT_EQ(part.faceNormals.size(), 2u);
  // (A - B) x (C - B) for (0, 1, 2): unit x-minus times unit y.
  EXPECT_TRUE(part.faceNormals[0].isEqualWithin(QvGeVector3d(0, 0, -1)));
  part.faceNormals[1] = QvGeVector3d(7, 7, 7);
  part.computeFaceNormals();
  EXPECT_TRUE(part.faceNormals[1].isEqualWithin(QvGeVector3d(7, 7, 7))) << "filled normals stay";

  MeshPart degenerate;
  degenerate.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  degenerate.faceList = {3, 0, 1, 1, 3, 0, 1, 2};
  degenerate.computeFaceNormals();
  EXPECT_TRUE(degenerate.faceNormals[0].isZeroLength());
  degenerate.edgeVisibility = {1, 2, 0, 0, 1, 2};
  degenerate.edgeNeighbors = {-1, -1, -1, 5, 6, 7};
  MeshCache cache;
  degenerate.removeDegenerateTriangles(&cache);
  EXPECT_EQ(degenerate.faceList, (std::vector<std::int32_t>{3, 0, 1, 2}));
  EXPECT_EQ(degenerate.faceNormals.size(), 1u);
  EXPECT_EQ(degenerate.edgeVisibility, (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_EQ(degenerate.edgeNeighbors, (std::vector<std::int32_t>{5, 6, 7}));

  // An index outside the vertices is an index error.
  MeshPart outside;
  outside.vertices = {{0, 0, 0}};
  outside.faceList = {3, 0, 1, 9};
  EXPECT_EQ(errorCodeOf([&] { outside.computeFaceNormals(); }), eInvalidIndex);
}

TEST_F(MeshRecordsTest, PoolRecordsStayWhereTheyWereHandedOut)
{
  RecordPool<wrParamVertex> pool(0, 50);
  std::vector<wrParamVertex*> handed;
  for (int i = 0; i < 51; ++i) {
    handed.push_back(pool.allocate());
    handed.back()->index = i;
  }
  EXPECT_EQ(pool.pageCount(), 2u);
  for (int i = 0; i < 51; ++i)
    EXPECT_EQ(handed[std::size_t(i)]->index, i);

  // Edges take their place around both ends by outgoing angle.
  RecordPool<wrParamEdge> edges(4, 4);
  wrParamVertex* centre = pool.allocate();
  wrParamVertex* east = pool.allocate();
  wrParamVertex* north = pool.allocate();
  wrParamVertex* west = pool.allocate();
  east->uv = QvGePoint2d(1, 0);
  north->uv = QvGePoint2d(0, 1);
  west->uv = QvGePoint2d(-1, 0);
  wrParamEdge* toWest = edges.allocate(centre, west, 2);
  wrParamEdge* fromEast = edges.allocate(east, centre, 2);
  wrParamEdge* toNorth = edges.allocate(centre, north, 2);
  EXPECT_NEAR(fromEast->angle, std::numbers::pi, 1e-12);
  EXPECT_NEAR(fromEast->outgoingAngle(centre), 0.0, 1e-12);
  EXPECT_EQ(centre->edges, (std::vector<wrParamEdge*>{fromEast, toNorth, toWest}));
  toNorth->addTriangle(4);
  toNorth->addTriangle(9);
  EXPECT_EQ(toNorth->leftTriangle, 4);
  EXPECT_EQ(toNorth->rightTriangle, 9);
}

TEST_F(MeshRecordsTest, ColourScopeOfNoColourLeavesTheTraits)
{
  record([&](QvGiWorldDraw& draw) {
    QvGiSubEntityTraits& traits = draw.traitsInterface();
    traits.setColorIndex(3);
    const std::uint32_t before = traits.packedColor();
    {
      SubEntityColorScope none(std::uint32_t(kColorNone) << 24, traits);
      EXPECT_EQ(traits.packedColor(), before);
      SubEntityColorScope unset((std::uint32_t(kColorByACI) << 24) | kColorIndexNone, traits);
      EXPECT_EQ(traits.packedColor(), before);
    }
    EXPECT_EQ(traits.packedColor(), before);
    {
      SubEntityColorScope red((std::uint32_t(kColorByColor) << 24) | 0xff0000, traits);
      EXPECT_EQ(traits.packedColor(), (std::uint32_t(kColorByColor) << 24) | 0xff0000);
    }
    EXPECT_EQ(traits.packedColor(), before);
    return true;
  });
}
