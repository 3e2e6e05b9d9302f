#include "database/core/QvDbObjectIterator.h"

#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"

QV_DEFINE_RTTI_MEMBERS(QvDbObjectIterator, QvRxObject, u"QvDbObjectIterator")

namespace {

QvDbObjectId idOfEntry(std::uintptr_t entry)
{
  return QvDbObjectId(reinterpret_cast<QvIdStub*>(entry));
}

QvDbEntity* entityOfEntry(std::uintptr_t entry)
{
  return reinterpret_cast<QvDbEntity*>(entry);
}

QvSmartPtr<QvDbEntity> openEntity(const QvDbObjectId& id, int mode, bool openErased)
{
  const QvSmartPtr<QvDbObject> object = id.fetchObject(mode, openErased);
  return object ? QvSmartPtr<QvDbEntity>(object) : nullptr;
}

}

// ---- Lists of ids ----

QvDbObjectIteratorImpl::QvDbObjectIteratorImpl(const QvDbEntityList* list)
    : m_list(list)
{
  if (!list)
    throw QvError(eNullObjectPointer);
}

std::uintptr_t QvDbObjectIteratorImpl::currentEntry() const
{
  if (!isValid())
    throw QvError_InvalidIndex();
  return m_page->entries()[m_index];
}

void QvDbObjectIteratorImpl::start(bool atBeginning, bool skipErased)
{
  if (m_list->isEmpty()) {
    // Pages a cleared list freed must not be read again.
    m_page = nullptr;
    return;
  }
  if (atBeginning) {
    m_page = m_list->firstPage();
    m_index = 0;
  }
  else {
    // An empty last page gives way to the last entry of the page before it.
    m_page = m_list->lastPage();
    m_index = m_page->used - 1;
    while (!isValid() && m_page->previous) {
      m_page = m_page->previous;
      m_index = m_page->used - 1;
    }
  }
  if (skipErased)
    skipErasedEntries(atBeginning);
}

void QvDbObjectIteratorImpl::moveOne(bool forward)
{
  if (forward) {
    ++m_index;
    while (m_index >= m_page->used && m_page->next) {
      m_page = m_page->next;
      m_index = 0;
    }
    return;
  }
  // Below 0 the index wraps round and is no longer below the count.
  --m_index;
  while (m_index >= m_page->used && m_page->previous) {
    m_page = m_page->previous;
    m_index = m_page->used - 1;
  }
}

void QvDbObjectIteratorImpl::step(bool forward, bool skipErased)
{
  if (!isValid())
    return;
  moveOne(forward);
  if (skipErased)
    skipErasedEntries(forward);
  // The walk opens the entries in turn: the object some entries ahead is asked into the
  // cache meanwhile.
  constexpr std::uint32_t kAhead = 8;
  if (forward && isValid() && m_index + kAhead < m_page->used)
    prefetchEntry(m_page->entries()[m_index + kAhead]);
}

void QvDbObjectIteratorImpl::prefetchEntry(std::uintptr_t entry) const
{
  idOfEntry(entry).prefetchObject();
}

void QvDbObjectIteratorImpl::skipErasedEntries(bool forward)
{
  while (isValid() && idOfEntry(currentEntry()).wasErased())
    moveOne(forward);
}

QvDbObjectId QvDbObjectIteratorImpl::objectId() const
{
  return isValid() ? idOfEntry(currentEntry()) : QvDbObjectId();
}

QvSmartPtr<QvDbEntity> QvDbObjectIteratorImpl::entity(int mode, bool openErased) const
{
  return isValid() ? openEntity(objectId(), mode, openErased) : nullptr;
}

template <class Match>
bool QvDbObjectIteratorImpl::seekMatching(Match match)
{
  for (m_page = m_list->firstPage(); m_page; m_page = m_page->next) {
    for (m_index = 0; m_index < m_page->used; ++m_index)
      if (match(m_page->entries()[m_index]))
        return true;
  }
  return false;
}

bool QvDbObjectIteratorImpl::seek(const QvDbObjectId& id)
{
  return seekMatching([&](std::uintptr_t entry) { return idOfEntry(entry) == id; });
}

bool QvDbObjectIteratorImpl::seekObject(const QvDbObject* object)
{
  if (!object)
    throw QvError(eNullObjectPointer);
  return seek(object->objectImpl()->objectId());
}

// ---- Lists of entities outside a database ----

void QvDbNonDBROObjectIteratorImpl::prefetchEntry(std::uintptr_t entry) const
{
  __builtin_prefetch(entityOfEntry(entry));
}

QvDbObjectId QvDbNonDBROObjectIteratorImpl::objectId() const
{
  throw QvError(eNotApplicable);
}

QvSmartPtr<QvDbEntity> QvDbNonDBROObjectIteratorImpl::entity(int, bool) const
{
  return isValid() ? QvSmartPtr<QvDbEntity>(entityOfEntry(currentEntry())) : nullptr;
}

bool QvDbNonDBROObjectIteratorImpl::seekObject(const QvDbObject* object)
{
  if (!object)
    throw QvError(eNullObjectPointer);
  const auto wanted = reinterpret_cast<std::uintptr_t>(QvSmartPtr<QvDbEntity>(object).get());
  return seekMatching([wanted](std::uintptr_t entry) { return entry == wanted; });
}

bool QvDbNonDBROObjectIteratorImpl::seek(const QvDbObjectId&)
{
  throw QvError(eNotApplicable);
}

// ---- Linked lists ----

QvDbAc15ListObjectIteratorImpl::QvDbAc15ListObjectIteratorImpl(const QvDbObjectId& firstId,
                                                               const QvDbObjectId& lastId)
    : m_firstId(firstId), m_lastId(lastId)
{
}

void QvDbAc15ListObjectIteratorImpl::start(bool atBeginning, bool skipErasedEntries)
{
  m_current = atBeginning ? m_firstId : m_lastId;
  const QvDbDatabase* database = m_current.databaseOf();
  m_steps = 0;
  m_stepLimit = database ? database->approximateObjectCount() : 0;
  if (skipErasedEntries)
    skipErased(atBeginning);
}

void QvDbAc15ListObjectIteratorImpl::moveOne(bool forward)
{
  const QvSmartPtr<QvDbEntity> current(m_current.openObjectOrThrow(kForRead, true));
  if (++m_steps > m_stepLimit) {
    m_current = QvDbObjectId();
    return;
  }
  m_current = forward ? current->linkedNextEntityId() : current->linkedPreviousEntityId();
}

void QvDbAc15ListObjectIteratorImpl::skipErased(bool forward)
{
  while (!m_current.isNullId() && m_current.wasErased())
    moveOne(forward);
}

void QvDbAc15ListObjectIteratorImpl::step(bool forward, bool skipErasedEntries)
{
  if (m_current.isNullId())
    return;
  moveOne(forward);
  if (skipErasedEntries)
    skipErased(forward);
}

QvSmartPtr<QvDbEntity> QvDbAc15ListObjectIteratorImpl::entity(int mode, bool openErased) const
{
  return openEntity(m_current, mode, openErased);
}

bool QvDbAc15ListObjectIteratorImpl::seek(const QvDbObjectId& id)
{
  start(true, true);
  while (!m_current.isNullId() && m_current != id)
    step(true, false);
  return !m_current.isNullId();
}

bool QvDbAc15ListObjectIteratorImpl::seekObject(const QvDbObject* object)
{
  if (!object)
    throw QvError(eNullObjectPointer);
  return seek(object->objectImpl()->objectId());
}
