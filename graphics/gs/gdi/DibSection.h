#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "runtime/QvArray.h"

#include <cstdint>

// One DIB section selected into a memory DC of its own, with a copy of its colour
// table: what the bitmap devices draw into and report as their image. Rows are
// bottom-up.
class DibSection
{
public:
  DibSection() = default;
  virtual ~DibSection();
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  // Keeps the bitmap when size and depth are unchanged, else makes a new one. A size
  // below 1 or an unknown depth throws eInvalidInput before anything changes; a bitmap
  // that cannot be made throws eExtendedError.
  void create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);
  std::int32_t width() const;
  std::int32_t height() const;
  std::int32_t bitsPerPixel() const;
  std::uint32_t scanLineSize() const;
  // count rows from first; rows past the bitmap throw QvError_InvalidIndex.
  void copyScanLines(std::uint8_t* destination, std::uint32_t first, std::uint32_t count) const;
  // The palette's colours become the bitmap's colour table.
  void setPalette(HPALETTE palette);

  HDC dc() const { return m_dc; }
  HBITMAP bitmap() const { return m_bitmap; }
  const void* bits() const { return m_bits; }
  const QvArray<std::uint8_t>& colorTable() const { return m_colorTable; }

private:
  void releaseBitmap();

  void* m_bits = nullptr;
  HBITMAP m_bitmap = 0;
  HGDIOBJ m_previousBitmap = 0;
  HDC m_dc = 0;
  HPALETTE m_palette = 0;
  QvArray<std::uint8_t> m_colorTable;
};
