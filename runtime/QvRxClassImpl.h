#pragma once
#include "runtime/QvRxClass.h"

struct QvRxExtensionNode;

// The protocol-extension layer of a descriptor, with the defaults of a descriptor that
// has no name, parent, module or constructor of its own.
class QvRxClassProtocolExtImpl : public QvRxClass
{
public:
  ~QvRxClassProtocolExtImpl() override;

  QvRxObjectPtr setProtocolExtension(const QvRxClass* protocol, QvRxObject* extension) override;
  QvRxObjectPtr protocolExtension(const QvRxClass* protocol) const override;
  QvRxObjectPtr removeProtocolExtension(const QvRxClass* protocol) override;

  QvRxObjectPtr instantiate() const override { return QvRxObjectPtr(); }
  QvString applicationName() const override { return QvString(); }
  QvString dxfClassName() const override { return QvString(); }
  int formatVersions(int* maintenanceVersion) const override;
  std::uint32_t proxyFlagBits() const override { return 0; }
  bool inheritsFrom(const QvRxClass* other) const override;
  QvPseudoConstructor constructorRoutine() const override { return nullptr; }
  void setConstructorRoutine(QvPseudoConstructor) override { throw QvError(eNotApplicable); }

private:
  QvRxExtensionNode* find(const QvRxClass* protocol) const;

  QvRxExtensionNode* m_extensions = nullptr;
};

// A descriptor with every field of a registered class. Registration creates them
// filled; a module that keeps descriptors of its own constructs them empty and fills
// them when it registers their classes.
class QvDxfClassImpl : public QvRxClassProtocolExtImpl
{
public:
  QvDxfClassImpl() = default;

  // Stores every field; a null pseudo-constructor leaves the class without one.
  void initClassDescriptor(QvRxModule* module, QvRxClass* parent, QvPseudoConstructor constructor,
                           const QvString& name, const QvString& dxfName,
                           const QvString& applicationName, int dwgVersion,
                           int maintenanceVersion, std::uint32_t proxyFlags);

  QvRxObjectPtr instantiate() const override;
  QvPseudoConstructor constructorRoutine() const override { return m_constructor; }
  void setConstructorRoutine(QvPseudoConstructor routine) override { m_constructor = routine; }

  QvString className() const override { return m_name; }
  QvString dxfClassName() const override { return m_dxfName; }
  QvString applicationName() const override { return m_applicationName; }
  int formatVersions(int* maintenanceVersion) const override;
  std::uint32_t proxyFlagBits() const override { return m_proxyFlags; }
  QvRxClass* parentClass() const override { return m_parent; }
  QvRxModule* owningModule() const override { return m_module; }

private:
  QvRxModule* m_module = nullptr;
  QvRxClass* m_parent = nullptr;
  QvPseudoConstructor m_constructor = nullptr;
  QvString m_name;
  QvString m_dxfName;
  QvString m_applicationName;
  std::uint32_t m_proxyFlags = 0;
  std::uint16_t m_maintenanceVersion = 0;
  std::uint16_t m_dwgVersion = 0;
};
