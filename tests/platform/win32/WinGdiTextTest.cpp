#include "GdiCanvas.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiPdf.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The box of the pixels of one colour; empty (left > right) when there are none.
RECT inkBox(const GdiCanvas& canvas, int width, int height, COLORREF color)
{
  RECT box{width, height, -1, -1};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (canvas.at(x, y) == color)
        box = RECT{std::min(box.left, LONG(x)), std::min(box.top, LONG(y)), std::max(box.right, LONG(x)),
                   std::max(box.bottom, LONG(y))};
  return box;
}

HFONT makeFont(int height, int escapement = 0)
{
  LOGFONT font{};
  font.lfHeight = height;
  font.lfEscapement = escapement;
  font.lfOrientation = escapement;
  std::strcpy(font.lfFaceName, "DejaVu Sans");
  return CreateFontIndirect(&font);
}

// Draws text in red, transparent, with a font of the height and escapement.
RECT drawText(GdiCanvas& canvas, int size, int x, int y, UINT align, const std::string& text, int height,
              int escapement = 0)
{
  const HFONT font = makeFont(height, escapement);
  const HGDIOBJ previous = SelectObject(canvas.dc, font);
  SetTextColor(canvas.dc, kRed);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextAlign(canvas.dc, align);
  EXPECT_TRUE(TextOut(canvas.dc, x, y, text.data(), int(text.size())));
  SelectObject(canvas.dc, previous);
  DeleteObject(font);
  return inkBox(canvas, size, size, kRed);
}

TEST(WinGdiText, ExtentsFollowTheCellHeightAndTheAdvances)
{
  GdiCanvas canvas(16, 16);
  const HFONT font = makeFont(20);
  const HGDIOBJ previous = SelectObject(canvas.dc, font);
  EXPECT_EQ(GetObjectType(font), OBJ_FONT);
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_FONT), font);
  SIZE one{}, four{}, none{};
  ASSERT_TRUE(GetTextExtentPoint32(canvas.dc, "M", 1, &one));
  ASSERT_TRUE(GetTextExtentPoint32(canvas.dc, "MMMM", 4, &four));
  ASSERT_TRUE(GetTextExtentPoint32(canvas.dc, "", 0, &none));
  EXPECT_NEAR(one.cy, 20, 1);
  EXPECT_EQ(four.cy, one.cy);
  EXPECT_GT(one.cx, 5);
  EXPECT_NEAR(four.cx, 4 * one.cx, 2);
  EXPECT_EQ(none.cx, 0);
  EXPECT_FALSE(GetTextExtentPoint32(canvas.dc, nullptr, 3, &one));
  EXPECT_FALSE(GetTextExtentPoint32(0, "M", 1, &one));
  SelectObject(canvas.dc, previous);
  DeleteObject(font);
}

TEST(WinGdiText, AlignmentPlacesTheTextAroundItsPoint)
{
  constexpr int kSize = 96;
  {
    // Left and baseline: the letters start at x and stand on y (no descenders).
    GdiCanvas canvas(kSize, kSize);
    const RECT box = drawText(canvas, kSize, 10, 50, TA_LEFT | TA_BASELINE, "EHE", 24);
    ASSERT_LE(box.left, box.right);
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.left, 14);
    EXPECT_LE(box.bottom, 49);
    EXPECT_GE(box.bottom, 47);
    EXPECT_LT(box.top, 50 - 10);
  }
  {
    // Right and top: the letters end at x and hang below y.
    GdiCanvas canvas(kSize, kSize);
    const RECT box = drawText(canvas, kSize, 80, 20, TA_RIGHT | TA_TOP, "EHE", 24);
    ASSERT_LE(box.left, box.right);
    EXPECT_LE(box.right, 80);
    EXPECT_GE(box.right, 74);
    EXPECT_GE(box.top, 20);
    EXPECT_GT(box.bottom, 30);
  }
  {
    // Centre: as much ink on either side.
    GdiCanvas canvas(kSize, kSize);
    const RECT box = drawText(canvas, kSize, 48, 60, TA_CENTER | TA_BOTTOM, "HHH", 24);
    ASSERT_LE(box.left, box.right);
    EXPECT_NEAR((box.left + box.right) / 2.0, 48, 2.5);
    EXPECT_LT(box.bottom, 60);
  }
}

