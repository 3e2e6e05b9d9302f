#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDesignCenterData.h"
#include "runtime/QvColorTable.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kOldReferencesKey = u"ACAD_BLKREFS";
constexpr const char16_t* kUnloadedKey = u"ACAD_UNLOAD";
constexpr const char16_t* kBlockDataKey = u"AcDbBlockTableRecordData";
constexpr const char16_t* kEditKey = u"Edit";
constexpr int kTextCode = 1000;
constexpr int kGroupCode = 102;

using Items = std::vector<QvSmartPtr<QvResBuf>>;

// Appends a group of the round-trip xrecord: its 102 key, then the value.
void appendGroup(Items& items, const QvString& key, const QvSmartPtr<QvResBuf>& value)
{
  items.push_back(newResBufString(kGroupCode, key));
  items.push_back(value);
}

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

// The special layer of lights: "*ADSK_SYSTEM_LIGHTS" in current drawings, a frozen and
// locked layer without the star in those of 2004 and older.
constexpr const char16_t* kLightsLayer = u"ADSK_SYSTEM_LIGHTS";
constexpr const char16_t* kLightsDescription = u"Special layer for Autodesk lights, do not use";

// A layer whose name begins with "*" takes the name without it, numbered from 1 while the
// table has that name; "*" alone erases the layer. False when the layer was erased.
bool dropLayerStar(QvDbLayerTableRecord* layer)
{
  const QvString name = layer->getName();
  if (name.isEmpty() || name[0] != u'*')
    return true;
  const QvString plain = name.tailFrom(1);
  if (plain.isEmpty()) {
    layer->setErased(true);
    return false;
  }
  const QvSmartPtr<QvDbObject> owner = layer->ownerIdChecked().openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbLayerTable> table = QvDbLayerTable::cast(owner.get());
  if (!table)
    throw QvError_NotThatKindOfClass(owner->classOf(), QvDbLayerTable::classDescriptor());
  if (plain == kLightsLayer) {
    layer->setDescription(kLightsDescription);
    layer->setIsFrozen(true);
    layer->setIsLocked(true);
  }
  QvString candidate = plain;
  for (int counter = 1; table->has(candidate); ++counter)
    candidate = QvString::format(u"%ls%d", plain.text(), counter);
  layer->layerImpl()->takeFullName(candidate);
  return true;
}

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

// ---- Viewports ----

using ViewportImpl = QvDbViewportTableRecordImpl;

// The settings of 2007 a VPORT record keeps in its table's round-trip xrecord, in order.
struct ViewportEntry
{
  const char16_t* name;
  int valueCode;
  QvSmartPtr<QvResBuf> (*make)(const ViewportImpl& d);
  void (*take)(ViewportImpl& d, const QvResBuf& value);
};

const ViewportEntry kViewportEntries[] = {
    {u"VISUALSTYLE", 340, [](const ViewportImpl& d) { return newResBufObjectId(340, d.visualStyleId); },
     [](ViewportImpl& d, const QvResBuf& value) { d.visualStyleId = value.getObjectId(d.database()); }},
    {u"GRIDDISPLAY", 70, [](const ViewportImpl& d) { return newResBufInt16(70, std::int16_t(d.gridFlags)); },
     [](ViewportImpl& d, const QvResBuf& value) { d.gridFlags = std::uint16_t(value.getInt16()); }},
    {u"GRIDMAJOR", 70, [](const ViewportImpl& d) { return newResBufInt16(70, std::int16_t(d.gridMajor)); },
     [](ViewportImpl& d, const QvResBuf& value) { d.gridMajor = std::uint16_t(value.getInt16()); }},
    {u"DEFAULTLIGHTING", 280,
     [](const ViewportImpl& d) { return newResBufInt8(280, d.defaultLightingOn ? 1 : 0); },
     [](ViewportImpl& d, const QvResBuf& value) { d.defaultLightingOn = value.getInt8() != 0; }},
    {u"DEFAULTLIGHTINGTYPE", 70,
     [](const ViewportImpl& d) { return newResBufInt16(70, std::int16_t(d.defaultLightingType)); },
     [](ViewportImpl& d, const QvResBuf& value) { d.defaultLightingType = std::uint8_t(value.getInt16()); }},
    {u"BRIGHTNESS", 141, [](const ViewportImpl& d) { return newResBufDouble(141, d.brightness); },
     [](ViewportImpl& d, const QvResBuf& value) { d.brightness = value.getDouble(); }},
    {u"CONTRAST", 142, [](const ViewportImpl& d) { return newResBufDouble(142, d.contrast); },
     [](ViewportImpl& d, const QvResBuf& value) { d.contrast = value.getDouble(); }},
    {u"SUNID", 360, [](const ViewportImpl& d) { return newResBufObjectId(360, d.sunId); },
     [](ViewportImpl& d, const QvResBuf& value) { d.sunId = value.getObjectId(d.database()); }},
};
// The entries written only when the record's visual style opens: all but the sun.
constexpr std::size_t kVisualStyleEntries = 7;

// "VTR_" and the record's corners on the display, each "%04.3f_".
QvString viewportRoundTripKey(const ViewportImpl& d)
{
  char key[160];
  std::snprintf(key, sizeof key, "VTR_%04.3f_%04.3f_%04.3f_%04.3f_", d.lowerLeft.x, d.lowerLeft.y, d.upperRight.x,
                d.upperRight.y);
  return QvString::fromUtf8(key);
}

