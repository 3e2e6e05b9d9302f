#include "database/core/QvDbEntity.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/tables/QvDbSymbolTable.h"

namespace {

constexpr int kLinetypeCode = 6;
constexpr int kLayerCode = 8;
constexpr int kThicknessCode = 39;
constexpr int kLinetypeScaleCode = 48;
constexpr int kInvisibleCode = 60;
constexpr int kColorCode = 62;
constexpr int kPaperSpaceCode = 67;
constexpr int kShadowCode = 284;
constexpr int kGraphicsCode = 310;
constexpr int kMaterialCode = 347;
constexpr int kLineweightCode = 370;
constexpr int kPlotStyleTypeCode = 380;
constexpr int kPlotStyleIdCode = 390;
constexpr int kTransparencyCode = 440;

// The colour word of the DWG form from AC1018 on.
constexpr std::uint16_t kColorIndexBits = 0x1FF;
constexpr std::uint16_t kTrueColorFollows = 0x8000;
constexpr std::uint16_t kColorObjectFollows = 0x4000;
constexpr std::uint16_t kTransparencyFollows = 0x2000;

constexpr std::uint8_t kShadowBits = kEntityNoReceivedShadows | kEntityNoCastShadows;
constexpr int kPlotStyleById = 3;
// The two-bit values of the standard linetypes and materials; 3 means an id follows.
constexpr int kStandardByLayer = 0;
constexpr int kStandardByBlock = 1;
constexpr int kStandardThird = 2;
constexpr int kExplicitId = 3;

// The filers that carry an entity's saved graphics: copies, undo and clones.
bool carriesSavedGraphics(int kind)
{
  return kind == kCopyFiler || kind == kUndoFiler || kind == 3 || kind == 5 || kind == kDeepCloneFiler ||
         kind == kWblockCloneFiler;
}

// A value of two bits, the high one first.
void writeTwoBits(QvDbDwgFiler* filer, int value)
{
  filer->writeBool((value & 2) != 0);
  filer->writeBool((value & 1) != 0);
}

int readTwoBits(QvDbDwgFiler* filer)
{
  const int high = filer->readBool() ? 2 : 0;
  return high | (filer->readBool() ? 1 : 0);
}

void setFlag(std::uint8_t& flags, std::uint8_t bit, bool on)
{
  flags = on ? flags | bit : flags & ~bit;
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
int materialValue(const QvDbEntityImpl* d)
{
  const QvDbDatabase* database = d->database();
  const QvDbDatabaseImpl* data = database ? database->databaseImpl() : nullptr;
  const QvDbObjectId& id = d->materialId;
  const int kind = d->materialKind();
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
  QvDbEntityImpl* d = entityImpl();
  const QvDbDatabase* database = d->database();
  const int kind = filer->filerKind();
  const int version = filer->dwgVersion();
  const bool invisible = (d->entityFlags & kEntityInvisible) != 0;

  if (version <= kDwgR14) {
    filer->writeHardPointerId(d->getLayerId());
    const bool byLayer = d->linetypeId.isNullId() || d->linetypeId == byLayerLinetypeId(database);
    filer->writeBool(byLayer);
    if (!byLayer)
      filer->writeHardPointerId(d->linetypeId);
  }

  if (kind == kFileFiler && version <= kDwgR2000) {
    // The links go out once: a second write finds none.
    QvDbNeighbourLinks* links = d->takeNeighbourLinks();
    const bool linked = links != nullptr;
    const QvDbObjectId previous = linked ? links->previous : QvDbObjectId();
    const QvDbObjectId next = linked ? links->next : QvDbObjectId();
    QvDbEntityImpl::releaseLinks(links);
    const std::uint64_t own = d->objectId().handleOf();
    const bool adjacent = linked && previous.handleOf() == own - 1 && next.handleOf() == own + 1;
    filer->writeBool(adjacent);
    if (!adjacent) {
      filer->writeSoftPointerId(previous);
      filer->writeSoftPointerId(next);
    }
  }

  const EntityColor color(d->color);
  if (version <= kDwgR2000) {
    filer->writeInt16(color.toIndexed());
  }
  else {
    std::uint16_t word = std::uint16_t(color.toIndexed()) & kColorIndexBits;
    if (d->transparency >> 24)
      word |= kTransparencyFollows;
    if (!d->colorObjectId.isNullId() && !d->colorObjectId.wasErased())
      word |= kTrueColorFollows | kColorObjectFollows;
    else if (color.colorMethod() == kColorByColor)
      word |= kTrueColorFollows;
    filer->writeInt16(std::int16_t(word));
    if (word & kTrueColorFollows) {
      if (word & kColorObjectFollows)
        filer->writeHardPointerId(d->colorObjectId);
      else
        filer->writeInt32(std::int32_t(d->color));
    }
    if (word & kTransparencyFollows)
      filer->writeInt32(std::int32_t(d->transparency));
  }
  filer->writeDouble(d->linetypeScale);

  if (version <= kDwgR14) {
    filer->writeInt16(invisible ? 1 : 0);
  }
  else if (kind == kFileFiler) {
    filer->writeHardPointerId(d->getLayerId());
    const int linetype = linetypeValue(d->linetypeId, database);
    writeTwoBits(filer, linetype);
    if (linetype == kExplicitId)
      filer->writeHardPointerId(d->linetypeId);
    if (version >= kDwgAC701a) {
      const int material = materialValue(d);
      writeTwoBits(filer, material);
      if (material == kExplicitId)
        filer->writeHardPointerId(d->materialId);
      filer->writeUInt8(d->entityFlags & kShadowBits);
    }
    const int plotStyle = d->plotStyleType;
    filer->writeBool((plotStyle & 1) != 0);
    filer->writeBool((plotStyle & 2) != 0);
    if (plotStyle == kPlotStyleById)
      filer->writeHardPointerId(d->plotStyleNameId);
    filer->writeInt16(invisible ? 1 : 0);
    filer->writeUInt8(lineweightToIndex(d->lineWeight));
  }
  else {
    filer->writeHardPointerId(d->layerId);
    filer->writeHardPointerId(d->getLinetypeId());
    filer->writeHardPointerId(d->plotStyleNameId);
    if (version >= kDwgAC701a)
      filer->writeHardPointerId(d->materialId);
    filer->writeUInt8(d->entityFlags);
    filer->writeInt16(d->lineWeight);
    // Copies, undo and clones keep the plot style type too, so that they lose nothing.
    filer->writeUInt8(d->plotStyleType);
  }

  if (carriesSavedGraphics(kind)) {
    filer->writeInt32(std::int32_t(d->savedGraphics.length()));
    if (!d->savedGraphics.isEmpty())
      filer->writeBytes(d->savedGraphics.begin(), d->savedGraphics.length());
  }
}

void QvDbEntity::readEntityPart(QvDbDwgFiler* filer)
{
  QvDbEntityImpl* d = entityImpl();
  QvDbDatabase* database = d->database();
  const int kind = filer->filerKind();
  const int version = filer->dwgVersion();

  if (version <= kDwgR14) {
    d->layerId = filer->readHardPointerId();
    d->linetypeId = filer->readBool() ? byLayerLinetypeId(database) : filer->readHardPointerId();
  }

  if (kind == kFileFiler && version <= kDwgR2000) {
    QvDbObjectId previous;
    QvDbObjectId next;
    if (filer->readBool()) {
      const std::uint64_t own = d->objectId().handleOf();
      if (database) {
        previous = own > 1 ? database->idFromHandle(own - 1, false) : QvDbObjectId();
        next = database->idFromHandle(own + 1, false);
      }
    }
    else {
      previous = filer->readSoftPointerId();
      next = filer->readSoftPointerId();
    }
    d->setNeighbourLinks(previous, next);
  }

  const std::uint16_t colorValue = std::uint16_t(filer->readInt16());
  d->colorObjectId = QvDbObjectId();
  if (version <= kDwgR2000) {
    d->color = indexWord(checkedColorIndex(std::int16_t(colorValue), filer));
  }
  else {
    d->color = indexWord(checkedColorIndex(std::int16_t(colorValue & kColorIndexBits), filer));
    if (colorValue & kTrueColorFollows) {
      if (colorValue & kColorObjectFollows)
        d->colorObjectId = filer->readHardPointerId();
      else
        d->color = std::uint32_t(filer->readInt32());
    }
    d->transparency = (colorValue & kTransparencyFollows) ? std::uint32_t(filer->readInt32()) : 0;
  }
  d->linetypeScale = filer->readDouble();

  if (version <= kDwgR14) {
    setFlag(d->entityFlags, kEntityInvisible, filer->readInt16() != 0);
  }
  else if (kind == kFileFiler) {
    d->layerId = filer->readHardPointerId();
    const int linetype = readTwoBits(filer);
    d->linetypeId = linetype == kExplicitId ? filer->readHardPointerId() : standardLinetype(linetype, database);
    if (version >= kDwgAC701a) {
      const int material = readTwoBits(filer);
      d->setMaterialKind(material);
      d->materialId = material == kExplicitId ? filer->readHardPointerId() : QvDbObjectId();
      d->entityFlags = std::uint8_t((d->entityFlags & ~kShadowBits) | (filer->readUInt8() & kShadowBits));
    }
    const int low = filer->readBool() ? 1 : 0;
    const int plotStyle = low | (filer->readBool() ? 2 : 0);
    d->plotStyleType = std::uint8_t(plotStyle);
    d->plotStyleNameId = plotStyle == kPlotStyleById ? filer->readHardPointerId() : QvDbObjectId();
    setFlag(d->entityFlags, kEntityInvisible, (filer->readInt16() & 1) != 0);
    d->lineWeight = entityLineweightFromIndex(filer->readUInt8());
  }
  else {
    d->layerId = filer->readHardPointerId();
    d->linetypeId = filer->readHardPointerId();
    d->plotStyleNameId = filer->readHardPointerId();
    if (version >= kDwgAC701a)
      d->materialId = filer->readHardPointerId();
    d->entityFlags = filer->readUInt8();
    d->lineWeight = filer->readInt16();
    const std::uint8_t plotStyle = filer->readUInt8();
    d->plotStyleType = plotStyle <= kPlotStyleById ? plotStyle : 0;
  }

  if (kind == kFileFiler)
    repairLoadedReferences(filer);
  if (carriesSavedGraphics(kind))
    filer->readBinary(d->savedGraphics, filer->readInt32());
}

// A layer or linetype that a file names but the drawing lacks gives way to layer "0" or
// the "ByLayer" linetype, with a warning naming the entity.
void QvDbEntity::repairLoadedReferences(QvDbDwgFiler* filer)
{
  QvDbEntityImpl* d = entityImpl();
  QvDbDatabase* database = d->database();
  if (!isUsableReference(d->layerId)) {
    warnHostForCode(database, eInvalidLayer, d->objectId());
    d->layerId = layerZeroRecordId(database);
  }
  if (!isUsableReference(d->linetypeId)) {
    warnHostForCode(database, eUndefinedLineType, d->objectId());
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

void QvDbEntityImpl::readDxfEntityGroup(QvDbDxfFiler* filer, int code, QvBinaryData& graphics)
{
  QvDbDatabase* owner = database();
  switch (code) {
  case kLinetypeCode:
  case kLayerCode: {
    const QvString name = filer->readString();
    if (!owner)
      throw QvError(eNoDatabase);
    const QvDbDatabaseImpl* data = owner->databaseImpl();
    if (code == kLinetypeCode) {
      const QvDbObjectId id = symbolTableRecordId(data->linetypeTableId, name);
      linetypeId = id.isNullId() ? byLayerLinetypeId(owner) : id;
    }
    else {
      const QvDbObjectId id = symbolTableRecordId(data->layerTableId, name);
      layerId = id.isNullId() ? layerZeroRecordId(owner) : id;
    }
    break;
  }
  case kThicknessCode:
    setThickness(filer->readDouble());
    break;
  case kLinetypeScaleCode:
    linetypeScale = filer->readDouble();
    break;
  case kInvisibleCode:
    setFlag(entityFlags, kEntityInvisible, filer->readInt16() != 0);
    break;
  case kColorCode: {
    filer->pushBackItem();
    QvCmColor read;
    read.readDxfColor(filer);
    color = read.colorWord();
    colorObjectId = QvDbObjectId();
    break;
  }
  case kPaperSpaceCode: {
    // Only an entity the reader placed in model space for want of an owner moves: the
    // block a file names as owner (a paper layout's own block, say) holds.
    const bool placedByReader = ownerId().isNullId() || ownerId() == modelSpaceRecordId(owner);
    const QvDbObjectId paperSpace = paperSpaceRecordId(owner);
    if (filer->readInt16() != 0 && placedByReader && !paperSpace.isNullId() && !objectId().isNullId())
      setOwnerId(paperSpace);
    break;
  }
  case kShadowCode:
    entityFlags = std::uint8_t((entityFlags & ~kShadowBits) | (filer->readInt8() & kShadowBits));
    break;
  case kGraphicsCode: {
    QvBinaryData chunk;
    filer->readBinaryChunk(chunk);
    for (std::uint8_t byte : chunk)
      graphics.append(byte);
    break;
  }
  case kMaterialCode:
    materialId = filer->readObjectId();
    setMaterialKind(kMaterialExplicit);
    adoptDatabaseOf(materialId);
    break;
  case kLineweightCode:
    lineWeight = filer->readInt16();
    break;
  case kPlotStyleTypeCode: {
    const std::int16_t type = filer->readInt16();
    if (type >= 0 && type <= kPlotStyleById)
      plotStyleType = std::uint8_t(type);
    break;
  }
  case kPlotStyleIdCode:
    plotStyleNameId = filer->readObjectId();
    plotStyleType = kPlotStyleById;
    break;
  case kTransparencyCode:
    transparency = std::uint32_t(filer->readInt32());
    break;
  default:
    break;
  }
}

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
  QvBinaryData graphics;
  while (!filer->atFieldsEnd())
    d->readDxfEntityGroup(filer, filer->nextCode(), graphics);
  if (!graphics.isEmpty())
    d->savedGraphics = graphics;
  return eOk;
}

void QvDbEntity::writeLinetypeName(QvDbDxfFiler* filer, bool upperCase) const
{
  QvDbEntityImpl* d = entityImpl();
  const QvDbDatabase* database = d->database();
  switch (linetypeValue(d->linetypeId, database)) {
  case kStandardByLayer:
    return;
  case kStandardByBlock:
    filer->writeName(kLinetypeCode, upperCase ? u"BYBLOCK" : kLinetypeByBlockName);
    return;
  case kStandardThird:
    filer->writeName(kLinetypeCode, upperCase ? u"CONTINUOUS" : kLinetypeContinuousName);
    return;
  default:
    filer->writeName(kLinetypeCode, symbolTableRecordName(d->linetypeId));
    return;
  }
}

void QvDbEntity::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  QvDbEntityImpl* d = entityImpl();
  const int version = filer->dwgVersion();
  const bool defaults = filer->includesDefaultValues();
  filer->writeSubclassMarker(u"AcDbEntity");
  if (isInPaperSpace())
    filer->writeInt16(kPaperSpaceCode, 1);
  filer->writeName(kLayerCode, symbolTableRecordName(d->getLayerId()));
  writeLinetypeName(filer, version <= kDwgR14);
  if (version >= kDwgAC701a && (defaults || materialValue(d) != kStandardByLayer))
    filer->writeObjectId(kMaterialCode, d->getMaterialId());
  const QvCmColor color = fullColor();
  if (defaults || !color.isByLayer())
    color.writeDxfColor(filer);
  if (version > kDwgR2000 && (d->transparency >> 24))
    filer->writeInt32(kTransparencyCode, std::int32_t(d->transparency));
  if (d->entityFlags & kEntityInvisible)
    filer->writeInt16(kInvisibleCode, 1);
  filer->writeDoubleIfNotDefault(kLinetypeScaleCode, d->linetypeScale, 1.0);
  if (version >= kDwgAC1500) {
    filer->writeInt16IfNotDefault(kLineweightCode, d->lineWeight, -1);
    if (d->plotStyleType == kPlotStyleById)
      filer->writeObjectId(kPlotStyleIdCode, d->plotStyleNameId);
    else if (d->plotStyleType != 0)
      filer->writeInt16(kPlotStyleTypeCode, d->plotStyleType);
    if (version >= kDwgAC701a)
      filer->writeInt8IfNotDefault(kShadowCode, std::int8_t(d->entityFlags & kShadowBits), 0);
  }
}

int QvDbEntity::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  QvDbEntityImpl* d = entityImpl();
  const QvDbObjectId modelSpace = modelSpaceRecordId(d->database());
  if (!modelSpace.isNullId())
    assignOwner(modelSpace);
  // Graphics chunks have no place in R12 entities.
  QvBinaryData dropped;
  while (!filer->atObjectEnd() && !filer->atExtendedData())
    d->readDxfEntityGroup(filer, filer->nextCode(), dropped);
  return eOk;
}

void QvDbEntity::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfR12Data(filer);
  QvDbEntityImpl* d = entityImpl();
  if (isInPaperSpace())
    filer->writeInt16(kPaperSpaceCode, 1);
  filer->writeName(kLayerCode, symbolTableRecordName(d->getLayerId()));
  writeLinetypeName(filer, true);
  const EntityColor color(d->color);
  if (color.colorMethod() != kColorByLayer && color.toIndexed() != kColorIndexByLayer)
    filer->writeInt16(kColorCode, color.toIndexed());
}