TEST(WinGdiText, EscapementTurnsTheTextCounterClockwise)
{
  constexpr int kSize = 96;
  GdiCanvas flat(kSize, kSize);
  const RECT across = drawText(flat, kSize, 20, 60, TA_LEFT | TA_BASELINE, "EEEE", 20);
  GdiCanvas turned(kSize, kSize);
  const RECT up = drawText(turned, kSize, 60, 80, TA_LEFT | TA_BASELINE, "EEEE", 20, 900);
  ASSERT_LE(up.left, up.right);
  // The text runs upward from its point, its letters standing to the left of the baseline.
  EXPECT_LE(up.bottom, 80);
  EXPECT_LE(up.right, 60);
  EXPECT_GT(up.left, 40);
  EXPECT_NEAR(up.bottom - up.top, across.right - across.left, 2);
  EXPECT_NEAR(up.right - up.left, across.bottom - across.top, 2);
}

TEST(WinGdiText, OpaqueTextFillsItsCellAndPathsTakeTheOutlines)
{
  GdiCanvas canvas(64, 64);
  const HFONT font = makeFont(16);
  const HGDIOBJ previous = SelectObject(canvas.dc, font);
  SetTextColor(canvas.dc, kRed);
  SetBkColor(canvas.dc, kBlue);
  SetBkMode(canvas.dc, OPAQUE);
  SetTextAlign(canvas.dc, TA_LEFT | TA_TOP);
  ASSERT_TRUE(TextOut(canvas.dc, 4, 4, "I", 1));
  SIZE extent{};
  GetTextExtentPoint32(canvas.dc, "I", 1, &extent);
  EXPECT_GT(canvas.count(kRed), 0);
  EXPECT_NEAR(canvas.count(kRed) + canvas.count(kBlue), extent.cx * extent.cy, extent.cx + extent.cy);
  EXPECT_EQ(canvas.at(4, 4), kBlue);

  // Within a path the outlines are recorded, nothing is drawn until the path is filled.
  canvas.fill(kWhite);
  const HBRUSH brush = CreateSolidBrush(kGreen);
  const HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
  BeginPath(canvas.dc);
  TextOut(canvas.dc, 4, 4, "H", 1);
  EndPath(canvas.dc);
  EXPECT_EQ(canvas.count(kWhite), 64 * 64);
  FillPath(canvas.dc);
  EXPECT_GT(canvas.count(kGreen), 10);
  SelectObject(canvas.dc, oldBrush);
  DeleteObject(brush);
  SelectObject(canvas.dc, previous);
  DeleteObject(font);
}

TEST(WinGdiText, ArcsAndPolygonRegions)
{
  GdiCanvas canvas(64, 64);
  const HPEN pen = CreatePen(PS_SOLID, 0, kRed);
  const HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
  // The upper right quarter of a circle of radius 20 about (32, 32), counter-clockwise.
  ASSERT_TRUE(Arc(canvas.dc, 12, 12, 52, 52, 60, 32, 32, 0));
  int drawn = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (canvas.at(x, y) == kRed) {
        ++drawn;
        EXPECT_NEAR(std::hypot(x - 32.0, y - 32.0), 20.0, 1.0) << x << "," << y;
        EXPECT_GE(x, 32);
        EXPECT_LE(y, 32);
      }
  EXPECT_GT(drawn, 25);
  SelectObject(canvas.dc, oldPen);
  DeleteObject(pen);

  canvas.fill(kWhite);
  const POINT triangle[] = {{10, 10}, {40, 10}, {10, 40}};
  const HRGN region = CreatePolygonRgn(triangle, 3, ALTERNATE);
  EXPECT_EQ(GetObjectType(region), OBJ_REGION);
  const HBRUSH brush = CreateSolidBrush(kBlue);
  ASSERT_TRUE(FillRgn(canvas.dc, region, brush));
  EXPECT_EQ(canvas.at(12, 12), kBlue);
  EXPECT_EQ(canvas.at(30, 30), kWhite);
  EXPECT_NEAR(canvas.count(kBlue), 30 * 30 / 2, 30);
  EXPECT_EQ(CreatePolygonRgn(triangle, 2, ALTERNATE), HRGN(0));
  DeleteObject(brush);
  DeleteObject(region);
}

} // namespace

