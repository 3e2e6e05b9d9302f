#include "GdiCanvas.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiPalette.h"
#include "platform/win32/WinGdiPdf.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr COLORREF kFirst = RGB(248, 0, 0);
constexpr COLORREF kSecond = RGB(0, 0, 248);

// A 4 x 4 checker as a packed DIB of the depth, rows bottom-up: device pixel (x, y)
// takes the first colour where x + y is even.
struct PackedChecker
{
  explicit PackedChecker(int depth, bool topDown = false)
  {
    info.assign((sizeof(BITMAPINFOHEADER) + 256 * 4) / 4, 0);
    auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
    header->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, topDown ? -4 : 4, 1, WORD(depth), BI_RGB, 0, 0, 0, 0, 0};
    // Indexed depths use two entries away from 0 and 1, so the shifts are seen.
    std::uint32_t firstValue = 0xF80000, secondValue = 0x0000F8;
    if (depth <= 8) {
      const std::uint32_t firstIndex = depth == 1 ? 0 : (1u << depth) - 2, secondIndex = 1;
      header->bmiColors[firstIndex] = RGBQUAD{0, 0, 248, 0};
      header->bmiColors[secondIndex] = RGBQUAD{248, 0, 0, 0};
      firstValue = firstIndex;
      secondValue = secondIndex;
    } else if (depth == 16) {
      firstValue = 31u << 10;
      secondValue = 31u;
    }
    const std::size_t rowBytes = (std::size_t(4 * depth) + 31) / 32 * 4;
    std::vector<std::uint8_t> bytes(rowBytes * 4, 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const std::uint32_t value = (x + y) % 2 == 0 ? firstValue : secondValue;
        std::uint8_t* row = bytes.data() + std::size_t(topDown ? y : 3 - y) * rowBytes;
        if (depth >= 8) {
          for (int b = 0; b < depth / 8; ++b)
            row[std::size_t(x * depth / 8 + b)] = std::uint8_t(value >> (8 * b));
        } else {
          const int perByte = 8 / depth;
          row[x / perByte] |= std::uint8_t(value << (depth * (perByte - 1 - x % perByte)));
        }
      }
    bits.assign((bytes.size() + 3) / 4, 0);
    std::memcpy(bits.data(), bytes.data(), bytes.size());
  }
  const BITMAPINFO* header() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }

  std::vector<std::uint32_t> info;
  std::vector<std::uint32_t> bits;
};

COLORREF checker(int x, int y) { return (x + y) % 2 == 0 ? kFirst : kSecond; }

// The checker drawn at (left, top) with each pixel `zoom` wide; mirrored runs right to left.
void expectChecker(const GdiCanvas& canvas, int left, int top, int zoom, bool mirrored, int depth)
{
  for (int y = 0; y < 4 * zoom; ++y)
    for (int x = 0; x < 4 * zoom; ++x) {
      const int column = mirrored ? 3 - x / zoom : x / zoom;
      ASSERT_EQ(canvas.at(left + x, top + y), checker(column, y / zoom))
          << "depth " << depth << " zoom " << zoom << " at " << x << "," << y;
    }
  EXPECT_EQ(canvas.at(left - 1, top), kGreen) << depth;
  EXPECT_EQ(canvas.at(left + 4 * zoom, top), kGreen) << depth;
  EXPECT_EQ(canvas.at(left, top + 4 * zoom), kGreen) << depth;
}

constexpr int kDepths[] = {1, 2, 4, 8, 16, 24, 32};

