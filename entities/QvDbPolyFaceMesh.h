#pragma once
#include "entities/QvLiveCount.h"
#include "entities/QvPolylineBaseImpl.h"
#include "geometry/QvGeArrays.h"

class QvDbFaceRecord;
class QvDbPolyFaceMeshVertex;

class QvDbPolyFaceMeshImpl : public QvPolylineBaseImpl
{
public:
  QvDbPolyFaceMeshImpl() { flags = kPolylinePolyFaceMesh; }
  bool acceptsEntityClass(const QvRxClass* entityClass) const override;
  // The polyline's checks, then checkFaceIndexes, repairing when the audit repairs.
  void audit(QvDbAuditInfo* info) override;
  // Every face corner that names no vertex of the list is reported (to the host without
  // an audit) and, when repairing, dropped: its index becomes 0.
  void checkFaceIndexes(QvDbAuditInfo* info, bool repair);

  std::int16_t vertexCount = 0;
  std::int16_t faceCount = 0;
  // Lets the check after a load skip drawings while no mesh lives.
  QvLiveCount<QvDbPolyFaceMeshImpl> live;
};

// A mesh of three- and four-sided faces over shared vertices: a POLYLINE header owning
// its vertices, then its face records, then a SEQEND. The counts are those the header
// keeps; drawing, explode and audit go by the list.
class QvDbPolyFaceMesh : public QvOldStylePolyline<QvDbEntity>
{
  QV_DECLARE_MEMBERS(QvDbPolyFaceMesh);
  QV_DECLARE_DB_FACTORY(QvDbPolyFaceMesh);
  QV_DECLARE_ENTITY_FIELDS_FILING();

  static QvSmartPtr<QvDbPolyFaceMesh> instantiate();

  std::int16_t numVertices() const;
  std::int16_t numFaces() const;
  // Append to the list and count the vertex or the face (write access).
  QvDbObjectId addVertexEntity(QvDbPolyFaceMeshVertex* vertex);
  QvDbObjectId addFaceEntity(QvDbFaceRecord* face);
  QvSmartPtr<QvDbObjectIterator> vertexIterator() const;

  // The visible edges of every face.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // A 3D face for every face record with a corner, with the record's hidden edges and the
  // mesh's properties; three corners repeat the third. eDegenerateGeometry without one.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override;
  // A mesh is no plane: eNonCoplanarGeometry, the planarity kNonPlanar.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;
  // The vertices follow any matrix, then the extended data.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  QvDbPolyFaceMeshImpl* meshImpl() const { return static_cast<QvDbPolyFaceMeshImpl*>(objectImpl()); }

protected:
  explicit QvDbPolyFaceMesh(QvDbObjectImpl* impl)
      : QvOldStylePolyline<QvDbEntity>(impl)
  {
  }
};

// After a load: the face corners of every loaded mesh of the database that name no vertex
// of its list are dropped and reported to the load's audit (to the host without one).
// Meshes a partial load left in the file are checked by drawing, which skips such corners.
void dropStrayFaceIndexesAfterLoad(QvDbDatabase* database, QvDbAuditInfo* info);
