#pragma once
#include "runtime/QvRxModule.h"

// The graphics interface module "QV_Gi": registers the conveyor's classes when it
// starts, so stages can be created by class name, and unregisters them when it stops.
// It is linked into the program and obtained by name.
class QvGiModuleObject : public QvRxModule
{
public:
  void startModule() override;
  void stopModule() override;

private:
  // Kept loaded while this module runs, when some module serves "RasterProcessor".
  QvSmartPtr<QvRxModule> m_rasterProcessor;
};

// The running module with a reference added for the caller; obtains and starts it
// first when it is not running.
QvGiModuleObject* giModuleInstance();
// Drops one reference; the last one unloads the module. eNotInitializedYet when it
// is not running.
void releaseGiModule();
