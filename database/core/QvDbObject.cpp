#include "database/core/QvDbObject.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbPagingList.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/filers/QvDbUndoFiler.h"
#include "graphics/gs/QvGsNode.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvString.h"

QV_DEFINE_MEMBERS_WITH(QvDbObject, QvGiDrawable, u"AcDbObject", nullptr, (QvClassFilingData{19, 0, 0, u"", u""}))

namespace {

constexpr std::uint16_t kOpenBits = kStatusOpenForRead | kStatusOpenForWrite | kStatusOpenForNotify;

// Sets the notifying bit for a pass over the object's own listeners and restores it on
// the way out, also when a listener throws.
class NotifyingScope
{
public:
  explicit NotifyingScope(QvDbObjectImpl* impl)
      : m_impl(impl), m_wasSet(impl->hasStatus(kStatusNotifying))
  {
    impl->setStatus(kStatusNotifying, true);
  }
  ~NotifyingScope() { m_impl->setStatus(kStatusNotifying, m_wasSet); }

private:
  QvDbObjectImpl* m_impl;
  bool m_wasSet;
};

// Hands an error that a release cannot throw to the host as a warning.
void reportReleaseError(const QvError& error)
{
  if (runtimeIsRunning())
    databaseSystemServices()->warningText(error.messageText());
}

}

// ---- The implementation record ----

void QvDbObjectImpl::setModifiedFlag(bool modified)
{
  setStatus(kStatusModified, modified);
}

int QvDbObjectImpl::openMode() const
{
  if (m_status & kStatusOpenForWrite)
    return kForWrite;
  if (m_status & kStatusOpenForRead)
    return kForRead;
  if (m_status & kStatusOpenForNotify)
    return kForNotify;
  return kNotOpen;
}

int QvDbObjectImpl::setOpenMode(int mode)
{
  switch (mode) {
  case kForRead:
    m_status |= kStatusOpenForRead;
    break;
  case kForWrite:
    m_status |= kStatusOpenForWrite | kStatusOpenForRead;
    break;
  case kForNotify:
    m_status |= kStatusOpenForNotify | kStatusOpenForWrite | kStatusOpenForRead;
    break;
  case kNotOpen:
    m_status &= kStatusKeptOnClose;
    m_undoCopyLevel = -1;
    m_changeLevel = -1;
    m_nesting = 0;
    break;
  default:
    break;
  }
  return mode + 1;
}

void QvDbObjectImpl::setErasedFlag(bool erased)
{
  QvIdStub* stub = m_id.stub();
  stub->flags = erased ? stub->flags | kStubErased : stub->flags & ~kStubErased;
}

QvDbObjectId QvDbObjectImpl::ownerId() const
{
  return m_id.isNullId() ? QvDbObjectId() : m_id.stub()->ownerId;
}

void QvDbObjectImpl::setOwnerId(const QvDbObjectId& owner)
{
  if (m_id.isNullId())
    throw QvError(eObjectNotInDatabase);
  m_id.stub()->ownerId = owner;
}

void QvDbObjectImpl::adjustNesting(bool raise)
{
  if (raise)
    ++m_nesting;
  else if (m_nesting > 0)
    --m_nesting;
}

void QvDbObjectImpl::lowerUndoLevels(std::int32_t level)
{
  if (m_undoCopyLevel > level)
    m_undoCopyLevel = level;
  if (m_changeLevel > level)
    m_changeLevel = level;
}

// ---- Life of the public object ----

QvDbObject::QvDbObject(QvDbObjectImpl* impl)
    : m_impl(impl)
{
}

QvDbObject::~QvDbObject()
{
  delete m_impl;
}

int QvDbObject::retain() const
{
  return ++m_impl->m_refCount;
}

int QvDbObject::releaseRef() const
{
  auto* self = const_cast<QvDbObject*>(this);
  QvDbObjectImpl* d = m_impl;
  if (d->m_refCount == 2 && !d->m_id.isNullId()) {
    // Only the stub and the releasing client hold the object: this release closes it.
    self->closeOnRelease();
    const bool detached = d->m_id.isNullId();
    if (d->m_refCount == 2 || (d->m_refCount == 1 && detached)) {
      d->setOpenMode(kNotOpen);
      QvDbPagingList* pager = detached ? nullptr : d->m_database->databaseImpl()->pagingList();
      if (pager)
        pager->noteClosed(d->m_id);
    }
  }
  if (d->m_refCount == 1) {
    self->destroyOnLastRelease();
    return 0;
  }
  return --d->m_refCount;
}

int QvDbObject::referenceCount() const
{
  return m_impl->m_refCount;
}

