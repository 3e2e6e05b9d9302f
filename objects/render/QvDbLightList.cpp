#include "objects/render/QvDbLightList.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "entities/QvDbLoadChecks.h"
#include "objects/render/QvRenderRecords.h"

QV_DEFINE_MEMBERS_WITH(QvDbLightList, QvDbObject, u"AcDbLightList", &QvDbLightList::createInstance,
                       (QvClassFilingData{27, 0, 0, u"LIGHTLIST", u"SCENEOE"}))
QV_DEFINE_DB_FACTORY(QvDbLightList, QvDbLightListImpl)

namespace {

constexpr const char16_t* kLightListMarker = u"AcDbLightList";
// The fewest bits of an entry in a DWG file: its handle's code and length.
constexpr std::uint32_t kLightEntryBits = 8;

} // namespace

void QvDbLightListImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  if (version >= kFirstRoundTripVersion && (roundTripKept(database()) || version > kDwgR2000)) {
    QvDbObjectImpl::writeRoundTripData(object, mode, version);
    return;
  }
  const QvSmartPtr<QvDbObject> owner = ownerId().openObjectOrThrow(kForWrite);
  const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(owner.get());
  if (!dictionary)
    throw QvError(eNotThatKindOfClass);
  dictionary->dropEntryById(objectId());
}

int QvDbLightList::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  requireWriteAccess();
  QvDbLightListImpl* d = impl();
  d->headerValue = filer->readInt32();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kLightEntryBits);
  // Entries come one by one: a count that a copy's data cannot hold ends at its end.
  QvArray<LightListEntry> lights;
  for (std::int32_t i = 0; i < count; ++i) {
    LightListEntry entry;
    entry.handle = filer->readHandle();
    entry.name = filer->readString();
    lights.append(entry);
  }
  d->lights = lights;
  return eOk;
}

void QvDbLightList::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbLightListImpl* d = impl();
  filer->writeInt32(d->headerValue);
  filer->writeInt32(std::int32_t(d->lights.length()));
  for (const LightListEntry& entry : d->lights) {
    filer->writeHandle(entry.handle);
    filer->writeString(entry.name);
  }
}

int QvDbLightList::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  requireWriteAccess();
  if (!filer->atSubclass(kLightListMarker))
    return eBadDxfSequence;
  QvDbLightListImpl* d = impl();
  bool headerTaken = false;
  // Until the count comes no entry may.
  std::int64_t count = -1;
  std::uint32_t index = 0;
  while (!filer->atFieldsEnd()) {
    const std::int32_t code = filer->nextCode();
    switch (code) {
    case 90: {
      const std::int32_t value = filer->readInt32();
      if (!headerTaken) {
        d->headerValue = value;
        headerTaken = value != -1;
      } else {
        count = value;
        index = 0;
        d->lights.clear();
      }
      break;
    }
    case 5:
    case 1: {
      if (count < 0 || index >= count)
        return eBadDxfSequence;
      if (d->lights.length() == index)
        d->lights.append(LightListEntry());
      LightListEntry& entry = d->lights.writableItem(index);
      if (code == 5) {
        entry.handle = filer->readHandle();
      } else {
        entry.name = filer->readString();
        ++index;
      }
      break;
    }
    default:
      break;
    }
  }
  return eOk;
}

void QvDbLightList::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  const QvDbLightListImpl* d = impl();
  filer->writeSubclassMarker(kLightListMarker);
  filer->writeInt32(90, d->headerValue);
  filer->writeInt32(90, std::int32_t(d->lights.length()));
  for (const LightListEntry& entry : d->lights) {
    filer->writeHandle(5, entry.handle);
    filer->writeString(1, entry.name);
  }
}

std::int32_t QvDbLightList::headerValue() const
{
  requireReadAccess();
  return impl()->headerValue;
}

void QvDbLightList::setHeaderValue(std::int32_t value)
{
  requireWriteAccess();
  impl()->headerValue = value;
}

QvArray<LightListEntry> QvDbLightList::lights() const
{
  requireReadAccess();
  return impl()->lights;
}

void QvDbLightList::setLights(const QvArray<LightListEntry>& lights)
{
  requireWriteAccess();
  impl()->lights = lights;
}
