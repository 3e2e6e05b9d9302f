#include "entities/annotation/QvDbMline.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "objects/styles/QvDbMlineStyle.h"

#include <cmath>
#include <numbers>
#include <vector>

// A multiline drawn from its vertex data and its style: the fill, the caps, the miter
// lines and each element's runs between its breaks. Vertex records that the style or
// the element count cannot place (more records than elements, records without
// parameters) are left out, and the rest draws.

namespace {

constexpr double kBreakTolerance = 1e-10;

// Style flags.
enum : std::uint16_t
{
  kFill = 1,
  kShowMiters = 2,
  kStartSquare = 16,
  kStartInnerArcs = 32,
  kStartOuterArc = 64,
  kEndSquare = 256,
  kEndInnerArcs = 512,
  kEndOuterArc = 1024,
};

class MlineDrawing
{
public:
  MlineDrawing(const QvDbMlineImpl& mline, const QvDbMlineStyleImpl& style, QvGiWorldDraw* worldDraw)
      : m_mline(mline)
      , m_style(style)
      , m_geometry(worldDraw->worldGeometry())
      , m_traits(worldDraw->traitsInterface())
      , m_normal(mline.normal)
      , m_elements(std::min<std::uint32_t>(mline.elementCount, style.elements.length()))
      , m_closed(mline.flags & kMlineClosed)
  {
  }

  void draw()
  {
    drawFill();
    drawOutlineCaps(true);
    drawOutlineCaps(false);
    drawVertices();
  }

private:
  const MlineVertex& vertex(std::uint32_t i) const { return m_mline.vertices[i]; }
  std::uint32_t lastVertex() const { return m_mline.vertices.length() - 1; }
  // The records of a vertex that stand for elements.
  std::uint32_t records(const MlineVertex& v) const { return std::min(v.elements.length(), m_elements); }
  const QvGeDoubleArray& parameters(const MlineVertex& v, std::uint32_t k) const
  {
    return v.elements[k].segmentParameters;
  }
  bool placed(const MlineVertex& v, std::uint32_t k) const
  {
    return k < records(v) && !parameters(v, k).isEmpty();
  }
  // Where element k's line crosses the vertex.
  QvGePoint3d crossing(const MlineVertex& v, std::uint32_t k) const
  {
    return v.position + v.miter * parameters(v, k)[0];
  }
  // The first and last records of every vertex are placed: the fill, the cross lines
  // and the caps need them.
  bool outerRecordsPlaced(const MlineVertex& v) const
  {
    return records(v) > 0 && placed(v, 0) && placed(v, records(v) - 1);
  }
  void useElement(std::uint32_t k)
  {
    const MlineStyleElement& element = m_style.elements[k];
    m_traits.setPackedColor(element.color.colorWord());
    m_traits.setLinetypeId(element.linetypeId);
  }
  void drawRun(std::vector<QvGePoint3d>& run, std::uint32_t k)
  {
    if (!run.empty()) {
      useElement(k);
      m_geometry.drawPolyline(std::int32_t(run.size()), run.data(), &m_normal);
    }
    run.clear();
  }
  void polygon(const QvGePoint3d& a, const QvGePoint3d& b, const QvGePoint3d& c, const QvGePoint3d& d)
  {
    const QvGePoint3d corners[] = {a, b, c, d};
    m_geometry.drawPolygon(4, corners);
  }
  static QvGeVector3d rotated(QvGeVector3d v, double angle, const QvGeVector3d& axis)
  {
    return v.rotateAbout(angle, axis);
  }

