#include "database/core/QvDbFiler.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"

#include <vector>

namespace {

constexpr const char16_t* kAcadApplication = u"ACAD";
constexpr const char16_t* kTreatAsHardRecord = u"TREAT_AS_HARD";
constexpr const char16_t* kRoundTripKey = u"ACAD_XREC_ROUNDTRIP";
constexpr const char16_t* kLongNamesGroup = u"EXTNAMES";
constexpr int kGroupCode = 102;
constexpr int kShortNameCode = 1;
constexpr int kFullNameCode = 2;
constexpr int kTextCode = 1000;
constexpr int kInt16Code = 1070;
// Releases whose dictionaries have no hard-owner flag: AC1010 to AC1012.
constexpr int kFirstFlaglessVersion = 17;

struct LongName
{
  QvString shortName;
  QvString fullName;
};

// Cuts the "EXTNAMES" group out of the round-trip xrecord of the extension dictionary
// and answers its pairs; an xrecord left empty is erased, and so is an extension
// dictionary left empty. A short name without its full name throws eInvalidResBuf.
std::vector<LongName> takeLongNames(QvDbObject* object, const QvDbObjectId& extensionId)
{
  std::vector<LongName> names;
  const QvSmartPtr<QvDbDictionary> extension(kQvNoCheck, extensionId.fetchObject(kForWrite).get());
  if (!extension)
    return names;
  if (const QvSmartPtr<QvDbXrecord> xrecord(kQvNoCheck, extension->openEntry(kRoundTripKey, kForWrite).get()); xrecord) {
    const QvSmartPtr<QvResBuf> chain = xrecord->dataChain();
    QvResBuf* before = nullptr;
    QvResBuf* group = chain.get();
    while (group && !(group->restype() == kGroupCode && group->getString() == kLongNamesGroup)) {
      before = group;
      group = group->nextInChain();
    }
    if (group) {
      QvResBuf* after = group->nextInChain();
      while (after && after->restype() == kShortNameCode) {
        QvResBuf* full = after->nextInChain();
        if (!full || full->restype() != kFullNameCode)
          throw QvError(eInvalidResBuf);
        names.push_back(LongName{after->getString(), full->getString()});
        after = full->nextInChain();
      }
      const QvSmartPtr<QvResBuf> rest(after);
      if (before)
        before->setNext(after);
      const QvResBuf* remaining = before ? chain.get() : rest.get();
      if (remaining)
        xrecord->setDataChain(remaining);
      else
        xrecord->setErased(true);
    }
    if (xrecord->isErased())
      extension->remove(kRoundTripKey);
  }
  if (extension->numEntries() == 0)
    object->releaseExtensionDictionary();
  return names;
}

}

void QvDbDictionaryImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  if (const QvDbObjectId extensionId = object->extensionDictionaryId(); !extensionId.isNullId()) {
    for (const LongName& name : takeLongNames(object, extensionId))
      static_cast<QvDbDictionary*>(object)->renameEntry(name.shortName, name.fullName);
  }
  if (version >= kFirstFlaglessVersion && version <= kDwgAC1012) {
    // The first item after the application name that carries the record, and its value.
    const QvSmartPtr<QvResBuf> chain = getXData(kAcadApplication, false);
    QvResBuf* before = chain.get();
    for (QvResBuf* item = before ? before->nextInChain() : nullptr; item; before = item, item = item->nextInChain()) {
      if (item->restype() != kTextCode || item->getString() != kTreatAsHardRecord)
        continue;
      QvResBuf* value = item->nextInChain();
      if (!value || value->restype() != kInt16Code)
        throw QvError(eInvalidResBuf);
      treatAsHard = value->getInt16() != 0;
      before->setNext(value->nextInChain());
      setXData(chain.get(), false);
      break;
    }
  }
  if (database() && database()->databaseImpl()->filerController())
    return;
  for (std::uint32_t i = 0; i < m_items.length(); ++i) {
    const QvDbObjectId id = m_items[i].id;
    if (id.wasErased())
      continue;
    if (const QvSmartPtr<QvDbObject> entry = id.fetchObject(kForWrite))
      entry->objectImpl()->readRoundTripData(entry.get(), mode, version);
  }
}
