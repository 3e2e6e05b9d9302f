#include "graphics/gs/WinGDIModule.h"

#include "graphics/gs/gdi/ExGDIVectorizeView.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"

namespace {

// A new device as a plain object, reached through its device side.
template <class Device>
QvSmartPtr<QvRxObject> newDeviceObject()
{
  const QvSmartPtr<Device> device = QvRxObjectImpl<Device>::createObject();
  return QvSmartPtr<QvRxObject>(static_cast<QvGsDevice*>(device.get()));
}

} // namespace

QvSmartPtr<QvRxObject> WinGDIModule::createDeviceObject()
{
  return newDeviceObject<ExGsScreenDevice<ExGsGDIVectorizeDevice>>();
}

QvSmartPtr<QvRxObject> WinGDIModule::createViewObject()
{
  const QvSmartPtr<ExGDIVectorizeView> view = QvRxObjectImpl<ExGDIVectorizeView>::createObject();
  return QvSmartPtr<QvRxObject>(static_cast<QvGsView*>(view.get()));
}

QvSmartPtr<QvRxObject> WinGDIModule::createBitmapDeviceObject()
{
  return newDeviceObject<ExGsGDIBitmapVectorizeDevice>();
}
