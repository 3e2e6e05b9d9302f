#include "solids/modeler/QvModelerGeometry.h"

#include "runtime/QvRuntime.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"

QV_DEFINE_RTTI_MEMBERS(QvModelerGeometry, QvRxObject, u"QvModelerGeometry")
QV_DEFINE_RTTI_MEMBERS(QvModelerGeometryCreator, QvRxObject, u"QvModelerGeometryCreator")

namespace {

QvRxObjectPtr creatorEntry()
{
  QvSmartPtr<QvRxDictionary> services = serviceDictionary();
  return services ? services->itemByName(QvString(kModelerCreatorService)) : QvRxObjectPtr();
}

} // namespace

QvRxClass* modelerCreatorClass()
{
  QvRxObjectPtr entry = creatorEntry();
  if (!entry && runtimeIsRunning() && moduleRegistry()->obtainModule(QvString(kModelerModuleName), true))
    entry = creatorEntry();
  if (!entry)
    return nullptr;
  // The dictionary keeps the class; the pointer stays valid while it is registered.
  return QvSmartPtr<QvRxClass>(entry).get();
}

QvSmartPtr<QvModelerGeometryCreator> makeModelerCreator()
{
  QvRxClass* creatorClass = modelerCreatorClass();
  if (!creatorClass)
    return nullptr;
  return QvSmartPtr<QvModelerGeometryCreator>(QvNoCheckTag{}, creatorClass->instantiate().get());
}
