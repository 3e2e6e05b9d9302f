#include "database/core/QvDbObject.h"

#include "database/classes/QvDbProxyExt.h"
#include "database/core/OwnerIdUpdateFiler.h"
#include "database/core/QvDbIdentityObserver.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/filers/QvDbUndoFiler.h"

#include <utility>

namespace {

constexpr std::int16_t kSwapXDataBit = 1;
constexpr std::int16_t kSwapDictionariesBit = 2;

// Makes everything the object owns name the owner.
void setOwnerOfOwned(const QvDbObject* object, const QvDbObjectId& owner, QvDbDatabase* database)
{
  QvStaticRxObject<OwnerIdUpdateFiler> filer(owner, database);
  object->writeDwgData(&filer);
}

void writePartialRecord(QvDbUndoFiler* undo, std::int16_t opcode)
{
  undo->writePointerSized(reinterpret_cast<std::uintptr_t>(QvDbObject::classDescriptor()));
  undo->writeInt16(opcode);
}

}

void QvDbObject::swapIdWith(const QvDbObjectId& otherId, bool swapXData, bool swapExtensionDictionaries)
{
  const QvSmartPtr<QvDbObject> other = otherId.fetchObject(kForWrite);
  QvDbObjectImpl* d = m_impl;
  if (d->m_id.isNullId() || !other || other->m_impl->m_id.isNullId())
    throw QvError(eIllegalReplacement);
  QvDbObjectImpl* o = other->m_impl;
  // Stubs belong to the handle tree of their database: they cannot change databases.
  if (o->m_database != d->m_database)
    throw QvError(eWrongDatabase);

  requireWriteAccess(false, false);
  idSwapHook(otherId, swapXData, swapExtensionDictionaries);
  const QvSmartPtr<QvDbObject> keep(this);

  QvDbDatabaseImpl* data = d->m_database->databaseImpl();
  data->setUndoFlag(kUndoForceCopy, true);
  requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording()) {
    const std::int16_t opcode = std::int16_t(kUndoSwapIdsLast - (swapXData ? 0 : kSwapXDataBit) -
                                             (swapExtensionDictionaries ? 0 : kSwapDictionariesBit));
    writePartialRecord(undo, opcode);
    undo->writeSoftPointerId(otherId);
  }

  other->requireWriteAccess(false, false);
  o->setModifiedFlag(true);

  if (swapXData)
    std::swap(d->m_xdata, o->m_xdata);
  if (swapExtensionDictionaries)
    std::swap(d->m_extensionDictionary, o->m_extensionDictionary);

  std::swap(d->m_id, o->m_id);
  if (d->m_id.stub() != o->m_id.stub()) {
    std::swap(d->m_id.stub()->ownerId, o->m_id.stub()->ownerId);
    std::swap(d->m_id.stub()->object, o->m_id.stub()->object);
  }

  if (!isMarkedCloned())
    setOwnerOfOwned(this, d->m_id, d->m_database);
  if (other.get() != this && !other->isMarkedCloned())
    setOwnerOfOwned(other.get(), o->m_id, o->m_database);
}

void QvDbObject::handOverIdentityTo(QvDbObject* newObject, bool transferXData, bool transferExtensionDictionary)
{
  requireWriteAccess(false, false);
  if (!newObject)
    throw QvError(eNullObjectPointer);
  QvDbObjectImpl* d = m_impl;
  QvDbObjectImpl* n = newObject->m_impl;
  if (d->m_id.isNullId() || !n->m_id.isNullId())
    throw QvError(eIllegalReplacement);
  if (!newObject->canWrite())
    throw QvError(eNotOpenForWrite);
  // The stub's reference goes below: this object lives on with the caller's.
  const QvSmartPtr<QvDbObject> keep(this);

  requireWriteAccess(true, true);
  handOverHook(newObject);
  if (transferXData)
    n->m_xdata = std::move(d->m_xdata);
  if (transferExtensionDictionary) {
    n->m_extensionDictionary = d->m_extensionDictionary;
    d->m_extensionDictionary = QvDbObjectId();
  }
  n->m_persistentReactors = d->m_persistentReactors;
  const QvDbObjectId id = d->m_id;
  QvDbDatabase* database = d->m_database;
  n->m_id = id;
  n->m_database = database;

  // Everything this object owned is left without owner until the new holder claims it.
  setOwnerOfOwned(this, QvDbObjectId(), database);
  // The own id goes first: the stub's release must not close this object.
  d->m_id = QvDbObjectId();
  id.stub()->object = QvRxObjectPtr(newObject);
  database->noteObjectClass(newObject);

  n->setStatus(kStatusNew, d->hasStatus(kStatusNew));
  n->m_undoCopyLevel = d->m_undoCopyLevel;
  n->m_changeLevel = d->m_changeLevel;
  d->m_undoCopyLevel = 0;
  d->m_changeLevel = 0;
  d->setStatus(kStatusInTransaction, false);
  d->setStatus(kStatusNew, true);

  if (QvDbIdentityObserver* observer = n->identityObserver())
    observer->identityReceived(newObject, this);

  database->databaseImpl()->setUndoFlag(kUndoForceCopy, true);
  newObject->requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = newObject->undoFilerIfRecording()) {
    writePartialRecord(undo, kUndoHandOver);
    undo->writePointerSized(reinterpret_cast<std::uintptr_t>(classOf()));
    // A proxy remade by undo must stand for its class before it takes the identity.
    if (const QvSmartPtr<QvDbProxyExt> proxy(kQvNoCheck, this); proxy)
      undo->writePointerSized(reinterpret_cast<std::uintptr_t>(proxy->keptClass(this)));
    if (const QvDbIdentityObserver* observer = d->identityObserver())
      observer->writeIdentityUndo(undo);
  }

  setOwnerOfOwned(newObject, id, database);
}

void QvDbObject::replayIdentityUndo(QvDbDwgFiler* filer, std::int16_t opcode)
{
  if (opcode != kUndoHandOver) {
    const std::int16_t swapped = std::int16_t(opcode - kUndoSwapIds);
    const QvDbObjectId otherId = filer->readSoftPointerId();
    swapIdWith(otherId, (swapped & kSwapXDataBit) != 0, (swapped & kSwapDictionariesBit) != 0);
    return;
  }
  const auto* formerClass = reinterpret_cast<const QvRxClass*>(filer->readPointerSized());
  if (!formerClass)
    throw QvError(eNullObjectPointer);
  const QvSmartPtr<QvDbObject> restored(formerClass->instantiate());
  if (const QvSmartPtr<QvDbProxyExt> proxy(kQvNoCheck, restored.get()); proxy)
    proxy->setKeptClass(restored.get(), reinterpret_cast<QvRxClass*>(filer->readPointerSized()));
  handOverIdentityTo(restored.get(), false, false);
  if (QvDbIdentityObserver* observer = restored->m_impl->identityObserver())
    observer->replayIdentityUndo(filer);
}
