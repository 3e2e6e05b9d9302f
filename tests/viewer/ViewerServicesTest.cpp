#include "platform/win32/WinGdi.h"
#include "services/QvDatabaseToolkit.h"
#include "viewer/ViewerServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The surface's pixels, top-down, 0x00RRGGBB.
std::vector<std::uint32_t> pixelsOf(HWND window)
{
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  const auto* bits = static_cast<const std::uint8_t*>(surfaceWindowBits(window, &width, &height, &rowBytes));
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* pixel = bits + std::size_t(y) * std::size_t(rowBytes) + 4 * std::size_t(x);
      pixels.push_back(std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0]);
    }
  return pixels;
}

TEST(ViewerServicesTest, HoldersStartAndStopTheToolkit)
{
  {
    ViewerServices first;
    EXPECT_TRUE(databaseModuleObject());
    {
      ViewerServices second;
      EXPECT_EQ(&second.hostServices(), &first.hostServices());
    }
    EXPECT_TRUE(databaseModuleObject());
    EXPECT_EQ(first.penWidths().value(255), 0.4);
  }
  EXPECT_FALSE(databaseModuleObject());
}

TEST(ViewerServicesTest, DrawModesPushAndPop)
{
  ViewerServices services;
  EXPECT_EQ(services.mode, ViewerServices::kModeNone);
  EXPECT_EQ(services.commandActive, 0);
  services.pushDrawMode(ViewerServices::kModePan);
  services.pushDrawMode(ViewerServices::kModeZoomIn);
  EXPECT_EQ(services.mode, ViewerServices::kModeZoomIn);
  services.popDrawMode();
  EXPECT_EQ(services.mode, ViewerServices::kModePan);
}

TEST(ViewerServicesTest, RubberBandsInvertAndEraseThemselves)
{
  ViewerServices services;
  const HWND window = CreateSurfaceWindow(40, 30);
  const HDC dc = GetDC(window);
  const std::vector<std::uint32_t> blank = pixelsOf(window);
  // Not tracking: nothing is drawn.
  services.mode = ViewerServices::kModeZoomWindow;
  services.drawRubberBand(dc, 5, 5, 30, 20);
  EXPECT_EQ(pixelsOf(window), blank);
  services.tracking = 1;
  for (int mode : {ViewerServices::kModeZoomWindow, ViewerServices::kModePan}) {
    SCOPED_TRACE(mode);
    services.mode = mode;
    services.firstMove = 1;
    services.drawRubberBand(dc, 5, 5, 30, 20);
    const std::vector<std::uint32_t> first = pixelsOf(window);
    int inverted = 0;
    for (std::uint32_t pixel : first) {
      EXPECT_TRUE(pixel == 0 || pixel == 0xFFFFFF);
      inverted += pixel == 0xFFFFFF ? 1 : 0;
    }
    // A dotted band: about half of its pixels are the pen's gaps.
    EXPECT_GT(inverted, 10);
    EXPECT_EQ(services.firstMove, 0);
    EXPECT_EQ(services.lastPoint.x, 30);
    // The next move takes the previous band off first.
    services.drawRubberBand(dc, 5, 5, 12, 25);
    services.eraseRubberBand(dc, 5, 5);
    EXPECT_EQ(pixelsOf(window), blank);
    EXPECT_EQ(services.firstMove, 1);
  }
  // The surface grows with its window and starts blank.
  EXPECT_TRUE(ResizeSurfaceWindow(window, 60, 10));
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 60);
  EXPECT_EQ(client.bottom, 10);
  EXPECT_EQ(GetPixel(dc, 59, 9), RGB(0, 0, 0));
  EXPECT_FALSE(ResizeSurfaceWindow(window, 0, 10));
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}
