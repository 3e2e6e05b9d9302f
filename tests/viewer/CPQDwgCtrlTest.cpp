#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DwgCtrlTestSupport.h"
#include "geometry/QvGePoint3d.h"
#include "viewer/ColorIndexValues.h"
#include "viewer/RegistrySettings.h"
#include "WidgetTestSupport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

// The drawing control over whole sample drawings: what it shows is what the bitmap
// device draws for the same layout and view, and the view commands move the view by
// the amounts they promise.

namespace {

const char* const kSamples[] = {"example_2000.dwg", "sample_2000.dwg", "example_2007.dwg", "example_2018.dxf"};

// The window pixel of a drawing point, unrounded enough for the tests: the control's
// own conversion.
POINT pixelOf(const CPQDwgCtrl& control, const QvGePoint3d& point)
{
  return control.worldToWindow(point);
}

void expectPixelNear(POINT actual, double x, double y, const char* what)
{
  EXPECT_NEAR(actual.x, x, 1.0) << what;
  EXPECT_NEAR(actual.y, y, 1.0) << what;
}

TEST_F(DwgCtrlTest, ShowsEachSampleAsTheBitmapDeviceDrawsIt)
{
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    CPQDwgCtrl control;
    place(control);
    ASSERT_EQ(control.OpenDwg(samplePath(name)), 1);
    EXPECT_EQ(control.drawingPath(), samplePath(name));
    ASSERT_TRUE(control.activeView());
    const Picture shown = shownPicture(control);
    const Picture expected = bitmapPicture(control);
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.height, kHeight);
    EXPECT_GT(expected.countOther(0), 300);
    EXPECT_LE(shown.differences(expected), kWidth * kHeight / 200);

    // Fitted to the extents: the drawn pixels reach to within a small margin of an edge
    // pair (the drawing's aspect decides which), and never past the window.
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (shown.at(x, y) != 0) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    const int horizontalMargin = std::max(left, kWidth - 1 - right);
    const int verticalMargin = std::max(top, kHeight - 1 - bottom);
    EXPECT_LE(std::min(horizontalMargin, verticalMargin), 12) << left << " " << right << " " << top << " " << bottom;
  }
}

// The first frame measures the fit while it records the drawing: on every sample that
// opens it fits as the fit to extents, which measures in a pass of its own, and it times
// the redraw after the fit for the pans.
TEST_F(DwgCtrlTest, TheFirstFrameFitsEverySampleAsZoomExtentsDoes)
{
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sampleFile("")))
    if (entry.path().extension() == ".dwg" || entry.path().extension() == ".dxf" || entry.path().extension() == ".dxfb")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  int opened = 0;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    CPQDwgCtrl control;
    place(control);
    if (control.OpenDwg(QString::fromStdString(file.string())) != 1)
      continue;
    ++opened;
    auto* view = dynamic_cast<QvGsBaseVectorizeView*>(control.activeView());
    ASSERT_TRUE(view);
    const double width = view->viewFieldWidth();
    const double height = view->viewFieldHeight();
    const QvGePoint3d target = view->cameraTarget();
    const double redrawTime = control.extentsTime();
    // A drawing without extents (a point, lines without end) is not fitted and pans on release.
    EXPECT_EQ(control.fitToExtents() == 1, redrawTime > 0.0);
    const double tolerance = 1e-9 * view->viewFieldWidth();
    EXPECT_NEAR(width, view->viewFieldWidth(), tolerance);
    EXPECT_NEAR(height, view->viewFieldHeight(), tolerance);
    EXPECT_NEAR(target.distance(view->cameraTarget()), 0.0, tolerance);
  }
  EXPECT_GT(opened, 120);
}

// A control without a size draws no first frame: the fit that frame was to measure is not
// left waiting for a later one, and the drawing shows once the control is shown.
TEST_F(DwgCtrlTest, AControlWithoutASizeOpensADrawingAndShowsItLater)
{
  CPQDwgCtrl control;
  control.resize(0, 0);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  auto* view = dynamic_cast<QvGsBaseVectorizeView*>(control.activeView());
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->fitsWhenRecorded());
  place(control);
  EXPECT_GT(shownPicture(control).countOther(0), 300);
}

