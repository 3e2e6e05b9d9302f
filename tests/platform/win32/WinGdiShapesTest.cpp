#include "GdiCanvas.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiPdf.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Ellipses, rounded rectangles and the regions made of them, combined and filled.

namespace {

// The pixels of the region, filled red on a white canvas.
int regionPixels(HRGN region)
{
  GdiCanvas canvas(96, 96);
  const HBRUSH brush = CreateSolidBrush(kRed);
  EXPECT_EQ(FillRgn(canvas.dc, region, brush), 1);
  DeleteObject(brush);
  return canvas.count(kRed);
}

// Draws with a one-pixel blue pen and a red brush, or no brush.
void drawShape(GdiCanvas& canvas, bool filled, void (*shape)(HDC))
{
  const HPEN pen = CreatePen(PS_SOLID, 0, kBlue);
  const HBRUSH brush = filled ? CreateSolidBrush(kRed) : HBRUSH(GetStockObject(NULL_BRUSH));
  const HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
  const HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
  shape(canvas.dc);
  SelectObject(canvas.dc, oldPen);
  SelectObject(canvas.dc, oldBrush);
  DeleteObject(pen);
  if (filled)
    DeleteObject(brush);
}

TEST(WinGdiShapesTest, EllipsesFillWithoutTheRightAndBottomEdges)
{
  GdiCanvas canvas(40, 30);
  const HGDIOBJ oldPen = SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  const HBRUSH brush = CreateSolidBrush(kRed);
  const HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
  ASSERT_EQ(Ellipse(canvas.dc, 4, 4, 24, 14), 1);
  SelectObject(canvas.dc, oldBrush);
  SelectObject(canvas.dc, oldPen);
  DeleteObject(brush);
  // The middle row runs from the left edge up to, not into, the right one; the middle
  // column from the top edge up to the bottom one; the corners of the box stay out.
  EXPECT_EQ(canvas.row(9, 3, 25, kRed), ".xxxxxxxxxxxxxxxxxxxx.");
  std::string column;
  for (int y = 3; y < 15; ++y)
    column += canvas.at(14, y) == kRed ? 'x' : '.';
  EXPECT_EQ(column, ".xxxxxxxxxx.");
  EXPECT_EQ(canvas.at(4, 4), RGB(255, 255, 255));
  // The elliptic region holds the same pixels as the fill.
  const HRGN region = CreateEllipticRgn(4, 4, 24, 14);
  EXPECT_EQ(regionPixels(region), canvas.count(kRed));
  DeleteObject(region);
}

TEST(WinGdiShapesTest, OutlinesFollowTheCurveOfArc)
{
  // The outline of an ellipse is the whole arc of its box; a filled one keeps it on top.
  GdiCanvas byArc, hollow, filled;
  drawShape(byArc, false, [](HDC dc) { Arc(dc, 8, 10, 50, 40, 50, 25, 50, 25); });
  drawShape(hollow, false, [](HDC dc) { Ellipse(dc, 8, 10, 50, 40); });
  drawShape(filled, true, [](HDC dc) { Ellipse(dc, 8, 10, 50, 40); });
  EXPECT_GT(byArc.count(kBlue), 100);
  EXPECT_EQ(hollow.count(kBlue), byArc.count(kBlue));
  EXPECT_EQ(filled.count(kBlue), byArc.count(kBlue));
  EXPECT_EQ(hollow.count(kRed), 0);
  EXPECT_GT(filled.count(kRed), 700);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(hollow.at(x, y) == kBlue, byArc.at(x, y) == kBlue) << x << "," << y;
}

TEST(WinGdiShapesTest, RoundedRectanglesCutTheirCorners)
{
  GdiCanvas canvas;
  drawShape(canvas, true, [](HDC dc) { RoundRect(dc, 10, 10, 50, 30, 12, 8); });
  // Straight sides between the corner arcs, the corners themselves left out.
  EXPECT_EQ(canvas.at(30, 10), kBlue);
  EXPECT_EQ(canvas.at(10, 20), kBlue);
  EXPECT_EQ(canvas.at(30, 20), kRed);
  EXPECT_EQ(canvas.at(10, 10), RGB(255, 255, 255));
  EXPECT_EQ(canvas.at(10, 11), RGB(255, 255, 255));

  // Corners of no size give the rectangle's region; larger ones take pixels away.
  const HRGN square = CreateRoundRectRgn(10, 10, 50, 30, 0, 0);
  const HRGN rect = CreateRectRgn(10, 10, 50, 30);
  const HRGN rounded = CreateRoundRectRgn(10, 10, 50, 30, 12, 8);
  EXPECT_EQ(regionPixels(square), 800);
  EXPECT_EQ(regionPixels(rect), 800);
  EXPECT_LT(regionPixels(rounded), 800);
  EXPECT_GT(regionPixels(rounded), 760);
  for (HRGN region : {square, rect, rounded})
    DeleteObject(region);
}

TEST(WinGdiShapesTest, CombinedRegionsCountTheirPixels)
{
  const HRGN a = CreateEllipticRgn(10, 10, 60, 50);
  const POINT triangle[] = {{35, 5}, {90, 80}, {5, 80}};
  const HRGN b = CreatePolygonRgn(triangle, 3, ALTERNATE);
  const int countA = regionPixels(a), countB = regionPixels(b);
  const HRGN both = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(CombineRgn(both, a, b, RGN_AND), ERROR);
  const int shared = regionPixels(both);
  ASSERT_GT(shared, 0);
  const struct
  {
    int mode;
    int pixels;
  } cases[] = {
      {RGN_OR, countA + countB - shared},
      {RGN_XOR, countA + countB - 2 * shared},
      {RGN_DIFF, countA - shared},
      {RGN_COPY, countA},
  };
  for (const auto& c : cases) {
    const HRGN out = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), COMPLEXREGION) << c.mode;
    EXPECT_EQ(regionPixels(out), c.pixels) << c.mode;
    DeleteObject(out);
  }
  // A missing region or an unknown mode is refused and leaves the destination.
  EXPECT_EQ(CombineRgn(both, a, 0, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(both, a, b, 9), ERROR);
  EXPECT_EQ(regionPixels(both), shared);
  for (HRGN region : {a, b, both})
    DeleteObject(region);
}

