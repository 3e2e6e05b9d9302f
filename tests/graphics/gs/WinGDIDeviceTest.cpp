#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "graphics/gi/QvGiViewport.h"
#include "graphics/gs/gdi/ExGDIVectorizeView.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/gdi/WinGDIPDFVectorizeDevice.h"
#include "graphics/gs/gdi/WinGDIPDFView.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/WinGDIPDFModule.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinWindowHost.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

// The GDI module's devices and view: the named properties, the bitmap device as a raster
// image, and pixel facts of small drawings rendered without any window.

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
// Entry 0 is the background a view clears to.
const std::uint32_t kPalette[] = {kWhite, kRed, RGB(255, 255, 0), kGreen, RGB(0, 255, 255), kBlue, kBlack};

// A drawable that draws what its functions send; with a per-viewport function the world
// drawing asks for a per-viewport drawing.
class Sketch : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    if (draw)
      draw(*worldDraw);
    return !drawPerViewport;
  }
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override
  {
    if (drawPerViewport)
      drawPerViewport(*viewportDraw);
  }
  bool hasDatabaseId() const override { return false; }

  std::function<void(QvGiWorldDraw&)> draw;
  std::function<void(QvGiViewportDraw&)> drawPerViewport;
};

void line(QvGiWorldDraw& draw, std::int16_t color, const QvGePoint3d& from, const QvGePoint3d& to)
{
  draw.traitsInterface().setColorIndex(color);
  const QvGePoint3d points[] = {from, to};
  draw.worldGeometry().drawPolyline(2, points);
}

void square(QvGiWorldDraw& draw, std::int16_t color, double x0, double y0, double x1, double y1, double z = 0)
{
  draw.traitsInterface().setColorIndex(color);
  draw.traitsInterface().setFillKind(kFillAlways);
  const QvGePoint3d points[] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
  draw.worldGeometry().drawPolygon(4, points);
  draw.traitsInterface().setFillKind(kFillNever);
}

QvRxObjectPtr intValue(std::int32_t value)
{
  return QvRxPropDesc::int32Value(value);
}

QvRxObjectPtr boolValue(bool value)
{
  return QvRxPropDesc::boolValue(value);
}

const QvVariant& variant(const QvRxObjectPtr& value)
{
  return dynamic_cast<const QvVariant&>(*value);
}

