#include "database/core/QvObjLoadResolver.h"

#include "database/core/QvDbFilerController.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"

QvRxObject* QvObjLoadResolver::queryProtocol(const QvRxClass* protocol) const
{
  const QvRxClass* objectClass = QvDbObject::classDescriptor();
  if (!protocol || !objectClass || !protocol->inheritsFrom(objectClass))
    return QvRxObject::queryProtocol(protocol);
  QvDbFilerController* controller = m_source->databaseImpl()->filerController();
  if (!controller)
    return nullptr;
  // The loaded object takes this resolver's place in the stub, releasing it.
  const QvSmartPtr<const QvObjLoadResolver> keep(this);
  QvSmartPtr<QvDbObject> object = controller->loadObjectAt(m_fileOffset);
  if (!object)
    return nullptr;
  object->objectImpl()->setStatus(kStatusOpenForRead | kStatusOpenForWrite, false);
  // The protocol is asked of the object itself: a stand-in of a class not built yet
  // answers to its class's name but is none of that class's own types.
  return object->queryProtocol(protocol);
}

QvSmartPtr<QvObjLoadResolver> makeLoadResolver(QvDbDatabase* source, std::uint64_t fileOffset)
{
  return QvRxObjectImpl<QvObjLoadResolver>::createObject(source, fileOffset);
}
