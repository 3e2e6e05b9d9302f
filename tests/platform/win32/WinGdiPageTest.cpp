#include "GdiCanvas.h"
#include "PdfPages.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiPdf.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QPdfWriter>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;

// A 4 x 4 picture of 24 bits, rows bottom-up: red where x + y is even, blue elsewhere.
struct Checker
{
  Checker()
  {
    header.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool red = (x + y) % 2 == 0;
        std::uint8_t* pixel = bits.data() + y * 12 + x * 3;
        pixel[0] = red ? 0 : 255;
        pixel[2] = red ? 255 : 0;
      }
  }
  BITMAPINFO header{};
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(48, 0);
};

// One of each kind of call the drawing output makes: pens cosmetic, dashed and wide,
// fills of both modes, a rectangle, an opaque blit and a transparent mask pair.
void drawScene(HDC dc)
{
  const HPEN thin = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  const HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
  const HPEN wide = CreatePen(PS_SOLID, 7, RGB(0, 128, 0));
  const HBRUSH fill = CreateSolidBrush(RGB(255, 200, 0));
  const HGDIOBJ oldPen = SelectObject(dc, thin);
  const HGDIOBJ oldBrush = SelectObject(dc, fill);
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 110, 60);
  SelectObject(dc, dashed);
  SetBkMode(dc, TRANSPARENT);
  const POINT zigzag[] = {{10, 80}, {60, 70}, {110, 90}};
  Polyline(dc, zigzag, 3);
  SelectObject(dc, wide);
  const POINT bend[] = {{130, 20}, {200, 20}, {200, 70}};
  Polyline(dc, bend, 3);
  SelectObject(dc, thin);
  const POINT star[] = {{40, 100}, {55, 150}, {15, 118}, {65, 118}, {25, 150}};
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star, 5);
  Rectangle(dc, 80, 110, 120, 150);
  const Checker checker;
  StretchDIBits(dc, 140, 90, 40, 40, 0, 0, 4, 4, checker.bits.data(), &checker.header, DIB_RGB_COLORS, SRCCOPY);
  // A mask pair: black where the picture shows, then the picture with black elsewhere.
  Checker mask;
  Checker picture;
  for (int i = 0; i < 48; i += 3) {
    const bool shown = picture.bits[std::size_t(i + 2)] == 255;
    for (int c = 0; c < 3; ++c) {
      mask.bits[std::size_t(i + c)] = shown ? 0 : 255;
      picture.bits[std::size_t(i + c)] = shown ? picture.bits[std::size_t(i + c)] : 0;
    }
  }
  StretchDIBits(dc, 190, 90, 40, 40, 0, 0, 4, 4, mask.bits.data(), &mask.header, DIB_RGB_COLORS, SRCAND);
  StretchDIBits(dc, 190, 90, 40, 40, 0, 0, 4, 4, picture.bits.data(), &picture.header, DIB_RGB_COLORS, SRCPAINT);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  for (const HGDIOBJ object : {HGDIOBJ(thin), HGDIOBJ(dashed), HGDIOBJ(wide), HGDIOBJ(fill)})
    DeleteObject(object);
}