// Calls visit with each live VPORT record of the table and its key; records whose key an
// earlier one had are passed over.
template <class Visit>
void forEachViewportKey(const QvDbSymbolTable* table, QvDbOpenMode mode, Visit&& visit)
{
  std::vector<QvString> seen;
  for (const QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbViewportTableRecord> record = QvDbViewportTableRecord::cast(it->getRecord(mode).get());
    if (!record)
      continue;
    QvString key = viewportRoundTripKey(*record->vportImpl());
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      continue;
    seen.push_back(key);
    visit(*record->vportImpl(), key);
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

void QvDbViewTableRecordImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbAbstractViewTableRecordImpl::writeRoundTripData(object, mode, version);
  if (mode != 0 || version > kDwgR14 || !roundTripKept(database()))
    return;
  const auto* view = static_cast<const QvDbViewTableRecord*>(object);
  std::int32_t orthographic = 0;
  view->isUcsOrthographic(orthographic, database());
  Items items;
  items.push_back(newResBufString(kGroupCode, u"UCS"));
  items.push_back(newResBufInt16(72, ucsSaved ? 1 : 0));
  items.push_back(newResBufPoint(10, ucsOrigin));
  items.push_back(newResBufPoint(10, QvGePoint3d::originPoint + ucsXAxis));
  items.push_back(newResBufPoint(10, QvGePoint3d::originPoint + ucsYAxis));
  items.push_back(newResBufDouble(146, view->ucsElevation()));
  items.push_back(newResBufInt16(79, std::int16_t(orthographic)));
  appendGroup(items, u"VIEW", newResBufInt8(281, std::int8_t(view->shadeMode())));
  appendToRoundTripXrecord(object, items);
}

// ---- Viewports ----

void QvDbViewportTableImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbSymbolTableImpl::writeRoundTripData(object, mode, version);
  if (version < kDwgR14 || version > kDwgR2004 || !roundTripKept(database()))
    return;
  Items items;
  forEachViewportKey(static_cast<QvDbSymbolTable*>(object), kForRead, [&](const ViewportImpl& d, const QvString& key) {
    const bool styled = d.visualStyleId.fetchObject(kForRead) != nullptr;
    const bool sunny = d.sunId.fetchObject(kForRead) != nullptr;
    for (std::size_t i = 0; i < std::size(kViewportEntries); ++i)
      if (i < kVisualStyleEntries ? styled : sunny)
        appendGroup(items, key + kViewportEntries[i].name, kViewportEntries[i].make(d));
  });
  appendToRoundTripXrecord(object, items);
}

void QvDbViewportTableImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbSymbolTableImpl::readRoundTripData(object, mode, version);
  QvRoundTripXrecord xrecord(object);
  if (!xrecord.exists())
    return;
  forEachViewportKey(static_cast<QvDbSymbolTable*>(object), kForWrite, [&](ViewportImpl& d, const QvString& key) {
    for (const ViewportEntry& entry : kViewportEntries) {
      if (xrecord.items().empty())
        return;
      const QvString name = key + entry.name;
      const std::size_t at = xrecord.findGroup(name.text());
      if (at == xrecord.items().size())
        continue;
      if (!xrecord.followedBy(at, {entry.valueCode})) {
        xrecord.cut(at, at + 1);
        continue;
      }
      entry.take(d, xrecord.at(at + 1));
      xrecord.cut(at, at + 2);
      // A sun read from a DWG file is owned: the loader reads it too.
      if (entry.valueCode == 360 && mode == 0 && database())
        if (QvDbFilerController* loader = database()->databaseImpl()->filerController())
          loader->appendPendingReference(d.sunId, kHardOwnershipRef);
    }
  });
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
    const QvSmartPtr<QvResBuf> chain = getXData(kAcadApplicationName, false);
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

void LayerImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  auto* layer = static_cast<QvDbLayerTableRecord*>(object);
  if (version <= kDwgR2004 && !dropLayerStar(layer))
    return;
  if (mode == 0 && roundTripKept(database())) {
    Items items;
    if (version <= kDwgR14) {
      if (lineWeight != kLineweightByDefault)
        appendGroup(items, u"LINEWEIGHT", newResBufInt8(280, std::int8_t(lineweightToIndex(lineWeight))));
      if (layer->plotStyleName().compareNoCase(u"Normal") != 0)
        appendGroup(items, u"PLOTSTYLENAMESTR", newResBufString(1, layer->plotStyleName()));
      if (!layer->isPlottable())
        appendGroup(items, u"PLOTBIT", newResBufInt8(280, 0));
    }
    if (version <= kDwgR2000 && layerColor.isByColor()) {
      const int index = nearestColorIndex(layerColor.red(), layerColor.green(), layerColor.blue());
      appendGroup(items, u"COLORACI", newResBufInt16(70, std::int16_t(index)));
      appendGroup(items, u"COLORTRUE", newResBufInt32(90, std::int32_t(layerColor.colorWord())));
      if (!layerColor.colorName().isEmpty())
        appendGroup(items, u"COLORNAME", newResBufString(1, layerColor.colorName()));
    }
    if (version <= kDwgR2004 && !materialId.isNullId())
      appendGroup(items, u"MATERIAL", newResBufObjectId(340, materialId));
    appendToRoundTripXrecord(object, items);
  }
  QvDbSymbolTableRecordImpl::writeRoundTripData(object, mode, version);
}

void LayerImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbSymbolTableRecordImpl::readRoundTripData(object, mode, version);
  auto* layer = static_cast<QvDbLayerTableRecord*>(object);
  if (name == kLightsLayer) {
    if (!layer->description().isEmpty())
      layer->setDescription(QvString());
    setFlag(kLayerFrozen, false);
    setFlag(kLayerLocked, false);
    if (version <= kDwgR2004)
      takeFullName(QvString(u"*") + kLightsLayer);
  }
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
