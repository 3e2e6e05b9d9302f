#include "database/classes/QvProxyClass.h"

#include "entities/proxy/QvDbProxyEntity.h"
#include "objects/proxy/QvDbProxyObject.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"

QV_DEFINE_MEMBERS(QvProxyClass, QvDxfClassImpl, u"QvProxyClass")

void QvProxyClass::setFromRecord(const QvString& applicationName, const QvString& className,
                                 const QvString& dxfName, bool wasProxy, bool isEntity, std::uint32_t proxyFlags)
{
  QvRxClass* parent = isEntity ? QvDbProxyEntity::classDescriptor() : QvDbProxyObject::classDescriptor();
  initClassDescriptor(nullptr, parent, nullptr, className, dxfName, applicationName, 0, 0, proxyFlags);
  m_wasProxy = wasProxy;
  m_isEntity = isEntity;
}

QvRxObjectPtr QvProxyClass::instantiate() const
{
  if (const QvSmartPtr<QvRxDictionary> classes = classDictionary()) {
    const QvRxObjectPtr found = classes->itemByName(className());
    auto* registered = static_cast<QvRxClass*>(found.get());
    if (registered && registered != this)
      return registered->instantiate();
  }
  auto* self = const_cast<QvProxyClass*>(this);
  if (m_isEntity)
    return QvDbProxyEntity::makeFor(self);
  return QvDbProxyObject::makeFor(self);
}

QvSmartPtr<QvProxyClass> newProxyClassObject()
{
  QvRxClass* descriptor = QvProxyClass::classDescriptor();
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  return QvSmartPtr<QvProxyClass>(descriptor->instantiate());
}
