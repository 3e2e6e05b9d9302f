#include "runtime/QvRxDynamicLinker.h"

#include "runtime/QvArray.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvMutex.h"
#include "runtime/QvReactorList.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionaryImpl.h"

#include <mutex>

namespace {

constexpr int kErrorUnloadingModuleMessage = 461;

const QvStaticModuleEntry* g_staticModules = nullptr;

class QvRxDynamicLinkerImpl : public QvRxDynamicLinker
{
public:
  using Guard = std::lock_guard<QvMutex>;

  explicit QvRxDynamicLinkerImpl(QvDbSystemServices* services)
      : m_services(services), m_registryRoot(makeLockedDictionary())
  {
  }

  void registerReactor(QvRxDLinkerReactor* reactor) override
  {
    Guard guard(m_lock);
    m_reactors.attach(reactor);
  }

  void unregisterReactor(QvRxDLinkerReactor* reactor) override
  {
    Guard guard(m_lock);
    m_reactors.detach(reactor);
  }

  QvSmartPtr<QvRxModule> obtainModule(const QvString& name, bool silent) override
  {
    QvRxModule* created;
    {
      Guard guard(m_lock);
      if (QvRxModule* registered = findRegistered(name))
        return QvSmartPtr<QvRxModule>(registered);
      created = m_services->findModuleObject(name, silent);
    }
    if (!created) {
      if (silent)
        return QvSmartPtr<QvRxModule>();
      throw QvError_FileNotFound(name);
    }
    return QvSmartPtr<QvRxModule>(registerModule(created, silent));
  }

  bool dropModule(const QvString& name) override
  {
    Guard guard(m_lock);
    const std::int32_t index = indexOfRegistered(name);
    if (index < 0)
      throw QvError(eInvalidInput);
    return unloadModuleAt(std::uint32_t(index));
  }

  bool dropUnusedModules() override
  {
    Guard guard(m_lock);
    // Stopping a module may release the modules it held, so every unload starts the
    // walk again from the last module.
    bool unloaded = true;
    while (unloaded && !m_modules.isEmpty()) {
      unloaded = false;
      for (std::uint32_t i = m_modules.length(); i-- > 0 && !unloaded;)
        unloaded = unloadModuleAt(i);
    }
    return m_modules.isEmpty();
  }

  QvSmartPtr<QvRxModule> obtainModuleForApp(const QvString& applicationName, bool silent) override
  {
    return obtainModule(m_services->moduleNameForApp(applicationName), silent);
  }

  QvSmartPtr<QvDbSystemServices> servicesObject() const override { return m_services; }
  QvSmartPtr<QvRxDictionary> registryRoot() const override { return m_registryRoot; }

  QvRxModule* findRegistered(const QvString& name) const
  {
    Guard guard(m_lock);
    const std::int32_t index = indexOfRegistered(name);
    return index < 0 ? nullptr : m_modules[std::uint32_t(index)];
  }

  // Starts and registers a module that the caller created. When a module of the same
  // name is registered already, the new object is deleted and the registered module
  // answers instead. A failed start leaves the module unregistered and deleted.
  QvRxModule* registerModule(QvRxModule* module, bool silent)
  {
    const QvString name = module->loadName();
    Guard guard(m_lock);
    if (QvRxModule* registered = findRegistered(name)) {
      m_services->deleteModuleObject(module);
      return registered;
    }
    // Nested starts restore the outer module, failed ones included.
    QvRxModule* outer = currentStartingModule();
    setCurrentStartingModule(module);
    try {
      m_reactors.notify([&](QvRxDLinkerReactor* reactor) { reactor->moduleLoading(name); });
      module->startModule();
      m_reactors.notify([&](QvRxDLinkerReactor* reactor) { reactor->moduleLoaded(module); });
    }
    catch (const QvError&) {
      abortStart(module, name, outer);
      if (silent)
        return nullptr;
      throw;
    }
    catch (...) {
      abortStart(module, name, outer);
      throw;
    }
    m_modules.append(module);
    setCurrentStartingModule(outer);
    return module;
  }

