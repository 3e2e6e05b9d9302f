#include "entities/QvDbLoadChecks.h"

#include "database/core/QvDbFilerController.h"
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
