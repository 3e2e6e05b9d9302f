#pragma once
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"

#include <vector>

// The checks an entity makes of what a file gave it, once its read ends.

// The audit of the load in progress: the audit information of the filer controller
// reading the entity's database; null when nothing audits the load.
QvDbAuditInfo* loadAuditOf(const QvDbObjectImpl* record);

// A count read from a file must be 0 or more and leave each of its items at least
// minimumBits of the data left to read: another throws eDwgNeedsRecovery before anything
// is reserved. Filers of memory (copies, undo) are trusted.
std::int32_t checkedDwgCount(QvDbDwgFiler* filer, std::int32_t count, std::uint32_t minimumBits);

// The ids of the drawing's objects of the class that are in memory, not erased, lost or
// redirected: what the passes after a load look at.
template <class T>
std::vector<QvDbObjectId> loadedObjectIds(QvDbDatabase* database)
{
  std::vector<QvDbObjectId> ids;
  database->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) {
    if (!(stub->flags & (kStubErased | kStubLost | kStubRedirected)) && T::cast(stub->object.get()))
      ids.emplace_back(stub);
  });
  return ids;
}
