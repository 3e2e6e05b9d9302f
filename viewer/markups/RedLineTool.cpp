#include "viewer/markups/RedLineTool.h"

#include "platform/win32/WinGdi.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/CPQRedLine.h"

#include <utility>

void RedLineTool::setArmed(bool armed)
{
  m_armed = armed;
  m_dragging = false;
  m_points.clear();
}

void RedLineTool::begin(POINT at)
{
  m_points.assign(1, at);
  m_dragging = true;
}

void RedLineTool::extend(HDC dc, POINT at)
{
  const POINT last = m_points.back();
  m_points.push_back(at);
  const ScopedPen pen(dc, PS_SOLID, 2, RGB(255, 0, 0), R2_COPYPEN);
  MoveToEx(dc, last.x, last.y, nullptr);
  LineTo(dc, at.x, at.y);
}

std::unique_ptr<CPQRedLine> RedLineTool::finish()
{
  if (!m_dragging)
    return nullptr;
  m_dragging = false;
  const std::vector<POINT> points = std::exchange(m_points, {});
  // A click without a drag would make a line that draws nothing.
  if (points.size() < 2)
    return nullptr;
  auto line = std::make_unique<CPQRedLine>();
  for (const POINT& point : points)
    line->addPoint(point.x, point.y);
  return line;
}
