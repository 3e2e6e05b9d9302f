#include "database/classes/QvDbProxyExt.h"

#include "entities/proxy/QvDbProxyEntity.h"
#include "objects/proxy/QvDbProxyObject.h"
#include "runtime/QvRxObject.h"

QV_DEFINE_RTTI_MEMBERS(QvDbProxyExt, QvRxObject, u"QvDbProxyExt")

namespace {

// The extension for one proxy class: every answer comes from what the proxy keeps.
template <class Proxy>
class ProxyExtFor final : public QvStaticRxObject<QvDbProxyExt>
{
public:
  std::uint32_t proxyFlags(const QvDbObject* proxy) const override { return kept(proxy).proxyFlags(); }
  QvString originalClassName(const QvDbObject* proxy) const override
  {
    const QvRxClass* original = keptClass(proxy);
    return original ? original->className() : QvString();
  }
  QvString originalDxfName(const QvDbObject* proxy) const override
  {
    const QvRxClass* original = keptClass(proxy);
    return original ? original->dxfClassName() : QvString();
  }
  QvString applicationDescription(const QvDbObject* proxy) const override
  {
    const QvRxClass* original = keptClass(proxy);
    return original ? original->applicationName() : QvString();
  }
  std::vector<QvProxyReference> references(const QvDbObject* proxy) const override
  {
    return kept(proxy).references;
  }
  QvRxClass* keptClass(const QvDbObject* proxy) const override { return kept(proxy).proxiedClass.get(); }
  void setKeptClass(QvDbObject* proxy, QvRxClass* keptClass) const override
  {
    static_cast<Proxy*>(proxy)->proxyImpl()->kept.proxiedClass = keptClass;
  }

private:
  // The kept record, checking that the proxy is open for read.
  static const QvProxyStuff& kept(const QvDbObject* proxy) { return static_cast<const Proxy*>(proxy)->keptData(); }
};

using QvDbProxyEntityExt = ProxyExtFor<QvDbProxyEntity>;
using QvDbProxyObjectExt = ProxyExtFor<QvDbProxyObject>;

QvDbProxyEntityExt& proxyEntityExt()
{
  static QvDbProxyEntityExt extension;
  return extension;
}

QvDbProxyObjectExt& proxyObjectExt()
{
  static QvDbProxyObjectExt extension;
  return extension;
}

} // namespace

QvRxClass* listedClassOf(const QvDbObject* object)
{
  const QvSmartPtr<QvDbProxyExt> proxy(kQvNoCheck, object);
  if (!proxy)
    return object->classOf();
  return proxy->keptClass(object);
}

void attachProxyExtensions()
{
  QvDbProxyEntity::classDescriptor()->setProtocolExtension(QvDbProxyExt::classDescriptor(), &proxyEntityExt());
  QvDbProxyObject::classDescriptor()->setProtocolExtension(QvDbProxyExt::classDescriptor(), &proxyObjectExt());
}

void detachProxyExtensions()
{
  for (QvRxClass* proxyClass : {QvDbProxyEntity::classDescriptor(), QvDbProxyObject::classDescriptor()})
    if (proxyClass)
      proxyClass->removeProtocolExtension(QvDbProxyExt::classDescriptor());
}
