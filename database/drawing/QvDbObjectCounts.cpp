#include "database/drawing/QvDbObjectCounts.h"

#include "database/classes/QvProxyStuff.h"
#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "objects/proxy/QvDbProxyObject.h"

#include <algorithm>
#include <map>

std::vector<QvDbClassCount> objectCountsByClass(QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNullObjectPointer);
  std::vector<QvIdStub*> stubs;
  database->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) { stubs.push_back(stub); });
  // Only objects of the two proxy classes keep data (those classes have no others
  // below them), so no other object is asked for it.
  const QvRxClass* const proxyEntity = QvDbProxyEntity::classDescriptor();
  const QvRxClass* const proxyObject = QvDbProxyObject::classDescriptor();
  std::map<QvRxClass*, std::uint32_t> counts;
  for (QvIdStub* stub : stubs) {
    const QvDbObjectId id(stub);
    if (stub->flags & (kStubErased | kStubLost | kStubRedirected))
      continue;
    if (const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead)) {
      QvRxClass* objectClass = object->classOf();
      if (objectClass == proxyEntity || objectClass == proxyObject) {
        const QvProxyStuff* kept = keptProxyDataOf(object.get());
        if (kept && kept->madeForClass && kept->proxiedClass)
          objectClass = kept->proxiedClass.get();
      }
      ++counts[objectClass];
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
