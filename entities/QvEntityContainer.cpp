#include "entities/QvEntityContainer.h"

#include "database/core/QvDbAuditMessages.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "entities/QvDbSequenceEnd.h"

#include <algorithm>

namespace {

std::uintptr_t entryOfId(const QvDbObjectId& id)
{
  return reinterpret_cast<std::uintptr_t>(id.stub());
}

QvDbObjectId idOfEntry(std::uintptr_t entry)
{
  return QvDbObjectId(reinterpret_cast<QvIdStub*>(entry));
}

QvDbEntity* objectOfEntry(std::uintptr_t entry)
{
  return reinterpret_cast<QvDbEntity*>(entry);
}

constexpr int kMessageMultipleEntries = 353;
constexpr int kMessageLastEntityMismatch = 354;

// Takes the entity's list links and answers the id they lead to in the direction, or the
// null id when the entity has none (an entity passed before has given them up).
QvDbObjectId takeNeighbour(const QvSmartPtr<QvDbObject>& object, bool forward)
{
  const QvSmartPtr<QvDbEntity> entity(object.get());
  QvDbNeighbourLinks* links = entity->entityImpl()->takeNeighbourLinks();
  if (!links)
    return QvDbObjectId();
  const QvDbObjectId neighbour = forward ? links->next : links->previous;
  QvDbEntityImpl::releaseLinks(links);
  return neighbour;
}

// Clears the marks of the ids a list check has marked, however the check ends.
class SeenMarks
{
public:
  SeenMarks() = default;
  SeenMarks(const SeenMarks&) = delete;
  SeenMarks& operator=(const SeenMarks&) = delete;
  ~SeenMarks()
  {
    for (QvIdStub* stub : m_marked)
      stub->flags &= ~kStubSeenInList;
  }

  // Marks the id; answers whether it was marked already.
  bool markSeen(const QvDbObjectId& id)
  {
    QvIdStub* stub = id.stub();
    if (stub->flags & kStubSeenInList)
      return true;
    stub->flags |= kStubSeenInList;
    m_marked.push_back(stub);
    return false;
  }

private:
  std::vector<QvIdStub*> m_marked;
};

}

// ---- Container ----

QvEntityContainer::QvEntityContainer(std::uint32_t pageCapacity)
    : m_entries(pageCapacity)
{
}

QvEntityContainer::~QvEntityContainer()
{
  releaseObjectPointers();
}

std::uint32_t QvEntityContainer::entityCount() const
{
  convertLinkedList();
  return m_entries.length();
}

std::uintptr_t QvEntityContainer::prepareEntity(QvDbEntity* entity)
{
  if (!entity)
    throw QvError(eNullObjectPointer);
  const QvDbObjectImpl* owner = ownerImpl();
  const QvDbObjectId ownerId = owner->objectId();
  const QvDbObjectId entityId = entity->objectImpl()->objectId();
  if (ownerId.isNullId()) {
    if (!entityId.isNullId())
      throw QvError(eOwnerNotInDatabase);
    entity->retain();
    m_databaseResident = false;
    return reinterpret_cast<std::uintptr_t>(entity);
  }
  if (entityId.isNullId())
    return entryOfId(owner->database()->addObject(entity, ownerId));
  const QvDbObjectId currentOwner = entity->objectImpl()->ownerId();
  if (currentOwner.isNullId() || entity->isMarkedCloned()) {
    entity->upgradeFromNotifyForWrite();
    entity->assignOwner(ownerId);
  }
  else if (currentOwner != ownerId) {
    throw QvError(eAlreadyInDb);
  }
  return entryOfId(entityId);
}

QvDbObjectId QvEntityContainer::addEntityId(QvDbEntity* entity)
{
  convertLinkedList();
  const QvDbObjectId ownerId = ownerImpl()->objectId();
  if (ownerId.isNullId() && m_databaseResident && !m_entries.isEmpty())
    throw QvError(eObjectNotInDatabase);
  const std::uintptr_t entry = prepareEntity(entity);
  m_entries.append(entry);
  return ownerId.isNullId() ? QvDbObjectId() : idOfEntry(entry);
}

void QvEntityContainer::attachToDatabase()
{
  const QvDbObjectImpl* owner = ownerImpl();
  if (m_databaseResident) {
    if (!m_entries.isEmpty() && idOfEntry(decltype(m_entries)::at(m_entries.first())).databaseOf() != owner->database())
      throw QvError(eIllegalReplacement);
    return;
  }
  const QvDbObjectId ownerId = owner->objectId();
  for (auto at = m_entries.first(); decltype(m_entries)::isValid(at); decltype(m_entries)::stepForward(at)) {
    std::uintptr_t& entry = decltype(m_entries)::at(at);
    QvSmartPtr<QvDbEntity> entity = QvSmartPtr<QvDbEntity>::attachRaw(objectOfEntry(entry));
    QvDbObjectId id = entity->objectImpl()->objectId();
    if (id.isNullId()) {
      id = owner->database()->addObject(entity.get(), ownerId);
    }
    else {
      entity->upgradeFromNotifyForWrite();
      entity->assignOwner(ownerId);
    }
    entry = entryOfId(id);
  }
  m_databaseResident = true;
}