// Brushes without an outline of their own and clip paths: a hatched and a pattern brush,
// a gradient rectangle, a two-colour and a three-colour shaded triangle, and a fill within
// a slanted clip path and a clip rectangle.
void drawBrushScene(HDC dc)
{
  const HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 200));
  const WORD rows[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  const HBITMAP tile = CreateBitmap(8, 8, 1, 1, rows);
  const HBRUSH pattern = CreatePatternBrush(tile);
  const HPEN none = CreatePen(PS_NULL, 0, 0);
  const HGDIOBJ oldPen = SelectObject(dc, none);
  const HGDIOBJ oldBrush = SelectObject(dc, hatch);
  SetBkMode(dc, TRANSPARENT);
  const POINT wedge[] = {{10, 10}, {90, 10}, {50, 70}};
  Polygon(dc, wedge, 3);
  SelectObject(dc, pattern);
  SetTextColor(dc, RGB(200, 0, 0));
  SetBkColor(dc, RGB(255, 255, 0));
  Rectangle(dc, 100, 10, 150, 60);
  TRIVERTEX ramp[] = {{160, 10, 0xFF00, 0, 0, 0}, {230, 60, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT across{0, 1};
  GradientFill(dc, ramp, 2, &across, 1, GRADIENT_FILL_RECT_H);
  TRIVERTEX corners[] = {{10, 80, 0, 0x8000, 0, 0}, {90, 90, 0xFF00, 0xFF00, 0xFF00, 0}, {30, 150, 0x7F80, 0xBF80, 0x7F80, 0},
                         {100, 80, 0xFF00, 0, 0, 0}, {170, 80, 0, 0xFF00, 0, 0}, {130, 150, 0, 0, 0xFF00, 0}};
  GRADIENT_TRIANGLE triangles[] = {{0, 1, 2}, {3, 4, 5}};
  GradientFill(dc, corners, 6, triangles, 2, GRADIENT_FILL_TRIANGLE);
  const int saved = SaveDC(dc);
  BeginPath(dc);
  const POINT slant[] = {{180, 150}, {230, 150}, {230, 80}};
  Polygon(dc, slant, 3);
  EndPath(dc);
  SelectClipPath(dc, RGN_AND);
  IntersectClipRect(dc, 175, 75, 220, 155);
  const HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  SelectObject(dc, green);
  Rectangle(dc, 175, 75, 235, 155);
  RestoreDC(dc, saved);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  for (const HGDIOBJ object : {HGDIOBJ(hatch), HGDIOBJ(pattern), HGDIOBJ(tile), HGDIOBJ(none), HGDIOBJ(green)})
    DeleteObject(object);
}

// Whether two colours are within 60 of each other over their three channels.
bool near(COLORREF expected, QRgb got)
{
  return std::abs(int(GetRValue(expected)) - qRed(got)) + std::abs(int(GetGValue(expected)) - qGreen(got)) +
             std::abs(int(GetBValue(expected)) - qBlue(got)) <=
         60;
}

// Pixels of the page as the reader draws it, within the area, that no bitmap pixel around
// them matches (the reader may widen a pen by a pixel); drawn counts the bitmap's pixels
// there that are not white.
int differingPixels(const GdiCanvas& canvas, const QImage& shown, int& drawn,
                    const QRect& area = QRect(1, 1, kWidth - 2, kHeight - 2))
{
  drawn = 0;
  int differing = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      drawn += canvas.at(x, y) != RGB(255, 255, 255) ? 1 : 0;
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx)
          matched = near(canvas.at(x + dx, y + dy), shown.pixel(x, y));
      differing += matched ? 0 : 1;
    }
  return differing;
}

} // namespace

TEST(WinGdiPageTest, PagesTakeVectorsAndOneImagePerBlitMatchingTheBitmap)
{
  TempFolder folder;
  const std::string path = folder.file("scene.pdf");
  const std::u16string widePath(path.begin(), path.end());
  const HDC page = CreatePdfDC(widePath.c_str(), kWidth, kHeight, 96);
  ASSERT_NE(page, 0u);
  drawScene(page);
  ASSERT_EQ(DeleteDC(page), 1);
  GdiCanvas canvas(kWidth, kHeight);
  drawScene(canvas.dc);

  const std::string content = pdfStreams(path);
  EXPECT_GE(pdfOperatorCount(content, "m"), 5);
  EXPECT_GE(pdfOperatorCount(content, "l"), 10);
  EXPECT_GE(pdfOperatorCount(content, "S"), 3);
  EXPECT_GE(pdfOperatorCount(content, "f") + pdfOperatorCount(content, "f*"), 2);
  // No pixel rows: a rectangle per run would give thousands.
  EXPECT_LT(pdfOperatorCount(content, "re"), 10);
  // One image drawn per blit.
  EXPECT_EQ(pdfOperatorCount(content, "Do"), 3);

  // The page as the PDF reader draws it matches the bitmap but for the edges of lines.
  const QImage shown = pdfPageImage(path, 96);
  ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
  int drawn = 0;
  const int differing = differingPixels(canvas, shown, drawn);
  EXPECT_GT(drawn, 4000);
  // Edges of dashes and of the compressed images differ a little; nothing more.
  EXPECT_LT(differing, drawn / 5) << drawn;
  // The mask pair's picture shows red on the page, and the page through its holes.
  EXPECT_TRUE(near(RGB(255, 0, 0), shown.pixel(195, 125)));
  EXPECT_TRUE(near(RGB(255, 255, 255), shown.pixel(205, 125)));
}

