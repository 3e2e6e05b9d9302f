#include "entities/QvDbPolyFaceMesh.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvDbFace.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbLoadChecks.h"

#include <cstdlib>
#include <vector>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbPolyFaceMesh, QvDbEntity, 29)
QV_DEFINE_DB_FACTORY(QvDbPolyFaceMesh, QvDbPolyFaceMeshImpl)

namespace {

constexpr int kMessageVertexIndex = 357;
constexpr int kMessageSetToZero = 383;

// The counts in DWG and DXF; DXF adds the header word with the mesh bit set behind a
// placeholder position, which R10 and older lack.
struct PolyFaceMeshFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.dxfOut(QvDxfGroup(66), [](auto* filer) { filer->writeInt16(66, 1); });
    io.dxfOut(QvDxfGroup(10), [](auto* filer) {
      if (filer->dwgVersion() > kDwgAC1004)
        filer->writePoint3d(10, QvGePoint3d::originPoint);
    });
    io.dxf(QvDxfGroup(70), [&](auto* filer) { d.flags = filer->readUInt16(); },
           [&](auto* filer) { filer->writeInt16(70, std::int16_t(d.flags | kPolylinePolyFaceMesh)); });
    io.int16(d.vertexCount, QvDxfGroup(71));
    io.int16(d.faceCount, QvDxfGroup(72));
    io.dwg([&](auto* filer) { d.readDwgWithSequenceEnd(filer); },
           [&](auto* filer) { d.writeDwgWithSequenceEnd(filer); });
  }
};

// The list split into the vertices' positions and the face records.
struct MeshMembers
{
  QvGePoint3dArray positions;
  std::vector<QvSmartPtr<QvDbFaceRecord>> faces;

  MeshMembers(const QvPolylineBaseImpl& d, int mode)
  {
    for (const QvSmartPtr<QvDbEntity>& member : d.openMembers(mode)) {
      if (const QvSmartPtr<QvDbPolyFaceMeshVertex> vertex(kQvNoCheck, member.get()); vertex)
        positions.append(vertex->position());
      else if (QvSmartPtr<QvDbFaceRecord> face(kQvNoCheck, member.get()); face)
        faces.push_back(std::move(face));
    }
  }

  // The corners of a face that name a vertex, with the hidden bit of each corner's edge.
  int corners(const QvDbFaceRecord* face, QvGePoint3d* points, std::uint8_t& hidden) const
  {
    int count = 0;
    hidden = 0;
    for (const std::int16_t index : face->faceImpl()->indexes) {
      const int number = std::abs(index);
      if (number == 0 || number > int(positions.length()))
        continue;
      if (index < 0)
        hidden |= std::uint8_t(1u << count);
      points[count++] = positions[std::uint32_t(number - 1)];
    }
    return count;
  }
};

}

QV_ENTITY_FIELDS_FILING(QvDbPolyFaceMesh, QvOldStylePolyline<QvDbEntity>, meshImpl, PolyFaceMeshFields)

bool QvDbPolyFaceMeshImpl::acceptsEntityClass(const QvRxClass* entityClass) const
{
  return classInherits(entityClass, QvDbPolyFaceMeshVertex::classDescriptor()) ||
         classInherits(entityClass, QvDbFaceRecord::classDescriptor());
}

void QvDbPolyFaceMeshImpl::audit(QvDbAuditInfo* info)
{
  QvPolylineBaseImpl::audit(info);
  checkFaceIndexes(info, info->repairsErrors());
}

void QvDbPolyFaceMeshImpl::checkFaceIndexes(QvDbAuditInfo* info, bool repair)
{
  const MeshMembers members(*this, repair ? kForWrite : kForRead);
  const int vertices = int(members.positions.length());
  for (const QvSmartPtr<QvDbFaceRecord>& face : members.faces) {
    for (std::int16_t& index : face->faceImpl()->indexes) {
      if (std::abs(index) <= vertices)
        continue;
      reportRepair(info, face->faceImpl()->objectId(), auditMessage(database(), kMessageVertexIndex, int(index)),
                   auditMessage(database(), kMessageNotInRange, 1, vertices),
                   auditMessage(database(), kMessageSetToZero), repair);
      if (repair) {
        face->requireWriteAccess();
        index = 0;
      }
    }
  }
}

