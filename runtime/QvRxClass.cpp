#include "runtime/QvRxClassImpl.h"

#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxModule.h"

#include <utility>
#include <vector>

// One attached protocol extension; the list is singly linked from the descriptor.
struct QvRxExtensionNode
{
  QvSmartPtr<QvRxClass> protocol;
  QvRxObjectPtr extension;
  QvRxExtensionNode* next = nullptr;

  static void* operator new(std::size_t size) { return allocateMemory(size); }
  static void operator delete(void* block) { freeMemory(block); }
};

QvRxClassProtocolExtImpl::~QvRxClassProtocolExtImpl()
{
  while (QvRxExtensionNode* node = m_extensions) {
    m_extensions = node->next;
    delete node;
  }
}

QvRxObjectPtr QvRxClassProtocolExtImpl::setProtocolExtension(const QvRxClass* protocol,
                                                             QvRxObject* extension)
{
  if (!extension)
    return removeProtocolExtension(protocol);
  if (QvRxExtensionNode* node = find(protocol)) {
    QvRxObjectPtr previous = node->extension;
    node->extension.assignObject(extension);
    return previous;
  }
  auto* node = new QvRxExtensionNode;
  node->protocol.assignObject(const_cast<QvRxClass*>(protocol));
  node->extension.assignObject(extension);
  node->next = m_extensions;
  m_extensions = node;
  return QvRxObjectPtr();
}

QvRxObjectPtr QvRxClassProtocolExtImpl::protocolExtension(const QvRxClass* protocol) const
{
  const QvRxExtensionNode* node = find(protocol);
  return node ? node->extension : QvRxObjectPtr();
}

QvRxObjectPtr QvRxClassProtocolExtImpl::removeProtocolExtension(const QvRxClass* protocol)
{
  QvRxExtensionNode** link = &m_extensions;
  while (*link && (*link)->protocol.get() != protocol)
    link = &(*link)->next;
  QvRxExtensionNode* node = *link;
  if (!node)
    return QvRxObjectPtr();
  QvRxObjectPtr removed = node->extension;
  *link = node->next;
  delete node;
  return removed;
}

int QvRxClassProtocolExtImpl::formatVersions(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = 0;
  return 0;
}

bool QvRxClassProtocolExtImpl::inheritsFrom(const QvRxClass* other) const
{
  for (const QvRxClass* cls = this; cls; cls = cls->parentClass())
    if (cls == other)
      return true;
  return false;
}

QvRxExtensionNode* QvRxClassProtocolExtImpl::find(const QvRxClass* protocol) const
{
  QvRxExtensionNode* node = m_extensions;
  while (node && node->protocol.get() != protocol)
    node = node->next;
  return node;
}

void QvDxfClassImpl::initClassDescriptor(QvRxModule* module, QvRxClass* parent,
                                         QvPseudoConstructor constructor, const QvString& name,
                                         const QvString& dxfName, const QvString& applicationName,
                                         int dwgVersion, int maintenanceVersion,
                                         std::uint32_t proxyFlags)
{
  m_module = module;
  m_parent = parent;
  m_constructor = constructor;
  m_name = name;
  m_dxfName = dxfName;
  m_applicationName = applicationName;
  m_proxyFlags = proxyFlags;
  m_maintenanceVersion = static_cast<std::uint16_t>(maintenanceVersion);
  m_dwgVersion = static_cast<std::uint16_t>(dwgVersion);
}

QvRxObjectPtr QvDxfClassImpl::instantiate() const
{
  QvRxObjectPtr result;
  if (m_constructor)
    m_constructor(&result);
  return result;
}

int QvDxfClassImpl::formatVersions(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = m_maintenanceVersion;
  return m_dwgVersion;
}

namespace {

QvRxDictionary* g_classDictionary = nullptr;
QvRxModule* g_startingModule = nullptr;
// The names left in the class dictionary while removals are deferred; null otherwise.
std::vector<QvString>* g_deferredRemovals = nullptr;

// The descriptor of QvRxObject itself: static, never counted, never in the class dictionary.
class QvRootClassImpl : public QvRxClassProtocolExtImpl
{
public:
  // One shared text: walks up the class chain (which end here) ask for it often.
  QvString className() const override
  {
    static const QvString name(u"QvRxObject");
    return name;
  }
  QvRxClass* parentClass() const override { return nullptr; }
  QvRxModule* owningModule() const override { return nullptr; }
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
  QvDxfClassImpl* descriptor = QvRxObjectImpl<QvDxfClassImpl>::createRaw();
  descriptor->initClassDescriptor(module, parent, constructor, name, dxfName, applicationName,
                                  dwgVersion, maintenanceVersion, proxyFlags);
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
  if (g_classDictionary) {
    if (g_deferredRemovals)
      g_deferredRemovals->push_back(descriptor->className());
    else
      g_classDictionary->removeByName(descriptor->className());
  }
  if (descriptor->owningModule()) {
    if (QvRxModule* parentModule = parentModuleToHold(descriptor))
      parentModule->releaseRef();
    if (QvRxClass* parent = descriptor->parentClass())
      parent->releaseRef();
  }
  descriptor->releaseRef();
}

void deferClassRemovals()
{
  static std::vector<QvString> names;
  names.clear();
  g_deferredRemovals = &names;
}

void endClassRemovalDeferral(bool dictionaryDropped)
{
  std::vector<QvString>* names = std::exchange(g_deferredRemovals, nullptr);
  if (!names)
    return;
  if (!dictionaryDropped && g_classDictionary)
    for (const QvString& name : *names)
      g_classDictionary->removeByName(name);
  names->clear();
}

QvRxObjectPtr QvRxClass::findByName(const QvString& name)
{
  if (!g_classDictionary)
    return QvRxObjectPtr();
  QvSmartPtr<QvRxClass> descriptor(kQvNoCheck, g_classDictionary->itemByName(name).get());
  return descriptor ? descriptor->instantiate() : QvRxObjectPtr();
}

namespace qvdetail {

void registerClassRow(const QvRxClassRow& row)
{
  QvRxClass*& descriptor = *row.descriptor;
  if (descriptor)
    throw QvError(eExtendedError);
  QvRxClass* parent = row.parent ? *row.parent : QvRxObject::classDescriptor();
  const QvClassFilingData& filing = row.filing;
  descriptor = createClassDescriptor(QvString(row.name), parent, row.constructor, filing.dwgVersion,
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