void QvDbObject::closeOnRelease()
{
  // The release is a destructor's work: it cannot throw. A listener's error ends the
  // close-time pass; the object is closed all the same.
  try {
    if (isReadEnabled())
      close();
  }
  catch (const QvError& error) {
    reportReleaseError(error);
  }
  m_impl->setStatus(kStatusNew, false);
}

void QvDbObject::destroyOnLastRelease()
{
  QvDbObjectImpl* d = m_impl;
  d->setOpenMode(kForRead);
  // A listener may take and drop a reference while it is told: that must not come back here.
  ++d->m_refCount;
  try {
    d->m_transientReactors.notify([this](QvDbObjectReactor* reactor) { reactor->noteDeleted(this); });
  }
  catch (const QvError& error) {
    reportReleaseError(error);
  }
  --d->m_refCount;
  d->setOpenMode(kNotOpen);
  delete this;
}

// ---- Opening ----

void QvDbObject::openThroughId(const QvDbObjectId& id, int mode)
{
  QvDbObjectImpl* d = m_impl;
  if (d->openMode() == kNotOpen) {
    d->setStatus(kStatusErasedAtOpen, id.wasErased());
  }
  else if (mode == kForWrite || mode == kForNotify) {
    if (d->hasStatus(kStatusNotifying))
      throw QvError(eWasNotifying);
    if (d->hasStatus(kStatusOpenForUndo) && !d->hasStatus(kStatusInTransaction))
      throw QvError(eWasOpenForUndo);
  }
  d->setOpenMode(mode);
  openHook(mode);
}

void QvDbObject::leaveDatabase()
{
  m_impl->m_id = QvDbObjectId();
  m_impl->m_database = nullptr;
}

// ---- Drawable ----

bool QvDbObject::hasDatabaseId() const
{
  return !drawableId().isNullId();
}

QvDbObjectId QvDbObject::drawableId() const
{
  requireReadAccess();
  return m_impl->m_id;
}

void QvDbObject::attachGraphicsNode(QvGsCache* node)
{
  requireReadAccess();
  m_impl->m_graphicsNode = node;
}

QvGsCache* QvDbObject::graphicsNode() const
{
  requireReadAccess();
  // The cache may have gone since it was attached, and its place may hold another
  // drawable's node now: only a live cache that is no node of another object counts.
  QvGsCache* cache = m_impl->m_graphicsNode;
  if (!QvGsCache::isLive(cache))
    return nullptr;
  if (const auto* node = dynamic_cast<const QvGsNode*>(cache); node && node->drawableId() != m_impl->m_id)
    return nullptr;
  return cache;
}

// ---- Access checks ----

void QvDbObject::requireReadAccess() const
{
  if (!hasStatus(kStatusOpenForRead))
    throw QvError(eNotOpenForRead);
}

void QvDbObject::requireNotifyAccess() const
{
  if (!hasStatus(kStatusOpenForNotify))
    throw QvError(eInvalidOpenState);
}

void QvDbObject::requireWriteAccess(bool fullCopy, bool recordChange)
{
  QvDbObjectImpl* d = m_impl;
  if (!d->hasStatus(kStatusOpenForWrite))
    throw QvError(eNotOpenForWrite);
  if (d->m_id.isNullId())
    return;
  QvDbDatabase* database = d->m_database;
  QvDbDatabaseImpl* data = database->databaseImpl();
  const std::int32_t level = data->transactionDepth();

  if (recordChange && !d->hasStatus(kStatusModified)) {
    d->setModifiedFlag(true);
    database->notifyReactors(
        [&](QvDbDatabaseReactor* reactor) { reactor->noteObjectOpenedForChange(database, this); });
    notifyOpenedForChange();
  }

  // Nothing is recorded while the database suspends undo (as it does while it is being
  // built, and while a transaction's changes are rolled back through the recorder).
  QvDbUndoFiler* undo = data->undoSuspended() ? nullptr : data->undoFiler();
  if (undo && level == 0 && !undo->isActive())
    undo = nullptr;

  if (recordChange) {
    if (!d->hasStatus(kStatusInTransaction) && level > 0) {
      data->addTransactionResident(this);
      d->setStatus(kStatusInTransaction, true);
      writeUndoHeader();
      d->m_changeLevel = level;
    }
    else if (d->m_changeLevel < level) {
      if (level > 0)
        writeUndoHeader();
      d->m_changeLevel = level;
    }
  }

  if (undo && d->m_nesting == 0 &&
      (data->hasUndoFlag(kUndoForceCopy) || d->m_undoCopyLevel < level)) {
    data->setUndoFlag(kUndoPartialRecording, true);
    if (recordChange) {
      data->setUndoFlag(kUndoPartialRecording, !fullCopy);
      undo->beginObjectRecord(this, fullCopy);
      if (fullCopy)
        d->m_undoCopyLevel = level;
      data->setUndoFlag(kUndoForceCopy, false);
    }
    return;
  }
  data->setUndoFlag(kUndoPartialRecording, false);
}

