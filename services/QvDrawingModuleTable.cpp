#include "services/QvStaticModuleTable.h"

#include "entities/QvOleItemHandlerModule.h"
#include "runtime/QvRxStaticModule.h"
#include "solids/ModelerModule.h"

namespace {

constexpr QvStaticModuleEntry kDrawingModules[] = {
    {u"QvOleItemHandler", &QvRxStaticModule<QvOleItemHandlerModule>::create},
    {u"ModelerGeometry", &QvRxStaticModule<ModelerModule>::create},
    {nullptr, nullptr},
};

}

const QvStaticModuleEntry* drawingStaticModuleTable()
{
  return kDrawingModules;
}