  // Stops and deletes the module at a list index unless somebody holds it. A module
  // whose stop fails keeps its place (appended again) and is not deleted, as the
  // classes it failed to unregister still name it; the failure goes to the caller.
  bool unloadModuleAt(std::uint32_t index)
  {
    Guard guard(m_lock);
    QvRxModule* module = m_modules[index];
    if (module->referenceCount() != 0)
      return false;
    m_modules.removeAt(index);
    QvString name;
    try {
      m_reactors.notify([&](QvRxDLinkerReactor* reactor) { reactor->moduleUnloading(module); });
      name = module->loadName();
      try {
        module->stopModule();
      }
      catch (const QvError& error) {
        m_reactors.notify([&](QvRxDLinkerReactor* reactor) { reactor->moduleUnloadAborted(module); });
        m_services->warningText(m_services->messageText(kErrorUnloadingModuleMessage, name.text(),
                                                        error.messageText().text()));
        throw;
      }
      catch (...) {
        m_reactors.notify([&](QvRxDLinkerReactor* reactor) { reactor->moduleUnloadAborted(module); });
        throw;
      }
    }
    catch (...) {
      m_modules.append(module);
      throw;
    }
    // Stopped: a reactor's failure from here on no longer keeps the module.
    try {
      m_reactors.notify([&](QvRxDLinkerReactor* reactor) { reactor->moduleUnloaded(name); });
    }
    catch (...) {
      deleteStopped(module);
      throw;
    }
    deleteStopped(module);
    return true;
  }

private:
  std::int32_t indexOfRegistered(const QvString& name) const
  {
    for (std::uint32_t i = 0; i < m_modules.length(); ++i)
      if (m_modules[i]->loadName() == name)
        return std::int32_t(i);
    return -1;
  }

  void abortStart(QvRxModule* module, const QvString& name, QvRxModule* outer)
  {
    setCurrentStartingModule(outer);
    m_services->deleteModuleObject(module);
    m_reactors.notify([&](QvRxDLinkerReactor* reactor) { reactor->moduleLoadAborted(name); });
  }

  void deleteStopped(QvRxModule* module)
  {
    if (module->loadedLibrary())
      m_services->deleteModuleObject(module);
    else
      module->destroyModule();
  }

  mutable QvMutex m_lock;
  QvReactorList<QvRxDLinkerReactor> m_reactors;
  QvSmartPtr<QvDbSystemServices> m_services;
  QvSmartPtr<QvRxDictionary> m_registryRoot;
  // In registration order; no reference held: a module's own count tells whether it is in use.
  QvArray<QvRxModule*> m_modules;
};

QvRxDynamicLinkerImpl& linkerImpl()
{
  return static_cast<QvRxDynamicLinkerImpl&>(*moduleRegistry());
}

}

QV_DEFINE_RTTI_MEMBERS(QvRxDLinkerReactor, QvRxObject, u"QvRxDLinkerReactor")
QV_DEFINE_RTTI_MEMBERS(QvRxDynamicLinker, QvRxObject, u"QvRxDynamicLinker")

void setStaticModuleMap(const QvStaticModuleEntry* table)
{
  g_staticModules = table;
}

const QvStaticModuleEntry* staticModuleMap()
{
  return g_staticModules;
}

QvRxModule* findStaticModule(const QvString& name)
{
  if (!g_staticModules)
    return nullptr;
  for (const QvStaticModuleEntry* entry = g_staticModules; entry->name; ++entry) {
    const QvString entryName(entry->name);
    if (name == entryName || name == entryName + u".drx")
      return entry->routine ? entry->routine(name) : nullptr;
  }
  return nullptr;
}

QvSmartPtr<QvRxDynamicLinker> createDynamicLinker(QvDbSystemServices* services)
{
  return QvSmartPtr<QvRxDynamicLinker>::attachRaw(
      QvRxObjectImpl<QvRxDynamicLinkerImpl>::createRaw(services));
}

QvRxModule* obtainStaticModule(const QvString& name, QvModuleEntryRoutine routine)
{
  QvRxDynamicLinkerImpl& linker = linkerImpl();
  if (QvSmartPtr<QvRxModule> module = linker.obtainModule(name, true))
    return module.get();
  if (!routine)
    return nullptr;
  // A routine that the table carries makes its module under the table's name.
  if (g_staticModules)
    for (const QvStaticModuleEntry* entry = g_staticModules; entry->name; ++entry)
      if (entry->routine == routine)
        return linker.obtainModule(QvString(entry->name), false).get();
  const QvString builtName = QvString::format(u"StaticModules/%ls", name.text());
  if (QvRxModule* registered = linker.findRegistered(builtName))
    return registered;
  QvRxModule* module = routine(builtName);
  return module ? linker.registerModule(module, false) : nullptr;
}
