#pragma once
#include "database/core/QvDxfFieldIo.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/block/QvDbMInsertBlock.h"

#include <type_traits>

// The fields of a block reference, and of a multiple insert with its grid, in DWG filing
// order: the position in the coordinates of the normal's plane, scale, rotation, normal,
// block and the attribute list up to its sequence end, then the grid. DXF names the block
// and carries the grid's groups (70, 71, 44, 45) after the scale, a multiple insert of R12
// its rotation before the Z scale; an R12 record gives the coordinates one group each and
// an elevation (38). After a DWG read the position is taken to world coordinates; a DXF
// read ends in finishRead.
struct InsertFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    constexpr bool kGrid = std::is_base_of_v<QvDbMInsertBlockImpl, std::remove_const_t<Impl>>;
    auto& data = const_cast<std::remove_const_t<Impl>&>(d);
    io.dwg([&](QvDbDwgFiler* filer) { data.position = filer->readPoint3d(); },
           [&](QvDbDwgFiler* filer) { filer->writePoint3d(d.planePosition()); });
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          data.scaleFactors = filer->readScale3d();
          data.repairZeroScale(loadAuditOf(&data));
        },
        [&](QvDbDwgFiler* filer) { filer->writeScale3d(d.scaleFactors); });
    io.real(d.rotation);
    io.dwg([&](QvDbDwgFiler* filer) { data.normal = filer->readExtrusion(); },
           [&](QvDbDwgFiler* filer) { filer->writeExtrusion(d.normal); });
    io.hardPointer(d.blockRecordId);
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          if (filer->readBool())
            data.readDwgWithSequenceEnd(filer);
        },
        [&](QvDbDwgFiler* filer) {
          const bool hasAttributes = d.entityCount() > 0;
          filer->writeBool(hasAttributes);
          if (hasAttributes)
            d.writeDwgWithSequenceEnd(filer);
        });
    if constexpr (kGrid) {
      io.int16(d.columnCount);
      io.int16(d.rowCount);
      io.real(d.columnSpacing);
      io.real(d.rowSpacing);
    }
    io.dwg([&](QvDbDwgFiler* filer) { data.finishDwgRead(filer); }, [](QvDbDwgFiler*) {});

    io.dxf(QvDxfGroup(66), [](QvDbDxfFiler* filer) { filer->readInt16(); },
           [&](QvDbDxfFiler* filer) {
             if (d.entityCount() > 0 || !d.sequenceEndId.isNullId())
               filer->writeInt16(66, 1);
           });
    io.dxf(QvDxfGroup(2), [&](QvDbDxfFiler* filer) { data.readBlockName(filer); },
           [&](QvDbDxfFiler* filer) { filer->writeName(2, d.blockName()); });
    io.dxf(QvDxfGroup(10).currentOnly(), [&](QvDbDxfFiler* filer) { data.position = filer->readPoint3d(); },
           [&](QvDbDxfFiler* filer) { filer->writePoint3d(10, d.planePosition()); });
    io.dxf(QvDxfGroup(10).r12Only(), [&](QvDbDxfFiler* filer) { data.position.x = filer->readDouble(); },
           [&](QvDbDxfFiler* filer) { filer->writePoint3d(10, d.planePosition()); });
    io.dxf(QvDxfGroup(20).r12Only(), [&](QvDbDxfFiler* filer) { data.position.y = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.dxf(
        QvDxfGroup(30).r12Only(),
        [&](QvDbDxfFiler* filer) {
          data.position.z = filer->readDouble();
          data.r12ZSeen = true;
        },
        [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(38).r12Only(), [&](QvDbDxfFiler* filer) { data.r12Elevation = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.real(d.scaleFactors.sx, QvDxfGroup(41).dxfOnly().orDefault(1.0));
    io.real(d.scaleFactors.sy, QvDxfGroup(42).dxfOnly().orDefault(1.0));
    const bool rotationBeforeZScale = kGrid && io.version() <= kDwgR12;
    if (rotationBeforeZScale)
      io.real(d.rotation, QvDxfGroup(50).dxfOnly().orDefault(0.0));
    io.real(d.scaleFactors.sz, QvDxfGroup(43).dxfOnly().orDefault(1.0));
    if (!rotationBeforeZScale)
      io.real(d.rotation, QvDxfGroup(50).dxfOnly().orDefault(0.0));
    if constexpr (kGrid) {
      io.int16(d.columnCount, QvDxfGroup(70).dxfOnly());
      io.int16(d.rowCount, QvDxfGroup(71).dxfOnly());
      io.real(d.columnSpacing, QvDxfGroup(44).dxfOnly().orDefault(0.0));
      io.real(d.rowSpacing, QvDxfGroup(45).dxfOnly().orDefault(0.0));
    }
    io.dxf(QvDxfGroup(210).currentOnly(), [&](QvDbDxfFiler* filer) { data.normal = filer->readVector3d(); },
           [&](QvDbDxfFiler* filer) { filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zAxisVector, 16); });
    io.dxf(QvDxfGroup(210).r12Only(), [&](QvDbDxfFiler* filer) { data.r12Normal.x = filer->readDouble(); },
           [&](QvDbDxfFiler* filer) { filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zAxisVector, 16); });
    io.dxf(QvDxfGroup(220).r12Only(), [&](QvDbDxfFiler* filer) { data.r12Normal.y = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(230).r12Only(), [&](QvDbDxfFiler* filer) { data.r12Normal.z = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
  }
};

// The filing members of a block reference class whose record is Impl: the entity part,
// then InsertFields; the DXF section under the class's subclass marker or the block
// reference's.
#define QV_INSERT_FIELDS_FILING(Class, impl)                                                      \
  int Class::readDwgData(QvDbDwgFiler* filer)                                                     \
  {                                                                                               \
    if (const int result = QvDbEntity::readDwgData(filer))                                        \
      return result;                                                                              \
    readDwgFields<InsertFields>(filer, *impl());                                                  \
    return eOk;                                                                                   \
  }                                                                                               \
  void Class::writeDwgData(QvDbDwgFiler* filer) const                                             \
  {                                                                                               \
    QvDbEntity::writeDwgData(filer);                                                              \
    writeDwgFields<InsertFields>(filer, std::as_const(*impl()));                                  \
  }                                                                                               \
  int Class::readDxfData(QvDbDxfFiler* filer)                                                     \
  {                                                                                               \
    if (const int result = QvDbEntity::readDxfData(filer))                                        \
      return result;                                                                              \
    if (!filer->atSubclass(Class::classDescriptor()->className()) &&                             \
        !filer->atSubclass(QvDbBlockReference::classDescriptor()->className()))                   \
      return eOk;                                                                                 \
    while (!filer->atFieldsEnd())                                                                 \
      readDxfFields<InsertFields>(filer, filer->nextCode(), kDxfCurrent, *impl());                \
    impl()->finishRead(loadAuditOf(impl()));                                                      \
    return eOk;                                                                                   \
  }                                                                                               \
  void Class::writeDxfData(QvDbDxfFiler* filer) const                                             \
  {                                                                                               \
    QvDbEntity::writeDxfData(filer);                                                              \
    writeDxfSection<InsertFields>(filer, Class::classDescriptor()->className(), std::as_const(*impl())); \
  }                                                                                               \
  int Class::readDxfR12Data(QvDbDxfFiler* filer)                                                  \
  {                                                                                               \
    if (const int result = QvDbEntity::readDxfR12Data(filer))                                     \
      return result;                                                                              \
    impl()->finishRead(loadAuditOf(impl()));                                                      \
    return eOk;                                                                                   \
  }                                                                                               \
  bool Class::readDxfR12Group(int code, QvDbDxfFiler* filer)                                      \
  {                                                                                               \
    return readDxfFields<InsertFields>(filer, code, kDxfR12, *impl()) ||                          \
           QvDbEntity::readDxfR12Group(code, filer);                                              \
  }                                                                                               \
  void Class::writeDxfR12Data(QvDbDxfFiler* filer) const                                          \
  {                                                                                               \
    QvDbEntity::writeDxfR12Data(filer);                                                           \
    writeDxfFields<InsertFields>(filer, kDxfR12, std::as_const(*impl()));                         \
  }