void QvEntityContainer::releaseObjectPointers()
{
  if (m_databaseResident)
    return;
  m_entries.forEach([](std::uintptr_t entry) { objectOfEntry(entry)->releaseRef(); });
  m_entries.clear();
  m_databaseResident = true;
}

void QvEntityContainer::clearEntities()
{
  releaseObjectPointers();
  m_entries.clear();
  m_storedFirstId = m_storedLastId = QvDbObjectId();
}

std::vector<QvDbObjectId> QvEntityContainer::liveIds() const
{
  return memberIds(true);
}

std::vector<QvDbObjectId> QvEntityContainer::memberIds(bool skipErased) const
{
  convertLinkedList();
  std::vector<QvDbObjectId> ids;
  if (!m_databaseResident)
    return ids;
  m_entries.forEach([&](std::uintptr_t entry) {
    if (!skipErased || !idOfEntry(entry).wasErased())
      ids.push_back(idOfEntry(entry));
  });
  return ids;
}

QvSmartPtr<QvDbObjectIterator> QvEntityContainer::makeIterator(bool atBeginning, bool skipErased) const
{
  QvSmartPtr<QvDbObjectIterator> iterator;
  if (!m_storedFirstId.isNullId())
    iterator = QvRxObjectImpl<QvDbAc15ListObjectIteratorImpl>::createObject(m_storedFirstId, m_storedLastId);
  else if (m_databaseResident)
    iterator = QvRxObjectImpl<QvDbObjectIteratorImpl>::createObject(&m_entries);
  else
    iterator = QvRxObjectImpl<QvDbNonDBROObjectIteratorImpl>::createObject(&m_entries);
  iterator->start(atBeginning, skipErased);
  return iterator;
}

QvDbObjectId QvEntityContainer::firstEntityId() const
{
  if (ownerImpl()->objectId().isNullId())
    return QvDbObjectId();
  if (!m_storedFirstId.isNullId())
    return m_storedFirstId;
  const std::vector<QvDbObjectId> ids = liveIds();
  return ids.empty() ? QvDbObjectId() : ids.front();
}

void QvEntityContainer::appendForwardChain(QvDbObjectId& lastReached) const
{
  // Each entity gives up its links as it is passed, so a damaged chain that loops ends
  // at the first entity met again.
  QvDbObjectId id = m_storedFirstId;
  while (!id.isNullId()) {
    m_entries.append(entryOfId(id));
    lastReached = id;
    const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead, true);
    if (!object)
      break;
    id = takeNeighbour(object, true);
  }
}

void QvEntityContainer::convertLinkedList() const
{
  if (m_storedFirstId.isNullId())
    return;
  QvDbObjectId lastReached;
  appendForwardChain(lastReached);
  if (lastReached != m_storedLastId)
    warnHostForCode(ownerImpl()->database(), eInvalidInput, ownerImpl()->objectId());
  m_storedFirstId = m_storedLastId = QvDbObjectId();
}

void QvEntityContainer::convertLinkedListAudited(QvDbAuditInfo* info) const
{
  if (m_storedFirstId.isNullId())
    return;
  QvDbObjectId lastReached;
  // A member that is no entity ends the walk; what it reached stays in the list.
  try {
    appendForwardChain(lastReached);
  }
  catch (const QvError&) {
  }
  if (lastReached != m_storedLastId) {
    const QvDbDatabase* database = ownerImpl()->database();
    const QvSmartPtr<QvDbObject> owner = ownerImpl()->objectId().fetchObject(kForRead, true);
    info->printError(owner.get(),
                     auditMessage(database, kMessageLastEntityMismatch, auditIdText(lastReached).text(),
                                  auditIdText(m_storedLastId).text()),
                     auditMessage(database, kMessageInvalid), auditMessage(database, kMessageRepaired));
    info->addErrorsFound(1);
    info->addErrorsFixed(1);
    // The backward walk meets the tail in reverse; it joins the array in forward order.
    // A member that is no entity ends it as in the forward walk.
    std::vector<QvDbObjectId> tail;
    try {
      for (QvDbObjectId id = m_storedLastId; !id.isNullId() && id != lastReached;) {
        const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead, true);
        if (!object)
          break;
        tail.push_back(id);
        id = takeNeighbour(object, false);
      }
    }
    catch (const QvError&) {
    }
    std::for_each(tail.rbegin(), tail.rend(), [this](const QvDbObjectId& id) { m_entries.append(entryOfId(id)); });
  }
  m_storedFirstId = m_storedLastId = QvDbObjectId();
}