void QvDbObject::writeUndoHeader()
{
  QvDbObjectImpl* d = m_impl;
  QvDbUndoFiler* undo = d->m_database->databaseImpl()->undoFilerToRecord();
  if (!undo)
    return;
  undo->beginObjectRecord(this, false);
  undo->writePointerSized(reinterpret_cast<std::uintptr_t>(QvDbObject::classDescriptor()));
  undo->writeInt16(kUndoLevels);
  undo->writeInt32(d->m_changeLevel);
  undo->writeInt32(d->m_undoCopyLevel);
}

QvDbUndoFiler* QvDbObject::undoFilerIfRecording() const
{
  if (!hasStatus(kStatusOpenForWrite))
    throw QvError(eNotOpenForWrite);
  if (m_impl->m_nesting > 0 || !m_impl->m_database)
    return nullptr;
  return m_impl->m_database->undoFilerIfRecording();
}

// ---- Identity, ownership and open state ----

QvDbObjectId QvDbObject::selfId() const
{
  requireReadAccess();
  return m_impl->m_id;
}

QvDbDatabase* QvDbObject::owningDatabase() const
{
  requireReadAccess();
  return m_impl->m_database;
}

QvDbObjectId QvDbObject::ownerIdChecked() const
{
  requireReadAccess();
  return m_impl->ownerId();
}

bool QvDbObject::isDatabaseResident() const
{
  requireReadAccess();
  return !m_impl->m_id.isNullId();
}

bool QvDbObject::isErased() const
{
  requireReadAccess();
  return !m_impl->m_id.isNullId() && m_impl->m_id.wasErased();
}

bool QvDbObject::eraseStateChangedSinceOpen() const
{
  requireReadAccess();
  return hasStatus(kStatusErasedAtOpen) != m_impl->m_id.wasErased();
}

void QvDbObject::markCloned()
{
  requireReadAccess();
  m_impl->setStatus(kStatusCloned, true);
}

void QvDbObject::assignOwner(const QvDbObjectId& owner)
{
  const bool graphics = hasStatus(kStatusGraphicsChanged);
  requireWriteAccess();
  m_impl->setOwnerId(owner);
  m_impl->setStatus(kStatusGraphicsChanged, graphics);
}

void QvDbObject::upgradeFromNotifyForWrite()
{
  requireReadAccess();
  if (!hasStatus(kStatusOpenForWrite))
    m_impl->m_id.fetchObject(kForWrite, true);
}

void QvDbObject::adjustOpenNesting(bool raise)
{
  m_impl->adjustNesting(raise);
}

void QvDbObject::replayPartialUndo(QvDbDwgFiler* filer, const QvRxClass* recordClass)
{
  if (recordClass != QvDbObject::classDescriptor())
    throw QvError(eNotThatKindOfClass);
  const std::int16_t opcode = filer->readInt16();
  switch (opcode) {
  case kUndoUnerase:
    setErased(false);
    break;
  case kUndoErase:
    setErased(true);
    break;
  case kUndoAppend:
    m_impl->setStatus(kStatusAppendUndone, true);
    setErased(true);
    break;
  case kUndoAppendUnerase:
    m_impl->setStatus(kStatusAppendUndone, true);
    setErased(false);
    break;
  case kUndoHandOver:
  case kUndoSwapIds:
  case kUndoSwapIds + 1:
  case kUndoSwapIds + 2:
  case kUndoSwapIdsLast:
    replayIdentityUndo(filer, opcode);
    break;
  case kUndoLevels: {
    const std::int32_t changeLevel = filer->readInt32();
    const std::int32_t undoCopyLevel = filer->readInt32();
    QvDbDatabase* database = m_impl->m_database;
    if (database && !database->databaseImpl()->hasUndoFlag(kUndoKeepLevels)) {
      m_impl->m_changeLevel = changeLevel;
      m_impl->m_undoCopyLevel = undoCopyLevel;
    }
    break;
  }
  default:
    break;
  }
}

// ---- Erasing and closing ----

