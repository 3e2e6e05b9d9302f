#include "entities/QvDb3dPolyline.h"
#include "entities/QvDbLine.h"

#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvDbFace.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvDbSequenceEnd.h"
#include "EntityFilingSupport.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::vector<QvGePoint3d> positionsOf(const QvPolylineBaseImpl* d)
{
  std::vector<QvGePoint3d> points;
  for (const QvSmartPtr<QvDbEntity>& member : d->openMembers(kForRead))
    if (const QvSmartPtr<QvDbPointVertex> vertex(kQvNoCheck, member.get()); vertex)
      points.push_back(vertex->position());
  return points;
}

bool samePoints(const std::vector<QvGePoint3d>& a, const std::vector<QvGePoint3d>& b)
{
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const QvGePoint3d& p, const QvGePoint3d& q) {
    return p.x == q.x && p.y == q.y && p.z == q.z;
  });
}

class QvOldStylePolylineTest : public EntityFilingTest
{
protected:
  // An open 3D polyline of three vertices, closed when asked; its vertices closed again.
  QvSmartPtr<QvDb3dPolyline> polyline3d(bool closed)
  {
    QvSmartPtr<QvDb3dPolyline> polyline = added<QvDb3dPolyline>();
    for (const QvGePoint3d& point : {QvGePoint3d(0, 0, 0), QvGePoint3d(3, 4, 0), QvGePoint3d(3, 4, 12)}) {
      QvSmartPtr<QvDb3dPolylineVertex> vertex = QvDb3dPolylineVertex::instantiate();
      vertex->putVertexPosition(point);
      polyline->appendVertex(vertex.get());
    }
    if (closed)
      polyline->makeClosed();
    return reopened(polyline);
  }
  // A square mesh of four vertices and one face whose third edge is hidden.
  QvSmartPtr<QvDbPolyFaceMesh> squareMesh()
  {
    QvSmartPtr<QvDbPolyFaceMesh> mesh = added<QvDbPolyFaceMesh>();
    for (const QvGePoint3d& point : {QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0), QvGePoint3d(1, 1, 0), QvGePoint3d(0, 1, 0)}) {
      QvSmartPtr<QvDbPolyFaceMeshVertex> vertex = QvDbPolyFaceMeshVertex::instantiate();
      vertex->putVertexPosition(point);
      mesh->addVertexEntity(vertex.get());
    }
    QvSmartPtr<QvDbFaceRecord> face = QvDbFaceRecord::instantiate();
    const std::int16_t corners[4] = {1, 2, -3, 4};
    for (int slot = 0; slot < 4; ++slot)
      face->putVertexIndex(slot, corners[slot]);
    mesh->addFaceEntity(face.get());
    return reopened(mesh);
  }
  static QvSmartPtr<QvDbFaceRecord> firstFace(const QvDbPolyFaceMesh* mesh)
  {
    for (const QvSmartPtr<QvDbEntity>& member : mesh->meshImpl()->openMembers(kForRead))
      if (QvSmartPtr<QvDbFaceRecord> face(kQvNoCheck, member.get()); face)
        return face;
    return QvSmartPtr<QvDbFaceRecord>();
  }
};

TEST_F(QvOldStylePolylineTest, ThreeDPolylinesKeepTheirVerticesInEveryForm)
{
  QvSmartPtr<QvDb3dPolyline> source = polyline3d(true);
  const std::vector<QvGePoint3d> expected = positionsOf(source->poly3dImpl());
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_FALSE(source->poly3dImpl()->sequenceEndId.isNullId());
  for (int version : kDwgVersions) {
    QvSmartPtr<QvDb3dPolyline> read = throughDwgFile(source.get(), version);
    EXPECT_TRUE(read->isClosed());
    EXPECT_TRUE(samePoints(positionsOf(read->poly3dImpl()), expected)) << "version " << version;
    EXPECT_EQ(read->poly3dImpl()->sequenceEndId, source->poly3dImpl()->sequenceEndId);
  }
  QvRxClass* vertex = QvDb3dPolylineVertex::classDescriptor();
  for (DxfEncoding form : {DxfEncoding::Text, DxfEncoding::Binary})
    for (int version : {kDwgR2000, kDwgR12}) {
      const std::string bytes = writtenDxf(source.get(), version, form);
      openDxf(version, form, bytes);
      controller->expect({vertex, vertex, vertex, QvDbSequenceEnd::classDescriptor()});
      QvSmartPtr<QvDb3dPolyline> read = readRecord<QvDb3dPolyline>();
      EXPECT_TRUE(read->isClosed());
      EXPECT_TRUE(samePoints(positionsOf(read->poly3dImpl()), expected));
      EXPECT_FALSE(read->poly3dImpl()->sequenceEndId.isNullId());
    }
}

