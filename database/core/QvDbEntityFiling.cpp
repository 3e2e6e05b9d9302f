#include "database/core/QvDbEntity.h"

#include "database/classes/QvDbDwgClassMap.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvSymbolNames.h"
#include "entities/QvDbBlockEnd.h"

namespace {

constexpr int kGraphicsCode = 310;

// The colour word of the DWG form from AC1018 on.
constexpr std::uint16_t kColorIndexBits = 0x1FF;
constexpr std::uint16_t kTrueColorFollows = 0x8000;
constexpr std::uint16_t kColorObjectFollows = 0x4000;
constexpr std::uint16_t kTransparencyFollows = 0x2000;

// The two-bit values of the standard linetypes and materials; 3 means an id follows.
constexpr int kStandardByLayer = 0;
constexpr int kStandardByBlock = 1;
constexpr int kStandardThird = 2;
constexpr int kExplicitId = 3;

using EntityImpl = QvDbEntityImpl;

// The filers that carry an entity's saved graphics: copies, undo and clones.
bool carriesSavedGraphics(int kind)
{
  return kind == kCopyFiler || kind == kUndoFiler || kind == 3 || kind == 5 || kind == kDeepCloneFiler ||
         kind == kWblockCloneFiler;
}

// A value of two bits: the high one first, or (plot styles) the low one first.
void writeTwoBits(QvDbDwgFiler* filer, int value, bool highFirst = true)
{
  filer->writeBool((value & (highFirst ? 2 : 1)) != 0);
  filer->writeBool((value & (highFirst ? 1 : 2)) != 0);
}

int readTwoBits(QvDbDwgFiler* filer, bool highFirst = true)
{
  const int first = filer->readBool() ? 1 : 0;
  const int second = filer->readBool() ? 1 : 0;
  return highFirst ? first << 1 | second : second << 1 | first;
}

std::uint32_t indexWord(std::int16_t index)
{
  EntityColor color;
  color.assignIndex(index);
  return color.word();
}

// Which of the standard linetypes the id is, or kExplicitId.
int linetypeValue(const QvDbObjectId& id, const QvDbDatabase* database)
{
  if (id.isNullId() || id == byLayerLinetypeId(database))
    return kStandardByLayer;
  if (id == byBlockLinetypeId(database))
    return kStandardByBlock;
  if (id == continuousLinetypeId(database))
    return kStandardThird;
  return kExplicitId;
}

QvDbObjectId standardLinetype(int value, const QvDbDatabase* database)
{
  switch (value) {
  case kStandardByBlock:
    return byBlockLinetypeId(database);
  case kStandardThird:
    return continuousLinetypeId(database);
  default:
    return byLayerLinetypeId(database);
  }
}

// Which of the standard materials the material is, or kExplicitId.
int materialValue(const EntityImpl& d)
{
  const QvDbDatabase* database = d.database();
  const QvDbDatabaseImpl* data = database ? database->databaseImpl() : nullptr;
  const QvDbObjectId& id = d.materialId;
  const int kind = d.materialKind();
  const QvDbObjectId standards[] = {data ? data->materialByLayerId : QvDbObjectId(),
                                    data ? data->materialByBlockId : QvDbObjectId(),
                                    data ? data->materialGlobalId : QvDbObjectId()};
  for (int value = kStandardByLayer; value <= kStandardThird; ++value)
    if ((id.isNullId() && kind == value) || (!id.isNullId() && id == standards[value]))
      return value;
  return kExplicitId;
}

// Whether a reference read from a file names an object that can be had.
bool isUsableReference(const QvDbObjectId& id)
{
  return !id.isNullId() && id.hasObjectInMemory() && !id.wasErased();
}

// ---- DWG steps ----

// Up to R14 a bit says "ByLayer", else the linetype's id follows.
void readLinetypeR14(EntityImpl& d, QvDbDwgFiler* filer)
{
  d.linetypeId = filer->readBool() ? byLayerLinetypeId(d.database()) : filer->readHardPointerId();
}

void writeLinetypeR14(const EntityImpl& d, QvDbDwgFiler* filer)
{
  const bool byLayer = linetypeValue(d.linetypeId, d.database()) == kStandardByLayer;
  filer->writeBool(byLayer);
  if (!byLayer)
    filer->writeHardPointerId(d.linetypeId);
}

// The file form from AC1500 on gives the standard linetypes, materials and plot-style
// types in two bits, the id only for 3.
void readStandardLinetype(EntityImpl& d, QvDbDwgFiler* filer)
{
  const int value = readTwoBits(filer);
  d.linetypeId = value == kExplicitId ? filer->readHardPointerId() : standardLinetype(value, d.database());
}

void writeStandardLinetype(const EntityImpl& d, QvDbDwgFiler* filer)
{
  const int value = linetypeValue(d.linetypeId, d.database());
  writeTwoBits(filer, value);
  if (value == kExplicitId)
    filer->writeHardPointerId(d.linetypeId);
}

void readStandardMaterial(EntityImpl& d, QvDbDwgFiler* filer)
{
  const int value = readTwoBits(filer);
  d.setMaterialKind(value);
  d.materialId = value == kExplicitId ? filer->readHardPointerId() : QvDbObjectId();
}

void writeStandardMaterial(const EntityImpl& d, QvDbDwgFiler* filer)
{
  const int value = materialValue(d);
  writeTwoBits(filer, value);
  if (value == kExplicitId)
    filer->writeHardPointerId(d.materialId);
}

void readPlotStyleBits(EntityImpl& d, QvDbDwgFiler* filer)
{
  d.plotStyleType = std::uint8_t(readTwoBits(filer, false));
  d.plotStyleNameId = d.plotStyleType == kPlotStyleById ? filer->readHardPointerId() : QvDbObjectId();
}

void writePlotStyleBits(const EntityImpl& d, QvDbDwgFiler* filer)
{
  writeTwoBits(filer, d.plotStyleType, false);
  if (d.plotStyleType == kPlotStyleById)
    filer->writeHardPointerId(d.plotStyleNameId);
}

// Files up to R2000 record the neighbours in the owner's list: one bit when they are the
// handles either side of the entity's own, else both ids.
void readNeighbourLinks(EntityImpl& d, QvDbDwgFiler* filer)
{
  QvDbObjectId previous;
  QvDbObjectId next;
  if (filer->readBool()) {
    const std::uint64_t own = d.objectId().handleOf();
    if (QvDbDatabase* database = d.database()) {
      previous = own > 1 ? database->idFromHandle(own - 1, false) : QvDbObjectId();
      next = database->idFromHandle(own + 1, false);
    }
  }
  else {
    previous = filer->readSoftPointerId();
    next = filer->readSoftPointerId();
  }
  d.setNeighbourLinks(previous, next);
}

void writeNeighbourLinks(const EntityImpl& d, QvDbDwgFiler* filer)
{
  // The links go out once: a second write finds none.
  QvDbNeighbourLinks* links = d.takeNeighbourLinks();
  const QvDbObjectId previous = links ? links->previous : QvDbObjectId();
  const QvDbObjectId next = links ? links->next : QvDbObjectId();
  EntityImpl::releaseLinks(links);
  const std::uint64_t own = d.objectId().handleOf();
  const bool adjacent = links && previous.handleOf() == own - 1 && next.handleOf() == own + 1;
  filer->writeBool(adjacent);
  if (!adjacent) {
    filer->writeSoftPointerId(previous);
    filer->writeSoftPointerId(next);
  }
}

// Up to R2000 the colour is its index; from AC1018 on a word whose high bits say what
// follows: a true colour or the colour object's id, and a transparency.
void readDwgColor(EntityImpl& d, QvDbDwgFiler* filer)
{
  const std::uint16_t word = std::uint16_t(filer->readInt16());
  d.colorObjectId = QvDbObjectId();
  if (filer->dwgVersion() <= kDwgR2000) {
    d.color = indexWord(checkedColorIndex(std::int16_t(word), filer));
    return;
  }
  d.color = indexWord(checkedColorIndex(std::int16_t(word & kColorIndexBits), filer));
  if (word & kTrueColorFollows) {
    if (word & kColorObjectFollows)
      d.colorObjectId = filer->readHardPointerId();
    else
      d.color = std::uint32_t(filer->readInt32());
  }
  d.transparency = (word & kTransparencyFollows) ? std::uint32_t(filer->readInt32()) : 0;
}

void writeDwgColor(const EntityImpl& d, QvDbDwgFiler* filer)
{
  const EntityColor color(d.color);
  if (filer->dwgVersion() <= kDwgR2000) {
    filer->writeInt16(color.toIndexed());
    return;
  }
  std::uint16_t word = std::uint16_t(color.toIndexed()) & kColorIndexBits;
  if (d.transparency >> 24)
    word |= kTransparencyFollows;
  if (!d.colorObjectId.isNullId() && !d.colorObjectId.wasErased())
    word |= kTrueColorFollows | kColorObjectFollows;
  else if (color.colorMethod() == kColorByColor)
    word |= kTrueColorFollows;
  filer->writeInt16(std::int16_t(word));
  if (word & kTrueColorFollows) {
    if (word & kColorObjectFollows)
      filer->writeHardPointerId(d.colorObjectId);
    else
      filer->writeInt32(std::int32_t(d.color));
  }
  if (word & kTransparencyFollows)
    filer->writeInt32(std::int32_t(d.transparency));
}

// ---- DXF steps ----

QvDbDatabase* requireDatabase(const EntityImpl& d)
{
  if (!d.database())
    throw QvError(eNoDatabase);
  return d.database();
}

// The entity of an id, open for write; null when the id holds no entity.
QvSmartPtr<QvDbEntity> entityForWrite(const QvDbObjectId& id)
{
  return QvDbEntity::cast(id.fetchObject(kForWrite).get());
}

// Puts an entity on a layer that the file names but had not defined when the entity
// was read: the layer is made when the whole file still lacks it.
class MissingLayerReferenceResolver : public QvDxfLoadResolver
{
public:
  MissingLayerReferenceResolver(const QvString& layerName, const QvDbObjectId& entityId)
      : m_layerName(layerName), m_entityId(entityId)
  {
  }
  void resolve(QvDbDatabase* database) override
  {
    const QvSmartPtr<QvDbEntity> entity = entityForWrite(m_entityId);
    if (!entity)
      return;
    const QvDbObjectId tableId = database->databaseImpl()->layerTableId;
    QvDbObjectId layerId = symbolTableRecordId(tableId, m_layerName);
    if (layerId.isNullId()) {
      const QvSmartPtr<QvDbLayerTable> layers(tableId.openObjectOrThrow(kForWrite));
      const QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::makeObject();
      layer->setName(m_layerName);
      layerId = layers->add(layer.get());
    }
    entity->entityImpl()->layerId = layerId;
  }

private:
  QvString m_layerName;
  QvDbObjectId m_entityId;
};

// A layer the drawing lacks: layer "0" meanwhile, and the named layer once the whole
// file is read when the loader defers work.
void readLayerName(EntityImpl& d, QvDbDxfFiler* filer)
{
  const QvString name = filer->readString();
  QvDbDatabase* database = requireDatabase(d);
  const QvDbObjectId id = symbolTableRecordId(database->databaseImpl()->layerTableId, name);
  d.layerId = id.isNullId() ? layerZeroRecordId(database) : id;
  if (id.isNullId() && !name.isEmpty() && filer->controller() && !d.objectId().isNullId())
    filer->controller()->addLoadResolver(std::make_unique<MissingLayerReferenceResolver>(name, d.objectId()));
}

// A linetype the drawing lacks is reported: to the audit of a recovering load, else as
// a warning naming the entity.
void readLinetypeName(EntityImpl& d, QvDbDxfFiler* filer)
{
  const QvString name = filer->readString();
  QvDbDatabase* database = requireDatabase(d);
  const QvDbObjectId id = symbolTableRecordId(database->databaseImpl()->linetypeTableId, name);
  d.linetypeId = id.isNullId() ? byLayerLinetypeId(database) : id;
  if (!id.isNullId() || name.isEmpty())
    return;
  reportReadRepair(filer->controller() ? filer->controller()->auditInfo() : nullptr, auditTextOfId(d.objectId()),
                   auditMessage(database, kMessageLinetypeName, name.text()), auditMessage(database, kMessageInvalid),
                   auditMessage(database, kMessageSetToDefaultLinetype, kLinetypeByLayerName),
                   [&] { warnHostForCode(database, eUndefinedLineType, d.objectId()); });
}

// "ByLayer" is left out; files up to R14 name the other standard linetypes in capitals.
void writeLinetypeName(const EntityImpl& d, QvDbDxfFiler* filer)
{
  const bool capitals = filer->dwgVersion() <= kDwgR14;
  switch (linetypeValue(d.linetypeId, d.database())) {
  case kStandardByLayer:
    return;
  case kStandardByBlock:
    filer->writeName(6, capitals ? u"BYBLOCK" : kLinetypeByBlockName);
    return;
  case kStandardThird:
    filer->writeName(6, capitals ? u"CONTINUOUS" : kLinetypeContinuousName);
    return;
  default:
    filer->writeName(6, symbolTableRecordName(d.linetypeId));
    return;
  }
}

// Only an entity the reader placed in model space for want of an owner moves: the block
// a file names as owner (a paper layout's own block, say) holds.
void readPaperSpace(EntityImpl& d, QvDbDxfFiler* filer)
{
  const QvDbDatabase* database = d.database();
  const bool placedByReader = d.ownerId().isNullId() || d.ownerId() == modelSpaceRecordId(database);
  const QvDbObjectId paperSpace = paperSpaceRecordId(database);
  if (filer->readInt16() != 0 && placedByReader && !paperSpace.isNullId() && !d.objectId().isNullId())
    d.setOwnerId(paperSpace);
}

// Binds an entity's colour to the colour-book entry its name gives ("book$colour"), in
// the drawing's colour dictionary, made when missing.
class ColorNameDxfLoadResolver : public QvDxfLoadResolver
{
public:
  ColorNameDxfLoadResolver(const QvDbObjectId& entityId, const QvCmColor& color)
      : m_entityId(entityId), m_color(color)
  {
  }
  void resolve(QvDbDatabase* database) override
  {
    const QvSmartPtr<QvDbEntity> entity = entityForWrite(m_entityId);
    if (!entity)
      return;
    database->colorDictionaryId(true);
    entity->setColor(m_color);
  }

private:
  QvDbObjectId m_entityId;
  QvCmColor m_color;
};

void readColor(EntityImpl& d, QvDbDxfFiler* filer)
{
  filer->pushBackItem();
  QvCmColor read;
  read.readDxfColor(filer);
  d.color = read.colorWord();
  d.colorObjectId = QvDbObjectId();
  if (!read.colorName().isEmpty() && filer->controller() && !d.objectId().isNullId())
    filer->controller()->addLoadResolver(std::make_unique<ColorNameDxfLoadResolver>(d.objectId(), read));
}

void writeColor(const EntityImpl& d, QvDbDxfFiler* filer)
{
  const QvCmColor color = d.fullColor();
  if (filer->includesDefaultValues() || !color.isByLayer())
    color.writeDxfColor(filer);
}

// R12 knows colour indexes only.
void writeColorIndex(const EntityImpl& d, QvDbDxfFiler* filer)
{
  const EntityColor color(d.color);
  if (color.colorMethod() != kColorByLayer && color.toIndexed() != kColorIndexByLayer)
    filer->writeInt16(62, color.toIndexed());
}

void readMaterial(EntityImpl& d, QvDbDxfFiler* filer)
{
  d.materialId = filer->readObjectId();
  d.setMaterialKind(kMaterialExplicit);
  d.adoptDatabaseOf(d.materialId);
}

void writeMaterial(const EntityImpl& d, QvDbDxfFiler* filer)
{
  if (filer->includesDefaultValues() || materialValue(d) != kStandardByLayer)
    filer->writeObjectId(347, d.materialId);
}

// A plot style by id goes out as the id (390), any other but 0 as its type (380).
void readPlotStyleId(EntityImpl& d, QvDbDxfFiler* filer)
{
  d.plotStyleNameId = filer->readObjectId();
  d.plotStyleType = kPlotStyleById;
}

void readPlotStyleType(EntityImpl& d, QvDbDxfFiler* filer)
{
  const std::int16_t type = filer->readInt16();
  if (type >= 0 && type <= kPlotStyleById)
    d.plotStyleType = std::uint8_t(type);
}

// The entity part. DXF files its groups first, in their order; DWG then files the fields
// in an order of its own per version and filer kind: the file form packs the standard
// linetypes, materials and plot styles into two bits, while copies keep every id and
// the whole flags byte.
struct EntityFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    const int version = io.version();
    io.dxf(QvDxfGroup(67), [&](auto* filer) { readPaperSpace(d, filer); },
           [&](auto* filer) {
             if (d.isInPaperSpace())
               filer->writeInt16(67, 1);
           });
    io.dxf(QvDxfGroup(8), [&](auto* filer) { readLayerName(d, filer); },
           [&](auto* filer) { filer->writeName(8, symbolTableRecordName(d.layerId)); });
    io.dxf(QvDxfGroup(6), [&](auto* filer) { readLinetypeName(d, filer); },
           [&](auto* filer) { writeLinetypeName(d, filer); });
    if (version >= kDwgAC701a)
      io.dxf(QvDxfGroup(347).currentOnly(), [&](auto* filer) { readMaterial(d, filer); },
             [&](auto* filer) { writeMaterial(d, filer); });
    io.dxf(QvDxfGroup(62).currentOnly(), [&](auto* filer) { readColor(d, filer); },
           [&](auto* filer) { writeColor(d, filer); });
    io.dxfOut(QvDxfGroup(62).r12Only(), [&](auto* filer) { writeColorIndex(d, filer); });
    if (version > kDwgR2000 && io.when(d.transparency >> 24))
      io.int32As(d.transparency, QvDxfGroup(440).currentOnly().dxfOnly());
    io.int16Flag(d.entityFlags, kEntityInvisible, QvDxfGroup(60).currentOnly().dxfOnly().orDefault(0));
    io.real(d.linetypeScale, QvDxfGroup(48).currentOnly().dxfOnly().orDefault(1.0));
    if (version >= kDwgAC1500) {
      io.int16(d.lineWeight, QvDxfGroup(370).currentOnly().dxfOnly().orDefault(-1));
      io.dxf(QvDxfGroup(390).currentOnly(), [&](auto* filer) { readPlotStyleId(d, filer); },
             [&](auto* filer) {
               if (d.plotStyleType == kPlotStyleById)
                 filer->writeObjectId(390, d.plotStyleNameId);
             });
      io.dxf(QvDxfGroup(380).currentOnly(), [&](auto* filer) { readPlotStyleType(d, filer); },
             [&](auto* filer) {
               if (d.plotStyleType != 0 && d.plotStyleType != kPlotStyleById)
                 filer->writeInt16(380, d.plotStyleType);
             });
      if (version >= kDwgAC701a)
        io.uint8Bits(d.entityFlags, kEntityShadowBits, QvDxfGroup(284).currentOnly().dxfOnly().orDefault(0));
    }
    // A thickness where a file places it among the entity's groups.
    io.dxf(QvDxfGroup(39), [&](auto* filer) { d.setThickness(filer->readDouble()); }, [](auto*) {});

