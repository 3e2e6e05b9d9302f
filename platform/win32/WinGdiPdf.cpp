#include "platform/win32/WinGdiPdf.h"

#include "platform/win32/WinGdiDevice.h"

#include <QBrush>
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
  std::vector<GdiClipPath> clipPaths;
};

namespace {

bool sameRect(const RECT& a, const RECT& b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool sameClipPath(const GdiClipPath& a, const GdiClipPath& b)
{
  return a.fillMode == b.fillMode &&
         std::equal(a.loops.begin(), a.loops.end(), b.loops.begin(), b.loops.end(), [](const GdiLoop& p, const GdiLoop& q) {
           return std::equal(p.begin(), p.end(), q.begin(), q.end(),
                             [](const GdiPointF& u, const GdiPointF& v) { return u.x == v.x && u.y == v.y; });
         });
}

QPainterPath outlineOf(const GdiClipPath& clip)
{
  QPainterPath path;
  path.setFillRule(clip.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  for (const GdiLoop& loop : clip.loops) {
    if (loop.empty())
      continue;
    path.moveTo(loop.front().x, loop.front().y);
    for (std::size_t i = 1; i < loop.size(); ++i)
      path.lineTo(loop[i].x, loop[i].y);
    path.closeSubpath();
  }
  return path;
}

} // namespace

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

void PageTarget::clipTo(const DcState* clip)
{
  if (!clip || !clip->clipped) {
    if (d->clipped)
      d->painter.setClipping(false);
    d->clipped = false;
    return;
  }
  // Within clip paths the region is the one from before them; their outlines do the rest.
  const std::vector<RECT>& rects = clip->clipPaths.empty() ? clip->clip.rects : clip->clipBeforePaths.rects;
  if (d->clipped && std::equal(rects.begin(), rects.end(), d->clipRects.begin(), d->clipRects.end(), sameRect) &&
      std::equal(clip->clipPaths.begin(), clip->clipPaths.end(), d->clipPaths.begin(), d->clipPaths.end(), sameClipPath))
    return;
  QRegion region;
  for (const RECT& r : rects)
    region += QRect(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
  // A region that is the whole page clips nothing: only the paths are written.
  if (region == QRegion(0, 0, m_width, m_height) && !clip->clipPaths.empty())
    d->painter.setClipping(false);
  else
    d->painter.setClipRegion(region);
  for (const GdiClipPath& path : clip->clipPaths)
    d->painter.setClipPath(outlineOf(path), d->painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  d->clipped = true;
  d->clipRects = rects;
  d->clipPaths = clip->clipPaths;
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

void PageTarget::fillOutlines(const QPainterPath& path, std::uint32_t rgb, const DcState* clip)
{
  fillPath(path, QBrush(QColor(QRgb(rgb))), clip);
}

void PageTarget::fillPath(const QPainterPath& path, const QBrush& brush, const DcState* clip)
{
  flush();
  if (!d->painter.isActive())
    return;
  clipTo(clip);
  d->painter.fillPath(path, brush);
}

void PageTarget::strokePath(const QPainterPath& path, const Stroke& stroke, const DcState* clip)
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

void PageTarget::drawImage(int x, int y, const QImage& image, const DcState* clip)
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
  const DcRef object = findDc(dc);
  if (!object || !object->pdf)
    return 0;
  object->pdf->newPage();
  return 1;
}