TEST(WinGdiBitmapTest, PackedDibsOfEveryDepthDrawAlignedZoomedAndMirrored)
{
  for (const int depth : kDepths)
    for (const bool topDown : {false, true}) {
      const PackedChecker image(depth, topDown);
      GdiCanvas canvas(48, 48);
      canvas.fill(kGreen);
      EXPECT_EQ(StretchDIBits(canvas.dc, 4, 4, 4, 4, 0, 0, 4, 4, image.bits.data(), image.header(), DIB_RGB_COLORS, SRCCOPY), 4);
      expectChecker(canvas, 4, 4, 1, false, depth);
      StretchDIBits(canvas.dc, 12, 12, 12, 12, 0, 0, 4, 4, image.bits.data(), image.header(), DIB_RGB_COLORS, SRCCOPY);
      expectChecker(canvas, 12, 12, 3, false, depth);
      StretchDIBits(canvas.dc, 40, 30, -8, 8, 0, 0, 4, 4, image.bits.data(), image.header(), DIB_RGB_COLORS, SRCCOPY);
      expectChecker(canvas, 32, 30, 2, true, depth);
    }
  // A bottom-up source rectangle counts rows from the bottom: rows 0-1 are the lower half.
  const PackedChecker image(24);
  GdiCanvas canvas(16, 16);
  canvas.fill(kGreen);
  StretchDIBits(canvas.dc, 0, 0, 4, 2, 0, 0, 4, 2, image.bits.data(), image.header(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(canvas.at(0, 0), checker(0, 2));
  EXPECT_EQ(canvas.at(1, 1), checker(1, 3));
}

TEST(WinGdiBitmapTest, DibSectionsOfEveryDepthBlitThroughMemoryDcs)
{
  for (const int depth : kDepths) {
    const PackedChecker image(depth);
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(0, image.header(), DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_NE(section, 0u) << depth;
    DIBSECTION description{};
    ASSERT_EQ(GetObject(section, sizeof(description), &description), int(sizeof(description)));
    std::memcpy(bits, image.bits.data(), std::size_t(description.dsBm.bmWidthBytes) * 4);
    GdiCanvas canvas(48, 48);
    canvas.fill(kGreen);
    const HDC memory = CreateCompatibleDC(canvas.dc);
    const HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(canvas.dc, 4, 4, 4, 4, memory, 0, 0, SRCCOPY);
    expectChecker(canvas, 4, 4, 1, false, depth);
    StretchBlt(canvas.dc, 12, 12, 16, 16, memory, 0, 0, 4, 4, SRCCOPY);
    expectChecker(canvas, 12, 12, 4, false, depth);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(section);
  }
}

TEST(WinGdiBitmapTest, ARotatedOutlineClipsABlit)
{
  // A diamond clip path, as a rotated image's outline, over the zoomed checker: inside
  // it the image's pixels, outside it the background.
  const PackedChecker image(8);
  GdiCanvas canvas(40, 40);
  canvas.fill(kGreen);
  const POINT diamond[] = {{16, 0}, {32, 16}, {16, 32}, {0, 16}};
  GdiCanvas outline(40, 40);
  SelectObject(outline.dc, GetStockObject(NULL_PEN));
  SelectObject(outline.dc, GetStockObject(BLACK_BRUSH));
  Polygon(outline.dc, diamond, 4);
  const int level = SaveDC(canvas.dc);
  BeginPath(canvas.dc);
  Polygon(canvas.dc, diamond, 4);
  EndPath(canvas.dc);
  SelectClipPath(canvas.dc, RGN_AND);
  StretchDIBits(canvas.dc, 0, 0, 32, 32, 0, 0, 4, 4, image.bits.data(), image.header(), DIB_RGB_COLORS, SRCCOPY);
  RestoreDC(canvas.dc, level);
  int inside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool clipped = outline.at(x, y) == RGB(0, 0, 0);
      inside += clipped;
      EXPECT_EQ(canvas.at(x, y), clipped ? checker(x / 8, y / 8) : kGreen) << x << "," << y;
    }
  EXPECT_EQ(inside, 512);
}

TEST(WinGdiBitmapTest, BitonalImagesLeaveTheirTransparentPixelsAlone)
{
  // The mask has the transparent index white and the other black (AND), the colour
  // image the transparent index black and the other in its colour (OR).
  PackedChecker image(1);
  auto* header = reinterpret_cast<BITMAPINFO*>(image.info.data());
  GdiCanvas canvas(16, 16);
  canvas.fill(kGreen);
  header->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
  header->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  StretchDIBits(canvas.dc, 0, 0, 8, 8, 0, 0, 4, 4, image.bits.data(), header, DIB_RGB_COLORS, SRCAND);
  header->bmiColors[0] = RGBQUAD{0, 0, 248, 0};
  header->bmiColors[1] = RGBQUAD{0, 0, 0, 0};
  StretchDIBits(canvas.dc, 0, 0, 8, 8, 0, 0, 4, 4, image.bits.data(), header, DIB_RGB_COLORS, SRCPAINT);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(canvas.at(x, y), checker(x / 2, y / 2) == kFirst ? kFirst : kGreen) << x << "," << y;
}

TEST(WinGdiBitmapTest, MonochromeBitmapsBlitInTextAndBackgroundColours)
{
  const BYTE rows[] = {0x50, 0, 0xA0, 0};
  const HBITMAP bitmap = CreateBitmap(4, 2, 1, 1, rows);
  const HDC memory = CreateCompatibleDC(0);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  GdiCanvas canvas(8, 8);
  SetTextColor(canvas.dc, kRed);
  SetBkColor(canvas.dc, kBlue);
  BitBlt(canvas.dc, 0, 0, 4, 2, memory, 0, 0, SRCCOPY);
  EXPECT_EQ(canvas.at(0, 0), kRed);
  EXPECT_EQ(canvas.at(1, 0), kBlue);
  EXPECT_EQ(canvas.at(0, 1), kBlue);
  // Inverting the destination needs no source.
  PatBlt(canvas.dc, 0, 0, 1, 1, DSTINVERT);
  EXPECT_EQ(canvas.at(0, 0), RGB(0, 255, 255));
  EXPECT_EQ(BitBlt(canvas.dc, 0, 0, 1, 1, 12345, 0, 0, SRCCOPY), 0);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

TEST(WinGdiBitmapTest, SizesAndDepthsAreCheckedBeforeAllocation)
{
  const struct
  {
    LONG width, height;
    int depth;
    DWORD colorsUsed;
    bool made;
  } cases[] = {
      {4, 4, 2, 0, true},           {65536, 1, 32, 0, true},     {4, -4, 8, 0, true},
      {0, 4, 32, 0, false},         {4, 0, 32, 0, false},        {-4, 4, 32, 0, false},
      {65537, 1, 8, 0, false},      {65536, 65536, 32, 0, false}, {40000, 40000, 8, 0, false},
      {4, 4, 3, 0, false},          {4, 4, 0, 0, false},         {4, 4, 64, 0, false},
      {4, 4, 65535, 0, false},      {4, 4, 4, 17, false},        {4, -2147483647 - 1, 8, 0, false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> block((sizeof(BITMAPINFOHEADER) + 256 * 4) / 4, 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), c.width, c.height, 1, WORD(c.depth), BI_RGB, 0, 0, 0, c.colorsUsed, 0};
    void* bits = reinterpret_cast<void*>(1);
    const HBITMAP section = CreateDIBSection(0, info, DIB_RGB_COLORS, &bits, 0, 0);
    EXPECT_EQ(section != 0, c.made) << c.width << " x " << c.height << " x " << c.depth;
    EXPECT_EQ(bits != nullptr, c.made);
    DeleteObject(section);
  }
  EXPECT_EQ(CreateBitmap(8, 8, 1, 33, nullptr), 0u);
  EXPECT_EQ(CreateBitmap(8, 8, 2, 1, nullptr), 0u);
  EXPECT_EQ(CreateBitmap(-1, 8, 1, 1, nullptr), 0u);
  EXPECT_EQ(CreateDIBSection(0, nullptr, DIB_RGB_COLORS, nullptr, 0, 0), 0u);
}

TEST(WinGdiBitmapTest, RowsArePaddedAndBottomUp)
{
  const struct
  {
    int width, depth;
    LONG rowBytes;
  } cases[] = {{3, 24, 12}, {33, 1, 8}, {5, 2, 4}, {9, 4, 8}, {3, 16, 8}};
  for (const auto& c : cases) {
    GdiCanvas canvas(c.width, 2, c.depth);
    BITMAP description{};
    GetObject(canvas.bitmap, sizeof(description), &description);
    EXPECT_EQ(description.bmWidthBytes, c.rowBytes) << c.width << " x " << c.depth;
    EXPECT_EQ(description.bmBits, canvas.bits);
  }
  // A device-dependent bitmap pads its rows to 16 bits.
  const HBITMAP plain = CreateBitmap(8, 8, 1, 1, nullptr);
  BITMAP description{};
  GetObject(plain, sizeof(description), &description);
  EXPECT_EQ(description.bmWidthBytes, 2);
  DeleteObject(plain);

  // The grey ramps of 2 and 4 bits: a fill stores the nearest index, the top row is last.
  const struct
  {
    int depth;
    COLORREF grey;
    BYTE filled, topLeftBlack;
  } depths[] = {{2, RGB(85, 85, 85), 0x55, 0x15}, {4, RGB(17, 17, 17), 0x11, 0x01}};
  for (const auto& d : depths) {
    GdiCanvas canvas(8, 2, d.depth);
    canvas.fill(d.grey);
    SetPixel(canvas.dc, 0, 0, RGB(0, 0, 0));
    const auto* bytes = static_cast<const BYTE*>(canvas.bits);
    EXPECT_EQ(bytes[0], d.filled) << d.depth;
    EXPECT_EQ(bytes[4], d.topLeftBlack) << d.depth;
    EXPECT_EQ(canvas.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.at(1, 0), d.grey);
  }
}

// Fills of 24-bit rows store blue, green, red in turn, grey or not, and stop at the
// rectangle's edge.
TEST(WinGdiBitmapTest, TwentyFourBitFillsStoreEachPixelAndStopAtTheEdge)
{
  for (const COLORREF colour : {RGB(90, 90, 90), RGB(1, 2, 3)}) {
    GdiCanvas canvas(5, 2, 24);
    const HBRUSH brush = CreateSolidBrush(colour);
    const RECT inner{1, 0, 4, 1};
    FillRect(canvas.dc, &inner, brush);
    DeleteObject(brush);
    EXPECT_EQ(canvas.row(0, 0, 5, colour), ".xxx.");
    EXPECT_EQ(canvas.row(1, 0, 5, colour), ".....");
    // The top row is the last in memory, after a row of 5 pixels padded to 16 bytes.
    const auto* pixel = static_cast<const BYTE*>(canvas.bits) + 16 + 3;
    EXPECT_EQ(pixel[0], GetBValue(colour));
    EXPECT_EQ(pixel[1], GetGValue(colour));
    EXPECT_EQ(pixel[2], GetRValue(colour));
  }
}

TEST(WinGdiBitmapTest, ColourTablesComeFromTheHeaderThePaletteOrTheCaller)
{
  GdiCanvas canvas(4, 4, 8);
  std::vector<RGBQUAD> colors(256);
  for (int i = 0; i < 256; ++i)
    colors[std::size_t(i)] = RGBQUAD{BYTE(i), BYTE(255 - i), 7, 0};
  EXPECT_EQ(SetDIBColorTable(canvas.dc, 0, 256, colors.data()), 256u);
  std::vector<RGBQUAD> back(256);
  EXPECT_EQ(GetDIBColorTable(canvas.dc, 0, 256, back.data()), 256u);
  EXPECT_EQ(std::memcmp(colors.data(), back.data(), 256 * sizeof(RGBQUAD)), 0);
  EXPECT_EQ(SetDIBColorTable(canvas.dc, 256, 1, colors.data()), 0u);
  // The white fill stored value 255, which now reads as the new entry 255.
  EXPECT_EQ(canvas.at(0, 0), RGB(7, 0, 255));

  // With DIB_PAL_COLORS the section takes the DC's palette in order.
  std::vector<std::uint32_t> block(8, 0);
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = 2;
  palette->palPalEntry[0] = PALETTEENTRY{10, 20, 30, 0};
  const HPALETTE handle = CreatePalette(palette);
  const HDC memory = CreateCompatibleDC(0);
  SelectPalette(memory, handle, 0);
  BITMAPINFO header{};
  header.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  const HBITMAP section = CreateDIBSection(memory, &header, DIB_PAL_COLORS, nullptr, 0, 0);
  const HGDIOBJ previous = SelectObject(memory, section);
  EXPECT_EQ(GetPixel(memory, 1, 1), RGB(10, 20, 30));
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 8);
  // A bitmap compatible with a DC has the depth of what it draws on.
  const HBITMAP compatible = CreateCompatibleBitmap(memory, 2, 2);
  BITMAP description{};
  GetObject(compatible, sizeof(description), &description);
  EXPECT_EQ(description.bmBitsPixel, 8);
  SelectObject(memory, previous);
  const HBITMAP monochrome = CreateCompatibleBitmap(memory, 2, 2);
  GetObject(monochrome, sizeof(description), &description);
  EXPECT_EQ(description.bmBitsPixel, 1);
  for (const HGDIOBJ object : {HGDIOBJ(compatible), HGDIOBJ(monochrome), HGDIOBJ(section), HGDIOBJ(handle)})
    DeleteObject(object);
  DeleteDC(memory);
}

TEST(WinGdiBitmapTest, PdfPagesTakeDrawingAndMasksWithoutReadBack)
{
  TempFolder folder;
  const std::string path = folder.file("page.pdf");
  const std::u16string widePath(path.begin(), path.end());
  const HDC dc = CreatePdfDC(widePath.c_str(), 200, 100, 96);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 200);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  const HBRUSH brush = CreateSolidBrush(kRed);
  const HGDIOBJ previous = SelectObject(dc, brush);
  Rectangle(dc, 10, 10, 60, 40);
  const PackedChecker image(1);
  StretchDIBits(dc, 70, 10, 40, 40, 0, 0, 4, 4, image.bits.data(), image.header(), DIB_RGB_COLORS, SRCAND);
  const TRIVERTEX corners[] = {{120, 10, 0xFF00, 0, 0, 0}, {180, 10, 0, 0xFF00, 0, 0}, {120, 70, 0, 0, 0xFF00, 0}};
  const GRADIENT_TRIANGLE triangle{0, 1, 2};
  EXPECT_EQ(GradientFill(dc, corners, 3, &triangle, 1, GRADIENT_FILL_TRIANGLE), 1);
  EXPECT_EQ(GetPixel(dc, 20, 20), CLR_INVALID);
  EXPECT_EQ(EndPage(dc), 1);
  SelectObject(dc, previous);
  DeleteObject(brush);
  EXPECT_EQ(DeleteDC(dc), 1);
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_GT(bytes.size(), 500u);
  EXPECT_EQ(CreatePdfDC(widePath.c_str(), 0, 100, 96), 0u);
}

}
