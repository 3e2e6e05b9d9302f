#include "DwgCtrlTestSupport.h"
#include "geometry/QvGePoint3d.h"

#include <cmath>
#include <string>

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
  // Outside the window the wheel does nothing.
  const POINT before = pixelOf(control, point);
  const QPoint outside = control.mapToGlobal(QPoint(kWidth + 5, 10));
  control.zoomByWheel(outside.x(), outside.y(), 120);
  expectPixelNear(pixelOf(control, point), before.x, before.y, "outside");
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

TEST_F(DwgCtrlTest, FailedOpensLeaveTheBackground)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  EXPECT_GT(shownPicture(control).countOther(0), 300);
  const std::string damaged = m_user.write("damaged.dwg", std::string("AC1015") + std::string(400, '\x5a'));
  for (const std::string& path : {damaged, m_user.file("missing.dwg")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(control.OpenDwg(QString::fromStdString(path)), 0);
    EXPECT_FALSE(control.database());
    EXPECT_FALSE(control.screenLayoutHelper());
    EXPECT_EQ(shownPicture(control).countOther(0), 0);
    // The view commands have nothing to act on.
    control.zoomIn();
    control.zoomExtents();
    control.panByPixels(5, 5);
    EXPECT_FALSE(control.activeView());
  }
  // The window stays usable.
  ASSERT_EQ(control.OpenDwg(samplePath("sample_2000.dwg")), 1);
  EXPECT_GT(shownPicture(control).countOther(0), 300);
}

}
