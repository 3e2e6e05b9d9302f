#include "viewer/CDib.h"

#include "database/host/FileStreamBase.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "platform/win32/WinFileTypes.h"
#include "platform/win32/WinGdiDevice.h"
#include "runtime/QvError.h"
#include "viewer/QtStrings.h"

#include <cstring>
#include <limits>

namespace {

// Where the rows of a packed DIB of size bytes begin, with its colour count; false when
// its header, colour table or rows would reach past the block.
bool packedLayout(const std::vector<std::uint8_t>& block, std::size_t& bitsOffset, std::uint32_t& colors)
{
  BITMAPINFOHEADER h;
  if (block.size() < sizeof(h))
    return false;
  std::memcpy(&h, block.data(), sizeof(h));
  if (h.biSize < sizeof(h) || h.biSize > block.size() || h.biPlanes != 1 || h.biCompression != BI_RGB ||
      h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min())
    return false;
  const int depth = h.biBitCount;
  const std::uint64_t rowBytes = bitmapRowBytes(h.biWidth, depth, 4);
  const std::uint64_t rows = std::uint64_t(h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight);
  if (rowBytes == 0 || rows > std::uint64_t(kMaxBitmapSide))
    return false;
  const std::uint64_t tableColors = depth <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << depth)) : h.biClrUsed;
  if (depth <= 8 && tableColors > (1u << depth))
    return false;
  const std::uint64_t start = std::uint64_t(h.biSize) + tableColors * 4;
  if (tableColors > (1u << 16) || start + rowBytes * rows > block.size())
    return false;
  bitsOffset = std::size_t(start);
  colors = std::uint32_t(tableColors);
  return true;
}

} // namespace

void CDib::clear()
{
  m_buffer.clear();
  m_bitsOffset = 0;
  m_colorCount = 0;
}

int CDib::loadDwgPreview(const QString& path)
{
  clear();
  QvDwgPreviewImage preview;
  try {
    const QvSmartPtr<FileStreamBase> file =
        openFileStreamOn(toQvString(path), GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
    preview = readDwgPreviewImage(file.get());
  } catch (const QvError&) {
    return 0;
  }
  std::size_t bitsOffset = 0;
  std::uint32_t colors = 0;
  if (!packedLayout(preview.bitmap, bitsOffset, colors))
    return 0;
  m_buffer = std::move(preview.bitmap);
  m_bitsOffset = bitsOffset;
  m_colorCount = colors;
  return 1;
}

const BITMAPINFOHEADER* CDib::header() const
{
  return isEmpty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(m_buffer.data());
}

const RGBQUAD* CDib::colorTable() const
{
  if (isEmpty() || m_colorCount == 0)
    return nullptr;
  return reinterpret_cast<const RGBQUAD*>(m_buffer.data() + header()->biSize);
}

const std::uint8_t* CDib::bits() const
{
  return isEmpty() ? nullptr : m_buffer.data() + m_bitsOffset;
}