// Keeps the (owner, member) pairs of the sub-object notifications it is given.
class SubObjectListener : public QvDbObjectReactor
{
public:
  void noteSubObjectChanged(const QvDbObject* object, const QvDbObject* subObject) override
  {
    changes.emplace_back(object->objectImpl()->objectId(), subObject->objectImpl()->objectId());
  }
  std::vector<std::pair<QvDbObjectId, QvDbObjectId>> changes;
};

// A vertex changed and closed is news to its polyline's listeners; a polyline that is
// changed itself tells nothing more of its vertices.
TEST_F(QvOldStylePolylineTest, AChangedVertexIsToldToThePolylinesListeners)
{
  QvSmartPtr<QvDb3dPolyline> polyline = polyline3d(false);
  const QvDbObjectId polylineId = polyline->objectImpl()->objectId();
  const QvSmartPtr<SubObjectListener> listener = QvRxObjectImpl<SubObjectListener>::createObject();
  polyline->addReactor(listener.get());
  const QvDbObjectId vertexId = polyline->poly3dImpl()->firstEntityId();
  polyline = nullptr;
  const auto moveVertex = [&](double z) {
    QvSmartPtr<QvDb3dPolylineVertex>(vertexId.openObjectOrThrow(kForWrite))->putVertexPosition(QvGePoint3d(0, 0, z));
  };
  moveVertex(1.0);
  ASSERT_EQ(listener->changes.size(), 1u);
  EXPECT_EQ(listener->changes[0], std::make_pair(polylineId, vertexId));

  polyline = QvSmartPtr<QvDb3dPolyline>(polylineId.openObjectOrThrow(kForWrite));
  polyline->makeClosed();
  moveVertex(2.0);
  EXPECT_EQ(listener->changes.size(), 1u);
  polyline->removeReactor(listener.get());
}

TEST_F(QvOldStylePolylineTest, ThreeDPolylineCurveOperations)
{
  QvSmartPtr<QvDb3dPolyline> open = polyline3d(false);
  double parameter = 0.0;
  double distance = 0.0;
  QvGePoint3d point;
  ASSERT_EQ(open->endParameter(parameter), eOk);
  EXPECT_EQ(parameter, 2.0);
  ASSERT_EQ(open->distanceForParameter(2.0, distance), eOk);
  EXPECT_DOUBLE_EQ(distance, 17.0);
  ASSERT_EQ(open->pointForParameter(1.5, point), eOk);
  EXPECT_TRUE(point.coincides(QvGePoint3d(3, 4, 6)));
  ASSERT_EQ(open->parameterForDistance(8.0, parameter), eOk);
  EXPECT_DOUBLE_EQ(parameter, 1.25);
  ASSERT_EQ(open->parameterForPoint(QvGePoint3d(1.5, 2, 0), parameter), eOk);
  EXPECT_DOUBLE_EQ(parameter, 0.5);
  EXPECT_EQ(open->parameterForPoint(QvGePoint3d(9, 9, 9), parameter), eInvalidInput);
  EXPECT_EQ(open->pointForParameter(2.5, point), eInvalidInput);
  EXPECT_EQ(open->pointForParameter(-0.5, point), eInvalidInput);

  QvSmartPtr<QvDb3dPolyline> closed = polyline3d(true);
  ASSERT_EQ(closed->endParameter(parameter), eOk);
  EXPECT_EQ(parameter, 3.0);
  ASSERT_EQ(closed->pointForParameter(3.0, point), eOk);
  EXPECT_TRUE(point.coincides(QvGePoint3d::originPoint));
  ASSERT_EQ(closed->endPointOut(point), eOk);
  EXPECT_TRUE(point.coincides(QvGePoint3d::originPoint));

  QvSmartPtr<QvDb3dPolyline> empty = added<QvDb3dPolyline>();
  EXPECT_EQ(empty->endParameter(parameter), eDegenerateGeometry);
  EXPECT_EQ(empty->startPointOut(point), eDegenerateGeometry);
}

