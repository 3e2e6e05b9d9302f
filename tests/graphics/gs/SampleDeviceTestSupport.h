#pragma once
#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModel.h"
#include "platform/QvRasterDecoder.h"
#include "platform/win32/WinGdi.h"
#include "QvTestSupport.h"
#include "runtime/QvColorTable.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDynamicLinker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// The palette of the colour indexes on a black background.
inline std::vector<std::uint32_t> indexPalette()
{
  std::vector<std::uint32_t> palette(kColorTableSize);
  for (int i = 1; i < kColorTableSize; ++i) {
    const std::uint32_t rgb = colorOfIndex(i);
    palette[std::size_t(i)] = RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
  }
  return palette;
}

// The rows of the device's picture in the layout of a decoded raster.
inline QvDecodedRaster pictureOf(const QvGiRasterImage& image)
{
  QvDecodedRaster raster;
  raster.width = image.pixelWidth();
  raster.height = image.pixelHeight();
  raster.bitsPerPixel = image.colorDepth();
  raster.rowBytes = image.scanLineSize();
  raster.pixels.resize(std::size_t(raster.rowBytes) * raster.height);
  image.copyScanLines(raster.pixels.data(), 0, raster.height);
  return raster;
}

// How a cache model of a sample opens the drawables it holds by id.
inline QvSmartPtr<QvGiDrawable> openForCache(const QvDbObjectId& id)
{
  if (id.isNullId())
    return nullptr;
  return QvSmartPtr<QvGiDrawable>(id.fetchObject(kForRead));
}

// The extents of what the drawable draws in the context; false when it draws nothing.
inline bool drawnExtents(QvGiContext& context, const QvGiDrawable& drawable, QvGeExtents3d& extents)
{
  QvStaticRxObject<QvGiExtCalc> calculator;
  calculator.setDrawContext(&context);
  calculator.drawNested(&drawable);
  calculator.setDrawContext(nullptr);
  return calculator.extentsOut(extents);
}

// A plan view: the world point at the device's centre and the field's size.
struct Placement
{
  QvGePoint3d target;
  double fieldWidth = 0;
  double fieldHeight = 0;
};

// A rendered sample: its extents, its picture, and which pixels are drawn (with their
// colours), top-down.
struct Rendering
{
  QvGeExtents3d extents;
  QvDecodedRaster picture;
  std::vector<bool> drawn;
  std::vector<COLORREF> colors;
  int width = 0;
  int height = 0;
  // The scale and the world point at the centre the placement gave.
  double scale = 0;
  QvGePoint3d target;

  bool at(int x, int y) const
  {
    return x >= 0 && y >= 0 && x < width && y < height && drawn[std::size_t(y * width + x)];
  }
  COLORREF colorAt(int x, int y) const { return colors[std::size_t(y * width + x)]; }
  // The device point of a world point of the plan view.
  QvGePoint2d devicePoint(const QvGePoint3d& world) const
  {
    return QvGePoint2d(width / 2.0 + (world.x - target.x) * scale, height / 2.0 - (world.y - target.y) * scale);
  }
};