namespace {

TEST(WinGdiText, SolidFillsInvertUnderNotAndTextDoesNot)
{
  GdiCanvas canvas(32, 32);
  const POINT triangle[] = {{2, 2}, {30, 2}, {2, 30}};
  const HRGN region = CreatePolygonRgn(triangle, 3, ALTERNATE);
  const HBRUSH brush = CreateSolidBrush(kRed);
  SetROP2(canvas.dc, R2_NOT);
  FillRgn(canvas.dc, region, brush);
  EXPECT_EQ(canvas.at(5, 5), RGB(0, 0, 0));
  FillRgn(canvas.dc, region, brush);
  EXPECT_EQ(canvas.count(kWhite), 32 * 32);

  const HFONT font = makeFont(20);
  const HGDIOBJ previous = SelectObject(canvas.dc, font);
  SetTextColor(canvas.dc, kRed);
  SetBkMode(canvas.dc, TRANSPARENT);
  TextOut(canvas.dc, 2, 2, "H", 1);
  EXPECT_GT(canvas.count(kRed), 10);
  EXPECT_EQ(canvas.count(kRed) + canvas.count(kWhite), 32 * 32);
  EXPECT_EQ(GetROP2(canvas.dc), R2_NOT);
  SelectObject(canvas.dc, previous);
  DeleteObject(font);
  DeleteObject(brush);
  DeleteObject(region);
}

// On a page text goes as its outlines: a text ten times the height makes a file of about
// the same size, where pixel runs would grow with every row.
TEST(WinGdiText, TextOnAPageIsOutlinesNotPixels)
{
  TempFolder folder;
  auto pageSize = [&](int height) {
    const std::string path = folder.file("text" + std::to_string(height) + ".pdf");
    const std::u16string widePath(path.begin(), path.end());
    const HDC dc = CreatePdfDC(widePath.c_str(), 1600, 1000, 96);
    EXPECT_NE(dc, 0u);
    const HFONT font = makeFont(height);
    const HGDIOBJ previous = SelectObject(dc, font);
    SetTextColor(dc, kRed);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    EXPECT_TRUE(TextOut(dc, 10, 900, "WQ8&", 4));
    SelectObject(dc, previous);
    DeleteObject(font);
    EXPECT_EQ(DeleteDC(dc), 1);
    return std::filesystem::file_size(path);
  };
  const auto small = pageSize(60);
  const auto large = pageSize(600);
  EXPECT_LT(double(large), 1.3 * double(small)) << small << " " << large;
}

TEST(WinGdiTextTest, PrefixWidthsAddEachCharacterOnce)
{
  GdiCanvas canvas(32, 32);
  const HFONT font = makeFont(20);
  const HGDIOBJ previous = SelectObject(canvas.dc, font);
  // "Wä" then "iii": the two bytes of the umlaut share one width.
  const char text[] = "W\xC3\xA4iii";
  int extents[6] = {};
  int fit = -1;
  SIZE size{};
  ASSERT_EQ(GetTextExtentExPoint(canvas.dc, text, 6, 1000, &fit, extents, &size), 1);
  EXPECT_EQ(fit, 6);
  EXPECT_EQ(extents[1], extents[2]);
  for (int i = 1; i < 6; ++i)
    EXPECT_LE(extents[i - 1], extents[i]) << i;
  EXPECT_EQ(extents[5], size.cx);
  SIZE single{};
  ASSERT_EQ(GetTextExtentPoint32(canvas.dc, "W", 1, &single), 1);
  EXPECT_EQ(extents[0], single.cx);
  // The longest prefix within a width ends on a whole character.
  ASSERT_EQ(GetTextExtentExPoint(canvas.dc, text, 6, extents[1], &fit, nullptr, &size), 1);
  EXPECT_EQ(fit, 3);
  ASSERT_EQ(GetTextExtentExPoint(canvas.dc, text, 6, extents[0] - 1, &fit, nullptr, &size), 1);
  EXPECT_EQ(fit, 0);
  SelectObject(canvas.dc, previous);
  DeleteObject(font);
}

// Fonts made again give the texts the same extents, whichever fonts were made between:
// the sizes kept for earlier fonts are those of their own descriptions.
TEST(WinGdiTextTest, AFontMadeAgainMeasuresTheSame)
{
  GdiCanvas canvas(32, 32);
  const char text[] = "W\xC3\xA4iii W";
  const auto extentsAt = [&](int height) {
    const HFONT font = makeFont(height);
    const HGDIOBJ previous = SelectObject(canvas.dc, font);
    std::vector<int> extents(sizeof text - 1);
    SIZE size{};
    EXPECT_EQ(GetTextExtentExPoint(canvas.dc, text, int(extents.size()), 0, nullptr, extents.data(), &size), 1);
    extents.push_back(size.cy);
    SelectObject(canvas.dc, previous);
    DeleteObject(font);
    return extents;
  };
  std::vector<std::vector<int>> first;
  for (int height = 6; height < 46; ++height)
    first.push_back(extentsAt(height));
  for (int height = 45; height >= 6; --height)
    EXPECT_EQ(extentsAt(height), first[std::size_t(height - 6)]) << height;
  // Taller fonts are wider.
  EXPECT_LT(first.front().back(), first.back().back());
  EXPECT_LT(first.front()[0], first.back()[0]);
}

} // namespace
