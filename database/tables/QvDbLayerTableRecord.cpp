#include "database/tables/QvDbLayerTableRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbRegAppTable.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "database/tables/QvSymbolNames.h"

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

bool isPlottable(const LayerImpl& d);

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

std::uint32_t QvDbLayerTableRecord::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  requireReadAccess();
  const QvSmartPtr<QvGiLayerTraits> layerTraits(traits);
  const LayerImpl* d = layerImpl();
  std::uint32_t flags = QvDbSymbolTableRecord::setDrawableAttributes(traits);
  flags &= ~std::uint32_t(kLayerTakesBlockLayer | kLayerFrozenFlag | kLayerOffFlag | kLayerPlottable);
  if (namesEqualNoCase(d->name, u"0"))
    flags |= kLayerTakesBlockLayer;
  if (d->hasFlag(kLayerFrozen))
    flags |= kLayerFrozenFlag;
  if (d->isOff)
    flags |= kLayerOffFlag;
  if (::isPlottable(*d))
    flags |= kLayerPlottable;
  layerTraits->setColor(d->layerColor.colorWord());
  layerTraits->setPlotStyle(3, plotStyleNameId());
  layerTraits->setLinetypeId(linetypeObjectId());
  layerTraits->setLineweight(d->lineWeight);
  return flags;
}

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
      QvDbDictionary::cast(database->plotStyleNameDictionaryId(true).fetchObject(kForWrite).get());
  if (!styles)
    return eInvalidDrawing;
  int status = eOk;
  d->plotStyleNameId = styles->findEntryId(name, &status);
  // A new name gets a placeholder entry of its own.
  if (status == eKeyNotFound)
    d->plotStyleNameId = styles->putEntry(name, QvDbPlaceHolder::makeObject().get());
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

// ---- Filing ----