    const bool fileForm = io.filerKind() == kFileFiler;
    if (version <= kDwgR14) {
      io.hardPointer(d.layerId);
      io.dwg([&](auto* filer) { readLinetypeR14(d, filer); }, [&](auto* filer) { writeLinetypeR14(d, filer); });
    }
    if (fileForm && version <= kDwgR2000)
      io.dwg([&](auto* filer) { readNeighbourLinks(d, filer); }, [&](auto* filer) { writeNeighbourLinks(d, filer); });
    io.dwg([&](auto* filer) { readDwgColor(d, filer); }, [&](auto* filer) { writeDwgColor(d, filer); });
    io.real(d.linetypeScale);
    if (version <= kDwgR14) {
      io.int16Flag(d.entityFlags, kEntityInvisible);
    }
    else if (fileForm) {
      io.hardPointer(d.layerId);
      io.dwg([&](auto* filer) { readStandardLinetype(d, filer); },
             [&](auto* filer) { writeStandardLinetype(d, filer); });
      if (version >= kDwgAC701a) {
        io.dwg([&](auto* filer) { readStandardMaterial(d, filer); },
               [&](auto* filer) { writeStandardMaterial(d, filer); });
        io.uint8Bits(d.entityFlags, kEntityShadowBits);
      }
      io.dwg([&](auto* filer) { readPlotStyleBits(d, filer); }, [&](auto* filer) { writePlotStyleBits(d, filer); });
      io.int16Flag(d.entityFlags, kEntityInvisible);
      io.dwg([&](auto* filer) { d.lineWeight = lineWeightFromIndex(filer->readUInt8()); },
             [&](auto* filer) { filer->writeUInt8(std::uint8_t(lineWeightToIndex(d.lineWeight))); });
    }
    else {
      io.hardPointer(d.layerId);
      io.hardPointer(d.linetypeId);
      io.hardPointer(d.plotStyleNameId);
      if (version >= kDwgAC701a)
        io.hardPointer(d.materialId);
      io.uint8(d.entityFlags);
      io.int16(d.lineWeight);
      // Copies, undo and clones keep the plot style type too, so that they lose nothing.
      io.uint8(d.plotStyleType);
      if constexpr (Io::kReading) {
        if (d.plotStyleType > kPlotStyleById)
          d.plotStyleType = 0;
      }
    }
    if (carriesSavedGraphics(io.filerKind()))
      io.binary(d.savedGraphics);
  }
};

}