class GdiDeviceTest : public RuntimeTest
{
protected:
  explicit GdiDeviceTest(const char16_t* moduleName = u"WinGDI")
      : m_moduleName(moduleName)
  {
  }
  void SetUp() override
  {
    RuntimeTest::SetUp();
    held = moduleRegistry()->obtainModule(QvString(m_moduleName), true);
    module = dynamic_cast<QvGsBaseModule*>(held.get());
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override
  {
    view = nullptr;
    device = nullptr;
    module = nullptr;
    held = nullptr;
    RuntimeTest::TearDown();
  }

  // A bitmap device of the size with one view whose world units are pixels: the world
  // origin at the device's centre, y up.
  template <class Device = ExGsGDIBitmapVectorizeDevice> Device& bitmapDevice(int width = 64, int height = 64)
  {
    device = module->newBitmapDevice();
    auto* bitmap = dynamic_cast<Device*>(device.get());
    bitmap->setPalette(kPalette, std::uint32_t(std::size(kPalette)));
    bitmap->setOutputRect(GsDeviceRect{0, 0, width, height});
    view = bitmap->newView();
    bitmap->appendView(view.get());
    view->setCamera(QvGePoint3d(0, 0, 100), QvGePoint3d(), QvGeVector3d(0, 1, 0), width, height, 0);
    view->addDrawable(&sketch, nullptr);
    return *bitmap;
  }
  COLORREF pixel(const DibRasterImage& bitmap, int x, int y) const { return GetPixel(bitmap.dibSection().dc(), x, y); }
  // Each pixel for which the predicate is false, as "x,y".
  std::vector<std::string> pixelsWhere(const DibRasterImage& bitmap,
                                       const std::function<bool(int, int, COLORREF)>& wrong) const
  {
    std::vector<std::string> found;
    for (int y = 0; y < int(bitmap.pixelHeight()); ++y)
      for (int x = 0; x < int(bitmap.pixelWidth()); ++x)
        if (wrong(x, y, pixel(bitmap, x, y)))
          found.push_back(std::to_string(x) + "," + std::to_string(y));
    return found;
  }

  const char16_t* m_moduleName;
  QvSmartPtr<QvRxModule> held;
  QvGsBaseModule* module = nullptr;
  QvSmartPtr<QvGsDevice> device;
  QvSmartPtr<QvGsBaseVectorizeView> view;
  Sketch sketch;
};

std::vector<std::string> namesOf(const QvRxDictionary& dictionary)
{
  std::vector<std::string> names;
  for (std::uint32_t id = 0; id < dictionary.count(); ++id)
    names.push_back(dictionary.nameAt(id).toUtf8());
  return names;
}

TEST_F(GdiDeviceTest, ScreenDevicePropertiesReadAndWriteByName)
{
  device = module->newDevice();
  const QvSmartPtr<QvRxDictionary> properties =
      dynamic_cast<QvGsBaseVectorizeDevice*>(device.get())->propertyDictionary();
  ASSERT_TRUE(properties);
  EXPECT_EQ(namesOf(*properties),
            (std::vector<std::string>{"DoubleBufferEnabled", "DrawSelection", "DrawDragging", "WindowHDC", "WindowHWND",
                                      "DPI", "ClearScreen", "EnableSoftwareHLR"}));
  // Construction values, then a write and a read back of each bool.
  const struct
  {
    const char16_t* name;
    bool initial;
  } flags[] = {{u"DoubleBufferEnabled", true},
               {u"DrawSelection", false},
               {u"DrawDragging", false},
               {u"ClearScreen", true},
               {u"EnableSoftwareHLR", false}};
  for (const auto& flag : flags) {
    SCOPED_TRACE(QvString(flag.name).toUtf8());
    EXPECT_EQ(variant(properties->itemByName(QvString(flag.name))).readBool(), flag.initial);
    const QvRxObjectPtr previous = properties->setItem(QvString(flag.name), boolValue(!flag.initial).get());
    EXPECT_EQ(variant(previous).readBool(), flag.initial);
    EXPECT_EQ(variant(properties->itemByName(QvString(flag.name))).readBool(), !flag.initial);
    EXPECT_THROW(properties->setItem(QvString(flag.name), intValue(1).get()), QvError_InvalidVariantType);
  }
  // Handles are 32-bit integers; a window reads back as the window, not as a DC.
  EXPECT_EQ(variant(properties->itemByName(QvString(u"DPI"))).readInt32(), 1);
  const HWND window = CreateSurfaceWindow(8, 8);
  properties->setItem(QvString(u"WindowHWND"), intValue(std::int32_t(window)).get());
  EXPECT_EQ(variant(properties->itemByName(QvString(u"WindowHWND"))).readInt32(), std::int32_t(window));
  EXPECT_EQ(variant(properties->itemByName(QvString(u"WindowHDC"))).readInt32(), 0);
  EXPECT_EQ(variant(properties->itemByName(QvString(u"DPI"))).readInt32(), 96);
  properties->setItem(QvString(u"DPI"), intValue(300).get());
  EXPECT_EQ(variant(properties->itemByName(QvString(u"DPI"))).readInt32(), 96);
  DestroyWindow(window);

  // Optional names are tested first: writing an unknown one is invalid input; the
  // dictionary cannot be renamed or shrunk.
  EXPECT_FALSE(properties->hasName(QvString(u"EnableCaching")));
  EXPECT_EQ(errorCodeOf([&] { properties->setItem(QvString(u"EnableCaching"), boolValue(true).get()); }),
            eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { properties->setItemAt(8, boolValue(true).get()); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { properties->removeByName(QvString(u"DPI")); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([&] { properties->renameAt(0, QvString(u"X")); }), eNotApplicable);
  EXPECT_FALSE(properties->itemByName(QvString(u"EnableCaching")));

  // The iterator yields every name with its current value.
  std::vector<std::string> walked;
  for (QvSmartPtr<QvRxDictionaryIterator> it = properties->makeIterator(1); !it->atEnd(); it->advance()) {
    walked.push_back(it->currentName().toUtf8());
    EXPECT_TRUE(it->currentObject()) << walked.back();
  }
  EXPECT_EQ(walked, namesOf(*properties));
}

TEST_F(GdiDeviceTest, BitmapDeviceOffersItsPictureAsARasterImage)
{
  device = module->newBitmapDevice();
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
  const QvSmartPtr<QvRxDictionary> properties = bitmap.propertyDictionary();
  EXPECT_EQ(namesOf(*properties),
            (std::vector<std::string>{"DoubleBufferEnabled", "DrawSelection", "DrawDragging", "WindowHDC", "WindowHWND",
                                      "DPI", "RasterImage", "BitPerPixel"}));
  EXPECT_FALSE(properties->hasName(QvString(u"ClearScreen")));
  EXPECT_EQ(variant(properties->itemByName(QvString(u"BitPerPixel"))).readInt32(), 0);
  EXPECT_EQ(bitmap.pixelWidth(), 0u);

  bitmap.setPalette(kPalette, std::uint32_t(std::size(kPalette)));
  bitmap.setOutputRect(GsDeviceRect{0, 0, 100, 50});
  EXPECT_EQ(bitmap.outputRect().y1, 50);
  EXPECT_EQ(bitmap.outputRect().y2, 0);
  bitmap.updateViews();
  EXPECT_EQ(bitmap.pixelWidth(), 100u);
  EXPECT_EQ(bitmap.pixelHeight(), 50u);
  EXPECT_EQ(bitmap.colorDepth(), 24u);
  EXPECT_EQ(bitmap.paletteCount(), 0u);
  EXPECT_EQ(bitmap.scanLineSize(), 300u);
  EXPECT_EQ(bitmap.pixelLayout().redShift, 16);
  EXPECT_EQ(variant(properties->itemByName(QvString(u"BitPerPixel"))).readInt32(), 24);

  // The same object each time, one reference more.
  const int references = bitmap.referenceCount();
  const QvRxObjectPtr first = properties->itemByName(QvString(u"RasterImage"));
  const QvRxObjectPtr second = properties->itemByName(QvString(u"RasterImage"));
  EXPECT_EQ(variant(first).readObject().get(), variant(second).readObject().get());
  EXPECT_EQ(dynamic_cast<QvGiRasterImage*>(variant(first).readObject().get()), &bitmap);
  EXPECT_EQ(bitmap.referenceCount(), references + 2);
  properties->setItem(QvString(u"RasterImage"), first.get());
  EXPECT_EQ(errorCodeOf([&] { properties->setItem(QvString(u"RasterImage"), intValue(1).get()); }), eInvalidResBuf);
  QvSmartPtr<QvRxVariant> foreign = QvRxObjectImpl<QvRxVariant>::createObject();
  const QvSmartPtr<QvRxVariant> notAnImage = QvRxObjectImpl<QvRxVariant>::createObject();
  foreign->storeObject(static_cast<QvRxObject*>(notAnImage.get()));
  EXPECT_EQ(
      errorCodeOf([&] { properties->setItem(QvString(u"RasterImage"), static_cast<QvRxObject*>(foreign.get())); }),
      eNotThatKindOfClass);

  // A width or height of zero is refused before any view is drawn.
  bitmap.setOutputRect(GsDeviceRect{0, 0, 0, 50});
  EXPECT_EQ(errorCodeOf([&] { bitmap.updateViews(); }), eInvalidInput);
  // So is an output too large for a bitmap, instead of a side that wraps around.
  bitmap.setOutputRect(GsDeviceRect{-2147483647 - 1, 0, 2147483647, 50});
  EXPECT_EQ(errorCodeOf([&] { bitmap.updateViews(); }), eInvalidInput);
}

TEST_F(GdiDeviceTest, PaletteModeTakesTheDevicePaletteAndZeroFillsTheRest)
{
  device = module->newBitmapDevice();
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
  const QvSmartPtr<QvRxDictionary> properties = bitmap.propertyDictionary();
  properties->setItem(QvString(u"BitPerPixel"), intValue(8).get());
  EXPECT_TRUE(bitmap.paletteMode());
  // Flags in the top byte are kept.
  std::vector<std::uint32_t> colors(kPalette, kPalette + std::size(kPalette));
  colors[3] |= 0x01000000;
  bitmap.setPalette(colors.data(), std::uint32_t(colors.size()));
  bitmap.setOutputRect(GsDeviceRect{0, 0, 16, 16});
  bitmap.updateViews();
  EXPECT_EQ(bitmap.colorDepth(), 8u);
  ASSERT_EQ(bitmap.paletteCount(), 256u);
  for (std::uint32_t i = 0; i < colors.size(); ++i)
    EXPECT_EQ(bitmap.paletteEntry(i), colors[i]) << i;
  for (std::uint32_t i = std::uint32_t(colors.size()); i < 256; ++i)
    EXPECT_EQ(bitmap.paletteEntry(i), 0u) << i;
  EXPECT_THROW(bitmap.paletteEntry(256), QvError_InvalidIndex);
  properties->setItem(QvString(u"BitPerPixel"), intValue(16).get());
  EXPECT_FALSE(bitmap.paletteMode());
}

TEST_F(GdiDeviceTest, RenderModesAndTheModuleViews)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  // Hidden lines only with the device's software removal; the shaded modes and modes
  // beyond them are wireframe. The mode alone changes: the view stays valid and the
  // linetype stage on, so dashes draw in every mode.
  const struct
  {
    bool softwareHLR;
    std::int32_t mode;
    std::int32_t drawn;
    std::int32_t regenKind;
  } cases[] = {{false, 2, 1, 2}, {false, 5, 1, 2}, {false, 3, 1, 2}, {false, 7, 1, 2},
               {false, -1, -1, 7}, {false, 0, 0, 2}, {true, 2, 2, 3}, {true, 6, 1, 2}};
  bitmap.updateViews();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    bitmap.setSoftwareHLR(c.softwareHLR);
    view->setRenderMode(c.mode);
    EXPECT_EQ(view->renderMode(), c.drawn);
    EXPECT_EQ(view->regenerationKind(), c.regenKind);
    EXPECT_TRUE(view->isUpToDate());
    EXPECT_TRUE(view->linetyper().isEnabled());
  }
  // Screen and bitmap devices get views of one class.
  const QvSmartPtr<QvGsDevice> screen = module->newDevice();
  const QvSmartPtr<QvGsBaseVectorizeView> other = dynamic_cast<QvGsBaseVectorizeDevice&>(*screen).newView();
  EXPECT_NE(dynamic_cast<ExGDIVectorizeView*>(other.get()), nullptr);
  EXPECT_NE(dynamic_cast<ExGDIVectorizeView*>(view.get()), nullptr);
}

TEST_F(GdiDeviceTest, ZoomingToExtentsOutsideAFrameDrawsNothing)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  sketch.draw = [](QvGiWorldDraw& draw) { square(draw, 5, 0, 0, 16, 8); };
  // Dragging with an index colour needs palette entries: none are asked for here.
  bitmap.setPalette(nullptr, 0);
  bitmap.propertyDictionary()->setItem(QvString(u"DrawDragging"), boolValue(true).get());
  ASSERT_TRUE(view->zoomExtents());
  EXPECT_NEAR(view->cameraTarget().x, 8, 1e-9);
  EXPECT_NEAR(view->cameraTarget().y, 4, 1e-9);
  EXPECT_EQ(bitmap.pixelWidth(), 0u);
}

