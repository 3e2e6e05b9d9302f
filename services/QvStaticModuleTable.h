#pragma once
#include "runtime/QvRxDynamicLinker.h"

// The modules of the viewer, in the order the host installs them: "WinGDI",
// "QvOleItemHandler", "RxRasterServices", "ModelerGeometry", "WinGDIPDF".
const QvStaticModuleEntry* hostStaticModuleTable();

// The modules of a program that reads drawings and draws nothing (the report): those of
// the drawing's own objects, "QvOleItemHandler" and "ModelerGeometry", without the
// graphics devices and raster services, so that it links none of them. Each table is
// defined in a source of its own.
const QvStaticModuleEntry* drawingStaticModuleTable();
