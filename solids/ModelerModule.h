#pragma once
#include "runtime/QvRxModule.h"

// The modeler geometry module "ModelerGeometry": it registers the modeler geometry of
// the ACIS model and its creator, and publishes the creator's class in the service
// dictionary under "QvModelerGeometryCreator", where solids, regions and bodies find it.
class ModelerModule : public QvRxModule
{
public:
  void startModule() override;
  void stopModule() override;
};
