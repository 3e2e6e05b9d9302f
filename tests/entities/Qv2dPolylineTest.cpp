#include "entities/QvDb2dPolyline.h"

#include "entities/QvDb2dVertex.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbFace.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolygonMesh.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbSequenceEnd.h"
#include "EntityFilingSupport.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiBaseVectorizer.h"

#include <algorithm>
#include <cmath>

namespace {

struct VertexData
{
  double x;
  double y;
  double bulge = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
  std::uint8_t flags = 0;
};

class Qv2dPolylineTest : public EntityFilingTest
{
protected:
  QvSmartPtr<QvDb2dPolyline> polyline(std::initializer_list<VertexData> vertices, bool closed)
  {
    QvSmartPtr<QvDb2dPolyline> polyline = added<QvDb2dPolyline>();
    for (const VertexData& data : vertices) {
      QvSmartPtr<QvDb2dVertex> vertex = QvDb2dVertex::instantiate();
      vertex->putVertexPosition(QvGePoint3d(data.x, data.y, 0.0));
      vertex->setBulge(data.bulge);
      vertex->setStartWidth(data.startWidth);
      vertex->setEndWidth(data.endWidth);
      vertex->setFlags(data.flags);
      polyline->addVertexEntity(vertex.get());
    }
    if (closed)
      polyline->makeClosed();
    return reopened(polyline);
  }
  static std::vector<QvSmartPtr<QvDb2dVertex>> verticesOf(const QvDb2dPolyline* polyline)
  {
    std::vector<QvSmartPtr<QvDb2dVertex>> vertices;
    for (const QvSmartPtr<QvDbEntity>& member : polyline->poly2dImpl()->openMembers(kForRead))
      vertices.emplace_back(kQvNoCheck, member.get());
    return vertices;
  }
  // The sample's polyline read from its DXF records with its vertices and SEQEND.
  QvSmartPtr<QvDb2dPolyline> samplePolyline(const std::string& handle, int vertices)
  {
    openDxf(kDwgR2000, DxfEncoding::Text, cutSequence("2000/PolyLine2D.dxf", handle));
    std::vector<QvRxClass*> classes(std::size_t(vertices), QvDb2dVertex::classDescriptor());
    classes.push_back(QvDbSequenceEnd::classDescriptor());
    controller->expect(classes);
    return readRecord<QvDb2dPolyline>();
  }
};

// The donut of PolyLine2D (block _DOT): closed, default widths 0.5 that its two vertices
// leave out, each vertex with bulge 1: two half circles of radius 0.25 about the origin.
TEST_F(Qv2dPolylineTest, SampleDonutTakesDefaultWidthsAndMeasuresAsTwoHalfCircles)
{
  QvSmartPtr<QvDb2dPolyline> donut = samplePolyline("1FF", 2);
  EXPECT_TRUE(donut->isClosed());
  EXPECT_EQ(donut->defaultStartWidth(), 0.5);
  const std::vector<QvSmartPtr<QvDb2dVertex>> vertices = verticesOf(donut.get());
  ASSERT_EQ(vertices.size(), 2u);
  for (const QvSmartPtr<QvDb2dVertex>& vertex : vertices) {
    EXPECT_EQ(vertex->startWidth(), 0.5);
    EXPECT_EQ(vertex->endWidth(), 0.5);
    EXPECT_EQ(vertex->bulge(), 1.0);
  }
  EXPECT_FALSE(donut->poly2dImpl()->sequenceEndId.isNullId());

  double value = 0.0;
  QvGePoint3d point;
  ASSERT_EQ(donut->endParameter(value), eOk);
  EXPECT_EQ(value, 2.0);
  // Bulge 1: the half circle's farthest point from its chord, and half the circumference.
  ASSERT_EQ(donut->pointForParameter(0.5, point), eOk);
  EXPECT_TRUE(point.coincides(QvGePoint3d(0.0, -0.25, 0.0)));
  ASSERT_EQ(donut->distanceForParameter(1.0, value), eOk);
  EXPECT_NEAR(value, kGePi * 0.25, 1e-12);
  ASSERT_EQ(donut->parameterForDistance(kGePi * 0.375, value), eOk);
  EXPECT_NEAR(value, 1.5, 1e-12);
  ASSERT_EQ(donut->pointForParameter(2.0, point), eOk);
  EXPECT_TRUE(point.coincides(QvGePoint3d(-0.25, 0.0, 0.0)));
  EXPECT_EQ(donut->pointForParameter(2.5, point), eInvalidInput);
  // The closing segment's bulge counts: the whole circle.
  ASSERT_EQ(donut->areaOut(value), eOk);
  EXPECT_NEAR(value, kGePi * 0.0625, 1e-12);

  // Explode drops the widths: two arcs of the circle.
  QvArray<QvRxObjectPtr> pieces;
  ASSERT_EQ(donut->explode(pieces), eOk);
  ASSERT_EQ(pieces.length(), 2u);
  for (const QvRxObjectPtr& piece : pieces) {
    const QvSmartPtr<QvDbArc> arc(kQvNoCheck, piece.get());
    ASSERT_TRUE(arc);
    EXPECT_TRUE(arc->center().coincides(QvGePoint3d::originPoint));
    EXPECT_NEAR(arc->radius(), 0.25, 1e-12);
    EXPECT_NEAR(std::remainder(arc->endAngle() - arc->startAngle() - kGePi, 2 * kGePi), 0.0, 1e-12);
  }
}

// PolyLine2D's open polyline (block _OPEN30): widths 0.15 given once, on the header.
TEST_F(Qv2dPolylineTest, VerticesWithoutWidthsTakeTheDefaultWidths)
{
  QvSmartPtr<QvDb2dPolyline> open = samplePolyline("1EF", 2);
  EXPECT_FALSE(open->isClosed());
  for (const QvSmartPtr<QvDb2dVertex>& vertex : verticesOf(open.get())) {
    EXPECT_EQ(vertex->startWidth(), 0.15);
    EXPECT_EQ(vertex->endWidth(), 0.15);
  }
  // Written back, the vertices leave out the widths equal to the defaults.
  const std::string text = writtenDxf(reopened(open).get(), kDwgR2000);
  EXPECT_EQ(text.find("\n 40\n", text.find("VERTEX")), std::string::npos);
}

TEST_F(Qv2dPolylineTest, FilingKeepsHeaderAndVerticesInEveryForm)
{
  QvSmartPtr<QvDb2dPolyline> source = polyline({{0, 0, 0.5, 1, 2, 0}, {4, 0, 0, 3, 3, 1}, {4, 3, -1, 0, 0, 0}}, true);
  {
    QvSmartPtr<QvDb2dPolyline> writable(source->objectImpl()->objectId().openObjectOrThrow(kForWrite).get());
    writable->setNormal(QvGeVector3d(0, 0, -2));
    writable->putElevation(7.5);
    writable->setThickness(1.25);
    writable->setDefaultStartWidth(0.5);
    writable->setPolyType(k2dFitCurvePoly);
  }
  source = reopened(source);
  const auto expectSame = [&](const QvDb2dPolyline* read, const std::string& form) {
    SCOPED_TRACE(form);
    EXPECT_TRUE(read->isClosed());
    EXPECT_EQ(read->polyType(), k2dFitCurvePoly);
    EXPECT_TRUE(read->normal() == QvGeVector3d(0, 0, -1));
    EXPECT_EQ(read->elevation(), 7.5);
    EXPECT_EQ(read->thickness(), 1.25);
    EXPECT_EQ(read->defaultStartWidth(), 0.5);
    const auto expected = verticesOf(source.get());
    const auto actual = verticesOf(read);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_TRUE(actual[i]->position().coincides(expected[i]->position()));
      EXPECT_EQ(actual[i]->bulge(), expected[i]->bulge());
      EXPECT_EQ(actual[i]->startWidth(), expected[i]->startWidth());
      EXPECT_EQ(actual[i]->endWidth(), expected[i]->endWidth());
      EXPECT_EQ(actual[i]->vertexType(), expected[i]->vertexType());
    }
  };
  for (int version : kDwgVersions)
    expectSame(throughDwgFile(source.get(), version).get(), "DWG " + std::to_string(version));
  QvRxClass* vertex = QvDb2dVertex::classDescriptor();
  for (DxfEncoding form : {DxfEncoding::Text, DxfEncoding::Binary})
    for (int version : {kDwgR2000, kDwgR12}) {
      const std::string bytes = writtenDxf(source.get(), version, form);
      openDxf(version, form, bytes);
      controller->expect({vertex, vertex, vertex, QvDbSequenceEnd::classDescriptor()});
      expectSame(readRecord<QvDb2dPolyline>().get(), "DXF " + std::to_string(version));
    }
}

