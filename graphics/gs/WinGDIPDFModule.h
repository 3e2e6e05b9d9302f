#pragma once
#include "graphics/gs/QvGsModule.h"

// The module of the PDF output's GDI devices: a device on a DC the caller gives and a
// bitmap device, both ending in the raster-only GDI stage, and their view. Like every
// graphics module it holds the graphics-system module while started.
class WinGDIPDFModule : public QvGsBaseModule
{
protected:
  QvSmartPtr<QvRxObject> createDeviceObject() override;
  QvSmartPtr<QvRxObject> createViewObject() override;
  QvSmartPtr<QvRxObject> createBitmapDeviceObject() override;
};
