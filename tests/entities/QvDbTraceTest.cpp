#include "entities/QvDbTrace.h"

#include "entities/QvDbFace.h"
#include "EntityFilingSupport.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"

namespace {

const QvGeVector3d kTilted = QvGeVector3d(0.0, 0.6, 0.8);

bool sameCorner(const QvGePoint3d& a, const QvGePoint3d& b)
{
  return a.coincides(b, QvGeTolerance(1e-9, 1e-9));
}

class QvDbTraceTest : public EntityFilingTest
{
protected:
  // A solid or trace on a tilted plane with a thickness; corners given in its plane.
  template <class T>
  QvSmartPtr<T> tiltedQuad()
  {
    QvSmartPtr<T> entity = added<T>();
    entity->setNormal(kTilted);
    entity->setThickness(2.5);
    const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(kTilted);
    const QvGePoint3d plane[4] = {{1, 2, 3}, {5, 2, 3}, {1, 6, 3}, {5, 7, 3}};
    for (int i = 0; i < 4; ++i)
      entity->putCornerPoint(i, multiplyMatrixPoint(frame, plane[i]));
    return entity;
  }
  template <class T>
  static void expectSameQuad(const T* read, const T* source)
  {
    EXPECT_TRUE(read->normal().isEqualWithin(source->normal()));
    EXPECT_DOUBLE_EQ(read->thickness(), source->thickness());
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(sameCorner(read->getPointAt(i), source->getPointAt(i))) << "corner " << i;
  }
};

TEST_F(QvDbTraceTest, EveryDwgVersionAndDxfFormKeepsTheCorners)
{
  QvSmartPtr<QvDbSolid> solid = tiltedQuad<QvDbSolid>();
  QvSmartPtr<QvDbTrace> trace = tiltedQuad<QvDbTrace>();
  for (int version : kDwgVersions) {
    expectSameQuad(throughDwgFile(solid.get(), version).get(), solid.get());
    expectSameQuad(throughDwgFile(trace.get(), version).get(), trace.get());
  }
  expectSameQuad(copyThroughFiler(solid.get()).get(), solid.get());
  solid = reopened(solid);
  trace = reopened(trace);
  for (DxfEncoding form : {DxfEncoding::Text, DxfEncoding::Binary})
    for (int version : {kDwgR2000, kDwgR12}) {
      expectSameQuad(throughDxf(solid.get(), version, form).get(), solid.get());
      expectSameQuad(throughDxf(trace.get(), version, form).get(), trace.get());
    }
}

TEST_F(QvDbTraceTest, DxfCarriesCornersInThePlaneAndTheOldestFormDropsTheNormal)
{
  QvSmartPtr<QvDbSolid> solid = tiltedQuad<QvDbSolid>();
  solid = reopened(solid);
  const FileRecord current = recordsOf(writtenDxf(solid.get(), kDwgR2000)).at(0);
  EXPECT_EQ(current.text(100), "AcDbEntity");
  EXPECT_EQ(current.find(100, 1)->value, "AcDbTrace");
  EXPECT_NEAR(current.real(11), 5.0, 1e-9);
  EXPECT_NEAR(current.real(32), 3.0, 1e-9);
  EXPECT_NEAR(current.real(220), 0.6, 1e-15);
  const FileRecord oldest = recordsOf(writtenDxf(solid.get(), kDwgAC1004)).at(0);
  EXPECT_NEAR(oldest.real(38), 3.0, 1e-9);
  EXPECT_EQ(oldest.find(30), nullptr);
  EXPECT_EQ(oldest.find(210), nullptr);
}

// Cut from the samples: an R12 record whose 38 overrides its corners' z, and a current
// record whose later corners take the first corner's z.
TEST_F(QvDbTraceTest, ReadersTakeTheElevationOfTheFileForm)
{
  openDxf(kDwgR12, DxfEncoding::Text,
          "0\nSOLID\n8\n0\n10\n1.0\n20\n2.0\n30\n7.0\n11\n3.0\n21\n2.0\n31\n9.0\n12\n1.0\n22\n4.0\n"
          "13\n3.0\n23\n4.0\n38\n5.0\n0\nEOF\n");
  QvSmartPtr<QvDbSolid> r12 = readRecord<QvDbSolid>();
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(r12->getPointAt(i).z, 5.0);

  openDxf(kDwgR2000, DxfEncoding::Text,
          "0\nSOLID\n100\nAcDbEntity\n8\n0\n100\nAcDbTrace\n11\n3.0\n21\n2.0\n31\n9.0\n10\n1.0\n20\n2.0\n"
          "30\n7.0\n12\n1.0\n22\n4.0\n32\n8.0\n0\nEOF\n");
  QvSmartPtr<QvDbSolid> current = readRecord<QvDbSolid>();
  EXPECT_DOUBLE_EQ(current->getPointAt(1).z, 0.0);
  EXPECT_DOUBLE_EQ(current->getPointAt(2).z, 7.0);
}

TEST_F(QvDbTraceTest, CornerIndexFourIsInvalid)
{
  QvSmartPtr<QvDbSolid> solid = added<QvDbSolid>();
  QvSmartPtr<QvDbFace> face = added<QvDbFace>();
  EXPECT_EQ(errorCodeOf([&] { solid->putCornerPoint(4, QvGePoint3d(1, 1, 1)); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { face->putCornerPoint(4, QvGePoint3d(1, 1, 1)); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { face->isEdgeVisibleAt(4); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { solid->putCornerPoint(-1, QvGePoint3d(1, 1, 1)); }), eInvalidIndex);
  EXPECT_TRUE(solid->getPointAt(3).coincides(QvGePoint3d::originPoint));
}

TEST_F(QvDbTraceTest, TransformsScaleTheThicknessAndExtentsCoverTheExtrusion)
{
  QvSmartPtr<QvDbTrace> trace = added<QvDbTrace>();
  const QvGePoint3d corners[4] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {4, 3, 0}};
  for (int i = 0; i < 4; ++i)
    trace->putCornerPoint(i, corners[i]);
  trace->setThickness(1.0);
  EXPECT_EQ(trace->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint)), eOk);
  EXPECT_DOUBLE_EQ(trace->thickness(), 2.0);
  EXPECT_TRUE(sameCorner(trace->getPointAt(3), QvGePoint3d(8, 6, 0)));
  QvGeExtents3d extents;
  ASSERT_EQ(trace->geometricExtents(extents), eOk);
  EXPECT_TRUE(sameCorner(extents.maxPoint(), QvGePoint3d(8, 6, 2)));
  EXPECT_TRUE(sameCorner(extents.minPoint(), QvGePoint3d(0, 0, 0)));
}

TEST_F(QvDbTraceTest, AuditRepairsANormalOfWrongLength)
{
  QvSmartPtr<QvDbSolid> solid = added<QvDbSolid>();
  solid->traceImpl()->normal = QvGeVector3d(0.0, 0.0, 3.0);
  QvDbAuditInfo info;
  info.setRepairsErrors(true);
  solid->traceImpl()->audit(&info);
  EXPECT_EQ(info.errorsFound(), 1);
  EXPECT_TRUE(solid->normal().isEqualWithin(QvGeVector3d::zAxisVector));
}

}