void QvEntityContainer::checkAndRepairList(QvDbAuditInfo* info)
{
  convertLinkedListAudited(info);
  if (!m_databaseResident)
    return;
  const QvDbDatabase* database = ownerImpl()->database();
  const QvSmartPtr<QvDbObject> owner = ownerImpl()->objectId().fetchObject(kForRead, true);
  const bool repair = info->repairsErrors();
  std::int32_t errors = 0;
  const auto report = [&](const QvString& finding) {
    ++errors;
    info->printError(owner.get(), finding, auditMessage(database, kMessageInvalid),
                     auditMessage(database, kMessageRemoved));
  };

  SeenMarks marks;
  for (auto at = m_entries.first(); decltype(m_entries)::isValid(at); decltype(m_entries)::stepForward(at)) {
    std::uintptr_t& entry = decltype(m_entries)::at(at);
    const QvDbObjectId id = idOfEntry(entry);
    if (id.wasErased())
      continue;
    // A repeated member has had its class judged at its first entry.
    if (marks.markSeen(id)) {
      report(auditMessage(database, kMessageMultipleEntries, auditIdText(id).text()));
      if (repair)
        entry = entryOfId(QvDbObjectId());
      continue;
    }
    const QvSmartPtr<QvDbObject> entity = id.fetchObject(kForRead);
    if (entity && !acceptsEntityClass(entity->classOf())) {
      report(auditMessage(database, kMessageInvalidSubentity, auditObjectText(entity.get()).text()));
      if (repair)
        entry = entryOfId(QvDbObjectId());
    }
  }

  if (errors > 0) {
    info->addErrorsFound(errors);
    if (repair)
      info->addErrorsFixed(errors);
  }
}

// ---- DWG ----

void QvEntityContainer::readCountedIds(QvDbDwgFiler* filer)
{
  const std::int32_t count = filer->readInt32();
  if (count < 0 || std::uint32_t(count) < m_entries.length())
    throw QvError(eInvalidInput);
  // Entries are overwritten from the start and appended past the end, one per id read,
  // so that a damaged count fails at the end of the data.
  auto at = m_entries.first();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uintptr_t entry = entryOfId(filer->readHardOwnerId());
    if (decltype(m_entries)::isValid(at)) {
      decltype(m_entries)::at(at) = entry;
      decltype(m_entries)::stepForward(at);
    }
    else {
      m_entries.append(entry);
    }
  }
  m_storedFirstId = m_storedLastId = QvDbObjectId();
}

void QvEntityContainer::readDwgList(QvDbDwgFiler* filer)
{
  switch (filer->filerKind()) {
  case kFileFiler:
    if (filer->dwgVersion() <= kDwgR2000)
      readLinkedListIds(filer);
    else
      readCountedIds(filer);
    break;
  case kCopyFiler: {
    // A copy keeps the list of the receiving owner.
    const std::int32_t count = filer->readInt32();
    for (std::int32_t i = 0; i < count; ++i)
      filer->readHardOwnerId();
    break;
  }
  case kUndoFiler:
    break;
  default:
    readCountedIds(filer);
    break;
  }
}

void QvEntityContainer::writeDwgList(QvDbDwgFiler* filer) const
{
  const int kind = filer->filerKind();
  if (kind == kUndoFiler)
    return;
  if (kind == kFileFiler && filer->dwgVersion() <= kDwgR2000) {
    writeLinkedListIds(filer);
    return;
  }
  // Translation keeps the members that a move took out of the source drawing: their
  // former ids, erased there, lead to the moved entities.
  const std::vector<QvDbObjectId> ids = memberIds(kind != kIdXlateFiler);
  if (kind == kFileFiler) {
    // The file filer sends ids to its own stream: they come first, then their count.
    for (const QvDbObjectId& id : ids)
      filer->writeHardOwnerId(id);
    filer->writeInt32(std::int32_t(ids.size()));
    return;
  }
  writeCountedIds(filer, ids);
}

void QvEntityContainer::writeCountedIds(QvDbDwgFiler* filer, const std::vector<QvDbObjectId>& ids)
{
  filer->writeInt32(std::int32_t(ids.size()));
  for (const QvDbObjectId& id : ids)
    filer->writeHardOwnerId(id);
}

void QvEntityContainer::readLinkedListIds(QvDbDwgFiler* filer, QvDbAuditInfo* recovery)
{
  m_storedFirstId = filer->readHardPointerId();
  m_storedLastId = filer->readHardPointerId();
  QvDbFilerController* controller = filer->controller();
  if (controller && controller->defersReferences()) {
    if (!m_storedFirstId.isNullId())
      filer->addReference(m_storedFirstId, kSoftOwnershipRef);
    return;
  }
  // A recovering load gives its audit through the controller: a chain broken by a lost
  // record is completed from the stored last entity, with a finding.
  if (!recovery && controller)
    recovery = controller->auditInfo();
  if (recovery)
    convertLinkedListAudited(recovery);
  else
    convertLinkedList();
}