TEST(WinGdiShapesTest, HugeShapesStayWithinTheBitmap)
{
  GdiCanvas canvas;
  drawShape(canvas, true, [](HDC dc) { Ellipse(dc, -2000000000, -2000000000, 2000000000, 2000000000); });
  EXPECT_EQ(canvas.count(kRed), 64 * 64);
  const HRGN region = CreateRoundRectRgn(-2000000000, -5, 2000000000, 20, 1 << 30, 1 << 30);
  EXPECT_GT(regionPixels(region), 0);
  DeleteObject(region);
}

TEST(WinGdiShapesTest, PagesKeepCurvesAsCurves)
{
  // Filled and outlined as curves, a page holds about as many bytes for a large ellipse
  // as for a small one; as pixel runs the large one would take many times more.
  TempFolder folder;
  auto pageSize = [&](int radius) {
    const std::string path = folder.file("ellipse" + std::to_string(radius) + ".pdf");
    const std::u16string widePath(path.begin(), path.end());
    const HDC dc = CreatePdfDC(widePath.c_str(), 1800, 1800, 96);
    EXPECT_NE(dc, 0u);
    const HBRUSH brush = CreateSolidBrush(kRed);
    const HPEN pen = CreatePen(PS_SOLID, 0, kBlue);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    EXPECT_EQ(Ellipse(dc, 900 - radius, 900 - radius / 2, 900 + radius, 900 + radius / 2), 1);
    EXPECT_EQ(RoundRect(dc, 900 - radius, 900 - radius, 900 + radius, 900 + radius, radius, radius), 1);
    EXPECT_EQ(Arc(dc, 10, 10, 10 + 2 * radius, 10 + radius, 10, 10, 10, 10), 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    EXPECT_EQ(DeleteDC(dc), 1);
    return std::filesystem::file_size(path);
  };
  const auto small = pageSize(40);
  const auto large = pageSize(800);
  EXPECT_LT(double(large), 1.3 * double(small)) << small << " " << large;
}

} // namespace