TEST_F(QvOldStylePolylineTest, ThreeDPolylinesExplodeIntoLinesInVertexOrder)
{
  for (const bool closed : {false, true}) {
    QvSmartPtr<QvDb3dPolyline> polyline = polyline3d(closed);
    QvGePoint3dArray corners;
    for (double parameter = 0.0; parameter <= (closed ? 3.0 : 2.0); parameter += 1.0) {
      QvGePoint3d point;
      ASSERT_EQ(polyline->pointForParameter(parameter, point), eOk);
      corners.append(point);
    }
    QvArray<QvRxObjectPtr> pieces;
    ASSERT_EQ(polyline->explode(pieces), eOk);
    ASSERT_EQ(pieces.length(), corners.length() - 1);
    for (std::uint32_t i = 0; i < pieces.length(); ++i) {
      const QvSmartPtr<QvDbLine> line(pieces[i].get());
      ASSERT_FALSE(line.isNull());
      EXPECT_TRUE(line->startPoint().coincides(corners[i]));
      EXPECT_TRUE(line->endPoint().coincides(corners[i + 1]));
      EXPECT_EQ(line->getLayerId(), polyline->getLayerId());
    }
  }
  QvArray<QvRxObjectPtr> pieces;
  EXPECT_EQ(added<QvDb3dPolyline>()->explode(pieces), eDegenerateGeometry);
}

TEST_F(QvOldStylePolylineTest, AHiddenFaceEdgeSurvivesFilingAndExplode)
{
  QvSmartPtr<QvDbPolyFaceMesh> mesh = squareMesh();
  EXPECT_EQ(mesh->numVertices(), 4);
  EXPECT_EQ(mesh->numFaces(), 1);
  QvRxClass* vertex = QvDbPolyFaceMeshVertex::classDescriptor();
  for (DxfEncoding form : {DxfEncoding::Text, DxfEncoding::Binary})
    for (int version : {kDwgR2000, kDwgR12}) {
      const std::string bytes = writtenDxf(mesh.get(), version, form);
      openDxf(version, form, bytes);
      controller->expect({vertex, vertex, vertex, vertex, QvDbFaceRecord::classDescriptor(),
                          QvDbSequenceEnd::classDescriptor()});
      QvSmartPtr<QvDbPolyFaceMesh> read = readRecord<QvDbPolyFaceMesh>();
      EXPECT_EQ(read->numVertices(), 4);
      const QvSmartPtr<QvDbFaceRecord> face = firstFace(read.get());
      ASSERT_TRUE(face);
      EXPECT_FALSE(face->isEdgeVisibleAt(2));
      EXPECT_TRUE(face->isEdgeVisibleAt(1));
      EXPECT_EQ(face->getVertexAt(2), 3);
    }
  for (int version : kDwgVersions) {
    QvSmartPtr<QvDbPolyFaceMesh> read = throughDwgFile(mesh.get(), version);
    EXPECT_EQ(read->numFaces(), 1);
    EXPECT_TRUE(samePoints(positionsOf(read->meshImpl()), positionsOf(mesh->meshImpl())));
  }
  QvSmartPtr<QvDbFaceRecord> face = firstFace(mesh.get());
  for (int version : kDwgVersions)
    EXPECT_EQ(throughDwgFile(face.get(), version)->faceImpl()->indexes[2], -3);

  QvArray<QvRxObjectPtr> pieces;
  ASSERT_EQ(mesh->explode(pieces), eOk);
  ASSERT_EQ(pieces.length(), 1u);
  const QvSmartPtr<QvDbFace> exploded(pieces[0].get());
  EXPECT_FALSE(exploded->isEdgeVisibleAt(2));
  EXPECT_TRUE(exploded->isEdgeVisibleAt(3));
  EXPECT_TRUE(exploded->getVertexAt(2).coincides(QvGePoint3d(1, 1, 0)));
}

TEST_F(QvOldStylePolylineTest, FaceIndexesOutsideTheVertexListArePassedByUntilAnAuditDropsThem)
{
  QvSmartPtr<QvDbPolyFaceMesh> mesh = squareMesh();
  {
    QvSmartPtr<QvDbFaceRecord> face(firstFace(mesh.get())->objectImpl()->objectId().openObjectOrThrow(kForWrite).get());
    face->putVertexIndex(3, -9);
  }
  // Until then explode, extents and transform pass the corner by.
  QvArray<QvRxObjectPtr> faces;
  ASSERT_EQ(mesh->explode(faces), eOk);
  ASSERT_EQ(faces.length(), 1u);
  EXPECT_TRUE(QvSmartPtr<QvDbFace>(faces[0].get())->getVertexAt(3).coincides(QvGePoint3d(1, 1, 0)));
  QvGeExtents3d extents;
  EXPECT_EQ(mesh->geometricExtents(extents), eOk);
  {
    QvSmartPtr<QvDbPolyFaceMesh> moved(mesh->objectImpl()->objectId().openObjectOrThrow(kForWrite).get());
    EXPECT_EQ(moved->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 0))), eOk);
  }

  QvDbAuditInfo check;
  mesh->meshImpl()->audit(&check);
  EXPECT_EQ(check.errorsFound(), 1);
  EXPECT_EQ(firstFace(mesh.get())->faceImpl()->indexes[3], -9);

  QvDbAuditInfo repair;
  repair.setRepairsErrors(true);
  mesh->meshImpl()->audit(&repair);
  EXPECT_EQ(repair.errorsFixed(), 1);
  EXPECT_EQ(firstFace(mesh.get())->faceImpl()->indexes[3], 0);
}