int QvDbObject::setErased(bool erased)
{
  QvDbObjectImpl* d = m_impl;
  if (d->m_id.isNullId())
    return eNoDatabase;
  if (isErased() == erased)
    return eOk;
  if (const int permission = erasePermission(erased))
    return permission;
  requireWriteAccess(false, true);
  d->setErasedFlag(erased);

  if (QvDbUndoFiler* undo = undoFilerIfRecording()) {
    const bool appendUndone = d->hasStatus(kStatusAppendUndone);
    const QvDbObjectUndoOpcode opcode = appendUndone ? (erased ? kUndoAppendUnerase : kUndoAppend)
                                                     : (erased ? kUndoUnerase : kUndoErase);
    undo->writePointerSized(reinterpret_cast<std::uintptr_t>(QvDbObject::classDescriptor()));
    undo->writeInt16(opcode);
    return eOk;
  }
  if (erased && !d->m_database->databaseImpl()->undoFiler() && d->mayDropWhenErased()) {
    // Nothing could bring the object back: it leaves the database for good, still
    // open for write for its caller, and dies with the caller's last reference.
    close();
    d->m_status = std::uint16_t((d->m_status & kStatusReserved) | kStatusInitial);
    d->m_undoCopyLevel = 0;
    d->m_changeLevel = 0;
    d->m_nesting = 0;
    leaveDatabaseForGood();
  }
  return eOk;
}

void QvDbObject::leaveDatabaseForGood()
{
  const QvDbObjectId formerId = m_impl->m_id;
  leaveDatabase();
  formerId.markLostAndUnload();
  formerId.stub()->flags &= ~kStubCleanSinceLoad;
}

void QvDbObject::close()
{
  requireReadAccess();
  QvDbObjectImpl* d = m_impl;
  if (d->m_id.isNullId() || d->m_database == this)
    return;
  closeHook();
  if (d->hasStatus(kStatusOpenForWrite)) {
    fireCloseNotifications();
    d->setStatus(kStatusOpenForWrite, false);
  }
}

// ---- Reactors and notifications ----

void QvDbObject::addReactor(QvDbObjectReactor* reactor)
{
  requireReadAccess();
  if (reactor)
    m_impl->m_transientReactors.append(reactor);
}

void QvDbObject::removeReactor(QvDbObjectReactor* reactor)
{
  requireReadAccess();
  m_impl->m_transientReactors.removeFirst(reactor);
}

void QvDbObject::addPersistentReactor(const QvDbObjectId& reactorId)
{
  const bool graphics = hasStatus(kStatusGraphicsChanged);
  requireWriteAccess();
  m_impl->m_persistentReactors.append(reactorId);
  m_impl->setStatus(kStatusGraphicsChanged, graphics);
}

void QvDbObject::removePersistentReactor(const QvDbObjectId& reactorId)
{
  const bool graphics = hasStatus(kStatusGraphicsChanged);
  requireWriteAccess();
  m_impl->m_persistentReactors.removeFirst(reactorId);
  m_impl->setStatus(kStatusGraphicsChanged, graphics);
}

void QvDbObject::getPersistentReactors(QvArray<QvDbObjectId>& reactors) const
{
  requireReadAccess();
  reactors = m_impl->m_persistentReactors;
}

bool QvDbObject::hasPersistentReactor(const QvDbObjectId& reactorId) const
{
  requireReadAccess();
  for (const QvDbObjectId& id : m_impl->m_persistentReactors)
    if (id == reactorId)
      return true;
  return false;
}

void QvDbObject::forwardContainerHook(QvDbObject* contained)
{
  m_impl->containerHook(contained);
}

template <class TellTransient, class TellPersistent>
void QvDbObject::notifyListeners(TellTransient tellTransient, TellPersistent tellPersistent)
{
  QvDbObjectImpl* d = m_impl;
  NotifyingScope notifying(d);
  d->m_transientReactors.notify(tellTransient);
  const QvArray<QvDbObjectId> persistent = d->m_persistentReactors;
  for (const QvDbObjectId& id : persistent) {
    if (id == d->m_id)
      continue;
    if (QvSmartPtr<QvDbObject> watcher = id.fetchObject(kForNotify, true))
      tellPersistent(watcher.get());
  }
}

void QvDbObject::notifySubObjectChanged(const QvDbObject* subObject)
{
  notifyListeners([&](QvDbObjectReactor* r) { r->noteSubObjectChanged(this, subObject); },
                  [&](QvDbObject* w) { w->watchSubObjectChanged(this, subObject); });
}

