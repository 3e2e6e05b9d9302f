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
#include "platform/QvRasterEncoder.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvColorTable.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDynamicLinker.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

// Whole sample drawings, and the 2000 entity samples, rendered by the bitmap device
// without any window: the picture is written to a PNG file, and the drawn pixels cover
// the box the drawing's extents give on the device.

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class SampleRenderTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    database = obtainStaticModule(QvString(u"QV_Db"), &createDatabaseModule);
    graphics = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
    host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  }
  void TearDown() override
  {
    host = nullptr;
    graphics = nullptr;
    if (database)
      moduleRegistry()->dropModule(database->loadName());
    RuntimeTest::TearDown();
  }

  QvRxModule* database = nullptr;
  QvSmartPtr<QvRxModule> graphics;
  QvSmartPtr<QvDbHostAppServices> host;
};

// The palette of the colour indexes on a black background.
std::vector<std::uint32_t> indexPalette()
{
  std::vector<std::uint32_t> palette(kColorTableSize);
  for (int i = 1; i < kColorTableSize; ++i) {
    const std::uint32_t rgb = colorOfIndex(i);
    palette[std::size_t(i)] = RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
  }
  return palette;
}

// The rows of the device's picture in the layout of a decoded raster.
QvDecodedRaster pictureOf(const QvGiRasterImage& image)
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

struct PixelBox
{
  int left = kWidth;
  int top = kHeight;
  int right = -1;
  int bottom = -1;
  int count = 0;
};

TEST_F(SampleRenderTest, SampleDrawingsRenderToPngWhereTheirExtentsSay)
{
  TempFolder folder;
  // The example holds a construction line and a ray, which reach past its extents.
  const struct
  {
    const char* name;
    bool infiniteLines;
  } samples[] = {{"example_2000.dwg", true},      {"sample_2000.dwg", false},    {"2000/Line.dwg", false},
                 {"2000/Arc.dwg", false},          {"2000/Ellipse.dwg", false},   {"2000/Spline.dwg", false},
                 {"2000/Polyline.dwg", false},     {"2000/PolyLine3D.dwg", false}, {"2000/Polygon.dwg", false},
                 {"2000/Donut.dwg", false}};
  for (const auto& [name, infiniteLines] : samples) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing =
        host->readFile(QvString::fromUtf8(sampleFile(name).string()), kShareDenyWrite, false, QvString());
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    context.bindDatabase(drawing.get());
    QvGeExtents3d extents;
    {
      QvStaticRxObject<QvGiExtCalc> calculator;
      calculator.setDrawContext(&context);
      calculator.drawNested(modelSpace.get());
      ASSERT_TRUE(calculator.extentsOut(extents));
      calculator.setDrawContext(nullptr);
    }

    QvSmartPtr<QvGsDevice> device = dynamic_cast<QvGsBaseModule&>(*graphics).newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    const std::vector<std::uint32_t> palette = indexPalette();
    bitmap.setPalette(palette.data(), std::uint32_t(palette.size()));
    bitmap.setDrawingContext(&context);
    bitmap.setOutputRect(GsDeviceRect{0, kHeight, kWidth, 0});
    QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
    bitmap.appendView(view.get());
    // Thin lines, and a plan view whose field holds the extents with a margin.
    view->setLineweightScale(0.0);
    const QvGePoint3d centre = extents.minPoint() + (extents.maxPoint() - extents.minPoint()) / 2.0;
    const double fieldWidth = (extents.maxPoint().x - extents.minPoint().x) * 1.2;
    const double fieldHeight = (extents.maxPoint().y - extents.minPoint().y) * 1.2;
    view->setCamera(centre + QvGeVector3d(0, 0, 1), centre, QvGeVector3d(0, 1, 0), fieldWidth, fieldHeight, 0);
    view->addDrawable(modelSpace.get(), nullptr);
    bitmap.updateViews();
    EXPECT_TRUE(bitmap.allViewsValid());

    const QvDecodedRaster picture = pictureOf(bitmap);
    const std::string png = folder.file(std::filesystem::path(name).filename().string() + ".png");
    ASSERT_TRUE(writePngFile(png, picture));
    EXPECT_GT(std::filesystem::file_size(png), 100u);

    // The drawn pixels near the box the extents give through the same scale span that
    // box; beyond it only infinite lines are drawn.
    const double scale = std::min(kWidth / fieldWidth, kHeight / fieldHeight);
    const double left = kWidth / 2.0 + (extents.minPoint().x - centre.x) * scale;
    const double right = kWidth / 2.0 + (extents.maxPoint().x - centre.x) * scale;
    const double top = kHeight / 2.0 - (extents.maxPoint().y - centre.y) * scale;
    const double bottom = kHeight / 2.0 - (extents.minPoint().y - centre.y) * scale;
    constexpr double kTolerance = 2.0;
    PixelBox drawn;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (GetPixel(bitmap.dibSection().dc(), x, y) == 0)
          continue;
        if (x < left - kTolerance || x > right + kTolerance || y < top - kTolerance || y > bottom + kTolerance) {
          ++outside;
          continue;
        }
        drawn.left = std::min(drawn.left, x);
        drawn.right = std::max(drawn.right, x);
        drawn.top = std::min(drawn.top, y);
        drawn.bottom = std::max(drawn.bottom, y);
        ++drawn.count;
      }
    EXPECT_GT(drawn.count, 100);
    EXPECT_NEAR(drawn.left, left, kTolerance);
    EXPECT_NEAR(drawn.right, right, kTolerance);
    EXPECT_NEAR(drawn.top, top, kTolerance);
    EXPECT_NEAR(drawn.bottom, bottom, kTolerance);
    EXPECT_EQ(outside > 0, infiniteLines) << outside;

    view = nullptr;
    device = nullptr;
    context.bindDatabase(nullptr);
  }
}

} // namespace
