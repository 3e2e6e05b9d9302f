#include "graphics/gs/WinGDIModule.h"

#include "graphics/gs/gdi/ExGDIVectorizeView.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"

QvSmartPtr<QvRxObject> WinGDIModule::createDeviceObject()
{
  return newGdiDeviceObject<ExGsScreenDevice<ExGsGDIVectorizeDevice>>();
}

QvSmartPtr<QvRxObject> WinGDIModule::createViewObject()
{
  return newGdiViewObject<ExGDIVectorizeView>();
}

QvSmartPtr<QvRxObject> WinGDIModule::createBitmapDeviceObject()
{
  return newGdiDeviceObject<ExGsGDIBitmapVectorizeDevice>();
}