void dropStrayFaceIndexesAfterLoad(QvDbDatabase* database, QvDbAuditInfo* info)
{
  if (QvLiveCount<QvDbPolyFaceMeshImpl>::live() == 0)
    return;
  for (const QvDbObjectId& id : loadedObjectIds<QvDbPolyFaceMesh>(database)) {
    const QvSmartPtr<QvDbPolyFaceMesh> mesh(id.openObjectOrThrow(kForRead));
    mesh->meshImpl()->checkFaceIndexes(info, true);
  }
}

QvSmartPtr<QvDbPolyFaceMesh> QvDbPolyFaceMesh::instantiate()
{
  return makeThroughClass();
}

std::int16_t QvDbPolyFaceMesh::numVertices() const
{
  requireReadAccess();
  return meshImpl()->vertexCount;
}

std::int16_t QvDbPolyFaceMesh::numFaces() const
{
  requireReadAccess();
  return meshImpl()->faceCount;
}

QvDbObjectId QvDbPolyFaceMesh::addVertexEntity(QvDbPolyFaceMeshVertex* vertex)
{
  requireWriteAccess();
  const QvDbObjectId id = meshImpl()->addEntityId(vertex);
  ++meshImpl()->vertexCount;
  return id;
}

QvDbObjectId QvDbPolyFaceMesh::addFaceEntity(QvDbFaceRecord* face)
{
  requireWriteAccess();
  const QvDbObjectId id = meshImpl()->addEntityId(face);
  ++meshImpl()->faceCount;
  return id;
}

QvSmartPtr<QvDbObjectIterator> QvDbPolyFaceMesh::vertexIterator() const
{
  requireReadAccess();
  return meshImpl()->makeIterator();
}

bool QvDbPolyFaceMesh::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const MeshMembers members(*meshImpl(), kForRead);
  for (const QvSmartPtr<QvDbFaceRecord>& face : members.faces) {
    QvGePoint3d corners[4];
    std::uint8_t hidden = 0;
    const int count = members.corners(face.get(), corners, hidden);
    if (count > 1)
      drawVisibleEdges(worldDraw, corners, count, hidden);
  }
  return true;
}

int QvDbPolyFaceMesh::explode(QvArray<QvRxObjectPtr>& pieces) const
{
  requireReadAccess();
  const MeshMembers members(*meshImpl(), kForRead);
  QvArray<QvRxObjectPtr> faces;
  for (const QvSmartPtr<QvDbFaceRecord>& record : members.faces) {
    QvGePoint3d corners[4];
    std::uint8_t hidden = 0;
    const int count = members.corners(record.get(), corners, hidden);
    if (count == 0)
      continue;
    QvSmartPtr<QvDbFace> face = QvDbFace::instantiate();
    face->setPropertiesFrom(this);
    for (int i = 0; i < 4; ++i)
      face->setVertexAt(i, corners[i < count ? i : count - 1]);
    // With three corners the closing edge runs from the repeated third corner.
    if (count == 3 && (hidden & 0x4))
      hidden |= 0x8;
    face->faceImpl()->invisibleEdges = hidden;
    faces.append(QvRxObjectPtr(face.get()));
  }
  if (faces.isEmpty())
    return eDegenerateGeometry;
  for (const QvRxObjectPtr& face : faces)
    pieces.append(face);
  return eOk;
}

int QvDbPolyFaceMesh::containingPlane(QvGePlane&, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  planarity = kNonPlanar;
  return eNonCoplanarGeometry;
}

int QvDbPolyFaceMesh::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  for (const QvSmartPtr<QvDbEntity>& member : meshImpl()->openMembers(kForWrite)) {
    if (const QvSmartPtr<QvDbPointVertex> vertex(kQvNoCheck, member.get()); vertex)
      vertex->transformInPlace(matrix);
  }
  transformXData(matrix);
  return eOk;
}
