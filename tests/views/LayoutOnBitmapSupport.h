#pragma once
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsModule.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "views/QvGsLayoutHelper.h"

#include <memory>

// Sample drawings shown through the helper of their current layout on a bitmap device.
class LayoutOnBitmapTest : public SampleDeviceTest
{
protected:
  // The drawing's current layout behind its helper on a bitmap device.
  struct LayoutOnBitmap
  {
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    QvSmartPtr<QvGsDevice> device;
    ExGsGDIBitmapVectorizeDevice* bitmap = nullptr;
    QvSmartPtr<QvGsLayoutHelper> helper;
  };
  std::unique_ptr<LayoutOnBitmap> showCurrentLayout(QvDbDatabase* drawing, int width, int height)
  {
    auto shown = std::make_unique<LayoutOnBitmap>();
    shown->context.bindDatabase(drawing);
    shown->context.enableGraphicsCache(true);
    shown->device = newBitmapDevice();
    shown->bitmap = &dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*shown->device);
    shown->bitmap->setOutputRect(GsDeviceRect{0, height, width, 0});
    shown->helper = makeActiveLayoutHelper(shown->bitmap, &shown->context);
    return shown;
  }
};
