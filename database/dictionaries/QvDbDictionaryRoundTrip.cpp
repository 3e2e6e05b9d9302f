#include "database/core/QvDbFiler.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"

#include <vector>

namespace {

constexpr const char16_t* kTreatAsHardRecord = u"TREAT_AS_HARD";
constexpr int kTextCode = 1000;
constexpr int kInt16Code = 1070;
// Releases whose dictionaries have no hard-owner flag: AC1010 to AC1012.
constexpr int kFirstFlaglessVersion = 17;

}

void QvDbDictionaryImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  for (const QvLongName& name : takeLongNames(object))
    static_cast<QvDbDictionary*>(object)->renameEntry(name.shortName, name.fullName);
  if (version >= kFirstFlaglessVersion && version <= kDwgAC1012) {
    // The first item after the application name that carries the record, and its value.
    const QvSmartPtr<QvResBuf> chain = getXData(kAcadApplicationName, false);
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
