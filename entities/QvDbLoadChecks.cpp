#include "entities/QvDbLoadChecks.h"

#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "fileio/dwg/QvDwgFileStream.h"

QvDbAuditInfo* loadAuditOf(const QvDbObjectImpl* record)
{
  const QvDbDatabase* database = record->database();
  if (!database)
    return nullptr;
  const QvDbFilerController* controller = database->databaseImpl()->filerController();
  return controller ? controller->auditInfo() : nullptr;
}

void reportRepair(QvDbAuditInfo* info, const QvDbObjectId& id, const QvString& value, const QvString& validation,
                  const QvString& fix, bool fixed)
{
  if (!info) {
    warnHostAboutObject(id.databaseOf(), id, value + u" " + fix);
    return;
  }
  info->addErrorsFound(1);
  if (fixed)
    info->addErrorsFixed(1);
  info->printError(id.fetchObject(kForRead, true).get(), value, validation, fix);
}

std::int32_t checkedDwgCount(QvDbDwgFiler* filer, std::int32_t count, std::uint32_t minimumBits)
{
  if (count < 0)
    throw QvError(eDwgNeedsRecovery);
  if (const QvDwgStream* bits = dwgStreamOf(filer)) {
    if (std::uint64_t(count) * minimumBits > bits->bitsRemaining())
      throw QvError(eDwgNeedsRecovery);
  }
  return count;
}