// Equal widths other than 0 travel as one negative double in drawing files only.
TEST_F(Qv2dPolylineTest, EqualWidthsTakeTheShortFormInDrawingFiles)
{
  const auto bitsOf = [&](double startWidth, double endWidth) {
    QvSmartPtr<QvDb2dVertex> vertex = added<QvDb2dVertex>();
    vertex->setStartWidth(startWidth);
    vertex->setEndWidth(endWidth);
    QvSmartPtr<QvDbFilerController> fileController = QvRxObjectImpl<QvDbFilerController>::createObject();
    fileController->setFileVersion(kDwgR2000, 0);
    fileController->setDatabase(database.get());
    QvSmartPtr<SplitDwgFileStream> stream = QvRxObjectImpl<SplitDwgFileStream>::createObject();
    stream->setController(fileController.get());
    vertex->writeDwgData(stream.get());
    return stream->rewind();
  };
  // A bit double of 2 takes 66 bits, of 0 two.
  EXPECT_EQ(bitsOf(2, 3) - bitsOf(2, 2), 66u);
  EXPECT_EQ(bitsOf(3, 3) - bitsOf(0, 0), 62u);
  for (const auto& [start, end] : {std::pair{2.0, 2.0}, std::pair{3.0, 3.0}, std::pair{0.0, 5.0}, std::pair{4.0, 1.0}}) {
    QvSmartPtr<QvDb2dVertex> vertex = added<QvDb2dVertex>();
    vertex->setStartWidth(start);
    vertex->setEndWidth(end);
    for (int version : kDwgVersions) {
      QvSmartPtr<QvDb2dVertex> read = throughDwgFile(vertex.get(), version);
      EXPECT_EQ(read->startWidth(), start);
      EXPECT_EQ(read->endWidth(), end);
    }
    QvSmartPtr<QvDb2dVertex> copy = added<QvDb2dVertex>();
    throughCopyFiler(vertex.get(), copy.get(), kDwgR2000);
    EXPECT_EQ(copy->startWidth(), start);
    EXPECT_EQ(copy->endWidth(), end);
  }
}