// The pass after a load that checks face indexes skips while no mesh lives: every mesh,
// copies included, is counted from its making to its end.
TEST_F(QvOldStylePolylineTest, MeshesAreCountedWhileTheyLive)
{
  const std::int64_t before = QvLiveCount<QvDbPolyFaceMeshImpl>::live();
  {
    QvSmartPtr<QvDbPolyFaceMesh> mesh = QvDbPolyFaceMesh::instantiate();
    EXPECT_EQ(QvLiveCount<QvDbPolyFaceMeshImpl>::live(), before + 1);
    const QvRxObjectPtr copy = mesh->cloneObject();
    ASSERT_TRUE(QvDbPolyFaceMesh::cast(copy.get()));
    EXPECT_EQ(QvLiveCount<QvDbPolyFaceMeshImpl>::live(), before + 2);
  }
  EXPECT_EQ(QvLiveCount<QvDbPolyFaceMeshImpl>::live(), before);
}

TEST_F(QvOldStylePolylineTest, InstantiateNeedsTheRegisteredClass)
{
  EXPECT_TRUE(QvDbFace::instantiate());
  QvDbFaceRecord::unregisterClass();
  EXPECT_EQ(errorCodeOf([] { QvDbFaceRecord::instantiate(); }), eNotInitializedYet);
  QvDbFaceRecord::registerClass();
  EXPECT_TRUE(QvDbFaceRecord::instantiate());
}

// The sample's polyface mesh and 3D polyline read as the file gives them.
TEST_F(QvOldStylePolylineTest, SampleRecordsReadAsTheFileGivesThem)
{
  openDxf(kDwgR2000, DxfEncoding::Text, cutSequence("example_2000.dxf", "4E4"));
  QvRxClass* vertex = QvDbPolyFaceMeshVertex::classDescriptor();
  QvRxClass* face = QvDbFaceRecord::classDescriptor();
  controller->expect({vertex, vertex, vertex, vertex, vertex, vertex, face, face, face,
                      QvDbSequenceEnd::classDescriptor()});
  QvSmartPtr<QvDbPolyFaceMesh> mesh = readRecord<QvDbPolyFaceMesh>();
  EXPECT_EQ(mesh->numVertices(), 6);
  EXPECT_EQ(mesh->numFaces(), 3);
  const std::vector<QvGePoint3d> points = positionsOf(mesh->meshImpl());
  ASSERT_EQ(points.size(), 6u);
  EXPECT_DOUBLE_EQ(points[5].x, 8160.646448409286);
  EXPECT_DOUBLE_EQ(points[5].y, 4219.903558276732);
  QvArray<QvRxObjectPtr> pieces;
  ASSERT_EQ(mesh->explode(pieces), eOk);
  EXPECT_EQ(pieces.length(), 3u);

  // PolyLine3D.txt: handle 1C1, open, length 38.6446, first points (21.4409 14.6498 0)
  // and (20.8962 5.65378 0).
  openDxf(kDwgR2000, DxfEncoding::Text, cutSequence("2000/PolyLine3D.dxf", "1C1"));
  QvRxClass* point = QvDb3dPolylineVertex::classDescriptor();
  controller->expect({point, point, point, point, point, point, QvDbSequenceEnd::classDescriptor()});
  QvSmartPtr<QvDb3dPolyline> polyline = readRecord<QvDb3dPolyline>();
  EXPECT_FALSE(polyline->isClosed());
  EXPECT_EQ(polyline->polyType(), 0);
  const std::vector<QvGePoint3d> vertices = positionsOf(polyline->poly3dImpl());
  ASSERT_GE(vertices.size(), 2u);
  EXPECT_NEAR(vertices[0].x, 21.4409, 5e-5);
  EXPECT_NEAR(vertices[0].y, 14.6498, 5e-5);
  EXPECT_NEAR(vertices[1].x, 20.8962, 5e-5);
  EXPECT_NEAR(vertices[1].y, 5.65378, 5e-6);
  double end = 0.0;
  double length = 0.0;
  ASSERT_EQ(polyline->endParameter(end), eOk);
  ASSERT_EQ(polyline->distanceForParameter(end, length), eOk);
  EXPECT_NEAR(length, 38.6446, 5e-5);
}

}
