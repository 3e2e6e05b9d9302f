#include "database/drawing/QvDbObjectCounts.h"

#include "database/classes/QvProxyStuff.h"
#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "objects/proxy/QvDbProxyObject.h"

#include <algorithm>
#include <map>
#include <unordered_map>

std::vector<QvDbClassCount> objectCountsByClass(QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNullObjectPointer);
  // Only objects of the two proxy classes keep data (those classes have no others
  // below them), so no other object is asked for it.
  const QvRxClass* const proxyEntity = QvDbProxyEntity::classDescriptor();
  const QvRxClass* const proxyObject = QvDbProxyObject::classDescriptor();
  std::map<QvRxClass*, std::uint32_t> counts;
  // An object in memory is counted by its class where it is, unopened: opening and closing
  // a million objects would take most of the count's time. The others (still in the file,
  // or proxies, whose kept data may name the class they stand for) are opened after the
  // walk, as opening may load objects and so change the tree walked.
  std::vector<QvIdStub*> toOpen;
  // Whether objects of the class are counted in place (a drawing's objects are of few
  // classes): objects of the drawing other than proxies.
  std::unordered_map<const QvRxClass*, bool> inPlace;
  const QvRxClass* const drawingObject = QvDbObject::classDescriptor();
  database->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) {
    if (stub->flags & (kStubErased | kStubLost | kStubRedirected))
      return;
    const QvRxObject* const held = stub->object.get();
    QvRxClass* const objectClass = held && !(stub->flags & kStubInFile) ? held->classOf() : nullptr;
    if (objectClass) {
      const auto [known, added] = inPlace.try_emplace(objectClass, false);
      if (added)
        known->second = objectClass != proxyEntity && objectClass != proxyObject &&
                        objectClass->inheritsFrom(drawingObject);
      if (known->second) {
        ++counts[objectClass];
        return;
      }
    }
    toOpen.push_back(stub);
  });
  for (QvIdStub* stub : toOpen) {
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
