#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiDevice.h"

#include <algorithm>
#include <cstring>
#include <limits>

std::uint64_t bitmapRowBytes(std::int64_t width, int bitsPerPixel, int alignBytes)
{
  static constexpr int kDepths[] = {1, 2, 4, 8, 16, 24, 32};
  if (std::find(std::begin(kDepths), std::end(kDepths), bitsPerPixel) == std::end(kDepths) || width < 1 ||
      width > kMaxBitmapSide)
    return 0;
  const std::uint64_t bits = std::uint64_t(width) * std::uint64_t(bitsPerPixel);
  const std::uint64_t alignBits = std::uint64_t(alignBytes) * 8;
  return (bits + alignBits - 1) / alignBits * std::uint64_t(alignBytes);
}

bool dibLayout(const BITMAPINFOHEADER& header, std::uint64_t infoSize, DibLayout& layout)
{
  const int depth = header.biBitCount;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > infoSize || header.biHeight == 0 ||
      header.biHeight == std::numeric_limits<LONG>::min())
    return false;
  const std::uint64_t rowBytes = bitmapRowBytes(header.biWidth, depth, 4);
  const std::uint64_t rows = std::uint64_t(header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight);
  if (rowBytes == 0 || rows > std::uint64_t(kMaxBitmapSide))
    return false;
  // Up to eight bits a zero count means the full table; deeper bitmaps need none.
  const std::uint64_t colors = depth <= 8 && header.biClrUsed == 0 ? 1u << depth : header.biClrUsed;
  if ((depth <= 8 && colors > (1u << depth)) || header.biSize + colors * 4 > infoSize)
    return false;
  layout = {colors, header.biSize + colors * 4, rowBytes, rows};
  return true;
}

bool packedDibLayout(const std::uint8_t* dib, std::size_t size, DibLayout& layout)
{
  BITMAPINFOHEADER header;
  if (!dib || size < sizeof header)
    return false;
  std::memcpy(&header, dib, sizeof header);
  return header.biPlanes == 1 && header.biCompression == BI_RGB && dibLayout(header, size, layout) &&
         layout.bitsSize() <= size - layout.tableEnd;
}

std::shared_ptr<BitmapObject> BitmapObject::make(std::int64_t width, std::int64_t height, int bitsPerPixel, bool dib,
                                                 bool bottomUp)
{
  const std::uint64_t rowBytes = bitmapRowBytes(width, bitsPerPixel, dib ? 4 : 2);
  if (rowBytes == 0 || height < 1 || height > kMaxBitmapSide || rowBytes * std::uint64_t(height) > kMaxBitmapBytes)
    return nullptr;
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->width = int(width);
  bitmap->height = int(height);
  bitmap->bitsPerPixel = bitsPerPixel;
  bitmap->dib = dib;
  bitmap->bottomUp = bottomUp;
  bitmap->rowBytes = std::size_t(rowBytes);
  bitmap->m_storage.assign(std::size_t(rowBytes * std::uint64_t(height)), 0);
  bitmap->m_bits = bitmap->m_storage.data();
  if (bitsPerPixel == 1)
    bitmap->colors = {0x000000, 0xFFFFFF};
  else if (bitsPerPixel <= 8)
    bitmap->colors.assign(std::size_t(1) << bitsPerPixel, 0);
  return bitmap;
}

std::shared_ptr<BitmapObject> BitmapObject::wrap(int width, int height, int bitsPerPixel, bool bottomUp,
                                                 const std::uint8_t* bits)
{
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  bitmap->dib = true;
  bitmap->bottomUp = bottomUp;
  bitmap->rowBytes = std::size_t(bitmapRowBytes(width, bitsPerPixel, 4));
  // Read only: the blits never write into their source.
  bitmap->m_bits = const_cast<std::uint8_t*>(bits);
  return bitmap;
}

std::uint32_t BitmapObject::value(int x, int y) const
{
  const std::uint8_t* p = row(y);
  switch (bitsPerPixel) {
  case 32: p += std::size_t(x) * 4; return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
  case 24: p += std::size_t(x) * 3; return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
  case 16: p += std::size_t(x) * 2; return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
  default: {
    // Packed from the most significant bit.
    const int perByte = 8 / bitsPerPixel;
    const int shift = bitsPerPixel * (perByte - 1 - x % perByte);
    return (p[x / perByte] >> shift) & ((1u << bitsPerPixel) - 1);
  }
  }
}

void BitmapObject::setValue(int x, int y, std::uint32_t value)
{
  std::uint8_t* p = row(y);
  switch (bitsPerPixel) {
  case 32: p += std::size_t(x) * 4; p[3] = 0; [[fallthrough]];
  case 24:
    if (bitsPerPixel == 24)
      p += std::size_t(x) * 3;
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
    p[2] = std::uint8_t(value >> 16);
    return;
  case 16: p += std::size_t(x) * 2; p[0] = std::uint8_t(value); p[1] = std::uint8_t(value >> 8); return;
  default: {
    const int perByte = 8 / bitsPerPixel;
    const int shift = bitsPerPixel * (perByte - 1 - x % perByte);
    const std::uint8_t mask = std::uint8_t(((1u << bitsPerPixel) - 1) << shift);
    p[x / perByte] = std::uint8_t((p[x / perByte] & ~mask) | ((value << shift) & mask));
  }
  }
}

