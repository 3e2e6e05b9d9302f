#include "platform/win32/WinGdiPdf.h"

#include "platform/win32/WinGdiDevice.h"

#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegion>

struct PdfTarget::Private
{
  explicit Private(const QString& path) : writer(path) {}
  QPdfWriter writer;
  QPainter painter;
};

PdfTarget::PdfTarget(const char16_t* path, int width, int height, int dotsPerInch)
    : d(std::make_unique<Private>(QString::fromUtf16(path))), m_width(width), m_height(height),
      m_dotsPerInch(dotsPerInch)
{
  d->writer.setResolution(dotsPerInch);
  d->writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  d->writer.setPageSize(QPageSize(QSizeF(width * 72.0 / dotsPerInch, height * 72.0 / dotsPerInch), QPageSize::Point));
  d->painter.begin(&d->writer);
}

PdfTarget::~PdfTarget()
{
  flush();
  if (d->painter.isActive())
    d->painter.end();
}

bool PdfTarget::valid() const { return d->painter.isActive(); }

void PdfTarget::flush()
{
  if (m_runY >= 0 && d->painter.isActive())
    d->painter.fillRect(QRect(m_runX0, m_runY, m_runX1 - m_runX0, 1), QColor(QRgb(m_runRgb)));
  m_runY = -1;
}

void PdfTarget::fillSpan(int y, int x0, int x1, std::uint32_t rgb)
{
  if (y == m_runY && x0 == m_runX1 && rgb == m_runRgb) {
    m_runX1 = x1;
    return;
  }
  flush();
  m_runY = y;
  m_runX0 = x0;
  m_runX1 = x1;
  m_runRgb = rgb;
}

void PdfTarget::fillOutlines(const QPainterPath& path, std::uint32_t rgb, const GdiRegion* clip)
{
  flush();
  if (!d->painter.isActive())
    return;
  d->painter.save();
  if (clip) {
    QRegion region;
    for (const RECT& r : clip->rects)
      region += QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
    d->painter.setClipRegion(region);
  }
  d->painter.fillPath(path, QColor(QRgb(rgb)));
  d->painter.restore();
}

void PdfTarget::blendPixel(int y, int x, std::uint32_t source, unsigned operation)
{
  // AND keeps the page under white, OR under black: exact for the two-colour masks of
  // transparent blits, which is what reaches a page that cannot be read.
  if ((operation == (SRCAND >> 16 & 0xFF) && source == 0xFFFFFF) || (operation == (SRCPAINT >> 16 & 0xFF) && source == 0))
    return;
  fillSpan(y, x, x + 1, source);
}

void PdfTarget::newPage()
{
  flush();
  if (d->painter.isActive())
    d->writer.newPage();
}

HDC CreatePdfDC(const char16_t* path, int width, int height, int dotsPerInch)
{
  if (!path || width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide || dotsPerInch < 1 ||
      dotsPerInch > 9600)
    return 0;
  auto target = std::make_shared<PdfTarget>(path, width, height, dotsPerInch);
  return target->valid() ? createDcOnPdf(std::move(target)) : 0;
}

BOOL EndPage(HDC dc)
{
  const std::shared_ptr<DcObject> object = findDc(dc);
  if (!object || !object->pdf)
    return 0;
  object->pdf->newPage();
  return 1;
}
