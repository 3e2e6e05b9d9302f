#include "database/classes/QvProxyClass.h"

#include "entities/proxy/QvDbProxyEntity.h"
#include "objects/proxy/QvDbProxyObject.h"
#include "database/core/QvDbEntity.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"

QV_DEFINE_MEMBERS(QvProxyClass, QvDxfClassImpl, u"QvProxyClass")

QvProxyClass::QvProxyClass()
{
  initClassDescriptor(nullptr, QvRxObject::classDescriptor(), nullptr, QvString(), QvString(), QvString(), 0, 0, 0);
}

void QvProxyClass::setFromRecord(const QvString& applicationName, const QvString& className,
                                 const QvString& dxfName, bool wasProxy, bool isEntity, std::uint32_t proxyFlags,
                                 int dwgVersion, int maintenanceVersion)
{
  initClassDescriptor(nullptr, QvRxObject::classDescriptor(), nullptr, className, dxfName, applicationName,
                      dwgVersion, maintenanceVersion, proxyFlags);
  m_wasProxy = wasProxy;
  m_isEntity = isEntity;
}

bool QvProxyClass::inheritsFrom(const QvRxClass* other) const
{
  if (other == this)
    return true;
  const QvRxClass* base = m_isEntity ? QvDbEntity::classDescriptor() : QvDbObject::classDescriptor();
  return base && base->inheritsFrom(other);
}

QvRxObjectPtr QvProxyClass::setProtocolExtension(const QvRxClass*, QvRxObject*)
{
  throw QvError(eNotApplicable);
}

QvRxObjectPtr QvProxyClass::protocolExtension(const QvRxClass*) const
{
  throw QvError(eNotApplicable);
}

QvRxObjectPtr QvProxyClass::removeProtocolExtension(const QvRxClass*)
{
  throw QvError(eNotApplicable);
}

void QvProxyClass::copyContentsFrom(const QvRxObject* source)
{
  const auto* other = dynamic_cast<const QvRxClass*>(source);
  if (!other)
    throw QvError(eWrongObjectType);
  if (other == this)
    return;
  int maintenance = 0;
  const int version = other->formatVersions(&maintenance);
  const bool entity = other->inheritsFrom(QvDbEntity::classDescriptor());
  initClassDescriptor(nullptr, QvRxObject::classDescriptor(), nullptr, other->className(), other->dxfClassName(),
                      other->applicationName(), version, maintenance, other->proxyFlagBits());
  m_isEntity = entity;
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

// ---- Carrier classes ----

struct QvProxyEntityWrapperTraits
{
  static constexpr const char16_t* kName = u"AcDbProxyEntityWrapper";
  static constexpr bool kEntity = true;
  static constexpr bool kWrapper = true;
  static constexpr QvClassFilingData kFiling{23, 49, 0, u"ACAD_PROXY_ENTITY_WRAPPER", kStandardClassApplicationName};
};

struct QvProxyObjectWrapperTraits
{
  static constexpr const char16_t* kName = u"AcDbProxyObjectWrapper";
  static constexpr bool kEntity = false;
  static constexpr bool kWrapper = true;
  static constexpr QvClassFilingData kFiling{23, 49, 0, u"ACAD_PROXY_OBJECT_WRAPPER", kStandardClassApplicationName};
};

struct QvDxfZombieEntityTraits
{
  static constexpr const char16_t* kName = u"AcDbDxfZombieEntity";
  static constexpr bool kEntity = true;
  static constexpr bool kWrapper = false;
  static constexpr QvClassFilingData kFiling{21, 49, 0, u"DbDxfZombieEntity", u"AutoCAD"};
};

struct QvDxfZombieObjectTraits
{
  static constexpr const char16_t* kName = u"AcDbDxfZombieObject";
  static constexpr bool kEntity = false;
  static constexpr bool kWrapper = false;
  static constexpr QvClassFilingData kFiling{21, 49, 0, u"DxfZombieObject", u"AutoCAD"};
};

template <class Traits>
constinit const QvRxClassRow QvProxyCarrierClass<Traits>::s_classRow{
    Traits::kName, &s_descriptor,
    Traits::kEntity ? QvDbEntity::descriptorVariable() : QvDbObject::descriptorVariable(), &construct,
    Traits::kFiling};

template <class Traits>
void QvProxyCarrierClass<Traits>::construct(QvRxObjectPtr* result)
{
  QvRxClass* proxyClass =
      Traits::kEntity ? QvDbProxyEntity::classDescriptor() : QvDbProxyObject::classDescriptor();
  if (!proxyClass)
    throw QvError(eNotInitializedYet);
  QvSmartPtr<QvDbObject> proxy(proxyClass->instantiate());
  if constexpr (Traits::kWrapper) {
    QvProxyStuff& kept = *keptProxyDataOf(proxy.get());
    kept.demoted = true;
    kept.proxiedClass = s_descriptor;
  }
  *result = proxy;
}

template class QvProxyCarrierClass<QvProxyEntityWrapperTraits>;
template class QvProxyCarrierClass<QvProxyObjectWrapperTraits>;
template class QvProxyCarrierClass<QvDxfZombieEntityTraits>;
template class QvProxyCarrierClass<QvDxfZombieObjectTraits>;