TEST_F(GdiDeviceTest, LinesAndFilledSolidsLandOnTheirPixels)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  sketch.draw = [](QvGiWorldDraw& draw) {
    line(draw, 1, QvGePoint3d(-10, 0, 0), QvGePoint3d(10, 0, 0));
    square(draw, 5, -20, 10, -10, 20);
  };
  bitmap.updateViews();
  // The world origin is pixel (32, 32), y up; the line's first pixel is drawn and the
  // pixels before and beyond it are not.
  EXPECT_EQ(pixel(bitmap, 22, 32), kRed);
  EXPECT_EQ(pixel(bitmap, 41, 32), kRed);
  EXPECT_EQ(pixel(bitmap, 21, 32), kWhite);
  EXPECT_EQ(pixel(bitmap, 43, 32), kWhite);
  EXPECT_EQ(pixel(bitmap, 30, 31), kWhite);
  EXPECT_EQ(pixel(bitmap, 30, 33), kWhite);
  // The square covers x 12 to 22 and y 12 to 22 in pixels.
  EXPECT_EQ(pixel(bitmap, 17, 17), kBlue);
  EXPECT_EQ(pixel(bitmap, 13, 13), kBlue);
  EXPECT_EQ(pixel(bitmap, 10, 17), kWhite);
  EXPECT_EQ(pixel(bitmap, 17, 24), kWhite);
  EXPECT_EQ(pixel(bitmap, 24, 17), kWhite);
  const std::vector<std::string> stray = pixelsWhere(bitmap, [](int x, int y, COLORREF color) {
    return color != kWhite && !(y == 32 && x >= 21 && x <= 43) && !(x >= 11 && x <= 23 && y >= 11 && y <= 23);
  });
  EXPECT_TRUE(stray.empty()) << stray.front();
}

TEST_F(GdiDeviceTest, SoftwareHiddenLinesDropWhatAFaceHides)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  // A face at z = 0 seen from above, a red line under it and a green one over it.
  sketch.draw = [](QvGiWorldDraw& draw) {
    square(draw, 5, -10, -10, 10, 10, 0);
    line(draw, 1, QvGePoint3d(-20, -4, -5), QvGePoint3d(20, -4, -5));
    line(draw, 3, QvGePoint3d(-20, 4, 5), QvGePoint3d(20, 4, 5));
  };
  // Wireframe: both lines whole.
  bitmap.updateViews();
  EXPECT_EQ(pixel(bitmap, 32, 36), kRed);
  EXPECT_EQ(pixel(bitmap, 32, 28), kGreen);

  bitmap.setSoftwareHLR(true);
  view->setRenderMode(2);
  view->markInvalid();
  bitmap.updateViews();
  // The red line is gone under the face and stays beside it; the face itself is not
  // filled, only its outline is drawn.
  EXPECT_EQ(pixel(bitmap, 15, 36), kRed);
  EXPECT_EQ(pixel(bitmap, 49, 36), kRed);
  EXPECT_EQ(pixel(bitmap, 32, 36), kWhite);
  EXPECT_EQ(pixel(bitmap, 25, 36), kWhite);
  EXPECT_EQ(pixel(bitmap, 32, 28), kGreen);
  EXPECT_EQ(pixel(bitmap, 15, 28), kGreen);
  EXPECT_EQ(pixel(bitmap, 32, 32), kWhite);
  // Without the property render mode 2 is wireframe again.
  bitmap.setSoftwareHLR(false);
  view->setRenderMode(2);
  view->markInvalid();
  bitmap.updateViews();
  EXPECT_EQ(pixel(bitmap, 32, 36), kRed);
}

TEST_F(GdiDeviceTest, WorldPointsNearTheDoubleRangeDrawWhatShowsOfThem)
{
  constexpr double kFar = 1e308;
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  sketch.draw = [](QvGiWorldDraw& draw) {
    // A line from the origin toward a far point, at a slope of one half.
    line(draw, 1, QvGePoint3d(0, 0, 0), QvGePoint3d(kFar, kFar / 2, 0));
    // The quarter below and left of (-8, -8), filled, and far shapes around it.
    square(draw, 5, -kFar, -kFar, -8, -8);
    draw.traitsInterface().setColorIndex(3);
    draw.worldGeometry().drawCircle(QvGePoint3d(0, 0, 0), kFar, QvGeVector3d(0, 0, 1));
    const QvGePoint3d far[] = {{-kFar, kFar, 0}, {kFar, -kFar, 0}, {kFar, kFar, 0}};
    draw.worldGeometry().drawPolyline(3, far);
  };
  bitmap.updateViews();
  EXPECT_EQ(pixel(bitmap, 48, 24), kRed);
  EXPECT_EQ(pixel(bitmap, 62, 17), kRed);
  EXPECT_EQ(pixel(bitmap, 48, 32), kWhite);
  EXPECT_EQ(pixel(bitmap, 10, 10), kGreen);
  EXPECT_EQ(pixel(bitmap, 10, 50), kBlue);
  EXPECT_EQ(pixel(bitmap, 30, 50), kWhite);
}

TEST_F(GdiDeviceTest, ADrawableThatFailsIsLeftOutAndTheRestDraws)
{
  Sketch failing;
  failing.draw = [](QvGiWorldDraw& draw) {
    line(draw, 3, QvGePoint3d(-10, 5, 0), QvGePoint3d(10, 5, 0));
    throw QvError(eInvalidIndex);
  };
  sketch.draw = [](QvGiWorldDraw& draw) { line(draw, 1, QvGePoint3d(-10, 0, 0), QvGePoint3d(10, 0, 0)); };
  for (const bool cached : {true, false}) {
    SCOPED_TRACE(cached ? "cached" : "drawn directly");
    ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
    const QvSmartPtr<QvGsModel> model = cached ? bitmap.newModel() : nullptr;
    view->removeAllDrawables();
    view->addDrawable(&failing, model.get());
    view->addDrawable(&sketch, model.get());
    EXPECT_NO_THROW(bitmap.updateViews());
    EXPECT_EQ(pixel(bitmap, 30, 32), kRed);
    // Recorded, the line drawn before the failure goes with it.
    if (cached)
      EXPECT_EQ(pixel(bitmap, 30, 27), kWhite);
    view = nullptr;
    device = nullptr;
  }
}

TEST_F(GdiDeviceTest, ClippedViewsLeaveNoPixelOutsideTheirClip)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  sketch.draw = [](QvGiWorldDraw& draw) {
    square(draw, 3, -40, -40, 40, 40);
    line(draw, 1, QvGePoint3d(-40, -40, 0), QvGePoint3d(40, 40, 0));
  };
  // A clip region of two loops, the second inside the first: a frame.
  const std::int32_t sizes[] = {4, 4};
  const QvGePoint2d loops[] = {{8, 8}, {56, 8}, {56, 56}, {8, 56}, {24, 24}, {40, 24}, {40, 40}, {24, 40}};
  view->setClipRegion(2, sizes, loops);
  bitmap.updateViews();
  const auto inFrame = [](int x, int y) {
    const bool outer = x >= 8 && x < 56 && y >= 8 && y < 56;
    const bool inner = x >= 24 && x < 40 && y >= 24 && y < 40;
    return outer && !inner;
  };
  // Outside the clip nothing is drawn or cleared; inside, the square and the line.
  const auto drawnColor = [](COLORREF color) { return color == kGreen || color == kRed || color == kWhite; };
  std::vector<std::string> wrong =
      pixelsWhere(bitmap, [&](int x, int y, COLORREF color) { return inFrame(x, y) != drawnColor(color); });
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first " << wrong.front();
  EXPECT_EQ(pixel(bitmap, 12, 50), kGreen);
  EXPECT_EQ(pixel(bitmap, 50, 14), kRed);

  // A view on the lower left quarter of a new device draws nowhere else.
  view = nullptr;
  ExGsGDIBitmapVectorizeDevice& quarter = bitmapDevice();
  view->setNormalizedRect(QvGePoint2d(0, 0), QvGePoint2d(0.5, 0.5));
  quarter.updateViews();
  wrong = pixelsWhere(
      quarter, [](int x, int y, COLORREF color) { return (x >= 32 || y < 32) && (color == kGreen || color == kRed); });
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " drawn outside, first " << wrong.front();
  EXPECT_EQ(pixel(quarter, 10, 50), kGreen);
}

