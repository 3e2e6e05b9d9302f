#pragma once
#include "runtime/QvRxModule.h"

// The graphics system module "QV_Gs": while it runs, the graphics interface module is
// held and the classes of the graphics system (modules, devices, views, cache nodes and
// light traits) are registered. It is linked into the program and obtained by name.
class QvGsModuleObject : public QvRxModule
{
public:
  void startModule() override;
  void stopModule() override;
};

// The running module with a reference added for the caller; obtains and starts it
// first when it is not running.
QvGsModuleObject* gsModuleInstance();
// Drops one reference; the last one unloads the module. eNotInitializedYet when it
// is not running.
void releaseGsModule();
