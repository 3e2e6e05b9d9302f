#include "graphics/gs/QvGsModuleObject.h"

#include "graphics/gi/QvGiLightTraits.h"
#include "graphics/gi/QvGiModule.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsContainerNode.h"
#include "graphics/gs/QvGsDevice.h"
#include "graphics/gs/QvGsEntityNode.h"
#include "graphics/gs/QvGsLightNode.h"
#include "graphics/gs/QvGsModule.h"
#include "runtime/QvRxStaticModule.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// A class of the module, in registration order, with its place in the stopping order.
struct ModuleClass
{
  void (*registerClass)();
  void (*unregisterClass)();
  int stopRank;
};

#define QV_GS_MODULE_CLASS(ClassName, stopRank)                                                                        \
  {                                                                                                                    \
    &ClassName::registerClass, &ClassName::unregisterClass, stopRank                                                   \
  }

// Cache node classes come first, parents before the classes that derive from them.
constexpr ModuleClass kModuleClasses[] = {
    QV_GS_MODULE_CLASS(QvGsNode, 3),
    QV_GS_MODULE_CLASS(QvGsContainerNode, 1),
    QV_GS_MODULE_CLASS(QvGsEntityNode, 2),
    QV_GS_MODULE_CLASS(QvGsLayerNode, 0),
    QV_GS_MODULE_CLASS(QvGsLightNode, 4),
    QV_GS_MODULE_CLASS(QvGsBaseModule, 5),
    QV_GS_MODULE_CLASS(QvGsBaseVectorizeDevice, 6),
    QV_GS_MODULE_CLASS(QvGsViewImpl, 7),
    QV_GS_MODULE_CLASS(QvGiPointLightTraitsImpl, 8),
    QV_GS_MODULE_CLASS(QvGiSpotLightTraitsImpl, 9),
    QV_GS_MODULE_CLASS(QvGiDistantLightTraitsImpl, 10),
};

#undef QV_GS_MODULE_CLASS

constexpr std::size_t kClassCount = std::size(kModuleClasses);

QvGsModuleObject* g_runningModule = nullptr;

QvRxModule* makeModule(const QvString& name)
{
  return QvRxStaticModule<QvGsModuleObject>::create(name);
}

} // namespace

void QvGsModuleObject::startModule()
{
  // A failed start leaves the module as if it never started.
  g_runningModule = this;
  try {
    giModuleInstance();
  } catch (...) {
    g_runningModule = nullptr;
    throw;
  }
  try {
    registerModuleClasses(kModuleClasses);
  } catch (...) {
    releaseGiModule();
    g_runningModule = nullptr;
    throw;
  }
}

void QvGsModuleObject::stopModule()
{
  std::array<const ModuleClass*, kClassCount> order;
  std::transform(std::begin(kModuleClasses), std::end(kModuleClasses), order.begin(),
                 [](const ModuleClass& entry) { return &entry; });
  std::stable_sort(order.begin(), order.end(),
                   [](const ModuleClass* a, const ModuleClass* b) { return a->stopRank < b->stopRank; });
  for (const ModuleClass* entry : order)
    entry->unregisterClass();
  releaseGiModule();
  g_runningModule = nullptr;
}

QvGsModuleObject* gsModuleInstance()
{
  return holdGraphicsModule(g_runningModule, u"QV_Gs", &makeModule);
}

void releaseGsModule()
{
  releaseGraphicsModule(g_runningModule);
}
