#include "graphics/gi/QvRxRasterServices.h"

#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"

QV_DEFINE_RTTI_MEMBERS(QvRxRasterServices, QvRxModule, u"QvRxRasterServices")

QvSmartPtr<QvRxRasterServices> obtainRasterServices()
{
  return QvSmartPtr<QvRxRasterServices>(moduleRegistry()->obtainModule(QvString(u"RxRasterServices"), false));
}