TEST_F(DwgCtrlTest, ZoomAndPanMoveTheViewByTheirAmounts)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  const double cx = kWidth / 2.0;
  const double cy = kHeight / 2.0;
  const QvGePoint3d point = control.windowToWorld(100, 80);
  expectPixelNear(pixelOf(control, point), 100, 80, "round trip");

  control.zoomIn();
  expectPixelNear(pixelOf(control, point), cx + 2 * (100 - cx), cy + 2 * (80 - cy), "zoom in");
  control.zoomOut();
  expectPixelNear(pixelOf(control, point), 100, 80, "zoom out");
  control.panByPixels(30, -20);
  expectPixelNear(pixelOf(control, point), 130, 60, "pan");
  control.panByPixels(-30, 20);

  // The wheel zooms about the cursor: the point under it stays, others scale about it.
  const QPoint cursor(200, 150);
  const QPoint screen = control.mapToGlobal(cursor);
  const QvGePoint3d underCursor = control.windowToWorld(cursor.x(), cursor.y());
  const struct
  {
    int delta;
    double factor;
  } notches[] = {{120, 1.333}, {100, 1.0}, {-100, 1.0}, {-120, 0.75}};
  for (const auto& notch : notches) {
    SCOPED_TRACE(notch.delta);
    const POINT before = pixelOf(control, point);
    control.zoomByWheel(screen.x(), screen.y(), notch.delta);
    expectPixelNear(pixelOf(control, underCursor), cursor.x(), cursor.y(), "under the cursor");
    expectPixelNear(pixelOf(control, point), cursor.x() + notch.factor * (before.x - cursor.x()),
                    cursor.y() + notch.factor * (before.y - cursor.y()), "scaled about the cursor");
    EXPECT_FALSE(control.wheelBusy());
  }
  // Points far beyond the window stay within the 32-bit pixel range.
  const POINT far = pixelOf(control, QvGePoint3d(1e300, -1e300, 0.0));
  EXPECT_EQ(far.x, INT_MAX);
  EXPECT_EQ(far.y, INT_MAX);
  // Outside the window the wheel does nothing.
  const POINT before = pixelOf(control, point);
  const QPoint outside = control.mapToGlobal(QPoint(kWidth + 5, 10));
  control.zoomByWheel(outside.x(), outside.y(), 120);
  expectPixelNear(pixelOf(control, point), before.x, before.y, "outside");

  // Zoom to extents frames the drawing again as the open did.
  control.zoomExtents();
  expectPixelNear(pixelOf(control, point), 100, 80, "extents");
  EXPECT_EQ(control.services().mode, ViewerServices::kModeNone);
  EXPECT_NE(control.services().commandActive, 0);
}

TEST_F(DwgCtrlTest, ZoomWindowFitsTheSmallerRatio)
{
  CPQDwgCtrl control;
  place(control, 200, 200);
  ASSERT_EQ(control.OpenDwg(samplePath("sample_2000.dwg")), 1);
  const QvGePoint3d corner = control.windowToWorld(40, 80);
  const QvGePoint3d opposite = control.windowToWorld(120, 120);
  // Too small: nothing.
  EXPECT_EQ(control.zoomToWindowRect(RECT{40, 80, 43, 120}), 0);
  EXPECT_EQ(control.zoomToWindowRect(RECT{40, 80, 120, 83}), 0);
  expectPixelNear(pixelOf(control, corner), 40, 80, "unchanged");
  // A window twice as wide as high on a square view zooms by the width ratio, 2.5, and
  // centres it; corners given in any order.
  EXPECT_EQ(control.zoomToWindowRect(RECT{120, 120, 40, 80}), 1);
  expectPixelNear(pixelOf(control, corner), 0, 50, "first corner");
  expectPixelNear(pixelOf(control, opposite), 200, 150, "second corner");
}

