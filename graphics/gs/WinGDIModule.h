#pragma once
#include "graphics/gs/QvGsModule.h"

// The GDI module: its screen device draws into a window's device context, its bitmap
// device into a DIB section of its own; both get the GDI view.
class WinGDIModule : public QvGsBaseModule
{
protected:
  QvSmartPtr<QvRxObject> createDeviceObject() override;
  QvSmartPtr<QvRxObject> createViewObject() override;
  QvSmartPtr<QvRxObject> createBitmapDeviceObject() override;
};