// ---- DWG form ----

int QvDbEntity::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  readEntityPart(filer);
  return eOk;
}

void QvDbEntity::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  writeEntityPart(filer);
}

void QvDbEntity::writeEntityPart(QvDbDwgFiler* filer) const
{
  entityImpl()->fillDefaultIds();
  writeDwgFields<EntityFields>(filer, std::as_const(*entityImpl()));
}

void QvDbEntity::readEntityPart(QvDbDwgFiler* filer)
{
  readDwgFields<EntityFields>(filer, *entityImpl());
  if (filer->filerKind() == kFileFiler)
    repairLoadedReferences(filer);
}

// A layer or linetype that a file names but the drawing lacks gives way to layer "0" or
// the "ByLayer" linetype: a finding of a recovering load, else a warning naming the entity.
void QvDbEntity::repairLoadedReferences(QvDbDwgFiler* filer)
{
  QvDbEntityImpl* d = entityImpl();
  if (isUsableReference(d->layerId) && isUsableReference(d->linetypeId))
    return;
  QvDbDatabase* database = d->database();
  QvDbAuditInfo* audit = filer->controller() ? filer->controller()->auditInfo() : nullptr;
  const QvString name = auditObjectText(this);
  if (!isUsableReference(d->layerId)) {
    reportReadRepair(audit, name, auditMessage(database, kMessageLayerId, auditIdText(d->layerId).text()),
                     auditMessage(database, kMessageInvalid), auditMessage(database, kMessageSetToDefaultLayer, u"0"),
                     [&] { warnHostForCode(database, eInvalidLayer, d->objectId()); });
    d->layerId = layerZeroRecordId(database);
  }
  if (!isUsableReference(d->linetypeId)) {
    reportReadRepair(audit, name, auditMessage(database, kMessageLinetypeId, auditIdText(d->linetypeId).text()),
                     auditMessage(database, kMessageInvalid),
                     auditMessage(database, kMessageSetToDefaultLinetype, kLinetypeByLayerName),
                     [&] { warnHostForCode(database, eUndefinedLineType, d->objectId()); });
    d->linetypeId = byLayerLinetypeId(database);
  }
}

