#pragma once
#include "graphics/gs/QvGsModule.h"

// The module of the GDI screen device. It registers nothing yet: the device is made
// by the graphics system's own work.
class WinGDIModule : public QvGsModule
{
public:
  void startModule() override {}
  void stopModule() override {}
};
