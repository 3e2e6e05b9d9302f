#pragma once
#include "runtime/QvRxClassImpl.h"

// A class named by a drawing file's class section whose registered class the system
// does not have: the record's names, versions and flags. It derives from what an entity
// (or an object) derives from, with the runtime object as its parent, and carries no
// protocol extensions (eNotApplicable). Its objects load as proxies that keep their data
// and name it.
class QvProxyClass : public QvDxfClassImpl
{
  QV_DECLARE_MEMBERS(QvProxyClass);

  // Named by nothing yet, its parent the runtime object.
  QvProxyClass();

  // The record as the file gives it; files before R2004 give no versions.
  void setFromRecord(const QvString& applicationName, const QvString& className, const QvString& dxfName,
                     bool wasProxy, bool isEntity, std::uint32_t proxyFlags, int dwgVersion = 0,
                     int maintenanceVersion = 0);
  // Set until a record fills the class.
  bool wasProxy() const { return m_wasProxy; }
  bool isEntity() const { return m_isEntity; }
  // An object of the registered class of the name when there is one, else a proxy
  // entity (or proxy object) whose kept class is this one.
  QvRxObjectPtr instantiate() const override;
  bool inheritsFrom(const QvRxClass* other) const override;
  // A proxy class makes its objects itself: a routine set on it is not kept.
  void setConstructorRoutine(QvPseudoConstructor) override {}
  QvRxObjectPtr setProtocolExtension(const QvRxClass* protocol, QvRxObject* extension) override;
  QvRxObjectPtr protocolExtension(const QvRxClass* protocol) const override;
  QvRxObjectPtr removeProtocolExtension(const QvRxClass* protocol) override;
  // Takes the names, versions, flags and entity mark of another class descriptor
  // (eWrongObjectType for any other object); the zombie mark stays.
  void copyContentsFrom(const QvRxObject* source) override;

private:
  bool m_wasProxy = true;
  bool m_isEntity = false;
};

// A new class record made through the registered class; eNotInitializedYet while it
// is not registered.
QvSmartPtr<QvProxyClass> newProxyClassObject();

// The classes that carry proxies through files, each a name with a constructor: the
// wrappers under which proxies are saved for R14 and older, whose objects are demoted
// proxies naming the wrapper until the round-trip record names the true class again,
// and the DXF zombie classes, whose objects are plain proxies. Creating one while the
// proxy class is not registered is eNotInitializedYet.
template <class Traits>
class QvProxyCarrierClass
{
public:
  static QvRxClass* classDescriptor() { return s_descriptor; }
  static constexpr const QvRxClassRow* classRow() { return &s_classRow; }
  static void registerClass() { qvdetail::registerClassRow(s_classRow); }
  static void unregisterClass() { qvdetail::unregisterClassDescriptor(s_descriptor); }

private:
  static void construct(QvRxObjectPtr* result);
  static inline QvRxClass* s_descriptor = nullptr;
  static const QvRxClassRow s_classRow;
};

struct QvProxyEntityWrapperTraits;
struct QvProxyObjectWrapperTraits;
struct QvDxfZombieEntityTraits;
struct QvDxfZombieObjectTraits;
using QvProxyEntityWrapperClass = QvProxyCarrierClass<QvProxyEntityWrapperTraits>;
using QvProxyObjectWrapperClass = QvProxyCarrierClass<QvProxyObjectWrapperTraits>;
using QvDxfZombieEntityClass = QvProxyCarrierClass<QvDxfZombieEntityTraits>;
using QvDxfZombieObjectClass = QvProxyCarrierClass<QvDxfZombieObjectTraits>;
