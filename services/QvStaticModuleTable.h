#pragma once
#include "runtime/QvRxDynamicLinker.h"

// The modules linked into the program, in the order the host installs them:
// "WinGDI", "QvOleItemHandler", "RxRasterServices", "ModelerGeometry", "WinGDIPDF".
const QvStaticModuleEntry* hostStaticModuleTable();
