#include "database/core/QvDbFiler.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDesignCenterData.h"

namespace {

constexpr const char16_t* kAcadApplication = u"ACAD";
constexpr const char16_t* kOldReferencesKey = u"ACAD_BLKREFS";
constexpr const char16_t* kUnloadedKey = u"ACAD_UNLOAD";
constexpr const char16_t* kBlockDataKey = u"AcDbBlockTableRecordData";
constexpr const char16_t* kEditKey = u"Edit";
constexpr int kTextCode = 1000;
constexpr int kGroupCode = 102;

// ---- Layers ----

using LayerImpl = QvDbLayerTableRecordImpl;

struct LayerGroup
{
  const char16_t* key;
  int valueCode;
  // A malformed group drops the rest of the data; else its value's type is trusted and a
  // wrong one throws eInvalidResBuf.
  bool dropsRestWhenMalformed;
  void (*apply)(QvDbLayerTableRecord* layer, const QvResBuf& value);
};

const LayerGroup kLayerGroups[] = {
    {u"LINEWEIGHT", 280, true,
     [](QvDbLayerTableRecord* layer, const QvResBuf& value) {
       layer->layerImpl()->lineWeight = std::int16_t(indexToLineweight(std::uint8_t(value.getInt8())));
     }},
    {u"PLOTSTYLENAMESTR", 1, true,
     [](QvDbLayerTableRecord* layer, const QvResBuf& value) { layer->setPlotStyleName(value.getString()); }},
    {u"PLOTBIT", 280, true,
     [](QvDbLayerTableRecord* layer, const QvResBuf& value) { layer->layerImpl()->plotFlag = value.getInt8() != 0; }},
    {u"COLORACI", 70, false,
     [](QvDbLayerTableRecord* layer, const QvResBuf& value) { layer->layerImpl()->layerColor.setColorIndex(value.getInt16()); }},
    {u"COLORTRUE", 90, false,
     [](QvDbLayerTableRecord* layer, const QvResBuf& value) {
       layer->layerImpl()->layerColor.setColorWord(std::uint32_t(value.getInt32()));
     }},
    {u"COLORNAME", 1, false,
     [](QvDbLayerTableRecord* layer, const QvResBuf& value) {
       layer->layerImpl()->layerColor.setNames(value.getString(), QvString());
     }},
    {u"MATERIAL", 340, false,
     [](QvDbLayerTableRecord* layer, const QvResBuf& value) {
       layer->layerImpl()->materialId = value.getObjectId(layer->layerImpl()->database());
     }},
};

// ---- Views ----

// The run after its 102 "UCS" item, by group code; the 102 item carries "VIEW".
constexpr int kViewRunCodes[] = {72, 10, 10, 10, 146, 79, kGroupCode, 281};
constexpr std::size_t kViewRunSize = std::size(kViewRunCodes) + 1;

void applyViewRunItem(QvDbViewTableRecordImpl* d, std::size_t step, const QvResBuf& value)
{
  switch (step) {
  case 0:
    d->ucsSaved = value.getInt16() != 0;
    break;
  case 1:
    d->ucsOrigin = value.getPoint();
    break;
  case 2:
    d->ucsXAxis = value.getPoint() - QvGePoint3d::originPoint;
    break;
  case 3:
    d->ucsYAxis = value.getPoint() - QvGePoint3d::originPoint;
    break;
  case 4:
    d->ucsElevation = value.getDouble();
    break;
  case 5:
    d->orthographicType = value.getInt16();
    break;
  case 7:
    d->renderMode = std::uint8_t(value.getInt8()) > 6 ? 0 : std::uint8_t(value.getInt8());
    break;
  default:
    break;
  }
}

// ---- Blocks ----

// Erases the object of the key and removes its entry from the extension dictionary;
// answers whether there was one.
bool dropExtensionEntry(QvDbDictionary* extension, const char16_t* key)
{
  const QvSmartPtr<QvDbObject> entry = extension->openEntry(key, kForWrite);
  if (!entry)
    return false;
  entry->setErased(true);
  extension->remove(key);
  return true;
}

}

// ---- Every record ----

void QvDbSymbolTableRecordImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  // Pairs of other names, and empty full names, which no record may take, are dropped.
  for (const QvLongName& longName : takeLongNames(object))
    if (!longName.fullName.isEmpty() && longName.shortName.compareNoCase(getName()) == 0)
      takeFullName(longName.fullName);
}

void QvDbSymbolTableRecordImpl::takeFullName(const QvString& fullName)
{
  name = fullName;
  markOwnerIndexStale();
}

void QvDbSymbolTableImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  if (database() && database()->databaseImpl()->filerController())
    return;
  for (std::uint32_t i = 0; i < m_items.length(); ++i) {
    if (m_items[i].wasErased())
      continue;
    if (const QvSmartPtr<QvDbObject> record = m_items[i].fetchObject(kForWrite))
      record->objectImpl()->readRoundTripData(record.get(), mode, version);
  }
}

