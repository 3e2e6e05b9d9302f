#include "database/tables/QvDbLayerTableRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbRegAppTable.h"
#include "runtime/QvMessageTable.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbLayerTableRecord, QvDbSymbolTableRecord, 51)
QV_DEFINE_DB_FACTORY(QvDbLayerTableRecord, QvDbLayerTableRecordImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbLayerTable, QvDbSymbolTable, 50)
QV_DEFINE_DB_FACTORY(QvDbLayerTable, QvDbLayerTableImpl)

using LayerImpl = QvDbLayerTableRecordImpl;

namespace {

constexpr const char16_t* kDescriptionApplication = u"AcAecLayerStandard";

bool isDefpoints(const QvString& name)
{
  return namesEqualNoCase(name, u"Defpoints");
}

// Bits of the layer flag word of AC1500 and later DWG files.
enum LayerWordBit : std::int16_t
{
  kWordFrozen = 0x1,
  kWordOff = 0x2,
  kWordFrozenInNewViewports = 0x4,
  kWordLocked = 0x8,
  kWordPlottable = 0x10,
  kWordLineweightShift = 5,
  kWordLineweightBits = 0x3E0,
};

}

// ---- Accessors ----

void QvDbLayerTableRecord::setLayerFlag(std::uint8_t bit, bool on)
{
  requireWriteAccess();
  layerImpl()->setFlag(bit, on);
}

bool QvDbLayerTableRecord::isOff() const
{
  requireReadAccess();
  return layerImpl()->isOff;
}

void QvDbLayerTableRecord::setIsOff(bool off)
{
  requireWriteAccess();
  layerImpl()->isOff = off;
}

bool QvDbLayerTableRecord::isFrozen() const
{
  requireReadAccess();
  return layerImpl()->hasFlag(kLayerFrozen);
}

void QvDbLayerTableRecord::setIsFrozen(bool frozen) { setLayerFlag(kLayerFrozen, frozen); }

bool QvDbLayerTableRecord::isLocked() const
{
  requireReadAccess();
  return layerImpl()->hasFlag(kLayerLocked);
}

void QvDbLayerTableRecord::setIsLocked(bool locked) { setLayerFlag(kLayerLocked, locked); }

bool QvDbLayerTableRecord::VPDFLT() const
{
  requireReadAccess();
  return layerImpl()->hasFlag(kLayerFrozenInNewViewports);
}

void QvDbLayerTableRecord::setVPDFLT(bool frozenInNewViewports)
{
  setLayerFlag(kLayerFrozenInNewViewports, frozenInNewViewports);
}

bool QvDbLayerTableRecord::isInUse() const
{
  requireReadAccess();
  return layerImpl()->isInUse;
}

std::int16_t QvDbLayerTableRecord::colorIndex() const
{
  requireReadAccess();
  return layerImpl()->layerColor.colorIndex();
}

QvCmColor QvDbLayerTableRecord::color() const
{
  requireReadAccess();
  return layerImpl()->layerColor;
}

void QvDbLayerTableRecord::setColor(const QvCmColor& color)
{
  requireWriteAccess();
  layerImpl()->layerColor = color;
}

QvDbObjectId QvDbLayerTableRecord::linetypeObjectId() const
{
  requireReadAccess();
  const LayerImpl* d = layerImpl();
  return d->linetypeId.isNullId() ? continuousLinetypeId(d->database()) : d->linetypeId;
}

void QvDbLayerTableRecord::setLinetypeObjectId(const QvDbObjectId& id)
{
  requireWriteAccess();
  layerImpl()->linetypeId = id;
}

QvDbObjectId QvDbLayerTableRecord::materialId() const
{
  requireReadAccess();
  const LayerImpl* d = layerImpl();
  if (!d->materialId.isNullId() || !d->database())
    return d->materialId;
  return d->database()->databaseImpl()->materialGlobalId;
}

void QvDbLayerTableRecord::setMaterialId(const QvDbObjectId& id)
{
  requireWriteAccess();
  layerImpl()->materialId = id;
}

std::int16_t QvDbLayerTableRecord::lineWeight() const
{
  requireReadAccess();
  return layerImpl()->lineWeight;
}

void QvDbLayerTableRecord::setLineWeight(std::int16_t lineWeight)
{
  requireWriteAccess();
  layerImpl()->lineWeight = lineWeight;
}

bool QvDbLayerTableRecord::isPlottable() const
{
  requireReadAccess();
  const LayerImpl* d = layerImpl();
  return !isDefpoints(d->name) && d->plotFlag;
}

void QvDbLayerTableRecord::setIsPlottable(bool plottable)
{
  requireWriteAccess();
  layerImpl()->plotFlag = plottable;
}

QvDbObjectId QvDbLayerTableRecord::plotStyleNameId() const
{
  requireReadAccess();
  return layerImpl()->plotStyleNameId;
}

