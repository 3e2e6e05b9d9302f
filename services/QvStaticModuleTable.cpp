#include "services/QvStaticModuleTable.h"

#include "entities/QvOleItemHandlerModule.h"
#include "graphics/gs/WinGDIModule.h"
#include "graphics/gs/WinGDIPDFModule.h"
#include "runtime/QvRxStaticModule.h"
#include "services/RasterServicesModule.h"
#include "solids/ModelerModule.h"

namespace {

constexpr QvStaticModuleEntry kStaticModules[] = {
    {u"WinGDI", &QvRxStaticModule<WinGDIModule>::create},
    {u"QvOleItemHandler", &QvRxStaticModule<QvOleItemHandlerModule>::create},
    {u"RxRasterServices", &QvRxStaticModule<RasterServicesModule>::create},
    {u"ModelerGeometry", &QvRxStaticModule<ModelerModule>::create},
    {u"WinGDIPDF", &QvRxStaticModule<WinGDIPDFModule>::create},
    {nullptr, nullptr},
};

}

const QvStaticModuleEntry* hostStaticModuleTable()
{
  return kStaticModules;
}
