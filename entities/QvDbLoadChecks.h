#pragma once
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"

#include <unordered_map>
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
  // A drawing's objects are of few classes: the cast, a walk up the class tree, is
  // asked once a class.
  std::unordered_map<const QvRxClass*, bool> isT;
  database->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) {
    const QvRxObject* object = stub->object.get();
    if (!object || (stub->flags & (kStubErased | kStubLost | kStubRedirected)))
      return;
    const auto [known, added] = isT.try_emplace(object->classOf(), false);
    if (added)
      known->second = T::cast(object) != nullptr;
    if (known->second)
      ids.emplace_back(stub);
  });
  return ids;
}
