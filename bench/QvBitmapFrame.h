#pragma once
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsModule.h"
#include "runtime/QvBackgroundPalette.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "views/QvAbstractViewPE.h"
#include "views/QvGsLayoutHelper.h"

// The drawing's current layout behind its helper on a bitmap device of the frame's size,
// fitted to the extents.
struct BitmapFrame
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  QvSmartPtr<QvGsDevice> device;
  QvSmartPtr<QvGsLayoutHelper> helper;

  BitmapFrame(QvDbDatabase* drawing, int width, int height)
  {
    context.bindDatabase(drawing);
    context.enableGraphicsCache(true);
    const QvSmartPtr<QvRxModule> gdi = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
    device = dynamic_cast<QvGsBaseModule&>(*gdi).newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    bitmap.setPalette(paletteForBackground(0), 256);
    bitmap.setBackground(0);
    bitmap.setOutputRect(GsDeviceRect{0, height, width, 0});
    helper = makeActiveLayoutHelper(&bitmap, &context);
    const QvSmartPtr<QvGsBaseVectorizeView> view = helper->activeView();
    viewHostAs<QvAbstractViewPE>(view.get())->zoomToExtents(view.get(), nullptr);
  }
  ~BitmapFrame()
  {
    helper = nullptr;
    device = nullptr;
    context.bindDatabase(nullptr);
  }
  // Moves the view by a tenth of its width, as a drag pan does, to and fro: the drawing
  // fitted to the frame stays in view from pan to pan rather than leaving it.
  void pan()
  {
    const QvSmartPtr<QvGsBaseVectorizeView> view = helper->activeView();
    view->dolly(panDirection * view->viewFieldWidth() / 10.0, 0.0, 0.0);
    panDirection = -panDirection;
  }
  double panDirection = 1.0;
};

