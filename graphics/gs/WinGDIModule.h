#pragma once
#include "graphics/gs/QvGsDevice.h"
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

// A new device of a GDI module as a plain object, reached through its device side.
template <class Device>
QvSmartPtr<QvRxObject> newGdiDeviceObject()
{
  const QvSmartPtr<Device> device = QvRxObjectImpl<Device>::createObject();
  return QvSmartPtr<QvRxObject>(static_cast<QvGsDevice*>(device.get()));
}

// A new view of a GDI module as a plain object, reached through its view side.
template <class View>
QvSmartPtr<QvRxObject> newGdiViewObject()
{
  const QvSmartPtr<View> view = QvRxObjectImpl<View>::createObject();
  return QvSmartPtr<QvRxObject>(static_cast<QvGsView*>(view.get()));
}