TEST_F(DwgCtrlTest, FailedOpensLeaveTheDrawingShown)
{
  CPQDwgCtrl control;
  place(control);
  const std::string damaged = m_user.write("damaged.dwg", std::string("AC1015") + std::string(400, '\x5a'));
  // With no drawing before, the window stays empty and the view commands have nothing to
  // act on.
  EXPECT_EQ(control.OpenDwg(QString::fromStdString(damaged)), 0);
  EXPECT_FALSE(control.lastOpenError().isEmpty());
  EXPECT_FALSE(control.database());
  EXPECT_TRUE(control.drawingPath().isEmpty());
  EXPECT_EQ(shownPicture(control).countOther(0), 0);
  control.zoomIn();
  control.zoomExtents();
  control.panByPixels(5, 5);
  EXPECT_FALSE(control.activeView());

  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  control.zoomIn();
  control.panByPixels(30, -20);
  const QvDbDatabase* database = control.database();
  const QvGsDevice* helper = control.screenLayoutHelper();
  const QString layout = control.layoutName();
  const QvGePoint3d point = control.windowToWorld(100, 80);
  const Picture shown = shownPicture(control);
  ASSERT_GT(shown.countOther(0), 100);
  const struct
  {
    std::string path;
    bool dwf;
  } failures[] = {{damaged, false},
                  {m_user.file("missing.dwg"), false},
                  // A package without its archive cannot be read and says so.
                  {m_user.write("plan.dwf", "(DWF V06.00)"), true}};
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.path);
    const QString path = QString::fromStdString(failure.path);
    EXPECT_EQ(failure.dwf ? control.ImportDwf(path) : control.OpenDwg(path), 0);
    // The reason is kept for the caller to show.
    EXPECT_FALSE(control.lastOpenError().isEmpty());
    EXPECT_EQ(control.database(), database);
    EXPECT_EQ(control.screenLayoutHelper(), helper);
    EXPECT_EQ(control.drawingPath(), samplePath("example_2000.dwg"));
    EXPECT_EQ(control.layoutName(), layout);
    expectPixelNear(pixelOf(control, point), 100, 80, "view kept");
    EXPECT_EQ(shownPicture(control).differences(shown), 0);
  }
  // The window stays usable.
  ASSERT_EQ(control.OpenDwg(samplePath("sample_2000.dwg")), 1);
  EXPECT_TRUE(control.lastOpenError().isEmpty());
  EXPECT_GT(shownPicture(control).countOther(0), 300);
}

}

namespace {

TEST_F(DwgCtrlTest, DragsPanOnlyPastFivePixels)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  const QvGePoint3d point = control.windowToWorld(100, 80);
  control.startPan();
  EXPECT_EQ(control.services().mode, ViewerServices::kModePan);
  EXPECT_EQ(control.cursor().shape(), Qt::OpenHandCursor);
  // Slow redraws: the drag shows a rubber band and pans once on release.
  control.setExtentsTime(0.0);
  const struct
  {
    Qt::MouseButton button;
    int dx;
    int dy;
    bool pans;
  } drags[] = {{Qt::LeftButton, 5, -5, false}, {Qt::LeftButton, 6, 0, true}, {Qt::LeftButton, 0, -6, true},
               {Qt::MiddleButton, -5, 5, false}, {Qt::MiddleButton, -7, 3, true}};
  for (const auto& drag : drags) {
    SCOPED_TRACE(testing::Message() << drag.button << " " << drag.dx << " " << drag.dy);
    const POINT before = pixelOf(control, point);
    const Picture still = shownPicture(control);
    sendMouse(&control, QEvent::MouseButtonPress, QPoint(150, 120), drag.button);
    sendMouse(&control, QEvent::MouseMove, QPoint(150 + drag.dx, 120 + drag.dy), drag.button);
    // The band is drawn over the picture, not into the view.
    expectPixelNear(pixelOf(control, point), before.x, before.y, "while dragging");
    sendMouse(&control, QEvent::MouseButtonRelease, QPoint(150 + drag.dx, 120 + drag.dy), drag.button);
    const double shift = drag.pans ? 1.0 : 0.0;
    expectPixelNear(pixelOf(control, point), before.x + shift * drag.dx, before.y + shift * drag.dy, "after");
    if (!drag.pans) {
      EXPECT_EQ(shownPicture(control).differences(still), 0) << "the band is taken off again";
    }
  }
  // The middle button leaves no view mode behind.
  EXPECT_EQ(control.services().mode, ViewerServices::kModeNone);
  EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor);

  // Fast redraws: the middle drag pans at every move.
  control.setExtentsTime(0.1);
  const POINT before = pixelOf(control, point);
  sendMouse(&control, QEvent::MouseButtonPress, QPoint(150, 120), Qt::MiddleButton);
  sendMouse(&control, QEvent::MouseMove, QPoint(153, 122), Qt::MiddleButton);
  expectPixelNear(pixelOf(control, point), before.x + 3, before.y + 2, "live");
  sendMouse(&control, QEvent::MouseMove, QPoint(160, 122), Qt::MiddleButton);
  sendMouse(&control, QEvent::MouseButtonRelease, QPoint(160, 122), Qt::MiddleButton);
  expectPixelNear(pixelOf(control, point), before.x + 10, before.y + 2, "released");

  // The left button pans live in pan mode; a drag that did not pan live pans on
  // release, also at exactly the limit of 0.51 seconds.
  control.startPan();
  for (const double seconds : {0.1, 0.51}) {
    SCOPED_TRACE(seconds);
    control.setExtentsTime(seconds);
    const POINT start = pixelOf(control, point);
    sendMouse(&control, QEvent::MouseButtonPress, QPoint(150, 120));
    sendMouse(&control, QEvent::MouseMove, QPoint(140, 130), Qt::LeftButton);
    const POINT moved = pixelOf(control, point);
    EXPECT_EQ(moved.x - start.x, seconds < 0.51 ? -10 : 0);
    sendMouse(&control, QEvent::MouseButtonRelease, QPoint(140, 130));
    expectPixelNear(pixelOf(control, point), start.x - 10, start.y + 10, "released");
  }
}

