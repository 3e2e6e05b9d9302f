#include "runtime/QvRxClass.h"

#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxModule.h"

namespace {

QvRxDictionary* g_classDictionary = nullptr;
QvRxModule* g_startingModule = nullptr;

// One attached protocol extension; the list is singly linked from the descriptor.
struct ExtensionNode
{
  QvSmartPtr<QvRxClass> protocol;
  QvRxObjectPtr extension;
  ExtensionNode* next = nullptr;

  static void* operator new(std::size_t size) { return allocateMemory(size); }
  static void operator delete(void* block) { freeMemory(block); }
};

// The protocol-extension layer with the defaults of a descriptor that has no
// name, parent, module or constructor of its own.
class QvRxClassProtocolExtImpl : public QvRxClass
{
public:
  ~QvRxClassProtocolExtImpl() override
  {
    while (ExtensionNode* node = m_extensions) {
      m_extensions = node->next;
      delete node;
    }
  }

  QvRxObjectPtr setProtocolExtension(const QvRxClass* protocol, QvRxObject* extension) override
  {
    if (!extension)
      return removeProtocolExtension(protocol);
    if (ExtensionNode* node = find(protocol)) {
      QvRxObjectPtr previous = node->extension;
      node->extension.assignObject(extension);
      return previous;
    }
    auto* node = new ExtensionNode;
    node->protocol.assignObject(const_cast<QvRxClass*>(protocol));
    node->extension.assignObject(extension);
    node->next = m_extensions;
    m_extensions = node;
    return QvRxObjectPtr();
  }

  QvRxObjectPtr protocolExtension(const QvRxClass* protocol) const override
  {
    const ExtensionNode* node = find(protocol);
    return node ? node->extension : QvRxObjectPtr();
  }

  QvRxObjectPtr removeProtocolExtension(const QvRxClass* protocol) override
  {
    ExtensionNode** link = &m_extensions;
    while (*link && (*link)->protocol.get() != protocol)
      link = &(*link)->next;
    ExtensionNode* node = *link;
    if (!node)
      return QvRxObjectPtr();
    QvRxObjectPtr removed = node->extension;
    *link = node->next;
    delete node;
    return removed;
  }

  QvRxObjectPtr instantiate() const override { return QvRxObjectPtr(); }
  QvString applicationName() const override { return QvString(); }
  QvString dxfClassName() const override { return QvString(); }
  int formatVersions(int* maintenanceVersion) const override
  {
    if (maintenanceVersion)
      *maintenanceVersion = 0;
    return 0;
  }
  std::uint32_t proxyFlagBits() const override { return 0; }

  bool inheritsFrom(const QvRxClass* other) const override
  {
    for (const QvRxClass* cls = this; cls; cls = cls->parentClass())
      if (cls == other)
        return true;
    return false;
  }

  QvPseudoConstructor constructorRoutine() const override { return nullptr; }
  void setConstructorRoutine(QvPseudoConstructor) override { throw QvError(eNotApplicable); }

private:
  ExtensionNode* find(const QvRxClass* protocol) const
  {
    ExtensionNode* node = m_extensions;
    while (node && node->protocol.get() != protocol)
      node = node->next;
    return node;
  }

  ExtensionNode* m_extensions = nullptr;
};

// The descriptor of QvRxObject itself: static, never counted, never in the class dictionary.
class QvRootClassImpl : public QvRxClassProtocolExtImpl
{
public:
  QvString className() const override { return QvString(u"QvRxObject"); }
  QvRxClass* parentClass() const override { return nullptr; }
  QvRxModule* owningModule() const override { return nullptr; }
};

// Every descriptor that registration creates.
class QvDxfClassImpl : public QvRxClassProtocolExtImpl
{
public:
  QvDxfClassImpl(QvRxModule* module, QvRxClass* parent, QvPseudoConstructor constructor,
                 const QvString& name, const QvString& dxfName, const QvString& applicationName,
                 std::uint32_t proxyFlags, int maintenanceVersion, int dwgVersion)
      : m_module(module), m_parent(parent), m_constructor(constructor), m_name(name),
        m_dxfName(dxfName), m_applicationName(applicationName), m_proxyFlags(proxyFlags),
        m_maintenanceVersion(static_cast<std::uint16_t>(maintenanceVersion)),
        m_dwgVersion(static_cast<std::uint16_t>(dwgVersion))
  {
  }

  QvRxObjectPtr instantiate() const override
  {
    QvRxObjectPtr result;
    if (m_constructor)
      m_constructor(&result);
    return result;
  }
  QvPseudoConstructor constructorRoutine() const override { return m_constructor; }
  void setConstructorRoutine(QvPseudoConstructor routine) override { m_constructor = routine; }

