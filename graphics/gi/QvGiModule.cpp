#include "graphics/gi/QvGiModule.h"

#include "graphics/gi/QvGiConveyorEmbranchment.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/QvGiGeometryMetafile.h"
#include "graphics/gi/QvGiHLRemover.h"
#include "graphics/gi/QvGiLinetypeApplier.h"
#include "graphics/gi/QvGiLinetyper.h"
#include "graphics/gi/QvGiModelToViewProc.h"
#include "graphics/gi/QvGiOrthoClipper.h"
#include "graphics/gi/QvGiOrthoPrismIntersector.h"
#include "graphics/gi/QvGiPerspPreprocessor.h"
#include "graphics/gi/QvGiPolyline.h"
#include "graphics/gi/QvGiRectIntersDetector.h"
#include "graphics/gi/QvGiSelectProc.h"
#include "graphics/gi/QvGiSelector.h"
#include "graphics/gi/QvGiSpatialFilter.h"
#include "graphics/gi/QvGiXform.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxStaticModule.h"

#include <iterator>

namespace {

struct ModuleClass
{
  void (*registerClass)();
  void (*unregisterClass)();
};

#define QV_GI_MODULE_CLASS(ClassName)                                                                                  \
  {                                                                                                                    \
    &ClassName::registerClass, &ClassName::unregisterClass                                                             \
  }

// Parents before the classes that derive from them; stopping runs the table backwards.
constexpr ModuleClass kModuleClasses[] = {
    QV_GI_MODULE_CLASS(QvGiConveyorNode),
    QV_GI_MODULE_CLASS(QvGiLinetypeApplier),
    QV_GI_MODULE_CLASS(QvGiConveyorEmbranchment),
    QV_GI_MODULE_CLASS(QvGiExtAccum),
    QV_GI_MODULE_CLASS(QvGiLinetyper),
    QV_GI_MODULE_CLASS(QvGiModelToViewProc),
    QV_GI_MODULE_CLASS(QvGiOrthoClipper),
    QV_GI_MODULE_CLASS(QvGiOrthoPrismIntersector),
    QV_GI_MODULE_CLASS(QvGiPerspectivePreprocessor),
    QV_GI_MODULE_CLASS(QvGiSelector),
    QV_GI_MODULE_CLASS(QvGiSelectProc),
    QV_GI_MODULE_CLASS(QvGiRectIntersDetector),
    QV_GI_MODULE_CLASS(QvGiHLRemover),
    QV_GI_MODULE_CLASS(QvGiSpatialFilter),
    QV_GI_MODULE_CLASS(QvGiXform),
    QV_GI_MODULE_CLASS(QvGiMetafiler),
    QV_GI_MODULE_CLASS(QvGiGeometryMetafile),
    QV_GI_MODULE_CLASS(QvGiPolyline),
};

#undef QV_GI_MODULE_CLASS

QvGiModuleObject* g_runningModule = nullptr;

QvRxModule* makeModule(const QvString& name)
{
  return QvRxStaticModule<QvGiModuleObject>::create(name);
}

} // namespace

void QvGiModuleObject::startModule()
{
  registerModuleClasses(kModuleClasses);
  g_runningModule = this;
  m_rasterProcessor = moduleRegistry()->obtainModuleForApp(QvString(u"RasterProcessor"), true);
}

void QvGiModuleObject::stopModule()
{
  for (std::size_t i = std::size(kModuleClasses); i-- > 0;)
    kModuleClasses[i].unregisterClass();
  g_runningModule = nullptr;
  m_rasterProcessor = nullptr;
}

QvGiModuleObject* giModuleInstance()
{
  return holdGraphicsModule(g_runningModule, u"QV_Gi", &makeModule);
}

void releaseGiModule()
{
  releaseGraphicsModule(g_runningModule);
}

void releaseGraphicsModule(QvRxModule* running)
{
  if (!running)
    raiseError(eNotInitializedYet);
  if (running->releaseRef() > 0)
    return;
  moduleRegistry()->dropModule(running->loadName());
}