TEST_F(DwgCtrlTest, ZoomWindowDragAndDragPanStep)
{
  CPQDwgCtrl control;
  place(control, 200, 200);
  ASSERT_EQ(control.OpenDwg(samplePath("sample_2000.dwg")), 1);
  const QvGePoint3d corner = control.windowToWorld(40, 80);
  control.startZoomWindow();
  EXPECT_EQ(control.pendingOperation(), 4);
  sendMouse(&control, QEvent::MouseButtonPress, QPoint(40, 80));
  sendMouse(&control, QEvent::MouseMove, QPoint(120, 120), Qt::LeftButton);
  sendMouse(&control, QEvent::MouseButtonRelease, QPoint(120, 120));
  expectPixelNear(pixelOf(control, corner), 0, 50, "zoomed");
  EXPECT_EQ(control.pendingOperation(), -1);
  // The command stays armed.
  EXPECT_NE(control.services().commandActive, 0);
  EXPECT_EQ(control.services().mode, ViewerServices::kModeZoomWindow);

  // A step without movement still redraws and forgets the pending zoom window.
  control.startZoomWindow();
  const POINT before = pixelOf(control, corner);
  control.setDragPoints(POINT{60, 60}, POINT{60, 60});
  control.dragPanStep();
  EXPECT_EQ(control.pendingOperation(), -1);
  expectPixelNear(pixelOf(control, corner), before.x, before.y, "no movement");
  control.setDragPoints(POINT{60, 60}, POINT{52, 71});
  control.dragPanStep();
  expectPixelNear(pixelOf(control, corner), before.x - 8, before.y + 11, "step");
  // The step leaves the command state alone.
  EXPECT_EQ(control.services().mode, ViewerServices::kModeZoomWindow);
  EXPECT_NE(control.services().commandActive, 0);
}

TEST_F(DwgCtrlTest, SwitchingALayerOffTakesItsPixels)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  const Picture all = shownPicture(control);
  // Some layer of the drawing holds visible entities: switched off (by its name in
  // another letter case) it takes pixels away, switched on it gives them back.
  std::vector<QString> names;
  {
    const QvSmartPtr<QvDbSymbolTable> table(control.database()->layerTableId().openObjectOrThrow(kForRead));
    for (const QvDbObjectId& id : table->recordIds())
      names.push_back(QString::fromStdU16String(
          QvSmartPtr<QvDbSymbolTableRecord>(id.openObjectOrThrow(kForRead))->getName().toStdU16()));
  }
  ASSERT_GT(names.size(), 1u);
  int layersWithPixels = 0;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    control.setLayerOnByName(name.toUpper(), false);
    const Picture off = shownPicture(control);
    if (off.countOther(0) < all.countOther(0))
      ++layersWithPixels;
    EXPECT_LE(off.countOther(0), all.countOther(0));
    control.setLayerOnByName(name.toLower(), true);
    control.setLayerOnByName(name, true);
    EXPECT_EQ(shownPicture(control).differences(all), 0);
  }
  EXPECT_GT(layersWithPixels, 0);
  // An unknown name changes nothing.
  control.setLayerOnByName(QStringLiteral("no such layer"), false);
  EXPECT_EQ(shownPicture(control).differences(all), 0);
}