TEST(WinGdiPageTest, PagedDevicesOfTheCallerTakeOnePagePerEndPage)
{
  TempFolder folder;
  const std::string path = folder.file("pages.pdf");
  {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(300);
    const HDC dc = CreatePageDC(&writer);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), writer.width());
    drawScene(dc);
    EXPECT_EQ(EndPage(dc), 1);
    drawScene(dc);
    EXPECT_EQ(DeleteDC(dc), 1);
  }
  EXPECT_EQ(pdfPageCount(path), 2);
  EXPECT_EQ(CreatePageDC(nullptr), 0u);
}

TEST(WinGdiPageTest, PatternsGradientsAndClipPathsReachThePageAsFilledPaths)
{
  TempFolder folder;
  const std::string path = folder.file("brushes.pdf");
  const std::u16string widePath(path.begin(), path.end());
  const HDC page = CreatePdfDC(widePath.c_str(), kWidth, kHeight, 96);
  ASSERT_NE(page, 0u);
  drawBrushScene(page);
  ASSERT_EQ(DeleteDC(page), 1);
  GdiCanvas canvas(kWidth, kHeight);
  drawBrushScene(canvas.dc);

  const std::string content = pdfStreams(path);
  // Each brush and gradient paints through a pattern: tiles for the brushes, shadings for
  // the gradients; no rows of pixels.
  EXPECT_GE(pdfOperatorCount(content, "scn"), 4);
  const std::string bytes = pdfFileBytes(path);
  int shadings = 0;
  for (std::size_t at = bytes.find("/ShadingType 2"); at != std::string::npos; at = bytes.find("/ShadingType 2", at + 1))
    ++shadings;
  EXPECT_EQ(shadings, 2);
  EXPECT_LT(pdfOperatorCount(content, "re"), 10);
  // The clip path as an outline: moved to, lined and closed, then clipped.
  EXPECT_GE(pdfOperatorCount(content, "W") + pdfOperatorCount(content, "W*"), 1);

  const QImage shown = pdfPageImage(path, 96);
  ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
  // Gradients and the clipped fill as the bitmap has them.
  int drawn = 0;
  int differing = differingPixels(canvas, shown, drawn, QRect(155, 1, kWidth - 156, 70));
  EXPECT_GT(drawn, 3000);
  EXPECT_LT(differing, drawn / 100) << drawn;
  differing = differingPixels(canvas, shown, drawn, QRect(1, 75, kWidth - 2, kHeight - 76));
  EXPECT_GT(drawn, 6000);
  EXPECT_LT(differing, drawn / 100) << drawn;
  // The reader smooths the tiles of patterns: their colours are there, and the page shows
  // through a hatch.
  const auto countNear = [&](const QRect& area, COLORREF colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        n += near(colour, shown.pixel(x, y)) ? 1 : 0;
    return n;
  };
  EXPECT_GT(countNear(QRect(102, 12, 46, 46), RGB(200, 0, 0)), 400);
  EXPECT_GT(countNear(QRect(102, 12, 46, 46), RGB(255, 255, 0)), 400);
  int bluish = 0;
  for (int y = 12; y < 32; ++y)
    for (int x = 30; x < 70; ++x)
      bluish += qBlue(shown.pixel(x, y)) > qRed(shown.pixel(x, y)) + 40 ? 1 : 0;
  EXPECT_GT(bluish, 100);
  EXPECT_GT(countNear(QRect(30, 12, 40, 20), RGB(255, 255, 255)), 200);
  // Inside the clip, and outside its slanted edge and its rectangle.
  EXPECT_TRUE(near(RGB(0, 160, 0), shown.pixel(215, 140)));
  EXPECT_TRUE(near(RGB(255, 255, 255), shown.pixel(190, 90)));
  EXPECT_TRUE(near(RGB(255, 255, 255), shown.pixel(226, 140)));
}
