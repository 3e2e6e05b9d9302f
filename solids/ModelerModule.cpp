#include "solids/ModelerModule.h"

#include "runtime/QvEdCommandStack.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "solids/modeler/ModelerCommands.h"
#include "solids/modeler/QvModelerGeometryCreatorImpl.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

void ModelerModule::startModule()
{
  QvModelerGeometryImpl::registerClass();
  QvModelerGeometryCreatorImpl::registerClass();
  if (QvSmartPtr<QvRxDictionary> services = serviceDictionary())
    services->setItem(QvString(kModelerCreatorService), QvModelerGeometryCreatorImpl::classDescriptor());
  m_propertiesCommand = QvRxObjectImpl<PropertiesCommand>::createObject();
  m_acisInCommand = QvRxObjectImpl<AcisInCommand>::createObject();
  if (QvSmartPtr<QvEdCommandStack> stack = commandStack()) {
    stack->installCommand(m_propertiesCommand.get());
    stack->installCommand(m_acisInCommand.get());
  }
}

void ModelerModule::stopModule()
{
  QvModelerGeometryCreatorImpl::unregisterClass();
  QvModelerGeometryImpl::unregisterClass();
  if (QvSmartPtr<QvEdCommandStack> stack = commandStack()) {
    for (const QvSmartPtr<QvEdCommand>& command : {m_acisInCommand, m_propertiesCommand})
      if (stack->findCommand(command->globalKey(), kSearchGlobalKeys, QvString()).get() == command.get())
        stack->withdrawByName(command->groupKey(), command->globalKey());
  }
  m_acisInCommand = nullptr;
  m_propertiesCommand = nullptr;
  if (QvSmartPtr<QvRxDictionary> services = serviceDictionary())
    services->removeByName(QvString(kModelerCreatorService));
}
