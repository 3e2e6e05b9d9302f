// The clone operations of objects, entities and symbol-table records: a clone is made
// in the mapping's destination, filled through a clone filer and placed under the
// counterpart of its source's owner.
#include "database/conversion/QvDbCloneFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbEntity.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvEntityContainer.h"

namespace {

// The object itself, taken out of its drawing for a move: its former id is lost there.
QvSmartPtr<QvDbObject> takeOver(const QvDbObject* source)
{
  QvSmartPtr<QvDbObject> object(const_cast<QvDbObject*>(source));
  object->upgradeFromNotifyForWrite();
  object->leaveDatabaseForGood();
  // The entities it owns come back with its fields, each moved on its own.
  if (QvEntityContainer* container = object->objectImpl()->entityContainer())
    container->clearEntities();
  return object;
}

template <class Filer>
QvSmartPtr<QvDbObject> cloneThrough(const QvDbObject* source, QvDbIdMapping& mapping,
                                    QvSmartPtr<Filer> (*createFiler)(QvDbIdMapping&), bool move = false)
{
  QvDbIdPair pair;
  pair.key = source->objectImpl()->objectId();
  if (mapping.lookup(pair) && pair.isCloned)
    return nullptr;
  QvDbDatabase* destination = mapping.destinationDatabase();
  if (!destination)
    throw QvError(eNoDatabase);
  // A moved object is written before it leaves its drawing, while its references are
  // still those of its source.
  const QvSmartPtr<Filer> filer = createFiler(mapping);
  if (move)
    source->writeDwg(filer.get());
  QvSmartPtr<QvDbObject> clone = move ? takeOver(source) : QvDbObject::cast(source->classOf()->instantiate().get());
  if (!clone)
    return nullptr;
  destination->addObject(clone.get());
  if (!move)
    source->writeDwg(filer.get());
  filer->rewind();
  clone->readDwg(filer.get());
  // Queued references may have recorded the key meanwhile: only value and flag change.
  mapping.lookup(pair);
  pair.value = clone->objectImpl()->objectId();
  pair.isCloned = true;
  mapping.assign(pair);
  clone->markCloned();
  filer->cloneQueuedObjects();
  return clone;
}

}

QvSmartPtr<QvDbObject> QvDbObject::deepCloneInto(QvDbIdMapping& mapping) const
{
  requireReadAccess();
  return cloneThrough(this, mapping, &createDeepCloneFiler);
}

QvSmartPtr<QvDbObject> QvDbObject::wblockCloneInto(QvDbIdMapping& mapping) const
{
  requireReadAccess();
  if (mapping.deepCloneContext() == kCloneWithoutPaperSpace) {
    const QvDbDatabase* database = m_impl->database();
    if (database && m_impl->ownerId() == database->paperSpaceRecordId())
      return nullptr;
  }
  return cloneThrough(this, mapping, &createWblockCloneFiler, mapping.deepCloneContext() == kCloneMove);
}

void QvDbObject::moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping)
{
  const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(owner);
  if (!dictionary)
    throw QvError(eInvalidOwnerObject);
  QvDbObjectImpl* d = m_impl;
  removePersistentReactor(d->ownerId());

  QvString name = u"*A";
  QvDbObjectId holder;
  const QvSmartPtr<QvDbDictionary> sourceOwner =
      QvDbDictionary::cast(pair.key.openObjectOrThrow(kForRead, true)->objectImpl()->ownerId().fetchObject(kForRead).get());
  const QvString sourceName = sourceOwner ? sourceOwner->entryNameOf(pair.key) : QvString();
  if (!sourceName.isEmpty() && sourceName.findText(u"*A") != 0) {
    const QvString prefix = recordNameFromId(mapping.xrefBlockId());
    name = prefix.isEmpty() ? sourceName : prefix + u"|" + sourceName;
    holder = dictionary->findEntryId(name);
  }
  if (holder.isNullId()) {
    dictionary->putEntry(name, this);
    return;
  }
  pair.value = holder;
  if (mapping.duplicateRecordCloning() == kDuplicateReplace) {
    swapIdWith(holder, false, false);
    removePersistentReactor(dictionary->objectImpl()->objectId());
    addPersistentReactor(dictionary->objectImpl()->objectId());
    return;
  }
  d->setOwnerId(mapping.destinationDatabase()->objectImpl()->objectId());
}

void QvDbEntity::moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping)
{
  QvEntityContainer* container = owner->objectImpl()->entityContainer();
  if (!container) {
    QvDbObject::moveToNewOwner(pair, owner, mapping);
    return;
  }
  owner->requireWriteAccess();
  container->addEntityId(this);
}

namespace {

QvSmartPtr<QvDbObject> matchGraphicsChanged(const QvDbEntity* source, QvSmartPtr<QvDbObject> clone)
{
  if (!clone)
    return clone;
  if (!QvDbEntity::cast(clone.get()))
    throw QvError_NotThatKindOfClass(clone->classOf(), QvDbEntity::classDescriptor());
  if (clone->canWrite())
    clone->objectImpl()->setStatus(kStatusGraphicsChanged, source->graphicsChanged());
  return clone;
}

}

QvSmartPtr<QvDbObject> QvDbEntity::deepCloneInto(QvDbIdMapping& mapping) const
{
  return matchGraphicsChanged(this, QvDbObject::deepCloneInto(mapping));
}

QvSmartPtr<QvDbObject> QvDbEntity::wblockCloneInto(QvDbIdMapping& mapping) const
{
  return matchGraphicsChanged(this, QvDbObject::wblockCloneInto(mapping));
}

void QvDbEntity::copyContentsFrom(const QvRxObject* source)
{
  QvDbObject::copyContentsFrom(source);
  // The copy filer leaves an owner's list as it is: the copy owns copies of the other's
  // entities (attributes, vertices), never the other's own.
  if (QvEntityContainer* container = objectImpl()->entityContainer())
    container->copyEntitiesFrom(QvSmartPtr<QvDbObject>(source)->objectImpl()->entityContainer());
}

void QvDbSymbolTableRecord::moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping)
{
  const QvSmartPtr<QvDbSymbolTable> table = QvDbSymbolTable::cast(owner);
  if (!table) {
    QvDbObject::moveToNewOwner(pair, owner, mapping);
    return;
  }
  QvDbSymbolTableRecordImpl* d = recordImpl();
  const QvDbObjectId xrefBlock = mapping.xrefBlockId();
  if (!xrefBlock.isNullId()) {
    // A record brought in by an external reference depends on its block, is named
    // after it and is resolved while the reference is attached.
    if (!d->hasFlag(kRecordXrefDependent)) {
      d->xrefBlockId = xrefBlock;
      d->setFlag(kRecordXrefDependent, true);
    }
    d->renameForXref(mapping.deepCloneContext(), mapping.duplicateRecordCloning(), d->getName(), 0,
                     recordNameFromId(xrefBlock));
    d->markDependentResolved();
  }
  const QvDbObjectId holder = table->getAt(d->getName());
  if (holder.isNullId()) {
    table->add(this);
    return;
  }
  // The table has the name: the live record stands for the clone, which goes.
  pair.value = holder;
  const QvSmartPtr<QvDbSymbolTableRecord> existing(holder.openObjectOrThrow(kForWrite));
  if (mapping.duplicateRecordCloning() == kDuplicateReplace)
    existing->copyContentsFrom(this);
  else if (!xrefBlock.isNullId())
    existing->recordImpl()->markDependentResolved();
  setErased(true);
}