TEST_F(DwgCtrlTest, BackgroundChoosesThePalette)
{
  CPQDwgCtrl control;
  place(control);
  // Without a drawing the background is not changed.
  control.setBackgroundColor(0x808080);
  EXPECT_EQ(control.getBackgroundColor(), 0u);
  ASSERT_EQ(control.OpenDwg(samplePath("sample_2000.dwg")), 1);
  const auto palette = [&control] {
    return dynamic_cast<QvGsLayoutHelper&>(*control.screenLayoutHelper()).underlyingDevice()->palette();
  };
  const struct
  {
    COLORREF background;
    std::uint32_t index7;
  } cases[] = {{0x808080, 0x000000}, {0x7F7F7F, 0xFFFFFF}, {0x7F7F80, 0x000000}, {0xFFFFFF, 0x000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background);
    control.setBackgroundColor(c.background);
    EXPECT_EQ(control.getBackgroundColor(), c.background);
    ASSERT_EQ(palette().size(), 256u);
    EXPECT_EQ(palette()[7], c.index7);
    EXPECT_EQ(dynamic_cast<QvGsLayoutHelper&>(*control.screenLayoutHelper()).background(), c.background);
    const Picture shown = shownPicture(control);
    // The window is cleared with the palette's first entry: white on light, black on dark.
    EXPECT_EQ(shown.at(0, 0), c.index7 ^ 0xFFFFFF);
    EXPECT_EQ(shown.differences(bitmapPicture(control)), 0);
  }
  // The same colour again rebuilds nothing.
  const QvGsDevice* helper = control.screenLayoutHelper();
  control.setBackgroundColor(0xFFFFFF);
  EXPECT_EQ(control.screenLayoutHelper(), helper);

  // Monochrome: white background, every colour black, whatever the background.
  control.setBackgroundColor(0x000000);
  control.toggleMonochrome();
  EXPECT_TRUE(control.monochromeDisplay());
  EXPECT_EQ(palette()[0], 0xFFFFFFu);
  for (int index = 1; index < 256; ++index)
    EXPECT_EQ(palette()[std::size_t(index)], 0u) << index;
  const Picture mono = shownPicture(control);
  int black = 0;
  for (std::uint32_t pixel : mono.pixels) {
    EXPECT_TRUE(pixel == 0 || pixel == 0xFFFFFF) << pixel;
    black += pixel == 0 ? 1 : 0;
  }
  EXPECT_GT(black, 300);
  EXPECT_LT(black, kWidth * kHeight / 2);
  control.toggleMonochrome();
  EXPECT_EQ(palette()[7], 0xFFFFFFu);
  EXPECT_EQ(shownPicture(control).at(0, 0), 0u);
}

// Gradient fills and true colours bypass the palette: in monochrome they still lose
// their colour, gradients to their greys.
TEST_F(DwgCtrlTest, MonochromeLeavesNoColourInGradientFills)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2004/HatchG.dwg")), 1);
  const auto coloured = [](std::uint32_t pixel) {
    return (pixel & 0xFF) != ((pixel >> 8) & 0xFF) || (pixel & 0xFF) != ((pixel >> 16) & 0xFF);
  };
  const Picture colour = shownPicture(control);
  ASSERT_GT(std::count_if(colour.pixels.begin(), colour.pixels.end(), coloured), 1000);

  control.toggleMonochrome();
  const Picture mono = shownPicture(control);
  EXPECT_EQ(std::count_if(mono.pixels.begin(), mono.pixels.end(), coloured), 0);
  // The gradients keep their shading as greys between black and white.
  const auto greys = std::count_if(mono.pixels.begin(), mono.pixels.end(),
                                   [](std::uint32_t pixel) { return pixel != 0 && pixel != 0xFFFFFF; });
  EXPECT_GT(greys, 1000);

  // Switched back, the colours return.
  control.toggleMonochrome();
  const Picture back = shownPicture(control);
  EXPECT_GT(std::count_if(back.pixels.begin(), back.pixels.end(), coloured), 1000);
}

