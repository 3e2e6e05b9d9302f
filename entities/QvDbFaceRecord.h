#pragma once
#include "database/core/QvDbEntity.h"

class QvDbFaceRecordImpl : public QvDbEntityImpl
{
public:
  // One-based positions in the mesh's vertex list, 0 for an unused corner; a negative
  // one hides the edge that starts at its corner.
  std::int16_t indexes[4] = {0, 0, 0, 0};
};

// A face of a polyface mesh: three or four corners naming the mesh's vertices by
// position. Filed as a "VERTEX" record of its mesh; it draws nothing of its own.
class QvDbFaceRecord : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbFaceRecord);
  QV_DECLARE_DB_FACTORY(QvDbFaceRecord);
  QV_DECLARE_ENTITY_FIELDS_FILING();

  static QvSmartPtr<QvDbFaceRecord> instantiate();

  // Corner slots 0 to 3; a slot above 3 throws QvError_InvalidIndex.
  // The vertex number without its visibility sign.
  std::int16_t getVertexAt(int slot) const;
  // Stores the number as given: a negative one hides the corner's edge.
  void putVertexIndex(int slot, std::int16_t vertexNumber);
  bool isEdgeVisibleAt(int slot) const;
  void makeEdgeVisibleAt(int slot);
  void makeEdgeInvisibleAt(int slot);
  int geometricExtents(QvGeExtents3d& extents) const override { return eInvalidExtents; }
  int explode(QvArray<QvRxObjectPtr>& pieces) const override { return eNotApplicable; }

  QvDbFaceRecordImpl* faceImpl() const { return static_cast<QvDbFaceRecordImpl*>(objectImpl()); }

protected:
  explicit QvDbFaceRecord(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};
