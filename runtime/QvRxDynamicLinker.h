#pragma once
#include "runtime/QvRxModule.h"

class QvDbSystemServices;
class QvRxDictionary;

// Told about every module that the linker starts or stops. The notifications do
// nothing unless a reactor replaces them.
class QvRxDLinkerReactor : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxDLinkerReactor);

  virtual void moduleLoading(const QvString& name) {}
  // Started, about to be registered.
  virtual void moduleLoaded(QvRxModule* module) {}
  virtual void moduleLoadAborted(const QvString& name) {}
  virtual void moduleUnloading(QvRxModule* module) {}
  virtual void moduleUnloaded(const QvString& name) {}
  virtual void moduleUnloadAborted(QvRxModule* module) {}
};

// The process-wide registry of modules: hands out the registered module of a name,
// or creates, starts and registers it. It also holds the system registry's root
// dictionary and the system services the runtime was started with.
class QvRxDynamicLinker : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxDynamicLinker);

  virtual void registerReactor(QvRxDLinkerReactor* reactor) = 0;
  virtual void unregisterReactor(QvRxDLinkerReactor* reactor) = 0;
  // The module of that exact name, holding one reference for the caller. A name that
  // nothing provides gives null when silent, else QvError_FileNotFound.
  virtual QvSmartPtr<QvRxModule> obtainModule(const QvString& name, bool silent) = 0;
  // Stops and deletes the module when nobody holds it; false while it is held.
  // A name that is not registered throws eInvalidInput.
  virtual bool dropModule(const QvString& name) = 0;
  // Stops and deletes every module that nobody holds; true when none is left.
  virtual bool dropUnusedModules() = 0;
  virtual QvSmartPtr<QvRxModule> obtainModuleForApp(const QvString& applicationName,
                                                    bool silent) = 0;
  virtual QvSmartPtr<QvDbSystemServices> servicesObject() const = 0;
  virtual QvSmartPtr<QvRxDictionary> registryRoot() const = 0;
};

// Creates a module object, not yet started, for the name it is given; null only when
// the object cannot be made.
using QvModuleEntryRoutine = QvRxModule* (*)(const QvString& name);

// One entry of the static module table; the table ends with an entry whose name is null.
struct QvStaticModuleEntry
{
  const char16_t* name;
  QvModuleEntryRoutine routine;
};

// The host installs its table before it starts the runtime; the table is kept by
// address and never copied or changed.
void setStaticModuleMap(const QvStaticModuleEntry* table);
const QvStaticModuleEntry* staticModuleMap();

// The module that the static table makes for a name: an entry matches when its name,
// or its name followed by ".drx", equals the name exactly. The entry's routine gets
// the name as asked. Null when nothing matches.
QvRxModule* findStaticModule(const QvString& name);

// Made once by the runtime start-up.
QvSmartPtr<QvRxDynamicLinker> createDynamicLinker(QvDbSystemServices* services);

// The module of that name, from the registered ones, the static table or the entry
// routine, which is called with the name "StaticModules/<name>"; a module of that
// built name that is registered already answers without a new one being made. No
// reference is added: the module stays registered until unused modules are dropped.
QvRxModule* obtainStaticModule(const QvString& name, QvModuleEntryRoutine routine);
