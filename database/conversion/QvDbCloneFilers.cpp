#include "database/conversion/QvDbCloneFilers.h"

#include "database/core/QvDbObject.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>

namespace {

QvDbIdPair pairOf(const QvDbIdMapping& mapping, const QvDbObjectId& id, bool* found = nullptr)
{
  QvDbIdPair pair;
  pair.key = id;
  const bool mapped = mapping.lookup(pair);
  if (found)
    *found = mapped;
  return pair;
}

}

// ---- Deep clone ----

QV_DEFINE_RTTI_MEMBERS(QvDbDeepCloneFiler, QvDbDwgCopyFiler, u"QvDbDeepCloneFiler")
QV_DEFINE_RTTI_MEMBERS(QvDbWblockCloneFiler, QvDbDeepCloneFiler, u"QvDbWblockCloneFiler")

namespace {

constexpr std::uint32_t kClonePageSize = 256;
// Clones nest this deep at most; deeper ones wait for the walk of the operation.
constexpr int kNestedClones = 64;

// A new counted filer, checked to answer its registered interface.
template <class Filer> QvSmartPtr<Filer> createCloneFiler(QvDbIdMapping& mapping)
{
  const QvSmartPtr<Filer> made = QvRxObjectImpl<Filer>::createObject(mapping);
  return QvSmartPtr<Filer>(static_cast<QvRxObject*>(made.get()));
}

} // namespace

QvSmartPtr<QvDbDeepCloneFiler> createDeepCloneFiler(QvDbIdMapping& mapping)
{
  return createCloneFiler<QvDbDeepCloneFiler>(mapping);
}

QvSmartPtr<QvDbWblockCloneFiler> createWblockCloneFiler(QvDbIdMapping& mapping)
{
  return createCloneFiler<QvDbWblockCloneFiler>(mapping);
}

QvDbDeepCloneFiler::QvDbDeepCloneFiler(QvDbIdMapping& mapping)
    : QvDbDwgCopyFiler(mapping.sourceDatabase())
    , m_mapping(&mapping)
{
  data().assignPageSize(kClonePageSize);
  m_queue.assignPageSize(kClonePageSize);
}

void QvDbDeepCloneFiler::enqueue(const QvDbObjectId& id)
{
  m_queue.moveTo(0, kSeekFromEnd);
  const auto stub = reinterpret_cast<std::uintptr_t>(id.stub());
  m_queue.writeBlock(&stub, sizeof stub);
}

bool QvDbDeepCloneFiler::nextQueuedId(QvDbObjectId& id)
{
  if (m_queue.atEnd())
    return false;
  std::uintptr_t stub = 0;
  m_queue.readBlock(&stub, sizeof stub);
  id = QvDbObjectId(reinterpret_cast<QvIdStub*>(stub));
  return true;
}

void QvDbDeepCloneFiler::followOwned(const QvDbObjectId& id)
{
  writeId(id);
  if (id.wasErased())
    return;
  QvDbIdPair pair = pairOf(idMapping(), id);
  if (pair.isCloned && pair.isOwnerXlated)
    return;
  if (!pair.isCloned)
    enqueue(id);
  pair.isOwnerXlated = true;
  idMapping().assign(pair);
}

void QvDbDeepCloneFiler::queueReference(const QvDbObjectId& id)
{
  if (id.wasErased())
    return;
  const QvDbIdPair pair = pairOf(idMapping(), id);
  if (pair.isCloned)
    return;
  enqueue(id);
  idMapping().assign(pair);
}

void QvDbDeepCloneFiler::writeSoftOwnerId(const QvDbObjectId& id)
{
  followOwned(id);
}

void QvDbDeepCloneFiler::writeHardOwnerId(const QvDbObjectId& id)
{
  followOwned(id);
}

void QvDbDeepCloneFiler::addReference(const QvDbObjectId& id, int referenceType)
{
  if (referenceType == kSoftOwnershipRef || referenceType == kHardOwnershipRef)
    queueReference(id);
}

