#include "runtime/QvRuntime.h"

#include "fonts/QvFont.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiMaterialTexture.h"
#include "graphics/gi/QvGiMetafile.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "graphics/gi/QvGiViewport.h"
#include "graphics/gs/QvGsDevice.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsModule.h"
#include "graphics/gs/QvPsPlotStyle.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvEdCommandStack.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRxDictionaryImpl.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxProtocolReactor.h"
#include "runtime/QvStreamBuf.h"
#include "services/QvRasterProcessingServices.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

struct ClassRegistration
{
  void (*registerClass)();
  void (*unregisterClass)();
};

#define QV_CLASS_REGISTRATION(ClassName) {&ClassName::registerClass, &ClassName::unregisterClass}

// Registered before the class dictionary exists: looking them up by name finds nothing.
constexpr ClassRegistration kCoreClasses[] = {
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

// Entered into the class dictionary. The protocol reactor classes come last and leave
// first.
constexpr ClassRegistration kInterfaceClasses[] = {
    QV_CLASS_REGISTRATION(QvEdCommandContext),
    QV_CLASS_REGISTRATION(QvEdCommand),
    QV_CLASS_REGISTRATION(QvEdCommandStackReactor),
    QV_CLASS_REGISTRATION(GroupHolder),
    QV_CLASS_REGISTRATION(QvEdCommandStack),
    QV_CLASS_REGISTRATION(QvEdUserIO),
    QV_CLASS_REGISTRATION(QvGiContext),
    QV_CLASS_REGISTRATION(QvGiMetafile),
    QV_CLASS_REGISTRATION(QvGiRasterImage),
    QV_CLASS_REGISTRATION(QvRasterConvertPE),
    QV_CLASS_REGISTRATION(QvRasterProcessingServices),
    QV_CLASS_REGISTRATION(QvGiCommonDraw),
    QV_CLASS_REGISTRATION(QvGiWorldDraw),
    QV_CLASS_REGISTRATION(QvGiViewportDraw),
    QV_CLASS_REGISTRATION(QvGiGeometry),
    QV_CLASS_REGISTRATION(QvGiViewportGeometry),
    QV_CLASS_REGISTRATION(QvGiWorldGeometry),
    QV_CLASS_REGISTRATION(QvGiDrawable),
    QV_CLASS_REGISTRATION(QvGiDrawableTraits),
    QV_CLASS_REGISTRATION(QvGiSubEntityTraits),
    QV_CLASS_REGISTRATION(QvGiMaterialTraits),
    QV_CLASS_REGISTRATION(QvGiLayerTraits),
    QV_CLASS_REGISTRATION(QvGiLinetypeTraits),
    QV_CLASS_REGISTRATION(QvGiTextStyleTraits),
    QV_CLASS_REGISTRATION(QvGiLightTraits),
    QV_CLASS_REGISTRATION(QvGiViewportTraits),
    QV_CLASS_REGISTRATION(QvGiStandardLightTraits),
    QV_CLASS_REGISTRATION(QvGiPointLightTraits),
    QV_CLASS_REGISTRATION(QvGiSpotLightTraits),
    QV_CLASS_REGISTRATION(QvGiDistantLightTraits),
    QV_CLASS_REGISTRATION(QvGiViewport),
    QV_CLASS_REGISTRATION(QvGsDevice),
    QV_CLASS_REGISTRATION(QvGsView),
    QV_CLASS_REGISTRATION(QvGsModel),
    QV_CLASS_REGISTRATION(QvGiSelfGdiDrawable),
    QV_CLASS_REGISTRATION(QvStreamBuf),
    QV_CLASS_REGISTRATION(QvMemoryStream),
    QV_CLASS_REGISTRATION(QvFont),
    QV_CLASS_REGISTRATION(QvGiMaterialTexture),
    QV_CLASS_REGISTRATION(QvGiProceduralTexture),
    QV_CLASS_REGISTRATION(QvGiWoodTexture),
    QV_CLASS_REGISTRATION(QvGiMarbleTexture),
    QV_CLASS_REGISTRATION(QvGsLight),
    QV_CLASS_REGISTRATION(QvGsModule),
    QV_CLASS_REGISTRATION(QvPsPlotStyleServices),
    QV_CLASS_REGISTRATION(QvPsPlotStyleTable),
    QV_CLASS_REGISTRATION(QvPsPlotStyle),
    QV_CLASS_REGISTRATION(QvRxProtocolReactor),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorIterator),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorList),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorListIterator),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorManager),
    QV_CLASS_REGISTRATION(QvRxProtocolReactorManagerFactory),
};
constexpr std::size_t kProtocolReactorClassesStart = std::size(kInterfaceClasses) - 6;
static_assert(std::size(kInterfaceClasses) == 53);

#undef QV_CLASS_REGISTRATION

// Held while the runtime is up; one more reference per nested start-up.
QvSmartPtr<QvRxDynamicLinker> g_linker;

// How far a start-up got, so that a failed one is undone exactly as far.
struct StartProgress
{
  std::size_t coreClasses = 0;
  std::size_t interfaceClasses = 0;
  bool reactorManagerService = false;
};

template <std::size_t N>
void registerClasses(const ClassRegistration (&classes)[N], std::size_t& registered)
{
  for (; registered < N; ++registered)
    classes[registered].registerClass();
}

void unregisterClasses(std::size_t first, std::size_t end)
{
  for (std::size_t i = first; i < end; ++i)
    kInterfaceClasses[i].unregisterClass();
}

// Shut-down in its fixed order, from wherever start-up got to.
void tearDown(const StartProgress& progress)
{
  if (progress.reactorManagerService)
    serviceDictionary()->removeByName(QvString(kProtocolReactorManagerService));
  const std::size_t registered = progress.interfaceClasses;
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
      kCoreClasses[index].unregisterClass();
}

QvSmartPtr<QvRxDictionary> registryEntry(const char16_t* name)
{
  return QvSmartPtr<QvRxDictionary>(kQvNoCheck, registryRoot()->itemByName(QvString(name)).get());
}

}

bool runtimeInit(QvDbSystemServices* services)
{
  if (g_linker) {
    g_linker->retain();
    return false;
  }
  if (!services)
    throw QvError(eInvalidInput);
  setClassDictionaryPointer(nullptr);
  StartProgress progress;
  try {
    registerClasses(kCoreClasses, progress.coreClasses);
    g_linker = createDynamicLinker(services);
    QvSmartPtr<QvRxDictionary> root = g_linker->registryRoot();
    root->setItem(QvString(kClassDictionaryKey), makeLockedDictionary().get());
    root->setItem(QvString(kServiceDictionaryKey), makeLockedDictionary().get());
    setClassDictionaryPointer(classDictionary().get());
    registerClasses(kInterfaceClasses, progress.interfaceClasses);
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
  if (!g_linker->dropUnusedModules())
    throw QvError(eExtendedError);
  if (g_linker->referenceCount() != 1) {
    g_linker->releaseRef();
    return;
  }
  StartProgress everything;
  everything.coreClasses = std::size(kCoreClasses);
  everything.interfaceClasses = std::size(kInterfaceClasses);
  everything.reactorManagerService = true;
  tearDown(everything);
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

QvDbSystemServices* hostSystemServices()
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