void QvDbEntity::copyEntityPartFrom(const QvDbEntity* source, QvDbEntity* destination)
{
  source->requireReadAccess();
  QvDbDatabase* database = source->entityImpl()->database();
  QvDbDwgCopyFiler filer(database);
  source->writeEntityPart(&filer);
  filer.rewind();
  destination->requireWriteAccess();
  destination->entityImpl()->setDatabase(database);
  destination->readEntityPart(&filer);
}

// ---- DXF form ----

int QvDbEntity::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(u"AcDbEntity"))
    return eOk;
  QvDbEntityImpl* d = entityImpl();
  // An entity without an owner group starts in model space; the owner a file names (a
  // block's entities name their block) is kept.
  if (filer->filerKind() == kFileFiler && d->ownerId().isNullId()) {
    const QvDbObjectId modelSpace = modelSpaceRecordId(d->database());
    if (!modelSpace.isNullId())
      assignOwner(modelSpace);
  }
  // Saved graphics replace the entity's own only when the file carries some.
  QvBinaryData graphics;
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (code == kGraphicsCode) {
      QvBinaryData chunk;
      filer->readBinaryChunk(chunk);
      for (std::uint8_t byte : chunk)
        graphics.append(byte);
    }
    else {
      readDxfFields<EntityFields>(filer, code, kDxfCurrent, *d);
    }
  }
  if (!graphics.isEmpty())
    d->savedGraphics = graphics;
  return eOk;
}

