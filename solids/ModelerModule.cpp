#include "solids/ModelerModule.h"

#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "solids/modeler/QvModelerGeometryCreatorImpl.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

void ModelerModule::startModule()
{
  QvModelerGeometryImpl::registerClass();
  QvModelerGeometryCreatorImpl::registerClass();
  if (QvSmartPtr<QvRxDictionary> services = serviceDictionary())
    services->setItem(QvString(kModelerCreatorService), QvModelerGeometryCreatorImpl::classDescriptor());
}

void ModelerModule::stopModule()
{
  QvModelerGeometryCreatorImpl::unregisterClass();
  QvModelerGeometryImpl::unregisterClass();
  if (QvSmartPtr<QvRxDictionary> services = serviceDictionary())
    services->removeByName(QvString(kModelerCreatorService));
}