// A LINE inside the vertex sequence is left out and reported to the load's audit; the
// sequence then ends at the end of the data when the SEQEND is missing.
TEST_F(Qv2dPolylineTest, AForeignEntityInTheSequenceIsLeftOutAndReported)
{
  const std::string text = "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n"
                           "0\nVERTEX\n8\n0\n10\n1\n20\n2\n30\n0\n"
                           "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
                           "0\nVERTEX\n8\n0\n10\n3\n20\n4\n30\n0\n"
                           "0\nEOF\n";
  openDxf(kDwgR12, DxfEncoding::Text, text);
  QvDbAuditInfo audit;
  controller->setAuditInfo(&audit);
  database->databaseImpl()->setFilerController(controller.get());
  QvRxClass* vertex = QvDb2dVertex::classDescriptor();
  controller->expect({vertex, QvDbLine::classDescriptor(), vertex});
  QvSmartPtr<QvDb2dPolyline> read = readRecord<QvDb2dPolyline>();
  database->databaseImpl()->setFilerController(nullptr);
  const auto vertices = verticesOf(read.get());
  ASSERT_EQ(vertices.size(), 2u);
  EXPECT_TRUE(vertices[1]->position().coincides(QvGePoint3d(3, 4, 0)));
  EXPECT_EQ(audit.errorsFound(), 1);
  EXPECT_EQ(audit.errorsFixed(), 1);
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->readString(), u"EOF");
}

