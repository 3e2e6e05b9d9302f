#include "database/core/QvDbEntity.h"

#include "database/core/QvDbFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/host/QvDbHostAppServices.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char16_t* kLineweightRecord = u"RTLwPs";
constexpr const char16_t* kTrueColorRecord = u"RTTcAl";
constexpr const char16_t* kMaterialRecord = u"RTMaterial";
constexpr const char16_t* kShadowRecord = u"RTShadowFlags";
constexpr const char16_t* kHatchBoundsRecord = u"ASC_BOUNDS";
constexpr const char16_t* kHatchBoundsKind = u"HATCH";
constexpr const char16_t* kUnnamedColorText = u"$$NoName$$";
constexpr const char16_t* kControlGroupStart = u"{";
constexpr const char16_t* kControlGroupEnd = u"}";

constexpr int kTextCode = 1000;
constexpr int kControlCode = 1002;
constexpr int kHandleCode = 1005;
constexpr int kInt16Code = 1070;
constexpr int kInt32Code = 1071;

// Round-trip lineweights travel as their index plus this.
constexpr int kLineweightIndexOffset = 128;
constexpr int kLineweightIndexCount = 32;
// The flags of a true colour: its nearest index in the low byte, and a marker that tells
// whether the entity kept a colour object (bit 0x4000, a named colour).
constexpr std::uint16_t kTrueColorFlags = 0x9200;
constexpr std::uint16_t kNamedColorFlags = 0xD200;
constexpr std::uint16_t kNamedColorBit = 0x4000;

using ItemList = std::vector<QvSmartPtr<QvResBuf>>;

bool isText(const QvResBuf* item, const char16_t* text)
{
  return item->restype() == kTextCode && item->getString() == text;
}

// The position of the 1000 item of the text; items.size() when there is none.
std::size_t findText(const ItemList& items, const char16_t* text)
{
  for (std::size_t i = 0; i < items.size(); ++i)
    if (isText(items[i].get(), text))
      return i;
  return items.size();
}

// Whether the items after the one at position carry these group codes.
bool followedBy(const ItemList& items, std::size_t position, std::initializer_list<int> codes)
{
  std::size_t at = position;
  for (const int code : codes) {
    if (++at >= items.size() || items[at]->restype() != code)
      return false;
  }
  return true;
}

// Puts the record directly after the application item of the entity's "ACAD" data.
void insertAcadRecord(QvDbEntityImpl* d, std::initializer_list<QvSmartPtr<QvResBuf>> record)
{
  QvSmartPtr<QvResBuf> chain = d->getXData(kAcadApplicationName, false);
  if (!chain)
    chain = newResBufString(kXDataAppNameCode, kAcadApplicationName);
  chain->insertAfter(buildResBufChain(record).get());
  d->setXData(chain.get(), false);
}

QvSmartPtr<QvResBuf> newHandleItem(const QvDbObjectId& id)
{
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kHandleCode);
  item->setHandle(id.handleOf());
  return item;
}

std::int16_t lineweightOfRoundTripValue(std::int32_t value)
{
  const int index = std::int8_t(std::uint8_t(value + kLineweightIndexOffset));
  if (index < 0 || index >= kLineweightIndexCount)
    return kLineweightByLayer;
  return lineWeightFromIndex(std::int16_t(index));
}

}

// ---- Objects ----

void QvDbObjectImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvSmartPtr<QvDbObject> newObject;
  QvDbObjectId existingId;
  object->versionReplacement(version, newObject, existingId);
  if (newObject) {
    object->handOverIdentityTo(newObject.get(), true, true);
    newObject->objectImpl()->writeRoundTripData(newObject.get(), mode, version);
    return;
  }
  if (!existingId.isNullId()) {
    // An object that is in the database already cannot receive an identity: the two
    // exchange theirs.
    const QvSmartPtr<QvDbObject> existing = existingId.openObjectOrThrow(kForWrite);
    object->swapIdWith(existingId, true, true);
    existing->objectImpl()->writeRoundTripData(existing.get(), mode, version);
    return;
  }

  const QvSmartPtr<QvDbDictionary> dictionary(kQvNoCheck, m_extensionDictionary.fetchObject(kForWrite).get());
  if (!dictionary)
    return;
  if (version <= kDwgR2000 && !roundTripKept(m_database))
    dictionary->remove(kFieldDictionaryKey);
  dictionary->objectImpl()->writeRoundTripData(dictionary.get(), mode, version);
}

void QvDbObjectImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  // Each object that takes its data back is a step of a running conversion.
  if (m_database)
    m_database->databaseImpl()->stepConversionMeter();
  if (version <= kDwgR12 || m_extensionDictionary.isNullId())
    return;
  if (m_database && m_database->databaseImpl()->hasActiveLoader() && m_database->loadedFromDxf() == 1)
    return;
  // A damaged file may chain extension dictionaries into a ring: each is walked once.
  static thread_local std::vector<const QvDbObjectImpl*> walking;
  if (std::find(walking.begin(), walking.end(), this) != walking.end())
    return;
  walking.push_back(this);
  struct WalkEnd
  {
    ~WalkEnd() { walking.pop_back(); }
  } walkEnd;
  const QvSmartPtr<QvDbObject> extension = m_extensionDictionary.fetchObject(kForWrite);
  if (const QvSmartPtr<QvDbDictionary> dictionary(kQvNoCheck, extension.get()); dictionary)
    dictionary->objectImpl()->readRoundTripData(dictionary.get(), mode, version);
  else
    m_extensionDictionary = QvDbObjectId();
}

bool QvDbObjectImpl::hasXDataText(const QvString& appName, const QvString& text) const
{
  const QvSmartPtr<QvResBuf> chain = getXData(appName, false);
  for (const QvResBuf* item = chain.get(); item; item = item->nextInChain())
    if (isText(item, text.text()))
      return true;
  return false;
}

// ---- Entities ----

void QvDbEntityImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::writeRoundTripData(object, mode, version);
  // The record of an entity belongs to an entity.
  writeRoundTripXData(static_cast<QvDbEntity*>(object), mode, version);
}

void QvDbEntityImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  readRoundTripXData(static_cast<QvDbEntity*>(object), mode, version);
}

void QvDbEntityImpl::writeRoundTripXData(QvDbEntity* entity, int mode, int version)
{
  if (mode != 0 || version <= kDwgR12 || !roundTripKept(database()))
    return;
  // Each record goes first, so the last written stands first.
  if (version <= kDwgR14 && lineWeight != kLineweightByLayer)
    insertAcadRecord(this, {newResBufString(kTextCode, kLineweightRecord),
                            newResBufInt16(kInt16Code, std::int16_t(lineweightToIndex(lineWeight) +
                                                                    kLineweightIndexOffset))});
  const QvCmColor full = entity->fullColor();
  if (version <= kDwgR2000 && full.colorMethod() == kColorByColor) {
    const bool hasColorObject = !colorObjectId.isNullId();
    const std::uint16_t flags = std::uint16_t((hasColorObject ? kNamedColorFlags : kTrueColorFlags) |
                                              std::uint8_t(full.colorIndex()));
    insertAcadRecord(this, {newResBufString(kTextCode, kTrueColorRecord), newResBufInt16(kInt16Code, std::int16_t(flags)),
                            newResBufInt32(kInt32Code, std::int32_t(full.colorWord())),
                            newResBufString(kTextCode, hasColorObject ? full.namesText() : QvString(kUnnamedColorText))});
  }
  if (version <= kDwgR2004) {
    const QvDbObjectId byLayerMaterial = database() ? database()->databaseImpl()->materialByLayerId : QvDbObjectId();
    const bool byLayer = (materialId.isNullId() && materialKind() == kMaterialByLayer) ||
                         (!materialId.isNullId() && materialId == byLayerMaterial);
    if (!byLayer)
      insertAcadRecord(this, {newResBufString(kTextCode, kMaterialRecord), newHandleItem(materialId)});
    if (entityFlags & kEntityShadowBits)
      insertAcadRecord(this, {newResBufString(kTextCode, kShadowRecord),
                              newResBufInt16(kInt16Code, std::int16_t(entityFlags & kEntityShadowBits))});
  }
  setStatus(kStatusGraphicsChanged, false);
}

