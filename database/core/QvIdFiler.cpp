#include "database/core/QvIdFiler.h"

int QvIdFiler::dwgVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = 1;
  return kDwgR2007;
}
