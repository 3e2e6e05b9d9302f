#include "database/conversion/QvDbCloneFilers.h"

#include "database/core/QvDbObject.h"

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

QvDbDeepCloneFiler::QvDbDeepCloneFiler(QvDbIdMapping& mapping)
    : QvDbDwgCopyFiler(mapping.sourceDatabase()), m_mapping(mapping)
{
}

void QvDbDeepCloneFiler::followOwned(const QvDbObjectId& id)
{
  writeId(id);
  if (id.wasErased())
    return;
  QvDbIdPair pair = pairOf(m_mapping, id);
  if (pair.isCloned && pair.isOwnerXlated)
    return;
  if (!pair.isCloned)
    m_queue.push_back(id);
  pair.isOwnerXlated = true;
  m_mapping.assign(pair);
}

void QvDbDeepCloneFiler::queueReference(const QvDbObjectId& id)
{
  if (id.wasErased())
    return;
  const QvDbIdPair pair = pairOf(m_mapping, id);
  if (pair.isCloned)
    return;
  m_queue.push_back(id);
  m_mapping.assign(pair);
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

void QvDbDeepCloneFiler::cloneQueuedObjects()
{
  for (std::size_t i = 0; i < m_queue.size(); ++i)
    m_queue[i].openObjectOrThrow(kForRead)->deepCloneInto(m_mapping);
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

void QvDbWblockCloneFiler::cloneQueuedObjects()
{
  for (std::size_t i = 0; i < m_queue.size(); ++i)
    m_queue[i].openObjectOrThrow(kForRead)->wblockCloneInto(idMapping());
}

// ---- Reference translation ----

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
  for (const QvDbIdPair& pair : mapping.pairs()) {
    if (!pair.isCloned || pair.value.wasErased())
      continue;
    const QvSmartPtr<QvDbObject> clone = pair.value.fetchObject(kForWrite);
    // Objects that stand for sources without being their clones (shared records) keep
    // their references.
    if (!clone || !clone->isMarkedCloned())
      continue;
    QvDbXlateFiler filer(mapping);
    clone->writeDwg(&filer);
    filer.rewind();
    clone->readDwg(&filer);
    clone->objectImpl()->setStatus(kStatusCloned, false);
  }
}
