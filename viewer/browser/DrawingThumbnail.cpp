#include "viewer/browser/DrawingThumbnail.h"

#include "platform/win32/WinGdi.h"
#include "viewer/CDib.h"
#include "viewer/QtColours.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr COLORREF kCellColour = 0xC0C0C0;
constexpr COLORREF kFrameColour = 0x505050;

// A top-down 32-bit section: its rows are laid out as a QImage of Format_RGB32 is.
BITMAPINFOHEADER cellHeader(int width, int height)
{
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  return header;
}

} // namespace

QImage makeThumbnail(const CDib& preview, int width, int height)
{
  const BITMAPINFOHEADER* source = preview.header();
  if (!source || width <= 2 * kThumbnailMarginX || height <= 2 * kThumbnailMarginY)
    return QImage();
  BITMAPINFOHEADER header = cellHeader(width, height);
  void* bits = nullptr;
  const HBITMAP section =
      CreateDIBSection(0, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, 0, 0);
  if (!section || !bits)
    return QImage();
  const HDC dc = CreateCompatibleDC(0);
  const HGDIOBJ previousBitmap = SelectObject(dc, section);
  const RECT cell = {0, 0, width, height};
  const HBRUSH cellBrush = CreateSolidBrush(kCellColour);
  FillRect(dc, &cell, cellBrush);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, kThumbnailMarginX, kThumbnailMarginY, width - 2 * kThumbnailMarginX, height - 2 * kThumbnailMarginY,
                0, 0, source->biWidth, std::abs(source->biHeight), preview.bits(),
                reinterpret_cast<const BITMAPINFO*>(source), DIB_RGB_COLORS, SRCCOPY);
  const HBRUSH frameBrush = CreateSolidBrush(kFrameColour);
  const RECT edges[] = {
      {0, 0, width, 1}, {0, height - 1, width, height}, {0, 0, 1, height}, {width - 1, 0, width, height}};
  for (const RECT& edge : edges)
    FillRect(dc, &edge, frameBrush);
  const QImage image = QImage(static_cast<const uchar*>(bits), width, height, width * 4, QImage::Format_RGB32).copy();
  SelectObject(dc, previousBitmap);
  DeleteDC(dc);
  DeleteObject(frameBrush);
  DeleteObject(cellBrush);
  DeleteObject(section);
  return image;
}

QImage placeholderThumbnail(bool dxf, int width, int height)
{
  // A sheet with a folded corner and a few drawn lines, blue for DWG and green for DXF.
  QImage image(kThumbnailWidth, kThumbnailHeight, QImage::Format_RGB32);
  image.fill(toQColor(kCellColour));
  {
    QPainter painter(&image);
    const QColor ink = dxf ? QColor(0x20, 0x80, 0x30) : QColor(0x20, 0x40, 0xA0);
    const QPolygon sheet({QPoint(62, 12), QPoint(110, 12), QPoint(124, 26), QPoint(124, 102), QPoint(62, 102)});
    painter.setPen(QPen(ink, 2));
    painter.setBrush(Qt::white);
    painter.drawPolygon(sheet);
    painter.drawPolyline(QPolygon({QPoint(110, 12), QPoint(110, 26), QPoint(124, 26)}));
    painter.drawRect(70, 40, 24, 18);
    painter.drawEllipse(QPoint(104, 70), 10, 10);
    painter.drawLine(70, 84, 116, 84);
    painter.drawLine(70, 92, 104, 92);
    painter.setPen(toQColor(kFrameColour));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, kThumbnailWidth - 1, kThumbnailHeight - 1);
  }
  if (width == kThumbnailWidth && height == kThumbnailHeight)
    return image;
  return image.scaled(std::max(width, 1), std::max(height, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage drawingThumbnail(const QString& path, int width, int height)
{
  CDib preview;
  if (preview.loadDwgPreview(path)) {
    const QImage thumbnail = makeThumbnail(preview, width, height);
    if (!thumbnail.isNull())
      return thumbnail;
  }
  return placeholderThumbnail(QFileInfo(path).suffix().compare(u"dxf", Qt::CaseInsensitive) == 0, width, height);
}

int drawingIconKind(const QString& fileName)
{
  return QFileInfo(fileName).suffix().compare(u"dwg", Qt::CaseInsensitive) == 0 ? 0 : 1;
}

QImage drawingIcon(int kind)
{
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setPen(kind == 0 ? QColor(0x20, 0x40, 0xA0) : QColor(0x20, 0x80, 0x30));
  painter.setBrush(Qt::white);
  painter.drawPolygon(QPolygon({QPoint(2, 0), QPoint(10, 0), QPoint(13, 3), QPoint(13, 15), QPoint(2, 15)}));
  painter.drawLine(4, 6, 11, 6);
  painter.drawLine(4, 9, 11, 9);
  painter.drawLine(4, 12, 8, 12);
  return icon;
}
