#include "database/classes/QvProxyClass.h"

#include "database/classes/QvDbPendingClasses.h"

QV_DEFINE_MEMBERS(QvProxyClass, QvDxfClassImpl, u"QvProxyClass")

void QvProxyClass::setFromRecord(const QvString& applicationName, const QvString& className,
                                 const QvString& dxfName, bool wasProxy, bool isEntity, std::uint32_t proxyFlags)
{
  QvRxClass* parent = isEntity ? qvpending::AcDbProxyEntity::classDescriptor()
                               : qvpending::AcDbProxyObject::classDescriptor();
  initClassDescriptor(nullptr, parent, nullptr, className, dxfName, applicationName, 0, 0, proxyFlags);
  m_wasProxy = wasProxy;
  m_isEntity = isEntity;
}

QvSmartPtr<QvProxyClass> newProxyClassObject()
{
  QvRxClass* descriptor = QvProxyClass::classDescriptor();
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  return QvSmartPtr<QvProxyClass>(descriptor->instantiate());
}