GdiRgb BitmapObject::rgbOfValue(std::uint32_t value) const
{
  switch (bitsPerPixel) {
  case 32:
  case 24:
    // Stored blue, green, red: the value already reads as red in bits 16-23.
    return value & 0xFFFFFF;
  case 16: {
    // Five bits each of red (10-14), green (5-9) and blue (0-4), shifted up by 3.
    const GdiRgb red = (value >> 10) & 0x1F, green = (value >> 5) & 0x1F, blue = value & 0x1F;
    return red << 19 | green << 11 | blue << 3;
  }
  default: return value < colors.size() ? colors[value] : 0;
  }
}

std::uint32_t BitmapObject::valueOf(GdiRgb rgb) const
{
  switch (bitsPerPixel) {
  case 32:
  case 24: return rgb;
  case 16: return (rgb >> 19 & 0x1F) << 10 | (rgb >> 11 & 0x1F) << 5 | (rgb >> 3 & 0x1F);
  default: break;
  }
  if (rgb == m_lastRgb)
    return m_lastValue;
  std::uint32_t nearest = 0;
  int best = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const int red = int(colors[i] >> 16 & 0xFF) - int(rgb >> 16 & 0xFF);
    const int green = int(colors[i] >> 8 & 0xFF) - int(rgb >> 8 & 0xFF);
    const int blue = int(colors[i] & 0xFF) - int(rgb & 0xFF);
    const int distance = red * red + green * green + blue * blue;
    if (distance < best) {
      best = distance;
      nearest = std::uint32_t(i);
    }
  }
  m_lastRgb = rgb;
  m_lastValue = nearest;
  return nearest;
}

GdiRgb BitmapObject::pixel(int x, int y) const { return rgbOfValue(value(x, y)); }

void BitmapObject::setPixel(int x, int y, GdiRgb rgb) { setValue(x, y, valueOf(rgb)); }

void BitmapObject::fillRow(int y, int x0, int x1, std::uint32_t value)
{
  if (bitsPerPixel == 24 && x1 > x0) {
    std::uint8_t* p = row(y) + std::size_t(x0) * 3;
    const std::uint8_t blue = std::uint8_t(value);
    const std::uint8_t green = std::uint8_t(value >> 8);
    const std::uint8_t red = std::uint8_t(value >> 16);
    // Grey runs, the background among them, are one byte over and over.
    if (blue == green && green == red) {
      std::memset(p, blue, std::size_t(x1 - x0) * 3);
      return;
    }
    for (int x = x0; x < x1; ++x, p += 3) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
    return;
  }
  if (bitsPerPixel != 32) {
    for (int x = x0; x < x1; ++x)
      setValue(x, y, value);
    return;
  }
  std::uint8_t* p = row(y) + std::size_t(x0) * 4;
  const std::uint8_t pixel[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), 0};
  for (int x = x0; x < x1; ++x, p += 4)
    std::memcpy(p, pixel, 4);
}