void QvEntityContainer::writeLinkedListIds(QvDbDwgFiler* filer) const
{
  const std::vector<QvDbObjectId> ids = liveIds();
  filer->writeSoftPointerId(ids.empty() ? QvDbObjectId() : ids.front());
  filer->writeSoftPointerId(ids.empty() ? QvDbObjectId() : ids.back());
  const QvDbDatabase* database = ownerImpl()->database();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (const QvSmartPtr<QvDbEntity> entity = QvDbEntity::cast(ids[i].fetchObject(kForRead).get())) {
      QvDbEntityImpl* impl = entity->entityImpl();
      if (impl->neighbourLinks())
        warnHostForCode(database, eSelfReference, ids[i]);
      impl->setNeighbourLinks(i > 0 ? ids[i - 1] : QvDbObjectId(), i + 1 < ids.size() ? ids[i + 1] : QvDbObjectId());
    }
    filer->addReference(ids[i], kHardOwnershipRef);
  }
}

void QvEntityContainer::writeListForUndo(QvDbDwgFiler* filer) const
{
  writeCountedIds(filer, liveIds());
}

void QvEntityContainer::readListForUndo(QvDbDwgFiler* filer)
{
  readCountedIds(filer);
}

// ---- Copies and DXF ----

void QvEntityContainer::fireSubEntityModified(QvDbObject* owner, const QvDbObject* member) const
{
  if (owner->isModified() || !acceptsEntityClass(member->classOf()))
    return;
  owner->adjustOpenNesting(true);
  struct Lower
  {
    QvDbObject* owner;
    ~Lower() { owner->adjustOpenNesting(false); }
  } lower{owner};
  // Telling of a member's change is no change of the owner: nothing is recorded.
  owner->requireWriteAccess(false, false);
  owner->notifySubObjectChanged(member);
}

void QvEntityContainer::copyEntitiesFrom(const QvEntityContainer* other)
{
  if (!other)
    return;
  clearEntities();
  for (const QvDbObjectId& id : other->liveIds()) {
    const QvSmartPtr<QvDbObject> source = id.fetchObject(kForRead);
    if (!source)
      continue;
    QvSmartPtr<QvDbEntity> clone(source->cloneObject().get());
    addEntityId(clone.get());
  }
}

void QvEntityContainer::writeEntitiesDxf(QvDbDxfFiler* filer) const
{
  if (filer->filerKind() != kFileFiler)
    return;
  for (const QvDbObjectId& id : liveIds()) {
    if (const QvSmartPtr<QvDbObject> entity = id.fetchObject(kForRead))
      entity->writeDxf(filer);
  }
}

// ---- Sequence end ----

void QvEntitySeqEndContainer::attachToDatabase()
{
  QvEntityContainer::attachToDatabase();
  ensureSequenceEnd();
}

void QvEntitySeqEndContainer::ensureSequenceEnd()
{
  const QvDbObjectImpl* owner = ownerImpl();
  const QvDbObjectId ownerId = owner->objectId();
  if (!sequenceEndId.isNullId() || ownerId.wasErased())
    return;
  QvSmartPtr<QvDbSequenceEnd> sequenceEnd = QvDbSequenceEnd::makeThroughClass();
  if (!sequenceEnd)
    throw QvError(eNotInitializedYet);
  if (const QvSmartPtr<QvDbEntity> ownerEntity = QvDbEntity::cast(ownerId.fetchObject(kForRead).get()))
    sequenceEnd->setPropertiesFrom(ownerEntity.get(), false);
  sequenceEndId = owner->database()->addObject(sequenceEnd.get(), ownerId);
}

void QvEntitySeqEndContainer::readDwgWithSequenceEnd(QvDbDwgFiler* filer)
{
  readDwgList(filer);
  sequenceEndId = filer->readHardOwnerId();
}

void QvEntitySeqEndContainer::writeDwgWithSequenceEnd(QvDbDwgFiler* filer) const
{
  writeDwgList(filer);
  filer->writeHardOwnerId(filer->filerKind() == kCopyFiler ? QvDbObjectId() : sequenceEndId);
}

void QvEntitySeqEndContainer::writeDxfWithSequenceEnd(QvDbDxfFiler* filer) const
{
  if (filer->filerKind() != kFileFiler)
    return;
  writeEntitiesDxf(filer);
  if (const QvSmartPtr<QvDbObject> object = sequenceEndId.fetchObject(kForRead)) {
    const QvSmartPtr<QvDbSequenceEnd> sequenceEnd(object.get());
    sequenceEnd->writeDxf(filer);
  }
}
