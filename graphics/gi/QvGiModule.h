#pragma once
#include "runtime/QvError.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxModule.h"

#include <cstddef>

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

// Registers the classes of a module's table in order; when one fails (registered
// already) the ones registered before it are unregistered again and the error goes on.
template <class Entry, std::size_t Count> void registerModuleClasses(const Entry (&table)[Count])
{
  std::size_t registered = 0;
  try {
    for (const Entry& entry : table) {
      entry.registerClass();
      ++registered;
    }
  } catch (...) {
    while (registered > 0)
      table[--registered].unregisterClass();
    throw;
  }
}

// A module of the graphics layer that its users obtain by name and count: when none is
// running (the pointer its start sets is null) it is obtained and started first; then
// it gets one reference more.
template <class Module> Module* holdGraphicsModule(Module* const& running, const char16_t* name,
                                                   QvModuleEntryRoutine entry)
{
  if (!running)
    obtainStaticModule(QvString(name), entry);
  if (!running)
    raiseError(eNotInitializedYet);
  running->retain();
  return running;
}

// Drops one reference of a module held that way; the last one unloads it.
// eNotInitializedYet when it is not running.
void releaseGraphicsModule(QvRxModule* running);