namespace {

std::shared_ptr<BitmapObject> selectedBitmap(HDC dc)
{
  const DcRef object = findDc(dc);
  return object ? object->state.bitmap : nullptr;
}

// The colours of a DIB header's table: DIB_RGB_COLORS reads the entries after the
// header, DIB_PAL_COLORS takes the DC's palette in order.
void takeColors(BitmapObject& bitmap, const BITMAPINFO* info, UINT usage, HDC dc)
{
  if (bitmap.bitsPerPixel > 8)
    return;
  const std::size_t count = bitmap.colors.size();
  if (usage == DIB_RGB_COLORS) {
    const std::size_t given = info->bmiHeader.biClrUsed ? std::min<std::size_t>(info->bmiHeader.biClrUsed, count) : count;
    for (std::size_t i = 0; i < given; ++i) {
      const RGBQUAD& c = info->bmiColors[i];
      bitmap.colors[i] = GdiRgb(c.rgbRed) << 16 | GdiRgb(c.rgbGreen) << 8 | c.rgbBlue;
    }
    return;
  }
  const DcRef object = findDc(dc);
  const auto palette = object ? findGdiObjectAs<PaletteObject>(object->state.paletteHandle) : nullptr;
  for (std::size_t i = 0; palette && i < count && i < palette->entries.size(); ++i) {
    const PALETTEENTRY& e = palette->entries[i];
    bitmap.colors[i] = GdiRgb(e.peRed) << 16 | GdiRgb(e.peGreen) << 8 | e.peBlue;
  }
}

bool headerAccepted(const BITMAPINFO* info)
{
  if (!info)
    return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  DibLayout layout;
  return h.biPlanes == 1 && h.biCompression == BI_RGB &&
         dibLayout(h, std::numeric_limits<std::uint64_t>::max(), layout);
}

}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
  if (planes != 1 || bitsPerPixel > 32)
    return 0;
  const std::shared_ptr<BitmapObject> bitmap = BitmapObject::make(width, height, int(bitsPerPixel), false, false);
  if (!bitmap)
    return 0;
  if (bits)
    std::memcpy(bitmap->bits(), bits, bitmap->byteSize());
  return insertGdiObject(bitmap);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
  const DcRef object = findDc(dc);
  if (!object)
    return 0;
  const int depth = object->bitsPerPixel();
  const std::shared_ptr<BitmapObject> bitmap = BitmapObject::make(width, height, depth, false, false);
  if (!bitmap)
    return 0;
  if (object->state.bitmap && depth <= 8)
    bitmap->colors = object->state.bitmap->colors;
  return insertGdiObject(bitmap);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HGDIOBJ section, DWORD offset)
{
  if (bits)
    *bits = nullptr;
  if (!headerAccepted(info) || section)
    return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const std::int64_t height = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  const std::shared_ptr<BitmapObject> bitmap = BitmapObject::make(h.biWidth, height, h.biBitCount, true, h.biHeight > 0);
  if (!bitmap)
    return 0;
  takeColors(*bitmap, info, usage, dc);
  const HBITMAP handle = insertGdiObject(bitmap);
  if (handle && bits)
    *bits = bitmap->bits();
  return handle;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors)
{
  const std::shared_ptr<BitmapObject> bitmap = selectedBitmap(dc);
  if (!bitmap || !bitmap->dib || !colors || start >= bitmap->colors.size())
    return 0;
  const UINT set = std::min<UINT>(count, UINT(bitmap->colors.size()) - start);
  for (UINT i = 0; i < set; ++i)
    bitmap->colors[start + i] = GdiRgb(colors[i].rgbRed) << 16 | GdiRgb(colors[i].rgbGreen) << 8 | colors[i].rgbBlue;
  bitmap->forgetNearest();
  return set;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors)
{
  const std::shared_ptr<BitmapObject> bitmap = selectedBitmap(dc);
  if (!bitmap || !bitmap->dib || !colors || start >= bitmap->colors.size())
    return 0;
  const UINT got = std::min<UINT>(count, UINT(bitmap->colors.size()) - start);
  for (UINT i = 0; i < got; ++i) {
    const GdiRgb c = bitmap->colors[start + i];
    colors[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
  }
  return got;
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
  return StretchBlt(dc, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop)
{
  const DcRef target = findDc(dc);
  const DcRef from = source ? findDc(source) : nullptr;
  if (!target || (source && !from))
    return 0;
  const RECT destination{LONG(target->deviceX(x)), LONG(target->deviceY(y)), LONG(target->deviceX(x) + width),
                         LONG(target->deviceY(y) + height)};
  RECT sourceRect{0, 0, 0, 0};
  if (from)
    sourceRect = RECT{LONG(from->deviceX(sourceX)), LONG(from->deviceY(sourceY)),
                      LONG(from->deviceX(sourceX) + sourceWidth), LONG(from->deviceY(sourceY) + sourceHeight)};
  // A source that is also the target is read from a copy, as the blit sees it before.
  std::shared_ptr<BitmapObject> bitmap = from ? from->state.bitmap : nullptr;
  if (bitmap && target->state.bitmap == bitmap)
    bitmap = std::make_shared<BitmapObject>(*bitmap);
  gdiraster::stretch(*target, destination, from.get(), bitmap.get(), sourceRect, rop);
  return 1;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
  const DcRef target = findDc(dc);
  if (!target || !bits || !headerAccepted(info))
    return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  if (rows > kMaxBitmapSide)
    return 0;
  const std::shared_ptr<BitmapObject> source =
      BitmapObject::wrap(h.biWidth, int(rows), h.biBitCount, h.biHeight > 0, static_cast<const std::uint8_t*>(bits));
  if (h.biBitCount <= 8) {
    source->colors.assign(std::size_t(1) << h.biBitCount, 0);
    takeColors(*source, info, usage, dc);
  }
  // A bottom-up DIB counts its source rows from the bottom.
  const std::int64_t top = h.biHeight > 0 ? rows - std::int64_t(sourceY) - sourceHeight : sourceY;
  const RECT destination{LONG(target->deviceX(x)), LONG(target->deviceY(y)), LONG(target->deviceX(x) + width),
                         LONG(target->deviceY(y) + height)};
  const RECT sourceRect{sourceX, LONG(top), LONG(std::int64_t(sourceX) + sourceWidth), LONG(top + sourceHeight)};
  gdiraster::stretch(*target, destination, nullptr, source.get(), sourceRect, rop);
  return int(std::min<std::int64_t>(rows, std::abs(sourceHeight)));
}