TEST_F(GdiDeviceTest, EveryRouteOfTheStagesReachesTheDevice)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  // A square in the plane z = 0 and a line in front of it at z = 20.
  sketch.draw = [](QvGiWorldDraw& draw) {
    square(draw, 5, -10, -10, 10, 10);
    line(draw, 1, QvGePoint3d(-30, 20, 20), QvGePoint3d(30, 20, 20));
  };
  const auto drawn = [&] {
    bitmap.invalidateAll();
    bitmap.updateViews();
    return std::pair{pixel(bitmap, 32, 32) == kBlue, pixel(bitmap, 32, 12) == kRed};
  };
  // Device pixels straight from the vectorizer.
  EXPECT_EQ(drawn(), std::pair(true, true));
  // A front plane at z = 10 takes the line away: eye coordinates into the clipper.
  view->setFrontClipOn(true);
  view->setFrontClipDistance(10);
  EXPECT_EQ(drawn(), std::pair(true, false));
  // Back to device pixels: the output is attached again and the view draws.
  view->setFrontClipOn(false);
  EXPECT_EQ(drawn(), std::pair(true, true));
  // Cached drawables: world coordinates through the first transform.
  QvSmartPtr<QvGsModel> model = bitmap.newModel();
  view->removeAllDrawables();
  view->addDrawable(&sketch, model.get());
  ASSERT_NE(view->cachedDrawableCount(), 0);
  EXPECT_EQ(drawn(), std::pair(true, true));
  view->removeAllDrawables();
  view->addDrawable(&sketch, nullptr);
  EXPECT_EQ(drawn(), std::pair(true, true));
  // Perspective: the camera at z = 100 sees the line at z = 20 larger, farther from the
  // centre, and the square about the centre.
  view->setCamera(QvGePoint3d(0, 0, 100), QvGePoint3d(), QvGeVector3d(0, 1, 0), 64, 64, 1);
  ASSERT_TRUE(view->usesPerspective());
  EXPECT_EQ(drawn().first, true);
  EXPECT_EQ(dynamic_cast<ExGDIVectorizeView&>(*view).perspectiveStage().isEnabled(), true);
}

TEST_F(GdiDeviceTest, EyeAndDevicePointsOfAViewportDrawingLandOnTheirPixels)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  // Eye coordinates are world coordinates less the target here.
  const QvGePoint3d target(100, 50, 0);
  view->setCamera(target + QvGeVector3d(0, 0, 100), target, QvGeVector3d(0, 1, 0), 64, 64, 0);
  sketch.drawPerViewport = [&](QvGiViewportDraw& draw) {
    QvGiViewport& viewport = draw.viewport();
    EXPECT_TRUE(viewport.cameraTarget().coincides(target));
    EXPECT_TRUE(
        multiplyMatrixPoint(viewport.modelToEyeTransform(), QvGePoint3d(90, 50, 0)).coincides(QvGePoint3d(-10, 0, 0)));
    draw.traitsInterface().setColorIndex(1);
    const QvGePoint3d eyeLine[] = {{-10, 0, 0}, {10, 0, 0}};
    draw.viewportGeometry().viewPolylineA(2, eyeLine);
    draw.traitsInterface().setColorIndex(5);
    draw.traitsInterface().setFillKind(kFillAlways);
    const QvGePoint3d pixelSquare[] = {{5, 5, 0}, {15, 5, 0}, {15, 15, 0}, {5, 15, 0}};
    draw.viewportGeometry().viewPolygonB(4, pixelSquare);
  };
  const auto drawn = [&] {
    bitmap.invalidateAll();
    bitmap.updateViews();
    return std::tuple{pixel(bitmap, 30, 32) == kRed, pixel(bitmap, 10, 10) == kBlue,
                      pixel(bitmap, 30, 28) == kWhite && pixel(bitmap, 10, 17) == kWhite};
  };
  // Every route of the view's stages: device pixels straight, eye coordinates into the
  // clipper of a front plane, and world coordinates recorded by a cache.
  EXPECT_EQ(drawn(), std::tuple(true, true, true));
  view->setFrontClipOn(true);
  view->setFrontClipDistance(10);
  EXPECT_EQ(drawn(), std::tuple(true, true, true));
  view->setFrontClipOn(false);
  QvSmartPtr<QvGsModel> model = bitmap.newModel();
  view->removeAllDrawables();
  view->addDrawable(&sketch, model.get());
  EXPECT_EQ(drawn(), std::tuple(true, true, true));
}

TEST_F(GdiDeviceTest, ADrawableThatClipsItselfDrawsOnlyInsideItsBoundaries)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  QvGiClipBoundary outer;
  outer.points = QvGePoint2dArray{QvGePoint2d(-10, -10), QvGePoint2d(10, 10)};
  QvGiClipBoundary inner;
  inner.points = QvGePoint2dArray{QvGePoint2d(0, -30), QvGePoint2d(30, -30), QvGePoint2d(30, 30), QvGePoint2d(0, 30)};
  sketch.draw = [&](QvGiWorldDraw& draw) {
    draw.worldGeometry().beginClipBoundary(outer);
    square(draw, 3, -30, -30, 30, 30);
    draw.worldGeometry().beginClipBoundary(inner);
    square(draw, 1, -30, -30, 30, 30);
    draw.worldGeometry().endClipBoundary();
    draw.worldGeometry().endClipBoundary();
    line(draw, 5, QvGePoint3d(-20, 20, 0), QvGePoint3d(20, 20, 0));
  };
  bitmap.updateViews();
  // World (x, y) is pixel (32 + x, 32 - y): green left of x = 0 and red right of it,
  // within x and y of ±10; the line after the boundaries is whole.
  EXPECT_EQ(pixel(bitmap, 27, 32), kGreen);
  EXPECT_EQ(pixel(bitmap, 37, 32), kRed);
  EXPECT_EQ(pixel(bitmap, 37, 25), kRed);
  EXPECT_EQ(pixel(bitmap, 13, 12), kBlue);
  EXPECT_EQ(pixel(bitmap, 51, 12), kBlue);
  const std::vector<std::string> outside = pixelsWhere(bitmap, [](int x, int y, COLORREF color) {
    const bool inBox = x >= 21 && x <= 43 && y >= 21 && y <= 43;
    return color != kWhite && !inBox && y != 12;
  });
  EXPECT_TRUE(outside.empty()) << outside.size() << " drawn outside, first " << outside.front();
}

TEST_F(GdiDeviceTest, AFilledPlaneIsFilledOnlyWhereItFacesTheViewer)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  const QvGePlane plane(QvGePoint3d(), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0));
  sketch.draw = [&](QvGiWorldDraw& draw) {
    QvGiSubEntityTraits& traits = draw.traitsInterface();
    QvGePlane kept;
    EXPECT_FALSE(traits.fillBasePlane(kept));
    traits.setFillBasePlane(&plane);
    EXPECT_TRUE(traits.fillBasePlane(kept));
    square(draw, 5, -20, -20, 20, 20);
  };
  const auto centreFilled = [&] {
    bitmap.invalidateAll();
    bitmap.updateViews();
    return pixel(bitmap, 32, 32) == kBlue;
  };
  EXPECT_TRUE(centreFilled());
  // Seen at 45 degrees the plane is drawn as its outline.
  view->setCamera(QvGePoint3d(0, -100, 100), QvGePoint3d(), QvGeVector3d(0, 1, 1), 64, 64, 0);
  EXPECT_FALSE(centreFilled());
}

