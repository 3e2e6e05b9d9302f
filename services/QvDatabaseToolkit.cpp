#include "services/QvDatabaseToolkit.h"

#include "database/text/QvFontMapper.h"
#include "graphics/QvGraphicsInterfaceClasses.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"

#include <mutex>

namespace {

std::mutex g_toolkitMutex;
QvRxModule* g_databaseModule = nullptr;

}

void startDatabaseToolkit(QvDbSystemServices* services, QvModuleEntryRoutine databaseModuleEntry)
{
  std::lock_guard lock(g_toolkitMutex);
  if (g_databaseModule) {
    g_databaseModule->retain();
    return;
  }
  runtimeInit(services, graphicsInterfaceClasses());
  try {
    QvRxModule* module = obtainStaticModule(QvString(u"QV_Db"), databaseModuleEntry);
    if (!module)
      raiseError(eNotThatKindOfClass);
    module->retain();
    g_databaseModule = module;
  }
  catch (...) {
    runtimeShutdown();
    throw;
  }
}

void stopDatabaseToolkit()
{
  std::lock_guard lock(g_toolkitMutex);
  if (!g_databaseModule || g_databaseModule->referenceCount() <= 0)
    raiseError(eNotInitializedYet);
  moduleRegistry()->dropUnusedModules();
  if (g_databaseModule->releaseRef() > 0)
    return;
  // Shutting down deletes the module once nobody holds it, so it is forgotten first.
  g_databaseModule = nullptr;
  runtimeShutdown();
  releaseFontMapper();
}

QvRxModule* databaseModuleObject()
{
  std::lock_guard lock(g_toolkitMutex);
  return g_databaseModule;
}