namespace {

// Entities of a drawing's own classes, which other readers may not know, keep their
// graphics in the file; fixed classes and proxies (which file theirs) do not.
bool storesGraphicsInDxf(const QvDbEntity* entity)
{
  const QvRxClass* saving = entity->savingClass();
  const QvDbDatabase* database = entity->entityImpl()->database();
  if (!saving || !database)
    return false;
  if (const QvDbDwgClassMap* fixed = databaseModule();
      fixed && (fixed->holds(saving) || fixed->typeNumberOf(saving) == QvDbDwgClassMap::kProxyEntityType))
    return false;
  const QvRxClassesDictionaryImpl& classes = database->databaseImpl()->classes();
  const std::int32_t index = classes.indexOf(saving->className());
  return index >= 0 && classes.itemAt(std::uint32_t(index)).get() == saving;
}

}

void QvDbEntity::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  entityImpl()->fillDefaultIds();
  writeDxfSection<EntityFields>(filer, u"AcDbEntity", std::as_const(*entityImpl()));
  if (!storesGraphicsInDxf(this))
    return;
  QvBinaryData graphics;
  entityImpl()->saveGraphics(this, graphics, filer->dwgVersion());
  if (graphics.isEmpty())
    return;
  filer->writeInt32(92, std::int32_t(graphics.length()));
  filer->writeBinaryData(kGraphicsCode, graphics);
}