TEST_F(GdiDeviceTest, DeviationIsHalfAPixelAtEveryZoom)
{
  bitmapDevice();
  const QvGiCommonDraw& draw = view->vectorizer();
  // 64 pixels over a field of 64 units: half a unit; each zoom in shrinks it as the pixel.
  double zoom = 1.0;
  for (const double factor : {1.0, 2.0, 4.0}) {
    view->scaleField(factor);
    zoom *= factor;
    EXPECT_DOUBLE_EQ(draw.deviationAt(1, QvGePoint3d(3, 4, 0)), 0.5 / zoom) << zoom;
  }
  EXPECT_EQ(errorCodeOf([&] { draw.deviationAt(5, QvGePoint3d()); }), eInvalidIndex);
}

TEST_F(GdiDeviceTest, SelectionDraggingAndClearing)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  const QvSmartPtr<QvRxDictionary> properties = bitmap.propertyDictionary();
  sketch.draw = [](QvGiWorldDraw& draw) { square(draw, 1, -10, -10, 10, 10); };
  // Dragging draws colours exclusive-or the background entry: red on white is cyan.
  properties->setItem(QvString(u"DrawDragging"), boolValue(true).get());
  bitmap.updateViews();
  EXPECT_EQ(pixel(bitmap, 32, 32), RGB(0, 255, 255));
  EXPECT_TRUE(dynamic_cast<ExGDIVectorizeView&>(*view).draggingActive());
  properties->setItem(QvString(u"DrawDragging"), boolValue(false).get());

  // A camera-change mode of 1 clears to the device background, 0 not at all.
  bitmap.setBackground(kGreen);
  view->setCameraChangeMode(1);
  sketch.draw = [](QvGiWorldDraw&) {};
  bitmap.invalidateAll();
  bitmap.updateViews();
  EXPECT_EQ(pixel(bitmap, 5, 5), kGreen);
  bitmap.setBackground(kBlue);
  view->setCameraChangeMode(0);
  bitmap.invalidateAll();
  bitmap.updateViews();
  EXPECT_EQ(pixel(bitmap, 5, 5), kGreen);
}

TEST_F(GdiDeviceTest, ScreenDevicePaintsItsWindow)
{
  const HWND window = CreateSurfaceWindow(48, 32);
  device = module->newDevice();
  auto& screen = dynamic_cast<ExGsScreenDevice<ExGsGDIVectorizeDevice>&>(*device);
  screen.setPalette(kPalette, std::uint32_t(std::size(kPalette)));
  screen.setOutputRect(GsDeviceRect{0, 32, 48, 0});
  view = screen.newView();
  screen.appendView(view.get());
  view->setCamera(QvGePoint3d(0, 0, 100), QvGePoint3d(), QvGeVector3d(0, 1, 0), 48, 32, 0);
  view->addDrawable(&sketch, nullptr);
  sketch.draw = [](QvGiWorldDraw& draw) { square(draw, 5, -8, -8, 8, 8); };
  const QvSmartPtr<QvRxDictionary> properties = screen.propertyDictionary();

  // Without a DC or a window there is nothing to draw on, at every update.
  EXPECT_EQ(errorCodeOf([&] { screen.updateViews(); }), eNotInitializedYet);
  EXPECT_EQ(errorCodeOf([&] { screen.updateViews(); }), eNotInitializedYet);

  // Given the window, the device takes the window's DC and paints through its back buffer.
  properties->setItem(QvString(u"WindowHWND"), intValue(std::int32_t(window)).get());
  screen.updateViews();
  EXPECT_TRUE(screen.tookDc());
  EXPECT_TRUE(screen.hasBackBuffer());
  EXPECT_EQ(variant(properties->itemByName(QvString(u"DPI"))).readInt32(), 96);
  ASSERT_TRUE(ShowWindow(window, SW_SHOW));
  ASSERT_TRUE(UpdateWindow(window));
  std::vector<std::uint32_t> shown;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(grabShownWindow(window, shown, width, height));
  ASSERT_EQ(width, 48);
  ASSERT_EQ(height, 32);
  EXPECT_EQ(shown[16 * 48 + 24], 0x0000FFu);
  EXPECT_EQ(shown[2 * 48 + 2], 0xFFFFFFu);
  EXPECT_EQ(shown[16 * 48 + 40], 0xFFFFFFu);

  // A second device on the same window takes a DC of its own; the given DC of a third is
  // used as it is and kept when the device goes.
  QvSmartPtr<QvGsDevice> second = module->newDevice();
  auto& other = dynamic_cast<ExGsScreenDevice<ExGsGDIVectorizeDevice>&>(*second);
  other.propertyDictionary()->setItem(QvString(u"WindowHWND"), intValue(std::int32_t(window)).get());
  other.setOutputRect(GsDeviceRect{0, 32, 48, 0});
  other.updateViews();
  EXPECT_TRUE(other.tookDc());
  EXPECT_NE(other.windowDc(), screen.windowDc());
  second = nullptr;
  GdiCanvas canvas(16, 16);
  {
    QvSmartPtr<QvGsDevice> third = module->newDevice();
    auto& given = dynamic_cast<ExGsScreenDevice<ExGsGDIVectorizeDevice>&>(*third);
    given.propertyDictionary()->setItem(QvString(u"WindowHDC"), intValue(std::int32_t(canvas.dc)).get());
    given.propertyDictionary()->setItem(QvString(u"WindowHWND"), intValue(std::int32_t(window)).get());
    given.setOutputRect(GsDeviceRect{0, 16, 16, 0});
    given.updateViews();
    EXPECT_FALSE(given.tookDc());
    EXPECT_EQ(given.windowDc(), canvas.dc);
  }
  EXPECT_EQ(SetPixel(canvas.dc, 0, 0, kRed), kRed);

  ShowWindow(window, SW_HIDE);
  view = nullptr;
  device = nullptr;
  DestroyWindow(window);
}

// An object that fills the rectangle it is given.
class Filler : public QvStaticRxObject<QvGiSelfGdiDrawable>
{
public:
  void drawIntoDc(QvGiCommonDraw*, HDC dc, const RECT& rect) const override
  {
    const RECT box{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                   std::max(rect.top, rect.bottom)};
    const HBRUSH brush = CreateSolidBrush(kGreen);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
  }
};

TEST_F(GdiDeviceTest, SelfDrawnObjectsAreDrawnOrRecordedAndPlayedBack)
{
  ExGsGDIBitmapVectorizeDevice& bitmap = bitmapDevice();
  Filler filler;
  // Through the viewport geometry of a per-viewport drawing.
  const auto drawFiller = [&](QvGiViewportDraw& draw) {
    draw.viewportGeometry().viewOwnerDraw(QvGePoint3d(-8, -8, 0), QvGeVector3d(16, 0, 0), QvGeVector3d(0, 16, 0),
                                          filler, false, true);
  };
  const auto frame = [&] {
    bitmap.invalidateAll();
    bitmap.updateViews();
    return std::pair{pixel(bitmap, 32, 32) == kGreen, pixel(bitmap, 20, 32) == kGreen};
  };
  // Drawn at once into the box the parallelogram covers, here from pixel 24 to 40.
  sketch.drawPerViewport = drawFiller;
  EXPECT_EQ(frame(), std::pair(true, false));
  // Not while drawing for highlighting.
  bitmap.propertyDictionary()->setItem(QvString(u"DrawSelection"), boolValue(true).get());
  EXPECT_EQ(frame(), std::pair(false, false));
  bitmap.propertyDictionary()->setItem(QvString(u"DrawSelection"), boolValue(false).get());

  // With cached drawables the cache records the object in world coordinates through the
  // view's metafile and plays it back where it belongs, in later frames without drawing
  // it again.
  const QvSmartPtr<QvGsModel> model = bitmap.newModel();
  view->removeAllDrawables();
  int draws = 0;
  sketch.drawPerViewport = [&](QvGiViewportDraw& draw) {
    ++draws;
    drawFiller(draw);
  };
  view->addDrawable(&sketch, model.get());
  EXPECT_EQ(frame(), std::pair(true, false));
  EXPECT_EQ(frame(), std::pair(true, false));
  EXPECT_EQ(draws, 1);
  view->removeAllDrawables();
}