namespace {

bool isPlottable(const LayerImpl& d)
{
  return !isDefpoints(d.name) && d.plotFlag;
}

// From AC1500 on one word holds the states, the plot flag and the lineweight's index.
void readFlagWord(LayerImpl& d, QvDbDwgFiler* filer)
{
  const std::int16_t word = filer->readInt16();
  d.setFlag(kLayerFrozen, word & kWordFrozen);
  d.isOff = (word & kWordOff) != 0;
  d.setFlag(kLayerFrozenInNewViewports, word & kWordFrozenInNewViewports);
  d.setFlag(kLayerLocked, word & kWordLocked);
  d.plotFlag = (word & kWordPlottable) != 0;
  d.lineWeight = lineWeightFromIndex(std::int16_t((word & kWordLineweightBits) >> kWordLineweightShift));
}

void writeFlagWord(const LayerImpl& d, QvDbDwgFiler* filer)
{
  // Five bits: a lineweight outside the table is written as Default.
  std::int16_t word = std::int16_t((lineWeightToIndex(d.lineWeight) & 0x1F) << kWordLineweightShift);
  word |= d.hasFlag(kLayerFrozen) ? kWordFrozen : 0;
  word |= d.isOff ? kWordOff : 0;
  word |= d.hasFlag(kLayerFrozenInNewViewports) ? kWordFrozenInNewViewports : 0;
  word |= d.hasFlag(kLayerLocked) ? kWordLocked : 0;
  word |= isPlottable(d) ? kWordPlottable : 0;
  filer->writeInt16(word);
}

constexpr int kLayerDefaultColor = 7;

// A repair made while reading, reported under the layer's name.
template <class Warn>
void reportReadRepair(const LayerImpl& d, const QvDbFiler* filer, const QvString& value, const QvString& validation,
                      const QvString& fix, Warn warn)
{
  reportReadRepair(filer->controller() ? filer->controller()->auditInfo() : nullptr,
                   QvDbLayerTableRecord::classDescriptor()->className() + auditIdText(d.objectId()), value, validation,
                   fix, warn);
}

// A layer always names its linetype: a file without one is reported and read as ByLayer;
// a layer without one is written as "Continuous".
void readLinetypeId(LayerImpl& d, QvDbDwgFiler* filer)
{
  d.linetypeId = filer->readHardPointerId();
  if (d.linetypeId.isNullId()) {
    const QvDbDatabase* database = d.database();
    reportReadRepair(d, filer, auditMessage(database, kMessageLinetypeId, auditIdText(d.linetypeId).text()),
                     auditMessage(database, kMessageInvalid),
                     auditMessage(database, kMessageSetToDefaultLinetype, kLinetypeByLayerName),
                     [&] { warnHostForCode(database, eUndefinedLineType, d.objectId()); });
    d.linetypeId = byLayerLinetypeId(d.database());
  }
}

QvDbObjectId linetypeOf(const LayerImpl& d)
{
  return d.linetypeId.isNullId() ? continuousLinetypeId(d.database()) : d.linetypeId;
}

QvString linetypeNameOf(const LayerImpl& d)
{
  return d.linetypeId.isNullId() ? QvString(kLinetypeContinuousName) : recordNameFromId(d.linetypeId);
}

// Sets a layer's linetype by name once the file is read: its LTYPE table may follow.
class LinetypeDxfLoadResolver : public QvDxfLoadResolver
{
public:
  LinetypeDxfLoadResolver(const QvDbObjectId& layerId, const QvString& linetypeName)
      : m_layerId(layerId), m_linetypeName(linetypeName)
  {
  }
  void resolve(QvDbDatabase* database) override
  {
    const QvSmartPtr<QvDbLayerTableRecord> layer(kQvNoCheck, m_layerId.fetchObject(kForWrite).get());
    if (layer)
      static_cast<LayerImpl*>(layer->objectImpl())->linetypeId =
          symbolTableRecordId(database->databaseImpl()->linetypeTableId, m_linetypeName);
  }

private:
  QvDbObjectId m_layerId;
  QvString m_linetypeName;
};

void readLinetypeName(LayerImpl& d, QvDbDxfFiler* filer)
{
  const QvString name = filer->readString();
  d.linetypeId = symbolTableRecordId(d.database() ? d.database()->databaseImpl()->linetypeTableId : QvDbObjectId(), name);
  if (d.linetypeId.isNullId() && !name.isEmpty() && filer->controller() && d.database())
    filer->controller()->addLoadResolver(std::make_unique<LinetypeDxfLoadResolver>(d.objectId(), name));
}

// Without a material of its own a layer in a database has the global one.
QvDbObjectId materialOf(const LayerImpl& d)
{
  if (!d.materialId.isNullId() || !d.database())
    return d.materialId;
  return d.database()->databaseImpl()->materialGlobalId;
}

// DXF gives the colour index negative for a layer that is off.
void readColorNumber(LayerImpl& d, QvDbDxfFiler* filer)
{
  int number = filer->readInt16();
  if (number < 0) {
    d.isOff = true;
    number = -number;
  }
  if (number < 1 || number > 255) {
    const QvDbDatabase* database = d.database();
    const QvString value = auditMessage(database, kMessageColorIndex, number);
    reportReadRepair(d, filer, value, auditMessage(database, kMessageNotColorNumber),
                     auditMessage(database, kMessageSetToColorNumber, kLayerDefaultColor),
                     [&] { warnHostAboutObject(database, d.objectId(), value); });
    number = kLayerDefaultColor;
  }
  d.layerColor.setColorIndex(std::int16_t(number));
}

void writeColorNumber(const LayerImpl& d, QvDbDxfFiler* filer)
{
  const std::int16_t index = d.layerColor.colorIndex();
  filer->writeInt16(62, d.isOff ? std::int16_t(-index) : index);
}

// The true colour and its names follow the index; the colour reads its own groups.
void readTrueColor(LayerImpl& d, QvDbDxfFiler* filer)
{
  const std::int16_t index = d.layerColor.colorIndex();
  filer->pushBackItem();
  QvCmColor color;
  color.setColorIndex(index);
  color.readDxfColor(filer, 0);
  d.layerColor = color;
}

void writeTrueColor(const LayerImpl& d, QvDbDxfFiler* filer)
{
  if (!d.layerColor.isByColor())
    return;
  filer->writeInt32(420, std::int32_t(d.layerColor.colorWord() & 0xFFFFFF));
  if (!d.layerColor.colorName().isEmpty())
    filer->writeString(430, d.layerColor.namesText());
}

// DXF files the colour and the linetype first; DWG the states, the colour, the material
// and the linetype.
struct LayerFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    const int version = io.version();
    io.dxf(QvDxfGroup(62), [&](auto* filer) { readColorNumber(d, filer); },
           [&](auto* filer) { writeColorNumber(d, filer); });
    if (version > kDwgR2000) {
      io.dxf(QvDxfGroup(420).currentOnly(), [&](auto* filer) { readTrueColor(d, filer); },
             [&](auto* filer) { writeTrueColor(d, filer); });
      io.dxf(QvDxfGroup(430).currentOnly(), [&](auto* filer) { readTrueColor(d, filer); }, [](auto*) {});
    }
    io.dxf(QvDxfGroup(6), [&](auto* filer) { readLinetypeName(d, filer); },
           [&](auto* filer) { filer->writeName(6, linetypeNameOf(d)); });
    if (version > kDwgR14) {
      // Only a layer that does not plot says so; "Defpoints" never plots.
      io.dxf(QvDxfGroup(290).currentOnly(), [&](auto* filer) { d.plotFlag = filer->readBool(); },
             [&](auto* filer) {
               if (!isPlottable(d))
                 filer->writeBool(290, false);
             });
      io.int16(d.lineWeight, QvDxfGroup(370).currentOnly().dxfOnly());
      io.hardPointer(d.plotStyleNameId, QvDxfGroup(390).currentOnly().dxfOnly());
      if (version > kDwgR2004)
        io.dxf(QvDxfGroup(347).currentOnly(), [&](auto* filer) { d.materialId = filer->readObjectId(); },
               [&](auto* filer) { filer->writeObjectId(347, materialOf(d)); });
    }

    if (version < kDwgAC1500) {
      io.flagBit(d.flags, std::uint8_t(kLayerFrozen));
      io.boolean(d.isOff);
      io.flagBit(d.flags, std::uint8_t(kLayerFrozenInNewViewports));
      io.flagBit(d.flags, std::uint8_t(kLayerLocked));
    }
    else {
      io.dwg([&](auto* filer) { readFlagWord(d, filer); }, [&](auto* filer) { writeFlagWord(d, filer); });
      io.hardPointer(d.plotStyleNameId);
    }
    io.color(d.layerColor);
    if (version > kDwgR2004)
      io.dwg([&](auto* filer) { d.materialId = filer->readHardPointerId(); },
             [&](auto* filer) { filer->writeHardPointerId(materialOf(d)); });
    io.dwg([&](auto* filer) { readLinetypeId(d, filer); },
           [&](auto* filer) { filer->writeHardPointerId(linetypeOf(d)); });
  }
};

}

QV_RECORD_FIELDS_FILING(QvDbLayerTableRecord, QvDbSymbolTableRecord, layerImpl, LayerFields)