TEST_F(DwgCtrlTest, GrowingTheWindowKeepsTheVisiblePart)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2007.dwg")), 1);
  const QvGePoint3d centre = control.windowToWorld(kWidth / 2.0, kHeight / 2.0);
  const QvGsDevice* helper = control.screenLayoutHelper();
  // Shrinking keeps the device.
  control.resize(kWidth - 40, kHeight - 40);
  EXPECT_EQ(control.screenLayoutHelper(), helper);
  EXPECT_EQ(control.deviceWidth(), kWidth);
  // A window without area leaves the device alone.
  control.resize(0, kHeight);
  EXPECT_EQ(control.screenLayoutHelper(), helper);
  // Growing rebuilds it and keeps the centre of what was seen.
  control.resize(kWidth + 80, kHeight + 60);
  EXPECT_NE(control.screenLayoutHelper(), helper);
  EXPECT_EQ(control.deviceWidth(), kWidth + 80);
  EXPECT_EQ(control.deviceHeight(), kHeight + 60);
  const POINT moved = pixelOf(control, centre);
  EXPECT_NEAR(moved.x, (kWidth + 80) / 2.0, 2.0);
  EXPECT_NEAR(moved.y, (kHeight + 60) / 2.0, 2.0);
  const Picture shown = shownPicture(control);
  EXPECT_EQ(shown.width, kWidth + 80);
  EXPECT_LE(shown.differences(bitmapPicture(control)), shown.width * shown.height / 200);
}

}

namespace {

TEST_F(DwgCtrlTest, DestructionWritesOnlyTheUserSettings)
{
  {
    CPQDwgCtrl control;
    EXPECT_EQ(CPQDwgCtrl::getActiveDwgCtrl(), &control);
    control.settings().printScale = 0.5;
    control.services().penWidths().set(3, 1.25);
    ASSERT_EQ(control.OpenDwg(samplePath("sample_2000.dwg")), 1);
    control.setBackgroundColor(0xFFFFFF);
  }
  EXPECT_FALSE(CPQDwgCtrl::getActiveDwgCtrl());
  ViewerSettings read;
  ColorIndexValues widths;
  readSettingsFile(settingsFilePath(), read, widths);
  EXPECT_EQ(read.printScale, 0.5);
  EXPECT_EQ(widths.value(3), 1.25);
  EXPECT_EQ(loadBackgroundSetting(), 0xFFFFFFu);
  EXPECT_TRUE(std::filesystem::is_empty(m_machine.path()));
  // The next control starts on the stored background.
  CPQDwgCtrl next;
  EXPECT_EQ(next.getBackgroundColor(), 0xFFFFFFu);
}

}

namespace {

// An update that fails is not shown; the view command's flag is -1 after it.
TEST_F(DwgCtrlTest, APaintErrorSetsTheViewCommandFlag)
{
  CPQDwgCtrl control;
  control.resize(kWidth, kHeight);
  // A device whose window is gone cannot draw: every update throws.
  DestroyWindow(control.surfaceWindow());
  ASSERT_EQ(control.OpenDwg(samplePath("sample_2000.dwg")), 1);
  control.startPan();
  EXPECT_EQ(control.services().commandActive, 1);
  control.show();
  control.repaint();
  EXPECT_EQ(control.services().commandActive, -1);
  EXPECT_EQ(control.services().mode, ViewerServices::kModePan);
}

// An error after the screen device was made ends the set-up and keeps the device: a
// paper layout whose sheet record names no layout.
TEST_F(DwgCtrlTest, AnErrorAfterTheDeviceIsMadeKeepsTheDevice)
{
  CPQDwgCtrl control;
  control.resize(kWidth, kHeight);
  ASSERT_EQ(control.OpenDwg(samplePath("sample_2000.dwg")), 1);
  QvDbDatabase* database = control.database();
  database->databaseImpl()->header().TILEMODE = 0;
  const QvSmartPtr<QvDbBlockTableRecord> sheet(database->paperSpaceRecordId().openObjectOrThrow(kForWrite));
  sheet->setLinkedLayoutId(QvDbObjectId());
  control.SetupDevice(1);
  ASSERT_NE(control.screenLayoutHelper(), nullptr);
  EXPECT_EQ(control.layoutHelper(), nullptr);
  control.show();
  control.repaint();
  EXPECT_EQ(control.services().commandActive, 0);
}

}
