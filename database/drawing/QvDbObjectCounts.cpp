#include "database/drawing/QvDbObjectCounts.h"

#include "database/classes/QvProxyStuff.h"
#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "objects/proxy/QvDbProxyObject.h"

#include <algorithm>
#include <map>
#include <vector>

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
  // The classes met in the walk, with whether their objects are counted in place (objects
  // of the drawing other than proxies) and how many were. A drawing's objects are of few
  // classes: a look through them costs less than a look-up in a map.
  struct Tally
  {
    QvRxClass* objectClass;
    bool inPlace;
    std::uint32_t count;
  };
  std::vector<Tally> tallies;
  const QvRxClass* const drawingObject = QvDbObject::classDescriptor();
  const auto count = [&](QvIdStub* stub) {
    if (stub->flags & (kStubErased | kStubLost | kStubRedirected))
      return;
    const QvRxObject* const held = stub->object.get();
    QvRxClass* const objectClass = held && !(stub->flags & kStubInFile) ? held->classOf() : nullptr;
    if (objectClass) {
      auto tally = std::find_if(tallies.begin(), tallies.end(),
                                [&](const Tally& known) { return known.objectClass == objectClass; });
      if (tally == tallies.end()) {
        const bool inPlace = objectClass != proxyEntity && objectClass != proxyObject &&
                             objectClass->inheritsFrom(drawingObject);
        tally = tallies.insert(tallies.end(), Tally{objectClass, inPlace, 0});
      }
      if (tally->inPlace) {
        ++tally->count;
        return;
      }
    }
    toOpen.push_back(stub);
  };
  // The objects of a large drawing lie far apart in memory: each batch of stubs has its
  // objects asked for before any is read, so that their loads overlap rather than wait
  // one after another.
  constexpr std::size_t kBatch = 32;
  QvIdStub* batch[kBatch];
  std::size_t batched = 0;
  const auto countBatch = [&] {
    for (std::size_t i = 0; i < batched; ++i)
      __builtin_prefetch(batch[i]->object.get());
    for (std::size_t i = 0; i < batched; ++i)
      count(batch[i]);
    batched = 0;
  };
  database->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) {
    batch[batched++] = stub;
    if (batched == kBatch)
      countBatch();
  });
  countBatch();
  for (const Tally& tally : tallies)
    if (tally.count != 0)
      counts[tally.objectClass] += tally.count;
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
