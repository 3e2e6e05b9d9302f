#include "graphics/gs/gdi/DibSection.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiPalette.h"
#include "runtime/QvError.h"

#include <cstring>
#include <vector>

namespace {

BITMAP describe(HBITMAP bitmap)
{
  BITMAP info{};
  if (bitmap)
    GetObject(bitmap, sizeof(info), &info);
  return info;
}

} // namespace

DibSection::~DibSection()
{
  releaseBitmap();
  if (m_dc)
    DeleteDC(m_dc);
}

void DibSection::create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel)
{
  if (width < 1 || height < 1)
    throw QvError(eInvalidInput);
  switch (bitsPerPixel) {
  case 1:
  case 2:
  case 4:
  case 8:
  case 16:
  case 24:
  case 32:
    break;
  default:
    throw QvError(eInvalidInput);
  }
  if (!m_dc)
    m_dc = CreateCompatibleDC(0);
  if (m_bitmap) {
    const BITMAP info = describe(m_bitmap);
    if (info.bmWidth != width || info.bmHeight != height || info.bmBitsPixel != bitsPerPixel)
      releaseBitmap();
  }
  if (m_bitmap)
    return;
  BITMAPINFO header{};
  header.bmiHeader =
      BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, WORD(bitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
  m_bits = nullptr;
  m_bitmap = CreateDIBSection(m_dc, &header, bitsPerPixel < 16 ? DIB_PAL_COLORS : DIB_RGB_COLORS, &m_bits, 0, 0);
  if (!m_bitmap)
    throw QvError(eExtendedError);
  m_previousBitmap = SelectObject(m_dc, m_bitmap);
}

void DibSection::releaseBitmap()
{
  if (!m_bitmap)
    return;
  if (m_previousBitmap) {
    SelectObject(m_dc, m_previousBitmap);
    m_previousBitmap = 0;
  }
  DeleteObject(m_bitmap);
  m_bitmap = 0;
  m_bits = nullptr;
}

std::int32_t DibSection::width() const
{
  return describe(m_bitmap).bmWidth;
}

std::int32_t DibSection::height() const
{
  return describe(m_bitmap).bmHeight;
}

std::int32_t DibSection::bitsPerPixel() const
{
  return describe(m_bitmap).bmBitsPixel;
}

std::uint32_t DibSection::scanLineSize() const
{
  const BITMAP info = describe(m_bitmap);
  if (info.bmWidth <= 0 || info.bmBitsPixel == 0)
    return 0;
  return std::uint32_t(((std::uint64_t(info.bmWidth) * info.bmBitsPixel - 1) / 8 + 1 + 3) / 4 * 4);
}

void DibSection::copyScanLines(std::uint8_t* destination, std::uint32_t first, std::uint32_t count) const
{
  const std::uint64_t rows = std::uint64_t(height());
  if (std::uint64_t(first) + count > rows)
    throw QvError_InvalidIndex();
  const std::size_t row = scanLineSize();
  if (count && m_bits)
    std::memcpy(destination, static_cast<const std::uint8_t*>(m_bits) + first * row, count * row);
}

void DibSection::setPalette(HPALETTE palette)
{
  m_palette = palette;
  WORD count = 0;
  GetObject(palette, sizeof(count), &count);
  std::vector<PALETTEENTRY> entries(count);
  if (count)
    GetPaletteEntries(palette, 0, count, entries.data());
  m_colorTable.setLength(std::uint32_t(count) * 4);
  std::vector<RGBQUAD> table(count);
  for (WORD i = 0; i < count; ++i) {
    const PALETTEENTRY& e = entries[i];
    table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, e.peFlags};
    std::uint8_t* out = m_colorTable.writableData() + std::size_t(i) * 4;
    out[0] = e.peBlue;
    out[1] = e.peGreen;
    out[2] = e.peRed;
    out[3] = e.peFlags;
  }
  if (count && m_dc)
    SetDIBColorTable(m_dc, 0, count, table.data());
}
