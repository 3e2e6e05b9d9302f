#include "entities/QvDbFaceRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"
#include "entities/QvDbFace.h"

#include <cstdlib>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbFaceRecord, QvDbEntity, 14)
QV_DEFINE_DB_FACTORY(QvDbFaceRecord, QvDbFaceRecordImpl)

namespace {

// The flags a VERTEX record of a face carries.
constexpr std::int16_t kFaceRecordFlags = 0x80;

// DXF gives the record a position at the origin and the face flags, both fixed; the
// four corners follow, unused ones left out.
struct FaceRecordFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.dxfOut(QvDxfGroup(10), [](auto* filer) { filer->writePoint3d(10, QvGePoint3d::originPoint); });
    io.dxfOut(QvDxfGroup(70), [](auto* filer) { filer->writeInt16(70, kFaceRecordFlags); });
    io.int16(d.indexes[0], QvDxfGroup(71));
    for (int slot = 1; slot < 4; ++slot)
      io.int16(d.indexes[slot], QvDxfGroup(71 + slot).orDefault(0));
  }
};

}

QV_ENTITY_FIELDS_FILING(QvDbFaceRecord, QvDbEntity, faceImpl, FaceRecordFields)

QvSmartPtr<QvDbFaceRecord> QvDbFaceRecord::instantiate()
{
  return makeThroughClass();
}

std::int16_t QvDbFaceRecord::getVertexAt(int slot) const
{
  requireReadAccess();
  return std::int16_t(std::abs(faceImpl()->indexes[checkedCornerIndex(slot)]));
}

void QvDbFaceRecord::putVertexIndex(int slot, std::int16_t vertexNumber)
{
  const std::size_t at = checkedCornerIndex(slot);
  requireWriteAccess();
  faceImpl()->indexes[at] = vertexNumber;
}

bool QvDbFaceRecord::isEdgeVisibleAt(int slot) const
{
  requireReadAccess();
  return faceImpl()->indexes[checkedCornerIndex(slot)] >= 0;
}

void QvDbFaceRecord::makeEdgeVisibleAt(int slot)
{
  const std::size_t at = checkedCornerIndex(slot);
  requireWriteAccess();
  faceImpl()->indexes[at] = std::int16_t(std::abs(faceImpl()->indexes[at]));
}

void QvDbFaceRecord::makeEdgeInvisibleAt(int slot)
{
  const std::size_t at = checkedCornerIndex(slot);
  requireWriteAccess();
  faceImpl()->indexes[at] = std::int16_t(-std::abs(faceImpl()->indexes[at]));
}