int QvDbEntity::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  const QvDbObjectId modelSpace = modelSpaceRecordId(entityImpl()->database());
  if (!modelSpace.isNullId())
    assignOwner(modelSpace);
  while (!filer->atObjectEnd() && !filer->atExtendedData())
    readDxfR12Group(filer->nextCode(), filer);
  return eOk;
}

// Files of other writers that say R12 may carry the newer groups of the entity part:
// they are taken as in the current form.
bool QvDbEntity::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  return readDxfFields<EntityFields>(filer, code, kDxfBoth, *entityImpl());
}

void QvDbEntity::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  // An entity outside any database, written in another's place, has no handle; files
  // before AC1005 hold none, and those of AC1005 and AC1006 none for a block end.
  const QvDbObjectId& id = objectImpl()->objectId();
  const int version = filer->dwgVersion();
  const bool handleless = version <= kDwgVersionAC1004 ||
                          ((version == kDwgVersionAC1005 || version == kDwgVersionAC1006) && QvDbBlockEnd::cast(this));
  if (!id.isNullId() && !handleless)
    filer->writeHandle(dxfHandleCode(), id.handleOf());
  entityImpl()->fillDefaultIds();
  writeDxfFields<EntityFields>(filer, kDxfR12, std::as_const(*entityImpl()));
}

namespace {

// The fixed DWG type numbers of the entities an R12 file can hold: TEXT to REGION.
constexpr int kFirstR12EntityType = 1;
constexpr int kLastR12EntityType = 37;

}

void QvDbEntity::writeDxf(QvDbDxfFiler* filer) const
{
  if (filer->dwgVersion() <= kDwgR12) {
    const QvDbDwgClassMap* fixed = databaseModule();
    const int type = fixed ? fixed->typeNumberOf(savingClass()) : 0;
    if (type < kFirstR12EntityType || type > kLastR12EntityType)
      return;
  }
  QvDbObject::writeDxf(filer);
}