// R12 records: group 38 is the elevation when no group 30 came; group 30 wins.
TEST_F(Qv2dPolylineTest, GroupThirtyEightGivesTheElevationWithoutGroupThirty)
{
  struct Case
  {
    const char* groups;
    double elevation;
  } const cases[] = {
      {"38\n5\n", 5.0},
      {"30\n2\n38\n5\n", 2.0},
      {"38\n0\n30\n3\n", 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    openDxf(kDwgR12, DxfEncoding::Text,
            std::string("0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n") + c.groups + "0\nSEQEND\n8\n0\n0\nEOF\n");
    controller->expect({QvDbSequenceEnd::classDescriptor()});
    EXPECT_EQ(readRecord<QvDb2dPolyline>()->elevation(), c.elevation);
  }
  openDxf(kDwgR12, DxfEncoding::Text, "0\nVERTEX\n8\n0\n10\n1\n20\n2\n38\n4\n70\n64\n0\nEOF\n");
  EXPECT_EQ(readRecord<QvDbPolygonMeshVertex>()->position().z, 4.0);
}

TEST_F(Qv2dPolylineTest, SplineFitCurvesMeasureTheFitVerticesOnly)
{
  // The control frame (0, 0) (10, 10) (20, 0) and the fit points it gave.
  QvSmartPtr<QvDb2dPolyline> spline =
      polyline({{0, 0, 0, 0, 0, kVertexSplineFit}, {0, 0, 0, 0, 0, kVertexControlPoint},
                {10, 5, 0, 0, 0, kVertexSplineFit}, {10, 10, 0, 0, 0, kVertexControlPoint},
                {20, 0, 0, 0, 0, kVertexSplineFit}, {20, 0, 0, 0, 0, kVertexControlPoint}},
               false);
  {
    QvSmartPtr<QvDb2dPolyline> writable(spline->objectImpl()->objectId().openObjectOrThrow(kForWrite).get());
    writable->setPolyType(k2dCubicSplinePoly);
  }
  double end = 0.0;
  double length = 0.0;
  double parameter = 0.0;
  QvGePoint3d point;
  ASSERT_EQ(spline->endParameter(end), eOk);
  EXPECT_EQ(end, 2.0);
  ASSERT_EQ(spline->distanceForParameter(end, length), eOk);
  EXPECT_NEAR(length, 2 * std::hypot(10.0, 5.0), 1e-12);
  ASSERT_EQ(spline->pointForParameter(1.0, point), eOk);
  EXPECT_TRUE(point.coincides(QvGePoint3d(10, 5, 0)));
  ASSERT_EQ(spline->parameterForPoint(QvGePoint3d(15, 2.5, 0), parameter), eOk);
  EXPECT_NEAR(parameter, 1.5, 1e-12);
  ASSERT_EQ(spline->parameterForDistance(length, parameter), eOk);
  EXPECT_NEAR(parameter, end, 1e-12);
  QvArray<QvRxObjectPtr> pieces;
  ASSERT_EQ(spline->explode(pieces), eOk);
  EXPECT_EQ(pieces.length(), 2u);
}

TEST_F(Qv2dPolylineTest, ExplodeTransformAndDegenerateCases)
{
  // A lone vertex explodes into a line of no length.
  QvArray<QvRxObjectPtr> pieces;
  ASSERT_EQ(polyline({{2, 3}}, false)->explode(pieces), eOk);
  ASSERT_EQ(pieces.length(), 1u);
  const QvSmartPtr<QvDbLine> dot(kQvNoCheck, pieces[0].get());
  ASSERT_TRUE(dot);
  EXPECT_TRUE(dot->startPoint().coincides(dot->endPoint()));
  double value = 0.0;
  EXPECT_EQ(polyline({{2, 3}}, false)->endParameter(value), eDegenerateGeometry);
  pieces.clear();
  EXPECT_EQ(added<QvDb2dPolyline>()->explode(pieces), eDegenerateGeometry);
  EXPECT_EQ(added<QvDb2dPolyline>()->areaOut(value), eDegenerateGeometry);

  EXPECT_EQ(errorCodeOf([&] { added<QvDb2dPolyline>()->setNormal(QvGeVector3d(0, 0, 1e-11)); }), eInvalidInput);
  // The first matching flag gives the type.
  for (const auto& [flags, type] : {std::pair{0x19, k2dControlVertex}, std::pair{0x09, k2dSplineFitVertex},
                                    std::pair{0x03, k2dCurveFitVertex}, std::pair{0x02, k2dSimpleVertex}}) {
    QvSmartPtr<QvDb2dVertex> vertex = QvDb2dVertex::instantiate();
    vertex->setFlags(std::uint8_t(flags));
    EXPECT_EQ(vertex->vertexType(), type) << flags;
  }
  // A tangent in use turns with the vertex.
  QvSmartPtr<QvDb2dVertex> tangent = QvDb2dVertex::instantiate();
  tangent->setFlags(kVertexTangentUsed);
  tangent->vertex2dImpl()->tangent = 0.25;
  ASSERT_EQ(tangent->transformInPlace(QvGeMatrix4x4::rotationOf(0.5, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint)),
            eOk);
  EXPECT_NEAR(tangent->tangent(), 0.75, 1e-12);

  QvSmartPtr<QvDb2dPolyline> wide = polyline({{0, 0, 1, 2, 2}, {4, 0, 0, 2, 2}}, false);
  QvSmartPtr<QvDb2dPolyline> writable(wide->objectImpl()->objectId().openObjectOrThrow(kForWrite).get());
  wide = nullptr;
  EXPECT_EQ(writable->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(2, 1, 1), QvGePoint3d::originPoint)),
            eCannotScaleNonUniformly);
  ASSERT_EQ(writable->transformInPlace(QvGeMatrix4x4::scalingUniformOf(3, QvGePoint3d::originPoint)), eOk);
  const auto vertices = verticesOf(writable.get());
  EXPECT_TRUE(vertices[1]->position().coincides(QvGePoint3d(12, 0, 0)));
  EXPECT_EQ(vertices[0]->startWidth(), 6.0);
  // Turned upside down, the plane's normal flips and the points keep their place.
  ASSERT_EQ(writable->transformInPlace(QvGeMatrix4x4::rotationOf(kGePi, QvGeVector3d::xAxisVector, QvGePoint3d::originPoint)),
            eOk);
  EXPECT_TRUE(writable->normal() == QvGeVector3d(0, 0, -1));
  QvGePoint3d point;
  ASSERT_EQ(writable->endPointOut(point), eOk);
  EXPECT_TRUE(point.coincides(QvGePoint3d(12, 0, 0)));
  ASSERT_EQ(writable->pointForParameter(0.5, point), eOk);
  EXPECT_TRUE(point.coincides(QvGePoint3d(6, 6, 0))) << point.x << " " << point.y << " " << point.z;
}

