#include "graphics/gi/QvGiSelectProc.h"

#include "geometry/QvGeLine2d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiSegmentClipping.h"

QV_DEFINE_MEMBERS(QvGiSelectProc, QvGiConveyorNode, u"QvGiSelectProc")

namespace {

constexpr std::int32_t kModeFence = 2;

QvGePoint2d flat(const QvGePoint3d& point)
{
  return {point.x, point.y};
}

} // namespace

void QvGiSelectProc::setSelection(const QvGePoint2d* points, std::uint32_t count, std::int32_t mode,
                                  QvGiSelectionReactor* reactor)
{
  m_mode = mode;
  m_reactor = reactor;
  QvGePoint2dArray stored;
  if (count == 2 && mode != kModeFence) {
    const QvGePoint2d& a = points[0];
    const QvGePoint2d& b = points[1];
    for (const QvGePoint2d& corner : {a, QvGePoint2d(a.x, b.y), b, QvGePoint2d(b.x, a.y)})
      stored.append(corner);
  } else {
    for (std::uint32_t i = 0; i < count; ++i)
      stored.append(points[i]);
  }
  m_points = stored;
}

void QvGiSelectProc::selection(QvGePoint2dArray& points, std::int32_t& mode) const
{
  points = m_points;
  mode = m_mode;
}

void QvGiSelectProc::attachContext(QvGiConveyorContext* context)
{
  QvGiGeometrySimplifier::attachContext(context);
  setRenderMode(1);
}

QvGiLocalDrawableDesc* QvGiSelectProc::currentDesc() const
{
  // The vectorizer hands its own descriptors on as const; the marks go into them.
  QvGiConveyorContext* ctx = context();
  const auto* desc = dynamic_cast<const QvGiLocalDrawableDesc*>(ctx ? ctx->currentDrawableDesc() : nullptr);
  return const_cast<QvGiLocalDrawableDesc*>(desc);
}

void QvGiSelectProc::touch()
{
  QvGiLocalDrawableDesc* desc = currentDesc();
  if (!desc)
    return;
  desc->status |= kDrawableTouched;
  if (!(desc->attributes & (kAttributeChildrenByBlock | kAttributeShowHidden)))
    desc->status |= kDrawableDone;
}

std::uint32_t QvGiSelectProc::edgeCount() const
{
  const std::uint32_t n = m_points.length();
  if (m_mode == kModeFence)
    return n == 0 ? 0 : n - 1;
  return n;
}

void QvGiSelectProc::sinkPolyline(std::int32_t count, const QvGePoint3d* points)
{
  const std::uint32_t n = m_points.length();
  const std::uint32_t edges = edgeCount();
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    const QvGeLineSeg2d segment(flat(points[i]), flat(points[i + 1]));
    for (std::uint32_t k = 0; k < edges; ++k) {
      QvGePoint2d meeting;
      if (segment.intersect(QvGeLineSeg2d(m_points[k], m_points[(k + 1) % n]), meeting)) {
        touch();
        return;
      }
    }
  }
  if (m_mode == kModeFence || count < 1 || n == 0)
    return;
  switch (pointInPolygon(flat(points[0]), m_points.dataOrNull(), n, geGlobalTolerance)) {
  case kGiPointInside:
    if (m_mode == 1)
      touch();
    break;
  case kGiPointOutside:
    if (m_mode == 0)
      touch();
    break;
  case kGiPointOnEdge:
    break;
  }
}

void QvGiSelectProc::sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d*)
{
  const QvGePoint3d* v = vertexList();
  for (const auto& [from, to] : {std::pair{i0, i1}, std::pair{i0, i2}, std::pair{i1, i2}}) {
    const QvGePoint3d edge[2] = {v[from], v[to]};
    sinkPolyline(2, edge);
  }
}

void QvGiSelectProc::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  const std::uint32_t n = m_points.length();
  const QvGeLine2d line(flat(first), flat(second));
  for (std::uint32_t k = 0; k < edgeCount(); ++k) {
    QvGePoint2d meeting;
    if (line.intersect(QvGeLineSeg2d(m_points[k], m_points[(k + 1) % n]), meeting)) {
      touch();
      return;
    }
  }
  // An unbounded line never lies inside the area.
  if (m_mode == 0)
    touch();
}

void QvGiSelectProc::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  emitXline(base, through);
}

void QvGiSelectProc::checkDrawable()
{
  QvGiLocalDrawableDesc* desc = currentDesc();
  if (!desc)
    return;
  const bool touched = desc->status & kDrawableTouched;
  const bool picked = (m_mode == 0) ? !touched : (m_mode == 1 || m_mode == kModeFence) && touched;
  if (picked && (desc->attributes & kDrawableIsAnEntity) && m_reactor)
    m_reactor->selected(*desc);
  if (touched)
    for (QvGiLocalDrawableDesc* above = desc->parent; above; above = above->parent)
      above->status |= kDrawableTouched;
}