// A drawing context that generates a plot, or asks to abort once told to.
class FrameContext : public QvStaticRxObject<QvGiContext>
{
public:
  bool isAborted() const override { return aborted; }
  bool isPlotGeneration() const override { return plot; }
  bool aborted = false;
  bool plot = false;
};

TEST_F(GdiDeviceTest, BackBufferFramesAreShownWholeOrNotAtAll)
{
  GdiCanvas canvas(32, 32);
  FrameContext context;
  const auto screenOn = [&](bool plot, bool doubleBuffer) {
    view = nullptr;
    device = module->newDevice();
    auto& screen = dynamic_cast<ExGsScreenDevice<ExGsGDIVectorizeDevice>&>(*device);
    const QvSmartPtr<QvRxDictionary> properties = screen.propertyDictionary();
    properties->setItem(QvString(u"WindowHDC"), intValue(std::int32_t(canvas.dc)).get());
    properties->setItem(QvString(u"DoubleBufferEnabled"), boolValue(doubleBuffer).get());
    context.plot = plot;
    context.aborted = false;
    screen.setDrawingContext(&context);
    screen.setPalette(kPalette, std::uint32_t(std::size(kPalette)));
    screen.setOutputRect(GsDeviceRect{0, 32, 32, 0});
    view = screen.newView();
    screen.appendView(view.get());
    view->setCamera(QvGePoint3d(0, 0, 100), QvGePoint3d(), QvGeVector3d(0, 1, 0), 32, 32, 0);
    view->addDrawable(&sketch, nullptr);
    canvas.fill(kWhite);
    return &screen;
  };
  // The square is drawn, then the context asks to abort.
  sketch.draw = [&](QvGiWorldDraw& draw) {
    square(draw, 5, -4, -4, 4, 4);
    context.aborted = true;
  };

  // An aborted frame stays in the back buffer: the DC shows nothing, and the view is
  // drawn again at the next update.
  ExGsGDIVectorizeDevice* screen = screenOn(false, true);
  screen->updateViews();
  EXPECT_TRUE(screen->hasBackBuffer());
  EXPECT_EQ(canvas.at(16, 16), kWhite);
  EXPECT_FALSE(screen->allViewsValid());
  sketch.draw = [&](QvGiWorldDraw& draw) { square(draw, 5, -4, -4, 4, 4); };
  context.aborted = false;
  screen->updateViews();
  EXPECT_EQ(canvas.at(16, 16), kBlue);
  EXPECT_TRUE(screen->allViewsValid());

  // For a plot, and without double buffering, frames go straight to the DC; without
  // double buffering every update draws every view again.
  for (const auto& [plot, doubleBuffer] : {std::pair{true, true}, std::pair{false, false}}) {
    screen = screenOn(plot, doubleBuffer);
    screen->updateViews();
    EXPECT_FALSE(screen->hasBackBuffer());
    EXPECT_EQ(screen->drawingDc(), canvas.dc);
    EXPECT_EQ(canvas.at(16, 16), kBlue);
    canvas.fill(kWhite);
    screen->updateViews();
    EXPECT_EQ(canvas.at(16, 16), doubleBuffer ? kWhite : kBlue);
  }
  view = nullptr;
  device = nullptr;
}

// The PDF module's devices and view: the same fixture on "WinGDIPDF".
class PdfDeviceTest : public GdiDeviceTest
{
protected:
  PdfDeviceTest()
      : GdiDeviceTest(u"WinGDIPDF")
  {
  }
  void TearDown() override
  {
    if (view)
      view->linetyper().inputSide().detachSource(tap);
    GdiDeviceTest::TearDown();
  }
  // A bitmap device as the fixture makes it, with a tap that sends primitives into the
  // view's conveyor as a drawable's geometry would.
  WinGDIPDFBitmapDevice& pdfBitmap(int width = 64, int height = 64)
  {
    if (view)
      view->linetyper().inputSide().detachSource(tap);
    WinGDIPDFBitmapDevice& bitmap = bitmapDevice<WinGDIPDFBitmapDevice>(width, height);
    view->linetyper().inputSide().attachSource(tap);
    return bitmap;
  }
  WinGDIPDFView& pdfView() { return dynamic_cast<WinGDIPDFView&>(*view); }
  // The picture cleared to black between frames (the PDF view never clears).
  static void clear(const WinGDIPDFBitmapDevice& bitmap)
  {
    const RECT all{0, 0, LONG(bitmap.pixelWidth()), LONG(bitmap.pixelHeight())};
    const HBRUSH black = CreateSolidBrush(kBlack);
    FillRect(bitmap.dibSection().dc(), &all, black);
    DeleteObject(black);
  }

  QvGiConveyorConnector tap;
};

// A 2 x 2 image of 24 bits: the left column red, the right one green.
class Swatch : public QvGiRasterImage
{
public:
  std::uint32_t pixelWidth() const override { return 2; }
  std::uint32_t pixelHeight() const override { return 2; }
  std::uint32_t colorDepth() const override { return 24; }
  std::uint32_t scanLinesAlignment() const override { return 4; }
  void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const override
  {
    if (firstRow + rowCount > 2)
      throw QvError_InvalidIndex();
    for (std::uint32_t r = 0; r < rowCount; ++r) {
      std::uint8_t* row = destination + r * scanLineSize();
      const std::uint8_t pixels[8] = {0, 0, 255, 0, 255, 0, 0, 0};
      std::copy(pixels, pixels + 8, row);
    }
  }
  QvRxObjectPtr cloneObject() const override
  {
    return QvRxObjectPtr(static_cast<QvRxObject*>(QvRxObjectImpl<Swatch>::createObject().get()));
  }
};

// The swatch's size in black and white, all of its pixels black.
class BlackBitonal : public Swatch
{
public:
  std::uint32_t colorDepth() const override { return 1; }
  std::uint32_t paletteCount() const override { return 2; }
  std::uint32_t paletteEntry(std::uint32_t index) const override { return index == 0 ? kBlack : kWhite; }
  void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const override
  {
    if (firstRow + rowCount > 2)
      throw QvError_InvalidIndex();
    std::fill(destination, destination + rowCount * scanLineSize(), std::uint8_t(0));
  }
};

TEST_F(PdfDeviceTest, BitonalImagesTakeTheColourOfTheirTraits)
{
  QvStaticRxObject<BlackBitonal> image;
  sketch.drawPerViewport = [&](QvGiViewportDraw& draw) {
    draw.traitsInterface().setColorIndex(1);
    draw.viewportGeometry().viewRasterImage(QvGePoint3d(-8, -8, 0), QvGeVector3d(8, 0, 0), QvGeVector3d(0, 8, 0),
                                            image, nullptr, 0, 0, 50, 50, 0);
  };
  // While dragging, the colour is taken exclusive-or the background entry.
  const struct
  {
    bool dragging;
    COLORREF drawn;
  } cases[] = {{false, kRed}, {true, kRed ^ kWhite}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.dragging);
    WinGDIPDFBitmapDevice& bitmap = pdfBitmap();
    bitmap.propertyDictionary()->setItem(QvString(u"DrawDragging"), boolValue(row.dragging).get());
    bitmap.updateViews();
    EXPECT_EQ(pixel(bitmap, 30, 34), row.drawn);
  }
}