TEST_F(Qv2dPolylineTest, AuditGivesAPolylineTwoVertices)
{
  QvSmartPtr<QvDb2dPolyline> lone = polyline({{2, 3}}, false);
  QvDbAuditInfo check;
  lone->poly2dImpl()->audit(&check);
  EXPECT_EQ(check.errorsFound(), 1);
  EXPECT_EQ(verticesOf(lone.get()).size(), 1u);
  QvSmartPtr<QvDb2dPolyline> writable(lone->objectImpl()->objectId().openObjectOrThrow(kForWrite).get());
  lone = nullptr;
  QvDbAuditInfo repair;
  repair.setRepairsErrors(true);
  writable->poly2dImpl()->audit(&repair);
  EXPECT_EQ(repair.errorsFixed(), 1);
  const auto vertices = verticesOf(writable.get());
  ASSERT_EQ(vertices.size(), 2u);
  EXPECT_TRUE(vertices[1]->position().coincides(QvGePoint3d(2, 3, 0)));
}

// ---- Polygon meshes ----

struct MeshCase
{
  const char* name;
  int vertices;
  bool closedM;
  bool closedN;
  std::int16_t surfaceType;
  int rows;
  int columns;
  int fillers;
  int faces;
};

class QvPolygonMeshTest : public EntityFilingTest
{
protected:
  // A 3 by 4 mesh with the vertices (row, column) in list order.
  QvSmartPtr<QvDbPolygonMesh> mesh(const MeshCase& c)
  {
    QvSmartPtr<QvDbPolygonMesh> mesh = added<QvDbPolygonMesh>();
    mesh->setMSize(3);
    mesh->setNSize(4);
    mesh->setSurfaceType(c.surfaceType);
    if (c.closedM)
      mesh->makeMClosed();
    if (c.closedN)
      mesh->makeNClosed();
    for (int i = 0; i < c.vertices; ++i) {
      QvSmartPtr<QvDbPolygonMeshVertex> vertex = QvDbPolygonMeshVertex::instantiate();
      vertex->putVertexPosition(QvGePoint3d(i % 4 + 1, i / 4 + 1, i));
      mesh->appendVertex(vertex.get());
    }
    return reopened(mesh);
  }
};

TEST_F(QvPolygonMeshTest, GridsExplodeIntoTheFacesWithoutFillers)
{
  const MeshCase cases[] = {
      {"plain", 12, false, false, 0, 3, 4, 0, 6},
      {"closed in N", 12, false, true, 0, 3, 5, 0, 8},
      {"closed in M and N", 12, true, true, 0, 4, 5, 0, 12},
      {"last row short", 10, false, false, 0, 3, 4, 2, 4},
      {"empty third row", 6, false, false, 0, 2, 4, 2, 1},
      {"short row closed in M", 10, true, false, 0, 4, 4, 2, 5},
  };
  for (const MeshCase& c : cases) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvDbPolygonMesh> grid = mesh(c);
    QvDbMeshGrid collected;
    ASSERT_EQ(grid->collectGrid(collected), eOk);
    EXPECT_EQ(collected.rows, c.rows);
    EXPECT_EQ(collected.columns, c.columns);
    EXPECT_EQ(int(std::count(collected.filler.begin(), collected.filler.end(), true)), c.fillers);
    if (c.closedN)
      EXPECT_TRUE(collected.at(1, c.columns - 1).coincides(collected.at(1, 0)));
    if (c.closedM)
      EXPECT_TRUE(collected.at(c.rows - 1, 2).coincides(collected.at(0, 2)));
    QvArray<QvRxObjectPtr> pieces;
    ASSERT_EQ(grid->explode(pieces), eOk);
    ASSERT_EQ(int(pieces.length()), c.faces);
    const QvSmartPtr<QvDbFace> first(kQvNoCheck, pieces[0].get());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->getVertexAt(0).coincides(QvGePoint3d(1, 1, 0)));
    EXPECT_TRUE(first->getVertexAt(2).coincides(QvGePoint3d(2, 2, 5)));
  }
}

