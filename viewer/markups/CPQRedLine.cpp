#include "viewer/markups/CPQRedLine.h"

#include "platform/win32/WinGdi.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <algorithm>

namespace {

constexpr int kHitPixels = 10;

}

void CPQRedLine::addPoint(int x, int y)
{
  m_points.push_back(markupWindowToWorld(x, y));
}

int CPQRedLine::hitTest(int x, int y)
{
  const double tolerance = pixelsToDrawingUnits(kHitPixels);
  const CPQGePoint at = markupWindowToWorld(x, y);
  const bool near = std::any_of(m_points.begin(), m_points.end(),
                                [&](const CPQGePoint& point) { return point.distanceTo(at) <= tolerance; });
  setHot(near);
  return near ? 1 : 0;
}

void CPQRedLine::setHot(bool hot)
{
  if (hot != m_hot) {
    m_hot = hot;
    if (CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl()) {
      const HDC dc = GetDC(control->surfaceWindow());
      draw(dc);
      ReleaseDC(control->surfaceWindow(), dc);
      control->update();
    }
  }
  CPQEntity::setSelected(hot);
}

void CPQRedLine::setSelected(bool selected)
{
  m_hot = selected;
  CPQEntity::setSelected(selected);
}

int CPQRedLine::draw(HDC dc)
{
  const COLORREF colour = printMode() ? 0x000000 : (m_hot ? 0xFF00FF : 0x0000FF);
  const ScopedPen pen(dc, m_hot ? PS_DOT : PS_SOLID, m_hot ? 1 : 2, colour);
  for (std::size_t i = 1; i < m_points.size(); ++i) {
    const POINT from = markupWorldToWindow(m_points[i - 1]);
    const POINT to = markupWorldToWindow(m_points[i]);
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
  }
  return 1;
}

void CPQRedLine::getScreenBox(POINT& first, POINT& second) const
{
  if (m_points.empty()) {
    const POINT origin = markupWorldToWindow(CPQGePoint());
    first = second = origin;
    return;
  }
  CPQGePoint low = m_points.front();
  CPQGePoint high = m_points.front();
  for (const CPQGePoint& point : m_points) {
    low.setMinOf(low, point);
    high.setMaxOf(high, point);
  }
  normaliseCorners(markupWorldToWindow(low), markupWorldToWindow(high), first, second);
}

std::string CPQRedLine::writeElement() const
{
  std::string out = "<PQRedLine>";
  for (const CPQGePoint& point : m_points)
    appendElement(out, "RLPoint", point.toText());
  appendTextElement(out, "MarkLayoutName", layoutName().toStdString());
  out += "</PQRedLine>";
  return out;
}

void CPQRedLine::readElement(const XmlNode& element)
{
  m_points.clear();
  CPQGePoint working;
  for (int i = 0; i < element.childCount(); ++i) {
    const XmlNode& child = *element.childAt(i);
    if (sameElementName(child.name, "RLPoint")) {
      working.fromText(child.value);
      m_points.push_back(working);
    } else if (sameElementName(child.name, "MarkLayoutName")) {
      setLayoutName(QString::fromStdString(child.value));
    }
  }
}
