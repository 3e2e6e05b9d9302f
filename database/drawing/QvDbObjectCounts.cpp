#include "database/drawing/QvDbObjectCounts.h"

#include "database/classes/QvProxyStuff.h"
#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabase.h"

#include <algorithm>
#include <map>

std::vector<QvDbClassCount> objectCountsByClass(QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNullObjectPointer);
  std::vector<QvIdStub*> stubs;
  database->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) { stubs.push_back(stub); });
  std::map<QvRxClass*, std::uint32_t> counts;
  for (QvIdStub* stub : stubs) {
    const QvDbObjectId id(stub);
    if (stub->flags & (kStubErased | kStubLost | kStubRedirected))
      continue;
    if (const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead)) {
      const QvProxyStuff* kept = keptProxyDataOf(object.get());
      ++counts[kept && kept->madeForClass && kept->proxiedClass ? kept->proxiedClass.get() : object->classOf()];
    }
  }
  std::vector<QvDbClassCount> result;
  result.reserve(counts.size());
  for (const auto& [objectClass, count] : counts)
    result.push_back(QvDbClassCount{objectClass, count});
  std::sort(result.begin(), result.end(), [](const QvDbClassCount& a, const QvDbClassCount& b) {
    return a.objectClass->className() < b.objectClass->className();
  });
  return result;
}
