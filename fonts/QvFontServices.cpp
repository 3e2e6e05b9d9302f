#include "fonts/QvFontServices.h"

#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"

QvSmartPtr<QvFontServices> QvFontServices::running()
{
  if (!runtimeIsRunning())
    return {};
  QvRxDictionary* registry = registryRoot();
  if (!registry)
    return {};
  const QvRxObjectPtr object = registry->itemByName(QvString(kFontServicesKey));
  if (!object)
    return {};
  auto* services = dynamic_cast<QvFontServices*>(object.get());
  if (!services)
    throw QvError(eNotThatKindOfClass);
  return QvSmartPtr<QvFontServices>(services);
}
