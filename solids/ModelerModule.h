#pragma once
#include "runtime/QvRxModule.h"

// The modeler geometry module of 3D solids. It registers nothing yet: its classes
// and commands come with the solids' own work.
class ModelerModule : public QvRxModule
{
public:
  void startModule() override {}
  void stopModule() override {}
};
