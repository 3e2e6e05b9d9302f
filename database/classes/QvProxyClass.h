#pragma once
#include "runtime/QvRxClassImpl.h"

// A class named by a drawing file's class section whose registered class the system
// does not have: the record's names and flags, a proxy entity's or proxy object's
// class as its parent. Objects of it load as stand-ins that keep their data.
class QvProxyClass : public QvDxfClassImpl
{
  QV_DECLARE_MEMBERS(QvProxyClass);

  // The record as the file gives it; the parent follows the entity mark.
  void setFromRecord(const QvString& applicationName, const QvString& className, const QvString& dxfName,
                     bool wasProxy, bool isEntity, std::uint32_t proxyFlags);
  bool wasProxy() const { return m_wasProxy; }
  bool isEntity() const { return m_isEntity; }

private:
  bool m_wasProxy = false;
  bool m_isEntity = false;
};

// A new class record made through the registered class; eNotInitializedYet while it
// is not registered.
QvSmartPtr<QvProxyClass> newProxyClassObject();