  void drawFill()
  {
    const std::uint32_t count = m_mline.vertices.length();
    const bool filled = (m_style.flags & kFill) && m_mline.elementCount > 1;
    m_traits.setFillKind(filled ? kFillAlways : kFillNever);
    if (!filled || count < 2)
      return;
    for (const MlineVertex& v : m_mline.vertices)
      if (!outerRecordsPlaced(v))
        return;
    m_traits.setPackedColor(m_style.fillColor.colorWord());
    const auto lastRecord = [&](const MlineVertex& v) { return records(v) - 1; };
    const MlineVertex& first = vertex(0);
    QvGePoint3d a = first.position;
    QvGePoint3d b = crossing(first, lastRecord(first));
    if (!m_closed) {
      const QvGeDoubleArray& top = parameters(first, 0);
      const QvGeDoubleArray& bottom = parameters(first, lastRecord(first));
      if (top.length() > 1)
        a = a + first.direction * std::min(top[1], top.last());
      if (bottom.length() > 1)
        b = b + first.direction * std::min(bottom[1], bottom.last());
    }
    for (std::uint32_t i = 1; i < lastVertex(); ++i) {
      const QvGePoint3d nextA = vertex(i).position;
      const QvGePoint3d nextB = crossing(vertex(i), lastRecord(vertex(i)));
      polygon(a, nextA, nextB, b);
      a = nextA;
      b = nextB;
    }
    const MlineVertex& last = vertex(lastVertex());
    const QvGePoint3d lastB = crossing(last, lastRecord(last));
    if (m_closed) {
      polygon(a, last.position, lastB, b);
      polygon(last.position, first.position, crossing(first, lastRecord(first)), lastB);
      return;
    }
    const MlineVertex& before = vertex(lastVertex() - 1);
    const auto oddBreaks = [](const QvGeDoubleArray& p) { return p.length() > 1 && p.length() % 2 == 1; };
    QvGePoint3d endA = last.position;
    if (parameters(last, 0).length() > 1)
      endA = endA + last.direction * parameters(last, 0).last();
    else if (oddBreaks(parameters(before, 0)))
      endA = before.position + before.direction * parameters(before, 0).last();
    QvGePoint3d endB = lastB;
    const QvGeDoubleArray& lastBottom = parameters(last, lastRecord(last));
    const QvGeDoubleArray& beforeBottom = parameters(before, lastRecord(before));
    if (lastBottom.length() > 1)
      endB = endB + last.direction * lastBottom.last();
    else if (oddBreaks(beforeBottom))
      endB = crossing(before, lastRecord(before)) + before.direction * beforeBottom.last();
    polygon(a, endA, endB, b);
    drawFilledCap(true);
    drawFilledCap(false);
  }

  bool capsSuppressed(bool start) const
  {
    return m_mline.flags & (start ? kMlineSuppressStartCaps : kMlineSuppressEndCaps);
  }
  bool flag(bool start, std::uint16_t startBit, std::uint16_t endBit) const
  {
    return m_style.flags & (start ? startBit : endBit);
  }

  // One half-disc sector behind the start or ahead of the end.
  void drawFilledCap(bool start)
  {
    const bool outer = flag(start, kStartOuterArc, kEndOuterArc);
    const bool inner = flag(start, kStartInnerArcs, kEndInnerArcs);
    if (capsSuppressed(start) || !(outer || (inner && m_mline.elementCount > 3)))
      return;
    const MlineVertex& v = vertex(start ? 0 : lastVertex());
    std::uint32_t front = 0;
    std::uint32_t back = records(v) - 1;
    if (!outer) {
      if (records(v) < 4)
        return;
      ++front;
      --back;
    }
    if (!placed(v, front) || !placed(v, back))
      return;
    const double s1 = parameters(v, front)[0];
    const double s2 = parameters(v, back)[0];
    const QvGePoint3d centre = v.position + v.miter * ((s1 + s2) * 0.5);
    const double angle = start ? m_style.startAngle : m_style.endAngle + std::numbers::pi;
    m_geometry.drawArc(centre, std::fabs(s1 - s2) * 0.5, m_normal, rotated(v.direction, angle, m_normal),
                       std::numbers::pi, kGiArcSector);
  }

  // Arcs joining the outermost pair of elements, or pairs nested inside it.
  void drawOutlineCaps(bool start)
  {
    const bool outer = flag(start, kStartOuterArc, kEndOuterArc);
    const bool inner = flag(start, kStartInnerArcs, kEndInnerArcs);
    const std::uint32_t count = m_mline.vertices.length();
    if (m_closed || count == 0 || capsSuppressed(start) ||
        !((outer && m_mline.elementCount > 1) || (inner && m_mline.elementCount > 3)))
      return;
    const MlineVertex& v = vertex(start ? 0 : lastVertex());
    if (records(v) < 2)
      return;
    std::uint32_t front = outer ? 0 : 1;
    std::uint32_t back = records(v) - 1 - (outer ? 0 : 1);
    const double angle = start ? m_style.startAngle : m_style.endAngle;
    while (front < back) {
      if (placed(v, front) && placed(v, back)) {
        const double s1 = parameters(v, front)[0];
        const double s2 = parameters(v, back)[0];
        const QvGePoint3d centre = v.position + v.miter * ((s1 + s2) * 0.5);
        const double radius = std::fabs(s1 - s2) * 0.5;
        const QvGeVector3d along = start ? -v.direction : v.direction;
        useElement(front);
        m_geometry.drawArc(centre, radius, start ? -m_normal : m_normal, along,
                           start ? std::numbers::pi - angle : angle, kGiArcSimple);
        useElement(back);
        m_geometry.drawArc(centre, radius, start ? m_normal : -m_normal, along,
                           start ? angle : std::numbers::pi - angle, kGiArcSimple);
      }
      if (!inner)
        break;
      ++front;
      --back;
    }
  }