void QvDbEntityImpl::readRoundTripXData(QvDbEntity* entity, int mode, int version)
{
  ItemList items = resBufItems(getXData(kAcadApplicationName, false));
  bool found = false;
  const auto reportDamaged = [&] { warnHostForCode(database(), eInvalidResBuf, objectId()); };
  const auto erase = [&](std::size_t from, std::size_t count) {
    items.erase(items.begin() + std::ptrdiff_t(from), items.begin() + std::ptrdiff_t(from + count));
    found = true;
  };

  if (const std::size_t at = findText(items, kLineweightRecord); at < items.size()) {
    if (followedBy(items, at, {kInt16Code})) {
      lineWeight = lineweightOfRoundTripValue(items[at + 1]->getInt16());
      erase(at, 2);
    }
    else {
      reportDamaged();
    }
  }

  // A boundary names its hatches after "HATCH", or in braces when its data holds no
  // hatch of its own (a block reference that stands for one keeps "HATCH" for itself).
  if (const std::size_t at = findText(items, kHatchBoundsRecord);
      at + 1 < items.size() &&
      (isText(items[at + 1].get(), kHatchBoundsKind) ||
       (findText(items, kHatchBoundsKind) == items.size() && items[at + 1]->restype() == kControlCode &&
        items[at + 1]->getString() == kControlGroupStart))) {
    std::size_t end = at + 2;
    for (; end < items.size(); ++end) {
      const QvResBuf* item = items[end].get();
      if (item->restype() == kControlCode && item->getString() == kControlGroupEnd)
        break;
      if (item->restype() != kHandleCode || !database())
        continue;
      const QvDbObjectId hatchId = item->getObjectId(database());
      if (!hatchId.isNullId())
        entity->addPersistentReactor(hatchId);
    }
    erase(at, std::min(end + 1, items.size()) - at);
  }

  if (const std::size_t at = findText(items, kTrueColorRecord); at < items.size()) {
    if (followedBy(items, at, {kInt16Code, kInt32Code, kTextCode})) {
      const auto flags = std::uint16_t(items[at + 1]->getInt16());
      const auto word = std::uint32_t(items[at + 2]->getInt32());
      const QvString names = items[at + 3]->getString();
      erase(at, 4);
      if (!(flags & kNamedColorBit)) {
        color = word;
      }
      else if (database()) {
        QvCmColor named = QvCmColor::fromWord(word);
        if (named.setNamesFromText(names) && !named.colorName().isEmpty())
          colorObjectId = namedColorObjectId(database(), named);
      }
    }
    else {
      reportDamaged();
    }
  }

  if (const std::size_t at = findText(items, kMaterialRecord); at < items.size()) {
    if (followedBy(items, at, {kHandleCode})) {
      if (database())
        materialId = items[at + 1]->getObjectId(database());
      erase(at, 2);
    }
    else {
      reportDamaged();
    }
  }

  if (const std::size_t at = findText(items, kShadowRecord); at < items.size()) {
    if (followedBy(items, at, {kInt16Code})) {
      entityFlags = std::uint8_t((entityFlags & ~kEntityShadowBits) | (items[at + 1]->getInt16() & kEntityShadowBits));
      erase(at, 2);
    }
    else {
      reportDamaged();
    }
  }

  if (found)
    setXData(resBufChain(items).get(), false);
  setStatus(kStatusGraphicsChanged, false);
}
