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
  QvSmartPtr<QvDbObject> object = controller->loadObjectAt(m_fileOffset);
  if (!object)
    return nullptr;
  object->objectImpl()->setStatus(kStatusOpenForRead | kStatusOpenForWrite, false);
  // The loaded object is not in its stub yet: the reference read here is the one the
  // caller gets, handed over without a release that would close the object.
  if (object->classOf() && object->classOf()->inheritsFrom(protocol))
    return object.detach();
  return object->queryProtocol(protocol);
}

QvSmartPtr<QvObjLoadResolver> makeLoadResolver(QvDbDatabase* source, std::uint64_t fileOffset)
{
  return QvRxObjectImpl<QvObjLoadResolver>::createObject(source, fileOffset);
}