// Samples drawn by bitmap devices of the "WinGDI" module: the database module and the
// device module loaded, with host services that read the samples.
class SampleDeviceTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    databaseModule = obtainStaticModule(QvString(u"QV_Db"), &createDatabaseModule);
    graphics = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
    host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  }
  void TearDown() override
  {
    host = nullptr;
    graphics = nullptr;
    if (databaseModule)
      moduleRegistry()->dropModule(databaseModule->loadName());
    RuntimeTest::TearDown();
  }

  QvSmartPtr<QvDbDatabase> read(const char* name)
  {
    return host->readFile(QvString::fromUtf8(sampleFile(name).string()), kShareDenyWrite, false, QvString());
  }

  // A bitmap device on black, with the colour-index palette.
  QvSmartPtr<QvGsDevice> newBitmapDevice()
  {
    QvSmartPtr<QvGsDevice> device = dynamic_cast<QvGsBaseModule&>(*graphics).newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    const std::vector<std::uint32_t> palette = indexPalette();
    bitmap.setPalette(palette.data(), std::uint32_t(palette.size()));
    bitmap.setBackground(0);
    return device;
  }

  // A bitmap device of the size drawing through the context, its one view of thin lines,
  // and a cache model for the view's drawables when asked for (else null).
  struct ViewOnDevice
  {
    QvSmartPtr<QvGsDevice> device;
    ExGsGDIBitmapVectorizeDevice* bitmap = nullptr;
    QvSmartPtr<QvGsModel> model;
    QvSmartPtr<QvGsBaseVectorizeView> view;
  };
  ViewOnDevice newViewOnDevice(QvGiContext& context, int width, int height, bool cached)
  {
    ViewOnDevice made;
    made.device = newBitmapDevice();
    made.bitmap = &dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*made.device);
    made.bitmap->setDrawingContext(&context);
    made.bitmap->setOutputRect(GsDeviceRect{0, height, width, 0});
    if (cached) {
      made.model = made.bitmap->newModel();
      dynamic_cast<QvGsBaseModel&>(*made.model).setOpenDrawableFn(&openForCache);
    }
    made.view = made.bitmap->newView();
    made.bitmap->appendView(made.view.get());
    made.view->setLineweightScale(0.0);
    return made;
  }

  // Sets up the device and its view before the drawing, when given.
  using Prepare = std::function<void(ExGsGDIBitmapVectorizeDevice&, QvGsBaseVectorizeView&)>;

  // The drawing's model space drawn whole, with thin lines, by a new bitmap device of
  // the size in the plan view the placement makes of the extents.
  Rendering renderModelSpace(QvDbDatabase* drawing, int width, int height,
                             const std::function<Placement(const QvGeExtents3d&)>& place,
                             const Prepare& prepare = nullptr)
  {
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing).openObjectOrThrow(kForRead));
    return renderDrawable(drawing, modelSpace.get(), width, height, place, prepare);
  }

  // The same for one drawable of the drawing.
  Rendering renderDrawable(QvDbDatabase* drawing, QvGiDrawable* drawable, int width, int height,
                           const std::function<Placement(const QvGeExtents3d&)>& place,
                           const Prepare& prepare = nullptr)
  {
    Rendering result;
    result.width = width;
    result.height = height;
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    context.bindDatabase(drawing);
    if (!drawnExtents(context, *drawable, result.extents)) {
      ADD_FAILURE() << "no extents";
      return result;
    }
    QvSmartPtr<QvGsDevice> device = newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    bitmap.setDrawingContext(&context);
    bitmap.setOutputRect(GsDeviceRect{0, height, width, 0});
    QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
    bitmap.appendView(view.get());
    view->setLineweightScale(0.0);
    const Placement placement = place(result.extents);
    result.target = placement.target;
    result.scale = std::min(width / placement.fieldWidth, height / placement.fieldHeight);
    view->setCamera(placement.target + QvGeVector3d(0, 0, 1), placement.target, QvGeVector3d(0, 1, 0),
                    placement.fieldWidth, placement.fieldHeight, 0);
    view->addDrawable(drawable, nullptr);
    if (prepare)
      prepare(bitmap, *view);
    bitmap.updateViews();
    EXPECT_TRUE(bitmap.allViewsValid());
    result.picture = pictureOf(bitmap);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        result.colors.push_back(GetPixel(bitmap.dibSection().dc(), x, y));
        result.drawn.push_back(result.colors.back() != 0);
      }
    view = nullptr;
    device = nullptr;
    context.bindDatabase(nullptr);
    return result;
  }

  QvRxModule* databaseModule = nullptr;
  QvSmartPtr<QvRxModule> graphics;
  QvSmartPtr<QvDbHostAppServices> host;
};
