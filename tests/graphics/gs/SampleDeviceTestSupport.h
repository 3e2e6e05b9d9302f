#pragma once
#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "platform/QvRasterDecoder.h"
#include "platform/win32/WinGdi.h"
#include "QvTestSupport.h"
#include "runtime/QvColorTable.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDynamicLinker.h"

#include <cstdint>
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

  QvRxModule* databaseModule = nullptr;
  QvSmartPtr<QvRxModule> graphics;
  QvSmartPtr<QvDbHostAppServices> host;
};