  QvString className() const override { return m_name; }
  QvString dxfClassName() const override { return m_dxfName; }
  QvString applicationName() const override { return m_applicationName; }
  int formatVersions(int* maintenanceVersion) const override
  {
    if (maintenanceVersion)
      *maintenanceVersion = m_maintenanceVersion;
    return m_dwgVersion;
  }
  std::uint32_t proxyFlagBits() const override { return m_proxyFlags; }
  QvRxClass* parentClass() const override { return m_parent; }
  QvRxModule* owningModule() const override { return m_module; }

private:
  QvRxModule* m_module;
  QvRxClass* m_parent;
  QvPseudoConstructor m_constructor;
  QvString m_name;
  QvString m_dxfName;
  QvString m_applicationName;
  std::uint32_t m_proxyFlags;
  std::uint16_t m_maintenanceVersion;
  std::uint16_t m_dwgVersion;
};

// A module-owned class keeps its parent, and the parent's module when that is another one.
QvRxModule* parentModuleToHold(const QvRxClass* descriptor)
{
  QvRxClass* parent = descriptor->parentClass();
  if (!parent)
    return nullptr;
  QvRxModule* parentModule = parent->owningModule();
  return parentModule != descriptor->owningModule() ? parentModule : nullptr;
}

}

QV_DEFINE_RTTI_MEMBERS(QvRxClass, QvRxObject, u"QvRxClass")

QvRxClass* QvRxObject::classDescriptor()
{
  static QvStaticRxObject<QvRootClassImpl> rootDescriptor;
  return &rootDescriptor;
}

QvRxDictionary* classDictionaryIfRunning()
{
  return g_classDictionary;
}

void setClassDictionaryPointer(QvRxDictionary* dictionary)
{
  g_classDictionary = dictionary;
}

QvRxModule* currentStartingModule()
{
  return g_startingModule;
}

void setCurrentStartingModule(QvRxModule* module)
{
  g_startingModule = module;
}

QvRxClass* createClassDescriptor(const QvString& name, QvRxClass* parent,
                                 QvPseudoConstructor constructor, int dwgVersion,
                                 int maintenanceVersion, std::uint32_t proxyFlags,
                                 const QvString& dxfName, const QvString& applicationName)
{
  QvRxModule* module = currentStartingModule();
  QvRxClass* descriptor = QvRxObjectImpl<QvDxfClassImpl>::createRaw(
      module, parent, constructor, name, dxfName, applicationName, proxyFlags,
      maintenanceVersion, dwgVersion);
  if (module) {
    if (parent)
      parent->retain();
    if (QvRxModule* parentModule = parentModuleToHold(descriptor))
      parentModule->retain();
  }
  if (g_classDictionary)
    g_classDictionary->setItem(name, descriptor);
  return descriptor;
}

void releaseClassDescriptor(QvRxClass* descriptor)
{
  if (!descriptor)
    return;
  if (g_classDictionary)
    g_classDictionary->removeByName(descriptor->className());
  if (descriptor->owningModule()) {
    if (QvRxModule* parentModule = parentModuleToHold(descriptor))
      parentModule->releaseRef();
    if (QvRxClass* parent = descriptor->parentClass())
      parent->releaseRef();
  }
  descriptor->releaseRef();
}

QvRxObjectPtr QvRxClass::findByName(const QvString& name)
{
  if (!g_classDictionary)
    return QvRxObjectPtr();
  QvSmartPtr<QvRxClass> descriptor(kQvNoCheck, g_classDictionary->itemByName(name).get());
  return descriptor ? descriptor->instantiate() : QvRxObjectPtr();
}

namespace qvdetail {

void registerClassDescriptor(QvRxClass*& descriptor, const char16_t* name, QvRxClass* parent,
                             QvPseudoConstructor constructor, const QvClassFilingData& filing)
{
  if (descriptor)
    throw QvError(eExtendedError);
  descriptor = createClassDescriptor(QvString(name), parent, constructor, filing.dwgVersion,
                                     filing.maintenanceVersion, filing.proxyFlags,
                                     QvString(filing.dxfName), QvString(filing.applicationName));
}

void unregisterClassDescriptor(QvRxClass*& descriptor)
{
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  releaseClassDescriptor(descriptor);
  descriptor = nullptr;
}

QvRxObject* queryThroughDescriptor(const QvRxClass* descriptor, const QvRxClass* protocol)
{
  if (!descriptor || !protocol)
    return nullptr;
  return descriptor->protocolExtension(protocol).detach();
}

QvRxObjectPtr makeThroughDescriptor(QvRxClass* descriptor)
{
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  return descriptor->instantiate();
}

}