// The counts of a file claim nothing the vertices do not give: a mesh whose counts are
// huge, or that has no usable vertex, has no grid. Its audit is the vertex list's, which
// finds nothing wrong with such counts: the mesh just draws nothing.
TEST_F(QvPolygonMeshTest, MeshesWithoutAGridExplodeDegenerate)
{
  const MeshCase cases[] = {
      {"surface without densities", 12, false, false, 6, 0, 0, 0, 0},
      {"no vertex", 0, true, true, 0, 0, 0, 0, 0},
  };
  for (const MeshCase& c : cases) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvDbPolygonMesh> grid = mesh(c);
    QvArray<QvRxObjectPtr> pieces;
    EXPECT_EQ(grid->explode(pieces), eDegenerateGeometry);
    QvDbAuditInfo audit;
    grid->meshImpl()->audit(&audit);
    EXPECT_EQ(audit.errorsFound(), 0);
  }
  QvSmartPtr<QvDbPolygonMesh> huge = mesh({"huge", 5, false, false, 0, 0, 0, 0, 0});
  QvSmartPtr<QvDbPolygonMesh> writable(huge->objectImpl()->objectId().openObjectOrThrow(kForWrite).get());
  huge = nullptr;
  writable->setMSize(32767);
  writable->setNSize(32767);
  QvDbMeshGrid collected;
  ASSERT_EQ(writable->collectGrid(collected), eOk);
  EXPECT_EQ(collected.rows, 1);
  EXPECT_EQ(collected.points.length(), 32767u);
}

TEST_F(QvPolygonMeshTest, MeshesKeepCountsAndVerticesInEveryFormAndRefuseErasingVertices)
{
  QvSmartPtr<QvDbPolygonMesh> source = mesh({"closed", 12, true, true, 0, 0, 0, 0, 0});
  const auto expectSame = [&](const QvDbPolygonMesh* read, const std::string& form) {
    SCOPED_TRACE(form);
    EXPECT_EQ(read->mSize(), 3);
    EXPECT_EQ(read->nSize(), 4);
    EXPECT_TRUE(read->isMClosed());
    EXPECT_TRUE(read->isNClosed());
    QvDbMeshGrid grid;
    ASSERT_EQ(read->collectGrid(grid), eOk);
    EXPECT_TRUE(grid.at(2, 3).coincides(QvGePoint3d(4, 3, 11)));
  };
  for (int version : kDwgVersions)
    expectSame(throughDwgFile(source.get(), version).get(), "DWG " + std::to_string(version));
  QvRxClass* vertex = QvDbPolygonMeshVertex::classDescriptor();
  for (int version : {kDwgR2000, kDwgR12}) {
    const std::string bytes = writtenDxf(source.get(), version);
    openDxf(version, DxfEncoding::Text, bytes);
    std::vector<QvRxClass*> classes(12, vertex);
    classes.push_back(QvDbSequenceEnd::classDescriptor());
    controller->expect(classes);
    expectSame(readRecord<QvDbPolygonMesh>().get(), "DXF " + std::to_string(version));
  }
  // Widths and a normal in the record are read and dropped.
  openDxf(kDwgR2000, DxfEncoding::Text,
          "0\nPOLYLINE\n100\nAcDbEntity\n8\n0\n100\nAcDbPolygonMesh\n66\n1\n10\n0\n20\n0\n30\n0\n70\n16\n"
          "40\n1\n41\n1\n210\n0\n220\n1\n230\n0\n71\n5\n72\n6\n0\nSEQEND\n100\nAcDbEntity\n8\n0\n0\nEOF\n");
  controller->expect({QvDbSequenceEnd::classDescriptor()});
  QvSmartPtr<QvDbPolygonMesh> read = readRecord<QvDbPolygonMesh>();
  EXPECT_EQ(read->mSize(), 5);
  EXPECT_EQ(read->nSize(), 6);
  EXPECT_FALSE(read->meshImpl()->sequenceEndId.isNullId());

  QvSmartPtr<QvDbEntity> first(source->meshImpl()->firstEntityId().openObjectOrThrow(kForWrite).get());
  EXPECT_EQ(first->setErased(true), eObjectCannotBeErased);
  EXPECT_FALSE(first->isErased());
}

}

namespace {

TEST_F(Qv2dPolylineTest, ConversionToTheLightweightPolylineAndBack)
{
  QvSmartPtr<QvDb2dPolyline> source = polyline({{0, 0, 0.5, 1, 2}, {4, 0, 0, 3, 3}, {4, 3}}, true);
  QvSmartPtr<QvDbPolyline> lightweight = QvDbPolyline::instantiate();
  ASSERT_EQ(lightweight->convertFrom(source.get(), false), eOk);
  ASSERT_EQ(lightweight->numVerts(), 3u);
  EXPECT_TRUE(lightweight->isClosed());
  EXPECT_EQ(lightweight->bulgeAt(0), 0.5);
  double startWidth = 0.0;
  double endWidth = 0.0;
  lightweight->getWidthsAt(1, startWidth, endWidth);
  EXPECT_EQ(startWidth, 3.0);

  // And back: the same vertices in a new 2D polyline.
  QvSmartPtr<QvDb2dPolyline> back = added<QvDb2dPolyline>();
  lightweight->convertTo(back.get());
  back = reopened(back);
  double area = 0.0;
  double expected = 0.0;
  ASSERT_EQ(back->areaOut(area), eOk);
  ASSERT_EQ(source->areaOut(expected), eOk);
  EXPECT_DOUBLE_EQ(area, expected);
  EXPECT_TRUE(back->isClosed());

  QvSmartPtr<QvDbPolyline> resident = added<QvDbPolyline>();
  EXPECT_EQ(resident->convertFrom(source.get(), true), eAlreadyInDb);
  EXPECT_EQ(QvDbPolyline::instantiate()->convertFrom(added<QvDbLine>().get(), false), eIllegalEntityType);
  QvSmartPtr<QvDb2dPolyline> spline = polyline({{0, 0}, {1, 1}}, false);
  {
    QvSmartPtr<QvDb2dPolyline> writable(spline->objectImpl()->objectId().openObjectOrThrow(kForWrite).get());
    writable->setPolyType(k2dQuadSplinePoly);
  }
  EXPECT_EQ(QvDbPolyline::instantiate()->convertFrom(spline.get(), false), eNotApplicable);
}

}