void QvDbObject::copyContentsFrom(const QvRxObject* source)
{
  if (!source)
    throw QvError(eNullObjectPointer);
  const QvSmartPtr<QvDbObject> other(source);
  QvDbDatabase* sourceDatabase = other->m_impl->m_database;
  QvDbDatabase*& database = m_impl->m_database;
  if (sourceDatabase && !database)
    database = sourceDatabase;
  else if (sourceDatabase && database && sourceDatabase != database)
    throw QvError(eWrongDatabase);
  QvDbDwgCopyFiler filer(database);
  other->writeDwg(&filer);
  filer.rewind();
  readDwg(&filer);
  notifyListeners([&](QvDbObjectReactor* r) { r->noteCopied(other.get(), this); },
                  [&](QvDbObject* w) { w->watchCopied(other.get(), this); });
}

void QvDbObject::notifyOpenedForChange()
{
  notifyListeners([this](QvDbObjectReactor* r) { r->noteOpenedForChange(this); },
                  [this](QvDbObject* w) { w->watchOpenedForChange(this); });
}

void QvDbObject::fireCloseNotifications()
{
  QvDbObjectImpl* d = m_impl;
  if (d->m_id.isNullId() || !d->hasStatus(kStatusModified | kStatusGraphicsChanged))
    return;
  QvIdStub* stub = d->m_id.stub();
  const bool erased = d->m_id.wasErased();
  // A new object erased before its first close is never announced.
  if (!(d->hasStatus(kStatusNew) && erased)) {
    // Listeners may open and release the object; their releases must not close it again.
    ++d->m_refCount;
    struct Unhold
    {
      QvDbObjectImpl* impl;
      ~Unhold() { --impl->m_refCount; }
    } unhold{d};

    const std::uint16_t openBits = d->m_status & kOpenBits;
    d->setOpenMode(kForRead);
    QvDbDatabase* database = d->m_database;
    auto tellDatabase = [database](auto tell) { database->notifyReactors(tell); };

    if (d->hasStatus(kStatusNew)) {
      notifyOpenedForChange();
      tellDatabase([&](QvDbDatabaseReactor* r) { r->noteObjectOpenedForChange(database, this); });
      tellDatabase([&](QvDbDatabaseReactor* r) { r->noteObjectAdded(database, this); });
    }
    if (d->hasStatus(kStatusGraphicsChanged))
      notifyListeners([this](QvDbObjectReactor* r) { r->noteGraphicsChanged(this); },
                      [this](QvDbObject* w) { w->watchGraphicsChanged(this); });
    if (d->hasStatus(kStatusOpenForUndo)) {
      notifyListeners([this](QvDbObjectReactor* r) { r->noteChangeUndone(this); },
                      [this](QvDbObject* w) { w->watchChangeUndone(this); });
      if (d->hasStatus(kStatusAppendUndone)) {
        if (erased) {
          notifyListeners([this](QvDbObjectReactor* r) { r->noteAddUndone(this); },
                          [this](QvDbObject* w) { w->watchAddUndone(this); });
          tellDatabase([&](QvDbDatabaseReactor* r) { r->noteObjectAddUndone(database, this); });
        }
        else {
          notifyListeners([this](QvDbObjectReactor* r) { r->noteAddRedone(this); },
                          [this](QvDbObject* w) { w->watchAddRedone(this); });
          tellDatabase([&](QvDbDatabaseReactor* r) { r->noteObjectAddRedone(database, this); });
        }
        d->setStatus(kStatusAppendUndone, false);
      }
    }
    if (erased != d->hasStatus(kStatusErasedAtOpen)) {
      d->setStatus(kStatusErasedAtOpen, erased);
      notifyListeners([&](QvDbObjectReactor* r) { r->noteEraseChanged(this, erased); },
                      [&](QvDbObject* w) { w->watchEraseChanged(this, erased); });
      tellDatabase([&](QvDbDatabaseReactor* r) { r->noteObjectEraseChanged(database, this, erased); });
    }
    if (d->hasStatus(kStatusModified)) {
      notifyListeners([this](QvDbObjectReactor* r) { r->noteChanged(this); },
                      [this](QvDbObject* w) { w->watchChanged(this); });
      tellDatabase([&](QvDbDatabaseReactor* r) { r->noteObjectChanged(database, this); });
      stub->flags |= kStubChanged;
    }
    if (QvSmartPtr<QvDbObject> owner = d->ownerId().fetchObject(kForWrite))
      owner->forwardContainerHook(this);
    const QvDbObjectId id(stub);
    notifyListeners([&](QvDbObjectReactor* r) { r->noteClosed(id); },
                    [&](QvDbObject* w) { w->watchClosed(id); });
    d->m_status = std::uint16_t((d->m_status & ~kOpenBits) | openBits);
  }
  d->setStatus(kStatusNew, false);
  d->setModifiedFlag(false);
  d->setStatus(kStatusOpenForUndo, false);
  stub->flags &= ~kStubCleanSinceLoad;
}
