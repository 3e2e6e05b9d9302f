#include "graphics/gs/WinGDIPDFModule.h"

#include "graphics/gs/gdi/WinGDIPDFVectorizeDevice.h"
#include "graphics/gs/gdi/WinGDIPDFView.h"
#include "graphics/gs/WinGDIModule.h"

QvSmartPtr<QvRxObject> WinGDIPDFModule::createDeviceObject()
{
  return newGdiDeviceObject<WinGDIPDFScreenDevice>();
}

QvSmartPtr<QvRxObject> WinGDIPDFModule::createViewObject()
{
  return newGdiViewObject<WinGDIPDFView>();
}

QvSmartPtr<QvRxObject> WinGDIPDFModule::createBitmapDeviceObject()
{
  return newGdiDeviceObject<WinGDIPDFBitmapDevice>();
}