void QvDbDeepCloneFiler::handQueueTo(QvDbIdMapping::CloneWalk& walk)
{
  const std::size_t first = walk.pending.size();
  const bool wblock = filerKind() == kWblockCloneFiler;
  rewindQueue();
  for (QvDbObjectId id; nextQueuedId(id);)
    walk.pending.push_back({id, wblock});
  std::reverse(walk.pending.begin() + std::ptrdiff_t(first), walk.pending.end());
}

void QvDbDeepCloneFiler::cloneQueuedObjects()
{
  QvDbIdMapping& mapping = idMapping();
  QvDbIdMapping::CloneWalk* walk = mapping.cloneWalk();
  if (walk && walk->depth >= kNestedClones) {
    handQueueTo(*walk);
    return;
  }
  QvDbIdMapping::CloneWalk own;
  if (!walk) {
    walk = &own;
    mapping.setCloneWalk(walk);
  }
  struct Leave
  {
    QvDbIdMapping& mapping;
    QvDbIdMapping::CloneWalk* walk;
    bool owner;
    ~Leave()
    {
      --walk->depth;
      if (owner)
        mapping.setCloneWalk(nullptr);
    }
  } leave{mapping, walk, walk == &own};
  ++walk->depth;
  const auto cloneOne = [&mapping](const QvDbObjectId& id, bool wblock) {
    const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
    if (wblock)
      object->wblockCloneInto(mapping);
    else
      object->deepCloneInto(mapping);
  };
  const bool wblock = filerKind() == kWblockCloneFiler;
  rewindQueue();
  for (QvDbObjectId id; nextQueuedId(id);)
    cloneOne(id, wblock);
  if (walk != &own)
    return;
  while (!own.pending.empty()) {
    const QvDbIdMapping::CloneWalk::Pending next = own.pending.back();
    own.pending.pop_back();
    cloneOne(next.id, next.wblock);
  }
}

// ---- Wblock clone ----

void QvDbWblockCloneFiler::writeSoftOwnerId(const QvDbObjectId& id)
{
  writeId(id);
  if (id.wasErased())
    return;
  QvDbIdPair pair = pairOf(idMapping(), id);
  if (pair.isOwnerXlated)
    return;
  pair.isOwnerXlated = true;
  idMapping().assign(pair);
}

void QvDbWblockCloneFiler::writeHardPointerId(const QvDbObjectId& id)
{
  writeId(id);
  queueReference(id);
}

void QvDbWblockCloneFiler::addReference(const QvDbObjectId& id, int referenceType)
{
  if (referenceType == kHardPointerRef || referenceType == kHardOwnershipRef)
    queueReference(id);
}

// ---- Reference translation ----

QV_DEFINE_RTTI_MEMBERS(QvDbXlateFiler, QvDbDwgCopyFiler, u"QvDbXlateFilerImpl")

QvDbXlateFiler::QvDbXlateFiler(QvDbIdMapping& mapping)
    : QvDbDwgCopyFiler(mapping.destinationDatabase()), m_mapping(mapping)
{
}

QvDbObjectId QvDbXlateFiler::translated(const QvDbObjectId& id) const
{
  if (id.isNullId())
    return id;
  const QvDbObjectId counterpart = m_mapping.clonedIdOf(id);
  if (!counterpart.isNullId())
    return counterpart;
  return id.databaseOf() == m_mapping.destinationDatabase() ? id : QvDbObjectId();
}

void QvDbXlateFiler::processIdMap(QvDbIdMapping& mapping)
{
  QvDbXlateFiler filer(mapping);
  for (const QvDbIdPair& pair : mapping.pairs()) {
    if (!pair.isCloned || pair.value.wasErased())
      continue;
    const QvSmartPtr<QvDbObject> clone = pair.value.fetchObject(kForWrite);
    // Objects that stand for sources without being their clones (shared records) keep
    // their references.
    if (clone)
      filer.translateObject(clone.get());
  }
}

void QvDbXlateFiler::translateObject(QvDbObject* object)
{
  if (!object->isMarkedCloned())
    return;
  QvDbObjectImpl* impl = object->objectImpl();
  const bool graphicsChanged = impl->hasStatus(kStatusGraphicsChanged);
  rewind();
  object->writeDwg(this);
  rewind();
  object->readDwg(this);
  impl->setStatus(kStatusCloned, false);
  impl->setStatus(kStatusGraphicsChanged, graphicsChanged);
}