namespace {

// R12 files know no lightweight polyline: it goes out as a POLYLINE with its handle, its
// vertices and a SEQEND, and reads back as a 2D polyline of the same shape.
TEST_F(Qv2dPolylineTest, LightweightPolylinesGoToR12AsOldStylePolylines)
{
  QvSmartPtr<QvDbPolyline> lightweight = added<QvDbPolyline>();
  lightweight->insertVertexAt(0, QvGePoint2d(0, 0), 1.0, 0.5, 0.5);
  lightweight->insertVertexAt(1, QvGePoint2d(2, 0), 0.0, 0.25, 0.75);
  lightweight->insertVertexAt(2, QvGePoint2d(2, 2));
  lightweight->setClosed(true);
  lightweight->setElevation(3.0);
  lightweight = reopened(lightweight);
  const std::string handle = lightweight->objectImpl()->objectId().handleOf().toText().toUtf8();
  for (DxfEncoding form : {DxfEncoding::Text, DxfEncoding::Binary}) {
    const std::string bytes = writtenDxf(lightweight.get(), kDwgR12, form);
    if (form == DxfEncoding::Text) {
      std::string text = bytes;
      text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
      EXPECT_EQ(text.find("LWPOLYLINE"), std::string::npos);
      EXPECT_EQ(text.find("  5\n" + handle + "\n"), text.find("POLYLINE") + 9);
      EXPECT_EQ(text.find("  5\n", text.find("VERTEX")), std::string::npos);
    }
    openDxf(kDwgR12, form, bytes);
    QvRxClass* vertex = QvDb2dVertex::classDescriptor();
    controller->expect({vertex, vertex, vertex, QvDbSequenceEnd::classDescriptor()});
    QvSmartPtr<QvDb2dPolyline> read = readRecord<QvDb2dPolyline>();
    EXPECT_TRUE(read->isClosed());
    EXPECT_EQ(read->elevation(), 3.0);
    const auto vertices = verticesOf(read.get());
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[0]->bulge(), 1.0);
    EXPECT_EQ(vertices[0]->startWidth(), 0.5);
    EXPECT_EQ(vertices[1]->endWidth(), 0.75);
    EXPECT_TRUE(vertices[2]->position().coincides(QvGePoint3d(2, 2, 3)));
    double area = 0.0;
    double expected = 0.0;
    ASSERT_EQ(read->areaOut(area), eOk);
    ASSERT_EQ(lightweight->areaOut(expected), eOk);
    EXPECT_DOUBLE_EQ(area, expected);
  }
}

}

