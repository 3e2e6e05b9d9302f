#include "viewer/CDib.h"

#include "database/core/QvDbFilerController.h"
#include "database/host/FileStreamBase.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "platform/win32/WinFileTypes.h"
#include "platform/win32/WinGdiDevice.h"
#include "runtime/QvError.h"
#include "viewer/QtStrings.h"

#include <QFileInfo>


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
    // A DWG file's preview block is read directly; a DXF file's loader finds its thumbnail.
    const bool dxf = QFileInfo(path).suffix().compare(u"dxf", Qt::CaseInsensitive) == 0;
    preview = dxf ? readDrawingPreview(file.get()) : readDwgPreviewImage(file.get());
  } catch (const QvError&) {
    return 0;
  }
  DibLayout layout;
  if (!packedDibLayout(preview.bitmap.data(), preview.bitmap.size(), layout))
    return 0;
  m_buffer = std::move(preview.bitmap);
  m_bitsOffset = std::size_t(layout.tableEnd);
  m_colorCount = std::uint32_t(layout.colorCount);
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
