#include "runtime/QvRuntime.h"

#include "runtime/QvDbSystemServices.h"
#include "runtime/QvEdCommandStack.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRxDictionaryImpl.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxProtocolReactor.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace {

// Registered before the class dictionary exists: looking them up by name finds nothing.
constexpr QvClassRegistration kCoreClasses[] = {
    QV_CLASS_REGISTRATION(QvRxClass),
    QV_CLASS_REGISTRATION(QvRxIterator),
    QV_CLASS_REGISTRATION(QvRxDictionaryIterator),
    QV_CLASS_REGISTRATION(QvRxDictionary),
    QV_CLASS_REGISTRATION(QvRxModule),
    QV_CLASS_REGISTRATION(QvRxDLinkerReactor),
    QV_CLASS_REGISTRATION(QvRxDynamicLinker),
};
// Indexes into kCoreClasses in the order of their unregistration.
constexpr std::size_t kCoreShutdownOrder[] = {4, 5, 6, 3, 2, 1, 0};

// The runtime's own interface classes, entered into the class dictionary with the runs
// of the layers above between them (QvInterfaceClasses).
constexpr QvClassRegistration kCommandStackClasses[] = {
    QV_CLASS_REGISTRATION(QvEdCommandContext),
    QV_CLASS_REGISTRATION(QvEdCommand),
    QV_CLASS_REGISTRATION(QvEdCommandStackReactor),
    QV_CLASS_REGISTRATION(GroupHolder),
    QV_CLASS_REGISTRATION(QvEdCommandStack),
    QV_CLASS_REGISTRATION(QvEdUserIO),
};
constexpr QvClassRegistration kStreamClasses[] = {
    QV_CLASS_REGISTRATION(QvStreamBuf),
    QV_CLASS_REGISTRATION(QvMemoryStream),
};
// Last in and first out.
constexpr QvClassRegistration kProtocolReactorClasses[] = {
    QV_CLASS_REGISTRATION(QvRxProtocolReactor),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorIterator),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorList),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorListIterator),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorManager),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorManagerFactory),
};

// The interface classes of the running start-up, in their order of registration.
std::vector<QvClassRegistration> g_interfaceClasses;

std::vector<QvClassRegistration> interfaceClassesInOrder(const QvInterfaceClasses& layers)
{
  std::vector<QvClassRegistration> classes;
  for (std::span<const QvClassRegistration> run :
       {std::span<const QvClassRegistration>(kCommandStackClasses), layers.drawing,
        std::span<const QvClassRegistration>(kStreamClasses), layers.fontsAndStyles,
        std::span<const QvClassRegistration>(kProtocolReactorClasses)})
    classes.insert(classes.end(), run.begin(), run.end());
  return classes;
}

// Held while the runtime is up; one more reference per nested start-up.
QvSmartPtr<QvRxDynamicLinker> g_linker;

// How far a start-up got, so that a failed one is undone exactly as far.
struct StartProgress
{
  std::size_t coreClasses = 0;
  std::size_t interfaceClasses = 0;
  bool reactorManagerService = false;
};

void registerClasses(std::span<const QvClassRegistration> classes, std::size_t& registered)
{
  for (; registered < classes.size(); ++registered)
    qvdetail::registerClassRow(*classes[registered]);
}

void unregisterClasses(std::size_t first, std::size_t end)
{
  for (std::size_t i = first; i < end; ++i)
    qvdetail::unregisterClassDescriptor(*g_interfaceClasses[i]->descriptor);
}

// Shut-down in its fixed order, from wherever start-up got to.
void tearDown(const StartProgress& progress)
{
  if (progress.reactorManagerService)
    serviceDictionary()->removeByName(QvString(kProtocolReactorManagerService));
  const std::size_t registered = progress.interfaceClasses;
  const std::size_t kProtocolReactorClassesStart =
      g_interfaceClasses.size() - std::size(kProtocolReactorClasses);
  if (registered > kProtocolReactorClassesStart)
    unregisterClasses(kProtocolReactorClassesStart, registered);
  unregisterClasses(0, std::min(registered, kProtocolReactorClassesStart));
  setClassDictionaryPointer(nullptr);
  if (g_linker) {
    QvSmartPtr<QvRxDictionary> root = g_linker->registryRoot();
    root->removeByName(QvString(kServiceDictionaryKey));
    root->removeByName(QvString(kClassDictionaryKey));
    g_linker.release();
  }
  for (std::size_t index : kCoreShutdownOrder)
    if (index < progress.coreClasses)
      qvdetail::unregisterClassDescriptor(*kCoreClasses[index]->descriptor);
  g_interfaceClasses.clear();
}

QvSmartPtr<QvRxDictionary> registryEntry(const char16_t* name)
{
  return QvSmartPtr<QvRxDictionary>(kQvNoCheck, registryRoot()->itemByName(QvString(name)).get());
}

}

bool runtimeInit(QvDbSystemServices* services, const QvInterfaceClasses& layerClasses)
{
  if (g_linker) {
    g_linker->retain();
    return false;
  }
  if (!services)
    throw QvError(eInvalidInput);
  setClassDictionaryPointer(nullptr);
  StartProgress progress;
  g_interfaceClasses = interfaceClassesInOrder(layerClasses);
  try {
    registerClasses(kCoreClasses, progress.coreClasses);
    g_linker = createDynamicLinker(services);
    QvSmartPtr<QvRxDictionary> root = g_linker->registryRoot();
    root->setItem(QvString(kClassDictionaryKey), makeLockedDictionary().get());
    root->setItem(QvString(kServiceDictionaryKey), makeLockedDictionary().get());
    setClassDictionaryPointer(classDictionary().get());
    registerClasses(g_interfaceClasses, progress.interfaceClasses);
    serviceDictionary()->setItem(QvString(kProtocolReactorManagerService),
                                 makeProtocolReactorManagerFactory().get());
    progress.reactorManagerService = true;
  }
  catch (...) {
    tearDown(progress);
    throw;
  }
  return true;
}

void runtimeShutdown()
{
  if (!g_linker)
    throw QvError(eNotInitializedYet);
  // The last shutdown drops the class dictionary whole, with the names of the classes
  // that the modules' stops release.
  const bool last = g_linker->referenceCount() == 1;
  if (last)
    deferClassRemovals();
  try {
    if (!g_linker->dropUnusedModules())
      throw QvError(eExtendedError);
  }
  catch (...) {
    endClassRemovalDeferral(false);
    throw;
  }
  if (!last) {
    g_linker->releaseRef();
    return;
  }
  StartProgress everything;
  everything.coreClasses = std::size(kCoreClasses);
  everything.interfaceClasses = g_interfaceClasses.size();
  everything.reactorManagerService = true;
  tearDown(everything);
  endClassRemovalDeferral(true);
}

bool runtimeIsRunning()
{
  return !g_linker.isNull();
}

QvRxDynamicLinker* moduleRegistry()
{
  if (!g_linker)
    throw QvError(eNotInitializedYet);
  return g_linker.get();
}

QvDbSystemServices* databaseSystemServices()
{
  return moduleRegistry()->servicesObject().get();
}

QvRxDictionary* registryRoot()
{
  return moduleRegistry()->registryRoot().get();
}

QvSmartPtr<QvRxDictionary> classDictionary()
{
  return registryEntry(kClassDictionaryKey);
}

QvSmartPtr<QvRxDictionary> serviceDictionary()
{
  return registryEntry(kServiceDictionaryKey);
}
