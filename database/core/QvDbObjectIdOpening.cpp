// Opening and unloading objects through their ids: the operations of the id that
// reach into the object and its database.
#include "database/core/QvDbObject.h"
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvError.h"

QvSmartPtr<QvDbObject> QvDbObjectId::fetchObject(int mode, bool openErased) const
{
  if (!m_stub)
    return nullptr;
  if (m_stub->flags & kStubRedirected)
    return QvDbObjectId(m_stub).resolveRedirect().fetchObject(mode, openErased);
  if (!openErased && wasErased())
    return nullptr;

  QvSmartPtr<QvDbObject> object;
  QvRxObject* held = m_stub->object.get();
  // A database object answers as itself, so its class is enough, for the opens made for
  // every entity of a frame; anything else held (a resolver that loads the object when
  // asked) is asked.
  const QvRxClass* heldClass = held ? held->classOf() : nullptr;
  if (heldClass && heldClass->inheritsFrom(QvDbObject::classDescriptor()))
    object = static_cast<QvDbObject*>(held);
  else if (held)
    object = QvSmartPtr<QvDbObject>(kQvNoCheck, held);
  if (object)
    object->openThroughId(*this, mode);
  else
    m_stub->flags |= kStubLost;
  if (m_stub->object.get() != object.get())
    m_stub->object = object;
  return object;
}

void QvDbObjectId::prefetchObject() const
{
  if (m_stub)
    __builtin_prefetch(m_stub->object.get());
}

QvSmartPtr<QvDbObject> QvDbObjectId::openObjectOrThrow(int mode, bool openErased) const
{
  if (!m_stub)
    throw QvError(eNullObjectId);
  QvSmartPtr<QvDbObject> object = fetchObject(mode, openErased);
  if (!object)
    throw QvError(openErased ? eWasPermanentlyErased : eWasErased);
  return object;
}

void QvDbObjectId::unloadObject() const
{
  if (!m_stub || !m_stub->object || m_stub->object->referenceCount() <= 1 ||
      (m_stub->flags & (kStubInFile | kStubKeepAttached)))
    return;
  // A plain type test rather than a protocol query: it must work while the database
  // dies, whether or not the classes are still registered, and never load anything.
  auto* object = dynamic_cast<QvDbObject*>(m_stub->object.get());
  if (!object)
    return;
  if (object->selfIdUnchecked().stub() == m_stub)
    object->leaveDatabase();
  m_stub->object = nullptr;
}

void QvDbObjectId::markLostAndUnload() const
{
  m_stub->flags |= kStubLost;
  unloadObject();
}
