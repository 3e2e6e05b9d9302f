#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/variables/QvDimensionValueKinds.h"
#include "database/variables/QvDimStyleOverrides.h"

namespace {

constexpr int kMessageOverrideCode = 317;
constexpr int kMessageOverrides = 318;

// Reads the value item in the kind its code needs: QvError_InvalidResBuf when it holds
// another. Codes that name no variable are not read.
void readInKindOfCode(int dxfCode, const QvResBuf* item, QvDbDatabase* database)
{
  switch (dxfCode) {
#define QV_READ_IN_KIND(Name, Text, Type, Form, Range, DxfCode, Default) \
  case DxfCode:                                                         \
    qvdimension::readValue<Type>(item, database);                       \
    return;
    QV_DIMENSION_VARIABLES(QV_READ_IN_KIND)
#undef QV_READ_IN_KIND
  default:
    return;
  }
}

// The item that ends the walk over the section's pairs: the first that is not a 1070
// item with a successor. A section is readable when that item is its closing brace, the
// last item of the chain, or a 1070 item that ends the chain.
bool endsReadably(const QvResBuf* item)
{
  return !item || !item->nextInChain() || isSectionBrace(item, kSectionClose) ||
         item->restype() == qvdimension::kIntegerItem;
}

// Unlinks the unreadable section that opens at the item: from its "DSTYLE" name (when
// that comes right before the brace) through its closing brace or the chain's end.
void removeSection(QvResBuf* chain, QvResBuf* start)
{
  QvResBuf* before = chain;
  while (before->nextInChain() != start && !(before->nextInChain()->nextInChain() == start &&
                                              before->nextInChain()->restype() == kSectionNameItem))
    before = before->nextInChain();
  unlinkThroughSectionClose(before);
}

}

void auditDimStyleOverrides(QvDbAuditInfo* info, const QvDbObjectId& objectId)
{
  const bool repair = info->repairsErrors();
  const QvSmartPtr<QvDbObject> object = objectId.openObjectOrThrow(repair ? kForWrite : kForRead);
  QvDbDatabase* database = objectId.databaseOf();
  const bool metric = database && database->databaseImpl()->header().MEASUREMENT == 1;
  const QvSmartPtr<QvResBuf> chain = object->getXData(kAcadApplicationName);
  QvResBuf* start = findDimStyleOverrideStart(chain.get());
  if (!start)
    return;
  std::int32_t errors = 0;
  QvResBuf* item = start->nextInChain();
  for (; item && item->restype() == qvdimension::kIntegerItem && item->nextInChain();
       item = item->nextInChain()->nextInChain()) {
    const int dxfCode = item->getInt16();
    QvResBuf* value = item->nextInChain();
    try {
      readInKindOfCode(dxfCode, value, database);
      continue;
    }
    catch (const QvError& error) {
      if (error.resultCode() != eInvalidResBuf)
        throw;
    }
    ++errors;
    info->printError(object.get(), auditMessage(database, kMessageOverrideCode, dxfCode),
                     auditMessage(database, kMessageInvalid), auditMessage(database, kMessageSetToDefault));
    if (repair) {
      QvDimensionInfo defaults;
      defaults.setDefaults(metric);
      value->copyContentsFrom(defaults.valueByDxfCode(dxfCode).get());
    }
  }
  // Pairs broken by another item would make every lookup fail: the section goes.
  const bool unreadable = !endsReadably(item);
  if (unreadable) {
    ++errors;
    info->printError(object.get(), auditMessage(database, kMessageOverrides), auditMessage(database, kMessageInvalid),
                     auditMessage(database, kMessageRemoved));
    if (repair)
      removeSection(chain.get(), start);
  }
  if (errors == 0)
    return;
  info->addErrorsFound(errors);
  if (repair) {
    object->setXData(chain.get());
    info->addErrorsFixed(errors);
  }
}
