#pragma once
#include "database/classes/QvDbDwgClassMap.h"
#include "runtime/QvRxModule.h"

// The database module "QV_Db". Starting it registers every database class, file-layer
// class and service of the database layer in a fixed order; stopping it removes them
// again (in an order of its own, not the exact reverse). Neither catches anything: a
// failing step ends the list there and leaves what was done before.
class QvAcadModule : public QvRxModule
{
public:
  QvAcadModule();
  ~QvAcadModule() override;

  // A second start without a stop fails with eExtendedError at the first class it
  // registers; a stop without a start fails with eNotInitializedYet at the first class
  // it unregisters.
  void startModule() override;
  void stopModule() override;

private:
  QvDbDwgClassMap m_classMap;
};

// The module's entry routine for the dynamic linker: a new module of that name, not
// yet started.
QvRxModule* createDatabaseModule(const QvString& name);

// The database module from its start to its stop, else null. Every class of fixed DWG
// type names it as its owning module.
QvRxModule* currentDatabaseModule();
