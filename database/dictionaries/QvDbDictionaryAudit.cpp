#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/dictionaries/QvDbDictionary.h"

#include <vector>

namespace {

constexpr std::int32_t kLowestMergeStyle = 0;
constexpr std::int32_t kHighestMergeStyle = 5;
constexpr std::int32_t kDefaultMergeStyle = 1;

constexpr int kMessageSetToInteger = 194;
constexpr int kMessageEntryObject = 351;

}

void QvDbDictionaryImpl::audit(QvDbAuditInfo* info)
{
  QvDbObjectImpl::audit(info);
  const QvSmartPtr<QvDbObject> self = objectId().openObjectOrThrow(kForRead);
  const QvDbDatabase* owner = database();
  const bool repair = info->repairsErrors();
  std::int32_t errors = 0;

  if (mergeStyle < kLowestMergeStyle || mergeStyle > kHighestMergeStyle) {
    info->printError(self.get(), auditMessage(owner, kMessageMergeStyle, int(mergeStyle)),
                     auditMessage(owner, kMessageNotInRange, int(kLowestMergeStyle), int(kHighestMergeStyle)),
                     auditMessage(owner, kMessageSetToInteger, int(kDefaultMergeStyle)));
    errors = 1;
    if (repair)
      mergeStyle = kDefaultMergeStyle;
  }

  sortIfNeeded();
  // An entry fetched may change the dictionary as it closes: the walk covers the entries
  // it held when it began.
  std::vector<QvDbObjectId> entries;
  for (std::uint32_t place = 0; place < indexLength(); ++place)
    entries.push_back(items()[positionAt(place)].id);
  std::vector<QvDbObjectId> unopenable;
  for (const QvDbObjectId& id : entries) {
    if (!id.fetchObject(kForRead))
      unopenable.push_back(id);
  }
  for (const QvDbObjectId& id : unopenable) {
    const std::int64_t place = placeOfId(id);
    if (place < 0)
      continue;
    ++errors;
    info->printError(self.get(), auditMessage(owner, kMessageEntryObject, auditTextOfId(id).text()),
                     auditMessage(owner, kMessageInvalid), auditMessage(owner, kMessageRemoved));
    if (repair)
      dropAtPlace(std::uint32_t(place));
  }

  if (errors > 0) {
    info->addErrorsFound(errors);
    if (repair)
      info->addErrorsFixed(errors);
  }
}
