#include "services/QvHostSystemServices.h"

#include "services/QvStaticModuleTable.h"

QvHostSystemServices::QvHostSystemServices()
{
  setStaticModuleMap(hostStaticModuleTable());
}
