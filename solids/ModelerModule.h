#pragma once
#include "runtime/QvEdCommand.h"
#include "runtime/QvRxModule.h"

// The modeler geometry module "ModelerGeometry": it registers the modeler geometry of
// the ACIS model and its creator, publishes the creator's class in the service
// dictionary under "QvModelerGeometryCreator", where solids, regions and bodies find it,
// and installs the commands "ModelerProperties" and "acisIn" in the command stack.
class ModelerModule : public QvRxModule
{
public:
  void startModule() override;
  void stopModule() override;

private:
  QvSmartPtr<QvEdCommand> m_propertiesCommand;
  QvSmartPtr<QvEdCommand> m_acisInCommand;
};