// ---- Views ----

void QvDbAbstractViewTableRecordImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbSymbolTableRecordImpl::readRoundTripData(object, mode, version);
  if (const QvSmartPtr<QvDbObject> sun = sunId.fetchObject(kForWrite))
    sun->objectImpl()->readRoundTripData(sun.get(), mode, version);
}

void QvDbViewTableRecordImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbAbstractViewTableRecordImpl::readRoundTripData(object, mode, version);
  QvRoundTripXrecord xrecord(object);
  std::size_t at = xrecord.findGroup(u"UCS");
  while (at < xrecord.items().size()) {
    std::size_t step = 0;
    for (; step < std::size(kViewRunCodes); ++step) {
      const std::size_t position = at + 1 + step;
      if (position >= xrecord.items().size() || xrecord.at(position).restype() != kViewRunCodes[step])
        break;
      if (kViewRunCodes[step] == kGroupCode && xrecord.at(position).getString() != u"VIEW")
        break;
      applyViewRunItem(this, step, xrecord.at(position));
    }
    if (step < std::size(kViewRunCodes)) {
      xrecord.cut(at, xrecord.items().size());
      break;
    }
    xrecord.cut(at, at + kViewRunSize);
    at = xrecord.findGroup(u"UCS", at);
  }
  xrecord.store();
}

// ---- Blocks ----

void QvDbBlockTableRecordImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  if (version <= kDwgR14 && !object->extensionDictionaryId().isNullId()) {
    const QvSmartPtr<QvDbDictionary> extension(kQvNoCheck, object->extensionDictionaryId().fetchObject(kForWrite).get());
    if (extension) {
      bool dropped = dropExtensionEntry(extension.get(), kOldReferencesKey);
      if ((flags & kBlockExternalReference) && dropExtensionEntry(extension.get(), kUnloadedKey)) {
        blockFlags |= kBlockUnloaded;
        dropped = true;
      }
      if (dropped && extension->numEntries() == 0)
        object->releaseExtensionDictionary();
    }
  }
  if (version <= kDwgR2004) {
    if (const QvSmartPtr<QvDbDictionary> extension(kQvNoCheck, object->extensionDictionaryId().fetchObject(kForWrite).get());
        extension) {
      const QvSmartPtr<QvDbDictionary> data(kQvNoCheck, extension->openEntry(kBlockDataKey, kForWrite).get());
      const QvSmartPtr<QvDbXrecord> edit(kQvNoCheck, data ? data->openEntry(kEditKey, kForWrite).get() : nullptr);
      if (edit) {
        // 1070 0, 1070 block scaling, 1070 explodable.
        const QvSmartPtr<QvResBuf> chain = edit->dataChain();
        const QvResBuf* scaling = chain ? chain->nextInChain() : nullptr;
        const QvResBuf* explodes = scaling ? scaling->nextInChain() : nullptr;
        if (explodes) {
          blockScaling = std::uint8_t(scaling->getInt16());
          explodable = explodes->getInt16() != 0;
        }
        edit->setErased(true);
        data->remove(kEditKey);
      }
    }
    const QvSmartPtr<QvResBuf> chain = getXData(kAcadApplication, false);
    const QvResBuf* value = designCenterUnitsItem(chain.get());
    insertUnits = value ? value->getInt16() : 0;
  }
  QvDbSymbolTableRecordImpl::readRoundTripData(object, mode, version);
  if (const QvSmartPtr<QvDbDictionary> extension(kQvNoCheck, object->extensionDictionaryId().fetchObject(kForWrite).get());
      extension && extension->numEntries() == 0)
    object->releaseExtensionDictionary();
}

void QvDbBlockTableRecordImpl::takeFullName(const QvString& newName)
{
  setNameFromFile(newName, kDwgR2007);
  markOwnerIndexStale();
}

// ---- Layers ----

void LayerImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbSymbolTableRecordImpl::readRoundTripData(object, mode, version);
  auto* layer = static_cast<QvDbLayerTableRecord*>(object);
  QvRoundTripXrecord xrecord(object);
  for (const LayerGroup& group : kLayerGroups) {
    const std::size_t at = xrecord.findGroup(group.key);
    if (at == xrecord.items().size())
      continue;
    if (!xrecord.followedBy(at, {group.valueCode})) {
      if (!group.dropsRestWhenMalformed)
        throw QvError(eInvalidResBuf);
      xrecord.cut(at, xrecord.items().size());
      continue;
    }
    group.apply(layer, xrecord.at(at + 1));
    xrecord.cut(at, at + 2);
  }
  xrecord.store();
}
