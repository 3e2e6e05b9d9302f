#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// A device-independent bitmap held as one packed block: its information header, its
// colour table and its rows. It loads the preview bitmap stored in a drawing file
// without opening the drawing.
class CDib
{
public:
  // 1 when the file's preview (a DWG file's preview block, the THUMBNAILIMAGE section of
  // a DXF file of 2000 or later) holds a bitmap whose header, colour table and rows all
  // lie within it; else 0, with nothing loaded. What was loaded before is dropped either
  // way.
  int loadDwgPreview(const QString& path);

  bool isEmpty() const { return m_buffer.empty(); }
  // Null while empty.
  const BITMAPINFOHEADER* header() const;
  // The colour table's first entry, null while empty or for a bitmap without a table.
  const RGBQUAD* colorTable() const;
  std::uint32_t colorCount() const { return m_colorCount; }
  // The first byte of the rows, null while empty.
  const std::uint8_t* bits() const;

private:
  void clear();

  std::vector<std::uint8_t> m_buffer;
  std::size_t m_bitsOffset = 0;
  std::uint32_t m_colorCount = 0;
};