void QvDbLayerTableRecord::setPlotStyleNameId(const QvDbObjectId& id)
{
  requireWriteAccess();
  layerImpl()->plotStyleNameId = id;
}

QvString QvDbLayerTableRecord::plotStyleName() const
{
  requireReadAccess();
  const LayerImpl* d = layerImpl();
  const QvDbDatabase* database = d->database();
  if (database && database->databaseImpl()->header().PSTYLEMODE) {
    int index = d->layerColor.colorIndex();
    if (index < 0 || index > 256)
      index = 256;
    if (index == 0)
      return u"ByBlock";
    if (index == 256)
      return u"ByLayer";
    return QvString::format(u"Color_%d", index);
  }
  const QvSmartPtr<QvDbDictionary> styles =
      database ? QvDbDictionary::cast(database->databaseImpl()->plotStyleNameDictionaryId.fetchObject(kForRead).get())
               : QvSmartPtr<QvDbDictionary>();
  return styles ? styles->entryNameOf(d->plotStyleNameId) : QvString(u"Normal");
}

int QvDbLayerTableRecord::setPlotStyleName(const QvString& name)
{
  requireWriteAccess();
  LayerImpl* d = layerImpl();
  QvDbDatabase* database = d->database();
  if (!database)
    return eNoDatabase;
  if (database->databaseImpl()->header().PSTYLEMODE)
    return ePlotStyleInColorDependentMode;
  const QvSmartPtr<QvDbDictionary> styles =
      QvDbDictionary::cast(database->databaseImpl()->plotStyleNameDictionaryId.fetchObject(kForRead).get());
  if (!styles)
    return eInvalidDrawing;
  int status = eOk;
  const QvDbObjectId id = styles->findEntryId(name, &status);
  if (status == eOk)
    d->plotStyleNameId = id;
  return status;
}

QvString QvDbLayerTableRecord::description() const
{
  requireReadAccess();
  // 1001 application, 1000 (kept empty), 1000 description.
  const QvSmartPtr<QvResBuf> chain = getXData(kDescriptionApplication);
  int seen = 0;
  for (const QvResBuf* item = chain.get(); item; item = item->nextInChain()) {
    if (item->restype() == 1000 && ++seen == 2)
      return item->getString();
  }
  return QvString();
}

void QvDbLayerTableRecord::setDescription(const QvString& description)
{
  requireWriteAccess();
  QvDbDatabase* database = layerImpl()->database();
  if (!database)
    throw QvError(eNoDatabase);
  QvSmartPtr<QvResBuf> chain = getXData(kDescriptionApplication);
  if (!chain) {
    QvSmartPtr<QvDbRegAppTable> apps(database->databaseImpl()->regAppTableId.openObjectOrThrow(kForWrite));
    apps->ensureRecord(kDescriptionApplication);
    chain = QvResBuf::newResBuf(1001);
    chain->setString(kDescriptionApplication);
  }
  // The second 1000 item holds the text; missing items are appended empty.
  QvResBuf* second = nullptr;
  int seen = 0;
  for (QvResBuf* item = chain.get(); item && !second; item = item->nextInChain()) {
    if (item->restype() == 1000 && ++seen == 2)
      second = item;
  }
  while (!second) {
    QvSmartPtr<QvResBuf> added = QvResBuf::newResBuf(1000);
    QvResBuf::last(chain.get())->setNext(added.get());
    if (++seen == 2)
      second = added.get();
  }
  second->setString(description);
  setXData(chain.get());
}

// ---- DWG ----

int QvDbLayerTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  LayerImpl* d = layerImpl();
  QvDwgIn io(filer);
  const int version = filer->dwgVersion();
  if (version < kDwgAC1500) {
    io.flagBit(d->flags, std::uint8_t(kLayerFrozen));
    io.boolean(d->isOff);
    io.flagBit(d->flags, std::uint8_t(kLayerFrozenInNewViewports));
    io.flagBit(d->flags, std::uint8_t(kLayerLocked));
  }
  else {
    const std::int16_t word = filer->readInt16();
    d->setFlag(kLayerFrozen, word & kWordFrozen);
    d->isOff = (word & kWordOff) != 0;
    d->setFlag(kLayerFrozenInNewViewports, word & kWordFrozenInNewViewports);
    d->setFlag(kLayerLocked, word & kWordLocked);
    d->plotFlag = (word & kWordPlottable) != 0;
    d->lineWeight = entityLineweightFromIndex(std::uint8_t((word & kWordLineweightBits) >> kWordLineweightShift));
    io.hardPointer(d->plotStyleNameId);
  }
  io.color(d->layerColor);
  if (version > kDwgR2004)
    io.hardPointer(d->materialId);
  io.hardPointer(d->linetypeId);
  if (d->linetypeId.isNullId()) {
    // A layer always names its linetype: a missing one is reported and taken as ByLayer.
    warnHostForCode(d->database(), eUndefinedLineType, d->objectId());
    d->linetypeId = byLayerLinetypeId(d->database());
  }
  return eOk;
}

void QvDbLayerTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTableRecord::writeDwgData(filer);
  const LayerImpl* d = layerImpl();
  QvDwgOut io(filer);
  const int version = filer->dwgVersion();
  if (version < kDwgAC1500) {
    io.flagBit(d->flags, std::uint8_t(kLayerFrozen));
    io.boolean(d->isOff);
    io.flagBit(d->flags, std::uint8_t(kLayerFrozenInNewViewports));
    io.flagBit(d->flags, std::uint8_t(kLayerLocked));
  }
  else {
    std::int16_t word = std::int16_t(lineweightToIndex(d->lineWeight) << kWordLineweightShift);
    word |= d->hasFlag(kLayerFrozen) ? kWordFrozen : 0;
    word |= d->isOff ? kWordOff : 0;
    word |= d->hasFlag(kLayerFrozenInNewViewports) ? kWordFrozenInNewViewports : 0;
    word |= d->hasFlag(kLayerLocked) ? kWordLocked : 0;
    word |= isPlottable() ? kWordPlottable : 0;
    filer->writeInt16(word);
    io.hardPointer(d->plotStyleNameId);
  }
  io.color(d->layerColor);
  if (version > kDwgR2004)
    io.hardPointer(materialId());
  io.hardPointer(linetypeObjectId());
}

// ---- DXF ----

void QvDbLayerTableRecord::readDxfColorNumber(QvDbDxfFiler* filer)
{
  LayerImpl* d = layerImpl();
  int number = filer->readInt16();
  if (number < 0) {
    d->isOff = true;
    number = -number;
  }
  if (number < 1 || number > 255) {
    warnHostAboutObject(d->database(), d->objectId(), QvString::format(messageTableText(212), number));
    number = 7;
  }
  d->layerColor.setColorIndex(std::int16_t(number));
}

void QvDbLayerTableRecord::writeDxfColorNumber(QvDbDxfFiler* filer) const
{
  const LayerImpl* d = layerImpl();
  const std::int16_t index = d->layerColor.colorIndex();
  filer->writeInt16(62, d->isOff ? std::int16_t(-index) : index);
}

bool QvDbLayerTableRecord::readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form)
{
  LayerImpl* d = layerImpl();
  switch (code) {
  case 6:
    d->linetypeId = symbolTableRecordId(d->database() ? d->database()->databaseImpl()->linetypeTableId : QvDbObjectId(),
                                        filer->readString());
    return true;
  case 62:
    readDxfColorNumber(filer);
    return true;
  default:
    break;
  }
  if (form != kDxfCurrent)
    return false;
  switch (code) {
  case 290:
    d->plotFlag = filer->readBool();
    return true;
  case 347:
    d->materialId = filer->readObjectId();
    return true;
  case 370:
    d->lineWeight = filer->readInt16();
    return true;
  case 390:
    d->plotStyleNameId = filer->readObjectId();
    return true;
  case 420:
  case 430: {
    // The true colour and its names follow the index; the colour reads its own groups.
    const std::int16_t index = d->layerColor.colorIndex();
    filer->pushBackItem();
    QvCmColor color;
    color.setColorIndex(index);
    color.readDxfColor(filer, 0);
    d->layerColor = color;
    return true;
  }
  default:
    return false;
  }
}

void QvDbLayerTableRecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfData(filer);
  const LayerImpl* d = layerImpl();
  const int version = filer->dwgVersion();
  writeDxfColorNumber(filer);
  if (version > kDwgR2000 && d->layerColor.isByColor()) {
    filer->writeInt32(420, std::int32_t(d->layerColor.colorWord() & 0xFFFFFF));
    if (!d->layerColor.colorName().isEmpty())
      filer->writeString(430, d->layerColor.namesText());
  }
  filer->writeName(6, d->linetypeId.isNullId() ? QvString(kLinetypeContinuousName) : recordNameFromId(d->linetypeId));
  if (version <= kDwgR14)
    return;
  if (!isPlottable())
    filer->writeBool(290, false);
  filer->writeInt16(370, d->lineWeight);
  filer->writeObjectId(390, d->plotStyleNameId);
  if (version > kDwgR2004)
    filer->writeObjectId(347, materialId());
}

void QvDbLayerTableRecord::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfR12Data(filer);
  const LayerImpl* d = layerImpl();
  writeDxfColorNumber(filer);
  filer->writeName(6, d->linetypeId.isNullId() ? QvString(kLinetypeContinuousName) : recordNameFromId(d->linetypeId));
}