namespace {

// A vertex on another layer or in another colour than its polyline is reported and, when
// the audit repairs, given the polyline's; so is a curve type the polyline cannot have.
TEST_F(Qv2dPolylineTest, AuditMatchesVerticesToTheirOwner)
{
  struct Case
  {
    const char* name;
    const char16_t* vertexLayer;
    std::int16_t vertexColor;
    std::uint16_t curveType;
    int errors;
  } const cases[] = {
      {"sound", u"0", 256, 5, 0},
      {"layer", u"Walls", 256, 6, 1},
      {"colour", u"0", 3, 8, 1},
      {"curve type", u"0", 256, 7, 1},
      {"all", u"Walls", 1, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvDb2dPolyline> polyline = added<QvDb2dPolyline>();
    polyline->setLayerByName(u"0");
    for (int i = 0; i < 2; ++i) {
      QvSmartPtr<QvDb2dVertex> vertex = QvDb2dVertex::instantiate();
      vertex->putVertexPosition(QvGePoint3d(i, 0, 0));
      polyline->addVertexEntity(vertex.get());
      if (i == 1) {
        vertex->setLayerByName(c.vertexLayer);
        vertex->setColorIndex(c.vertexColor);
      }
    }
    polyline->poly2dImpl()->curveType = c.curveType;
    for (const bool repair : {false, true}) {
      QvDbAuditInfo audit;
      audit.setRepairsErrors(repair);
      polyline->poly2dImpl()->audit(&audit);
      EXPECT_EQ(audit.errorsFound(), c.errors) << repair;
      EXPECT_EQ(audit.errorsFixed(), repair ? c.errors : 0);
    }
    QvDbAuditInfo after;
    polyline->poly2dImpl()->audit(&after);
    EXPECT_EQ(after.errorsFound(), 0);
    const auto vertices = verticesOf(polyline.get());
    EXPECT_EQ(vertices[1]->getLayerId(), polyline->getLayerId());
  }
}

}

namespace {

// Counts the primitives drawn and keeps the linetype set last.
class CountingVectorizer : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  void setLinetypeId(const QvDbObjectId& id) override { linetype = id; }
  void drawPolyline(std::int32_t count, const QvGePoint3d*, const QvGeVector3d*, std::int32_t) override
  {
    polylinePoints.push_back(count);
  }
  void drawPolygon(std::int32_t, const QvGePoint3d*) override { ++polygons; }
  void drawArc(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d&, double, int) override { ++arcs; }
  void drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d*, const EdgeAttributes*,
                const FaceAttributes* faces, const VertexAttributes*) override
  {
    meshSize = {rows, columns};
    if (faces && faces->visibility)
      faceVisibility.assign(faces->visibility, faces->visibility + (rows - 1) * (columns - 1));
  }

  std::vector<std::int32_t> polylinePoints;
  std::pair<std::uint32_t, std::uint32_t> meshSize{0, 0};
  std::vector<std::uint8_t> faceVisibility;
  int polygons = 0;
  int arcs = 0;
  QvDbObjectId linetype;
};

// The 2D polyline draws as the lightweight polyline of its vertices: widths as filled
// outlines, bulges as arcs. A mesh draws as a mesh primitive in the continuous linetype,
// faces touching the points that fill up an incomplete row hidden, and nothing, without
// failing, when it has no grid.
TEST_F(Qv2dPolylineTest, DrawingGoesThroughTheLightweightPolyline)
{
  CountingVectorizer wide;
  EXPECT_TRUE(polyline({{0, 0, 1, 1, 1}, {4, 0, 0, 1, 1}, {4, 3}}, false)->drawInWorld(&wide));
  EXPECT_EQ(wide.polygons, 2);
  CountingVectorizer thin;
  EXPECT_TRUE(polyline({{0, 0, 1}, {4, 0}, {4, 3}, {0, 3}}, true)->drawInWorld(&thin));
  EXPECT_EQ(thin.arcs, 1);
  EXPECT_EQ(thin.polylinePoints, std::vector<std::int32_t>{4});
  CountingVectorizer none;
  EXPECT_TRUE(added<QvDb2dPolyline>()->drawInWorld(&none));
  EXPECT_TRUE(none.polylinePoints.empty());

  QvSmartPtr<QvDbPolygonMesh> mesh = added<QvDbPolygonMesh>();
  mesh->setMSize(2);
  mesh->setNSize(3);
  CountingVectorizer empty;
  EXPECT_TRUE(mesh->drawInWorld(&empty));
  EXPECT_EQ(empty.meshSize.first, 0u);
  for (int i = 0; i < 6; ++i) {
    QvSmartPtr<QvDbPolygonMeshVertex> vertex = QvDbPolygonMeshVertex::instantiate();
    vertex->putVertexPosition(QvGePoint3d(i % 3, i / 3, 0));
    mesh->appendVertex(vertex.get());
  }
  CountingVectorizer grid;
  EXPECT_TRUE(mesh->drawInWorld(&grid));
  EXPECT_EQ(grid.meshSize, (std::pair<std::uint32_t, std::uint32_t>{2, 3}));
  EXPECT_TRUE(grid.faceVisibility.empty());
  EXPECT_EQ(grid.linetype, database->continuousLinetypeId());

  // Ten vertices of a 3 by 4 mesh fill its last row up with two points: faces 5 and 6 hide.
  QvSmartPtr<QvDbPolygonMesh> partial = added<QvDbPolygonMesh>();
  partial->setMSize(3);
  partial->setNSize(4);
  for (int i = 0; i < 10; ++i) {
    QvSmartPtr<QvDbPolygonMeshVertex> vertex = QvDbPolygonMeshVertex::instantiate();
    vertex->putVertexPosition(QvGePoint3d(i % 4, i / 4, 0));
    partial->appendVertex(vertex.get());
  }
  CountingVectorizer filled;
  EXPECT_TRUE(partial->drawInWorld(&filled));
  EXPECT_EQ(filled.meshSize, (std::pair<std::uint32_t, std::uint32_t>{3, 4}));
  EXPECT_EQ(filled.faceVisibility, (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 0}));
}

}