TEST_F(PdfDeviceTest, TheModuleLoadsByNameAndMakesItsDevicesAndView)
{
  EXPECT_NE(dynamic_cast<WinGDIPDFModule*>(module), nullptr);
  // Its start holds the graphics system: its classes are registered.
  EXPECT_NE(QvGsViewImpl::classDescriptor(), nullptr);
  device = module->newDevice();
  EXPECT_NE(dynamic_cast<WinGDIPDFScreenDevice*>(device.get()), nullptr);
  const QvSmartPtr<QvGsDevice> bitmap = module->newBitmapDevice();
  EXPECT_NE(dynamic_cast<WinGDIPDFBitmapDevice*>(bitmap.get()), nullptr);
  EXPECT_EQ(dynamic_cast<QvGsBaseVectorizeDevice&>(*bitmap).module(), module);
  view = dynamic_cast<QvGsBaseVectorizeDevice&>(*device).newView();
  EXPECT_NE(dynamic_cast<WinGDIPDFView*>(view.get()), nullptr);

  // Hidden-line and shaded modes fall back to wireframe; the linetype stage stays on.
  const struct
  {
    std::int32_t mode;
    std::int32_t reads;
    std::int32_t kind;
  } modes[] = {{2, 1, 2}, {5, 1, 2}, {0, 0, 2}, {-1, -1, 7}, {1, 1, 2}};
  for (const auto& m : modes) {
    view->setRenderMode(m.mode);
    EXPECT_EQ(view->renderMode(), m.reads) << m.mode;
    EXPECT_EQ(view->regenerationKind(), m.kind) << m.mode;
    EXPECT_TRUE(view->linetyper().isEnabled()) << m.mode;
  }
}

TEST_F(PdfDeviceTest, PropertyTablesReadAndWriteEveryProperty)
{
  const std::vector<std::string> windowNames{"DoubleBufferEnabled", "DrawSelection", "DrawDragging",
                                             "WindowHDC",           "WindowHWND",    "DPI"};
  device = module->newDevice();
  auto& screen = dynamic_cast<WinGDIPDFScreenDevice&>(*device);
  const QvSmartPtr<QvRxDictionary> properties = screen.propertyDictionary();
  EXPECT_EQ(namesOf(*properties), windowNames);
  for (const char16_t* name : {u"DoubleBufferEnabled", u"DrawSelection", u"DrawDragging"}) {
    SCOPED_TRACE(QvString(name).toUtf8());
    const bool initial = variant(properties->itemByName(QvString(name))).readBool();
    EXPECT_EQ(variant(properties->setItem(QvString(name), boolValue(!initial).get())).readBool(), initial);
    EXPECT_EQ(variant(properties->itemByName(QvString(name))).readBool(), !initial);
  }
  EXPECT_TRUE(screen.selectionDrawing());
  EXPECT_TRUE(screen.draggingDrawing());
  // The module's devices have neither of the first module's drawing switches.
  for (const char16_t* name : {u"ClearScreen", u"EnableSoftwareHLR"}) {
    EXPECT_FALSE(properties->hasName(QvString(name)));
    EXPECT_EQ(errorCodeOf([&] { properties->setItem(QvString(name), boolValue(true).get()); }), eInvalidInput);
  }
  // Handles; "DPI" reads the DC or window and ignores writes.
  EXPECT_EQ(variant(properties->itemByName(QvString(u"DPI"))).readInt32(), 1);
  const HWND window = CreateSurfaceWindow(8, 8);
  properties->setItem(QvString(u"WindowHWND"), intValue(std::int32_t(window)).get());
  EXPECT_EQ(variant(properties->itemByName(QvString(u"WindowHWND"))).readInt32(), std::int32_t(window));
  EXPECT_EQ(variant(properties->itemByName(QvString(u"WindowHDC"))).readInt32(), 0);
  properties->setItem(QvString(u"DPI"), intValue(300).get());
  EXPECT_EQ(variant(properties->itemByName(QvString(u"DPI"))).readInt32(), 96);
  // A window alone gives no DC: the update draws nothing and raises nothing.
  screen.setOutputRect(GsDeviceRect{0, 8, 8, 0});
  view = screen.newView();
  screen.appendView(view.get());
  view->setCamera(QvGePoint3d(0, 0, 100), QvGePoint3d(), QvGeVector3d(0, 1, 0), 8, 8, 0);
  view->addDrawable(&sketch, nullptr);
  Filler filler;
  sketch.draw = [&](QvGiWorldDraw&) {
    dynamic_cast<WinGDIPDFView&>(*view).ownerDrawDc(QvGePoint3d(-2, -2, 0), QvGeVector3d(4, 0, 0),
                                                    QvGeVector3d(0, 4, 0), filler, false, true);
  };
  EXPECT_NO_THROW(screen.updateViews());
  EXPECT_EQ(screen.windowDc(), HDC(0));
  EXPECT_EQ(screen.geometry().dc(), HDC(0));
  // Given a DC, the device draws on it and keeps it when it goes.
  properties->setItem(QvString(u"DrawSelection"), boolValue(false).get());
  properties->setItem(QvString(u"DrawDragging"), boolValue(false).get());
  GdiCanvas canvas(8, 8);
  canvas.fill(kWhite);
  properties->setItem(QvString(u"WindowHDC"), intValue(std::int32_t(canvas.dc)).get());
  EXPECT_EQ(variant(properties->itemByName(QvString(u"WindowHDC"))).readInt32(), std::int32_t(canvas.dc));
  screen.invalidateAll();
  screen.updateViews();
  EXPECT_EQ(screen.geometry().dc(), canvas.dc);
  EXPECT_EQ(canvas.at(4, 4), kGreen);
  EXPECT_EQ(canvas.at(1, 1), kWhite);
  view = nullptr;
  device = nullptr;
  EXPECT_EQ(SetPixel(canvas.dc, 0, 0, kRed), kRed);
  DestroyWindow(window);

  // The bitmap device adds its picture and depth.
  device = module->newBitmapDevice();
  auto& bitmap = dynamic_cast<WinGDIPDFBitmapDevice&>(*device);
  const QvSmartPtr<QvRxDictionary> bitmapProperties = bitmap.propertyDictionary();
  std::vector<std::string> names = windowNames;
  names.insert(names.end(), {"RasterImage", "BitPerPixel"});
  EXPECT_EQ(namesOf(*bitmapProperties), names);
  bitmap.setOutputRect(GsDeviceRect{0, 0, 20, 10});
  EXPECT_EQ(bitmap.outputRect().y1, 10);
  bitmap.updateViews();
  const QvRxObjectPtr image = bitmapProperties->itemByName(QvString(u"RasterImage"));
  EXPECT_EQ(dynamic_cast<QvGiRasterImage*>(variant(image).readObject().get()), &bitmap);
  EXPECT_EQ(bitmap.pixelWidth(), 20u);
  EXPECT_EQ(bitmap.pixelHeight(), 10u);
  bitmapProperties->setItem(QvString(u"RasterImage"), image.get());
  EXPECT_EQ(variant(bitmapProperties->itemByName(QvString(u"BitPerPixel"))).readInt32(), 24);
  bitmapProperties->setItem(QvString(u"BitPerPixel"), intValue(8).get());
  EXPECT_TRUE(bitmap.paletteMode());
  bitmap.setPalette(kPalette, std::uint32_t(std::size(kPalette)));
  bitmap.updateViews();
  EXPECT_EQ(variant(bitmapProperties->itemByName(QvString(u"BitPerPixel"))).readInt32(), 8);
  ASSERT_EQ(bitmap.paletteCount(), 256u);
  EXPECT_EQ(bitmap.paletteEntry(1), kRed);
  EXPECT_EQ(bitmap.paletteEntry(200), 0u);
  // Sizes and depths a DIB section cannot take are refused before any view is drawn.
  bitmapProperties->setItem(QvString(u"BitPerPixel"), intValue(7).get());
  EXPECT_EQ(errorCodeOf([&] { bitmap.updateViews(); }), eInvalidInput);
  bitmapProperties->setItem(QvString(u"BitPerPixel"), intValue(24).get());
  bitmap.setOutputRect(GsDeviceRect{-2147483647 - 1, 0, 2147483647, 50});
  EXPECT_EQ(errorCodeOf([&] { bitmap.updateViews(); }), eInvalidInput);
}