// Solids and traces draw one shell: flat, or the prism of their thickness, with the faces
// over the corners in perimeter order.
using QvDbTraceDrawingTest = EntityDrawingTest;

TEST_F(QvDbTraceDrawingTest, ShellsWalkTheCornersInPerimeterOrder)
{
  const QvGePoint3d square[4] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {4, 3, 0}};
  const QvGePoint3d triangle[4] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, 0}};
  const QvGeVector3d lifted(0, 0, 2);
  struct Case
  {
    const char* name;
    bool solid;
    const QvGePoint3d* corners;
    double thickness;
    std::vector<QvGePoint3d> vertices;
    std::vector<std::int32_t> faces;
  };
  const auto up = [&](const QvGePoint3d& p) { return p + lifted; };
  const QvGePoint3d o = QvGePoint3d::originPoint;
  const Case cases[] = {
      {"flat trace", false, square, 0.0, {square[0], square[1], square[2], square[3]}, {4, 0, 1, 3, 2}},
      {"thin trace", false, square, 1e-10, {square[0], square[1], square[2], square[3]}, {4, 0, 1, 3, 2}},
      {"thick trace",
       false,
       square,
       2.0,
       {square[0], square[1], square[2], square[3], up(square[0]), up(square[1]), up(square[2]), up(square[3])},
       {4, 0, 1, 3, 2, 4, 0, 1, 5, 4, 4, 4, 5, 7, 6, 4, 2, 3, 7, 6, 4, 0, 4, 6, 2, 4, 1, 5, 7, 3}},
      {"flat solid", true, square, 0.0, {square[0], square[1], square[3], square[2]}, {4, 0, 1, 2, 3}},
      {"thick solid",
       true,
       square,
       2.0,
       {square[0], square[1], square[3], square[2], up(square[0]), up(square[1]), up(square[3]), up(square[2])},
       {4, 0, 1, 2, 3, 4, 0, 1, 5, 4, 4, 4, 5, 6, 7, 4, 2, 3, 7, 6, 4, 0, 3, 7, 4, 4, 1, 2, 6, 5}},
      {"flat triangle", true, triangle, 0.0, {triangle[0], triangle[1], triangle[2]}, {3, 0, 1, 2}},
      {"thick triangle",
       true,
       triangle,
       2.0,
       {triangle[0], triangle[1], triangle[2], o, up(triangle[0]), up(triangle[1]), up(triangle[2]), o},
       {3, 0, 1, 2, 4, 0, 1, 5, 4, 4, 0, 2, 6, 4, 4, 1, 2, 6, 5, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    QvSmartPtr<QvDbTraceBase> entity;
    if (c.solid)
      entity = QvDbSolid::instantiate();
    else
      entity = QvDbTrace::instantiate();
    for (int i = 0; i < 4; ++i)
      entity->putCornerPoint(i, c.corners[i]);
    entity->setThickness(c.thickness);
    draw(entity.get());
    ASSERT_EQ(sink.kinds(), "shell") << c.name;
    const RecordedPrimitive& shell = sink.last();
    EXPECT_EQ(shell.faceList, c.faces) << c.name;
    ASSERT_EQ(shell.points.size(), c.vertices.size()) << c.name;
    for (std::size_t k = 0; k < c.vertices.size(); ++k)
      EXPECT_TRUE(sameCorner(shell.points[k], c.vertices[k])) << c.name << " vertex " << k;
  }
}