  // The line across the elements at a vertex, from each outer element to the middle.
  void drawCrossLine(const MlineVertex& v)
  {
    if (!outerRecordsPlaced(v))
      return;
    const std::uint32_t last = records(v) - 1;
    const double s1 = parameters(v, 0)[0];
    const double s2 = parameters(v, last)[0];
    const QvGePoint3d middle = v.position + v.miter * ((s1 + s2) * 0.5);
    const QvGePoint3d top[] = {v.position + v.miter * s1, middle};
    useElement(0);
    m_geometry.drawPolyline(2, top, &m_normal);
    const QvGePoint3d bottom[] = {v.position + v.miter * s2, middle};
    useElement(m_elements - 1);
    m_geometry.drawPolyline(2, bottom, &m_normal);
  }

  void drawVertices()
  {
    const bool showMiters = m_style.flags & kShowMiters;
    // A closed multiline has no ends: its first and last vertices are joints.
    const bool startSquare = m_closed ? showMiters : bool(m_style.flags & kStartSquare);
    const bool endSquare = m_closed ? showMiters : bool(m_style.flags & kEndSquare);
    std::vector<std::vector<QvGePoint3d>> runs(m_elements);
    std::vector<bool> arriving(m_elements, false);
    for (std::uint32_t i = 0; i <= lastVertex(); ++i) {
      const MlineVertex& v = vertex(i);
      const bool first = i == 0;
      const bool last = i == lastVertex();
      if ((showMiters && !first && !last) || (first && startSquare && !capsSuppressed(true)) ||
          (last && endSquare && !capsSuppressed(false)))
        drawCrossLine(v);
      for (std::uint32_t k = 0; k < records(v); ++k) {
        if (!placed(v, k))
          continue;
        const QvGeDoubleArray& p = parameters(v, k);
        const QvGePoint3d r = crossing(v, k);
        const std::uint32_t breaks = p.length() - 1;
        if (arriving[k]) {
          arriving[k] = false;
          if (breaks == 0) {
            runs[k].push_back(r);
            continue;
          }
          if (std::fabs(p[1]) > kBreakTolerance) {
            runs[k].push_back(r);
            drawRun(runs[k], k);
          }
        }
        if (breaks == 0) {
          runs[k].push_back(r);
          continue;
        }
        for (std::uint32_t j = 1; j <= breaks; ++j) {
          runs[k].push_back(r + v.direction * p[j]);
          if (j % 2 == 0)
            drawRun(runs[k], k);
        }
        arriving[k] = true;
      }
    }
    const MlineVertex& first = vertex(0);
    for (std::uint32_t k = 0; k < m_elements; ++k) {
      if (m_closed && placed(first, k))
        runs[k].push_back(crossing(first, k));
      drawRun(runs[k], k);
    }
  }

  const QvDbMlineImpl& m_mline;
  const QvDbMlineStyleImpl& m_style;
  QvGiWorldGeometry& m_geometry;
  QvGiSubEntityTraits& m_traits;
  QvGeVector3d m_normal;
  std::uint32_t m_elements;
  bool m_closed;
};

}

bool QvDbMline::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvDbMlineImpl* d = impl();
  if (d->vertices.isEmpty())
    return true;
  const QvSmartPtr<QvDbMlineStyle> style(kQvNoCheck, d->styleId.fetchObject(kForRead).get());
  if (!style)
    return true;
  MlineDrawing(*d, *style->mlineStyleImpl(), worldDraw).draw();
  return true;
}