TEST_F(PdfDeviceTest, OnlyRasterImagesAndSelfDrawnObjectsReachThePixels)
{
  WinGDIPDFBitmapDevice& bitmap = pdfBitmap();
  const QvSmartPtr<Swatch> swatch = QvRxObjectImpl<Swatch>::createObject();
  Filler filler;
  sketch.draw = [&](QvGiWorldDraw& draw) {
    // Vector geometry over the whole device: none of it is drawn.
    square(draw, 1, -32, -32, 32, 32);
    line(draw, 5, QvGePoint3d(-32, 0, 0), QvGePoint3d(32, 0, 0));
    draw.worldGeometry().drawCircle(QvGePoint3d(), 20, QvGeVector3d(0, 0, 1));
    // The image, 8 units a pixel, on world (-24, 8) to (-8, 24): pixels 8 to 24 across
    // and down.
    tap.target()->emitRasterImage(QvGePoint3d(-24, 8, 0), QvGeVector3d(8, 0, 0), QvGeVector3d(0, 8, 0), *swatch,
                                  nullptr, 0, 0, 50, 50, 0);
    // The object on world (8, -24) to (24, -8): pixels 40 to 56 across and down.
    pdfView().ownerDrawDc(QvGePoint3d(8, -24, 0), QvGeVector3d(16, 0, 0), QvGeVector3d(0, 16, 0), filler, false, true);
  };
  bitmap.updateViews();
  EXPECT_EQ(pixel(bitmap, 10, 16), kRed);
  EXPECT_EQ(pixel(bitmap, 21, 16), kGreen);
  EXPECT_EQ(pixel(bitmap, 48, 48), kGreen);
  const auto image = [](int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 24; };
  const auto object = [](int x, int y) { return x >= 40 && x < 56 && y >= 40 && y < 56; };
  const std::vector<std::string> wrong = pixelsWhere(bitmap, [&](int x, int y, COLORREF color) {
    if (image(x, y))
      return color != (x < 16 ? kRed : kGreen);
    if (object(x, y))
      return color != kGreen;
    return color != kBlack;
  });
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first " << wrong.front();

  // Drawing for highlighting leaves out the self-drawn object.
  clear(bitmap);
  bitmap.propertyDictionary()->setItem(QvString(u"DrawSelection"), boolValue(true).get());
  bitmap.invalidateAll();
  bitmap.updateViews();
  EXPECT_EQ(pixel(bitmap, 48, 48), kBlack);
  EXPECT_EQ(pixel(bitmap, 10, 16), kRed);
}

TEST_F(PdfDeviceTest, EveryFrameLeavesTheClipStackAsItFoundIt)
{
  WinGDIPDFBitmapDevice& bitmap = pdfBitmap();
  Filler filler;
  std::vector<std::size_t> depths;
  sketch.draw = [&](QvGiWorldDraw&) {
    depths.push_back(bitmap.geometry().clipDepth());
    pdfView().ownerDrawDc(QvGePoint3d(-1000, -1000, 0), QvGeVector3d(2000, 0, 0), QvGeVector3d(0, 2000, 0), filler,
                          false, true);
  };
  const auto frame = [&] {
    clear(bitmap);
    bitmap.invalidateAll();
    bitmap.updateViews();
    return bitmap.geometry().clipDepth();
  };
  // One view without clip loops: nothing to clip.
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(pixel(bitmap, 1, 1), kGreen);
  // Clip loops: the stage keeps the push and pop paired but does not clip.
  const std::int32_t sizes[] = {4};
  const QvGePoint2d loop[] = {{8, 8}, {56, 8}, {56, 56}, {8, 56}};
  view->setClipRegion(1, sizes, loop);
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(pixel(bitmap, 1, 1), kGreen);
  view->setClipRegion(0, nullptr, nullptr);
  // Two views: each draws clipped to its own rectangle, the left half and the lower
  // right quarter, and pops its clip at its end, in every frame.
  view->setNormalizedRect(QvGePoint2d(0, 0), QvGePoint2d(0.5, 1));
  const QvSmartPtr<QvGsBaseVectorizeView> second = bitmap.newView();
  bitmap.appendView(second.get());
  second->setNormalizedRect(QvGePoint2d(0.5, 0), QvGePoint2d(1, 0.5));
  second->setCamera(QvGePoint3d(0, 0, 100), QvGePoint3d(), QvGeVector3d(0, 1, 0), 32, 32, 0);
  second->addDrawable(&sketch, nullptr);
  for (int i = 0; i < 2; ++i) {
    depths.clear();
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(depths, (std::vector<std::size_t>{1, 1}));
  }
  const std::vector<std::string> wrong = pixelsWhere(bitmap, [](int x, int y, COLORREF color) {
    const bool drawn = x < 32 || y >= 32;
    return (color == kGreen) != drawn;
  });
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first " << wrong.front();
  bitmap.removeView(second.get());
}

TEST_F(PdfDeviceTest, RecordedFramesPlayBackAsTheyWereDrawn)
{
  const QvSmartPtr<Swatch> swatch = QvRxObjectImpl<Swatch>::createObject();
  Filler filler;
  int draws = 0;
  sketch.draw = [&](QvGiWorldDraw& draw) {
    ++draws;
    square(draw, 1, -20, -20, 20, 20);
    tap.target()->emitRasterImage(QvGePoint3d(-24, 8, 0), QvGeVector3d(8, 0, 0), QvGeVector3d(0, 8, 0), *swatch,
                                  nullptr, 0, 0, 50, 50, 0);
    pdfView().ownerDrawDc(QvGePoint3d(8, -24, 0), QvGeVector3d(16, 0, 0), QvGeVector3d(0, 16, 0), filler, false, true);
  };
  const auto picture = [&](WinGDIPDFBitmapDevice& bitmap) {
    clear(bitmap);
    bitmap.invalidateAll();
    bitmap.updateViews();
    EXPECT_EQ(bitmap.geometry().clipDepth(), 0u);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        pixels.push_back(pixel(bitmap, x, y));
    return pixels;
  };
  // Drawn straight, as the reference.
  const std::vector<COLORREF> direct = picture(pdfBitmap());
  ASSERT_EQ(direct[16 * 64 + 10], kRed);
  ASSERT_EQ(direct[48 * 64 + 48], kGreen);

  // Through the cache: the first frame records and plays back, later frames only play
  // back; every frame shows the same pixels.
  WinGDIPDFBitmapDevice& cached = pdfBitmap();
  const QvSmartPtr<QvGsModel> model = cached.newModel();
  view->removeAllDrawables();
  view->addDrawable(&sketch, model.get());
  draws = 0;
  EXPECT_EQ(picture(cached), direct);
  EXPECT_EQ(picture(cached), direct);
  EXPECT_EQ(draws, 1);
  view->removeAllDrawables();
}

} // namespace
