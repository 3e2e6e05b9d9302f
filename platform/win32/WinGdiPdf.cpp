#include "platform/win32/WinGdiPdf.h"

#include "platform/win32/WinGdiDevice.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegion>

struct PageTarget::Private
{
  QPagedPaintDevice* device = nullptr;
  std::unique_ptr<QPagedPaintDevice> owned;
  QPainter painter;
  // The clip set on the painter, kept until another is asked for: each change is written
  // to the page.
  bool clipped = false;
  std::vector<RECT> clipRects;
};

PageTarget::PageTarget(QPagedPaintDevice* device, bool owned)
    : d(std::make_unique<Private>())
{
  d->device = device;
  if (owned)
    d->owned.reset(device);
  if (!device || !d->painter.begin(device))
    return;
  m_width = device->width();
  m_height = device->height();
  m_dotsPerInch = device->logicalDpiX();
}

PageTarget::~PageTarget()
{
  flush();
  if (d->painter.isActive())
    d->painter.end();
}

bool PageTarget::valid() const
{
  return d->painter.isActive() && m_width > 0 && m_height > 0 && m_dotsPerInch > 0;
}

void PageTarget::clipTo(const GdiRegion* clip)
{
  if (!clip) {
    if (d->clipped)
      d->painter.setClipping(false);
    d->clipped = false;
    return;
  }
  const auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  if (d->clipped && std::equal(clip->rects.begin(), clip->rects.end(), d->clipRects.begin(), d->clipRects.end(), same))
    return;
  QRegion region;
  for (const RECT& r : clip->rects)
    region += QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
  d->painter.setClipRegion(region);
  d->clipped = true;
  d->clipRects = clip->rects;
}

void PageTarget::flush()
{
  if (m_runY >= 0 && d->painter.isActive())
    d->painter.fillRect(QRect(m_runX0, m_runY, m_runX1 - m_runX0, 1), QColor(QRgb(m_runRgb)));
  m_runY = -1;
}

void PageTarget::fillSpan(int y, int x0, int x1, std::uint32_t rgb)
{
  if (y == m_runY && x0 == m_runX1 && rgb == m_runRgb) {
    m_runX1 = x1;
    return;
  }
  flush();
  // The spans come already clipped.
  clipTo(nullptr);
  m_runY = y;
  m_runX0 = x0;
  m_runX1 = x1;
  m_runRgb = rgb;
}

void PageTarget::fillOutlines(const QPainterPath& path, std::uint32_t rgb, const GdiRegion* clip)
{
  flush();
  if (!d->painter.isActive())
    return;
  clipTo(clip);
  d->painter.fillPath(path, QColor(QRgb(rgb)));
}

void PageTarget::strokePath(const QPainterPath& path, const Stroke& stroke, const GdiRegion* clip)
{
  flush();
  if (!d->painter.isActive())
    return;
  clipTo(clip);
  QPen pen(QColor(QRgb(stroke.rgb)));
  pen.setWidthF(stroke.width);
  pen.setCapStyle(stroke.cap == PS_ENDCAP_FLAT     ? Qt::FlatCap
                  : stroke.cap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                   : Qt::RoundCap);
  pen.setJoinStyle(stroke.join == PS_JOIN_MITER   ? Qt::SvgMiterJoin
                   : stroke.join == PS_JOIN_BEVEL ? Qt::BevelJoin
                                                  : Qt::RoundJoin);
  pen.setMiterLimit(5);
  if (!stroke.dashes.empty()) {
    // The painter counts dashes in pen widths and wants them in pairs.
    QList<qreal> pattern;
    for (double length : stroke.dashes)
      pattern.append(length / stroke.width);
    if (pattern.size() % 2)
      pattern.append(pattern);
    pen.setDashPattern(pattern);
  }
  d->painter.strokePath(path, pen);
}

void PageTarget::drawImage(int x, int y, const QImage& image, const GdiRegion* clip)
{
  flush();
  if (!d->painter.isActive())
    return;
  clipTo(clip);
  d->painter.drawImage(QPoint(x, y), image);
}

void PageTarget::newPage()
{
  flush();
  if (d->painter.isActive())
    d->device->newPage();
}

namespace {

HDC dcOnTarget(std::shared_ptr<PageTarget> target)
{
  return target->valid() ? createDcOnPdf(std::move(target)) : 0;
}

} // namespace

HDC CreatePdfDC(const char16_t* path, int width, int height, int dotsPerInch)
{
  if (!path || width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide || dotsPerInch < 1 ||
      dotsPerInch > 9600)
    return 0;
  auto writer = std::make_unique<QPdfWriter>(QString::fromUtf16(path));
  writer->setResolution(dotsPerInch);
  writer->setPageMargins(QMarginsF(0, 0, 0, 0));
  writer->setPageSize(QPageSize(QSizeF(width * 72.0 / dotsPerInch, height * 72.0 / dotsPerInch), QPageSize::Point));
  return dcOnTarget(std::make_shared<PageTarget>(writer.release(), true));
}

HDC CreatePageDC(QPagedPaintDevice* device)
{
  return device ? dcOnTarget(std::make_shared<PageTarget>(device, false)) : 0;
}

BOOL EndPage(HDC dc)
{
  const std::shared_ptr<DcObject> object = findDc(dc);
  if (!object || !object->pdf)
    return 0;
  object->pdf->newPage();
  return 1;
}
