#include "viewer/markups/RedLineTool.h"

#include "platform/win32/WinGdi.h"
#include "viewer/markups/CPQRedLine.h"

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
  const HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  const HGDIOBJ previous = SelectObject(dc, pen);
  const int previousMode = SetROP2(dc, R2_COPYPEN);
  MoveToEx(dc, last.x, last.y, nullptr);
  LineTo(dc, at.x, at.y);
  SetROP2(dc, previousMode);
  SelectObject(dc, previous);
  DeleteObject(pen);
}

std::unique_ptr<CPQRedLine> RedLineTool::finish()
{
  if (!m_dragging)
    return nullptr;
  m_dragging = false;
  auto line = std::make_unique<CPQRedLine>();
  for (const POINT& point : m_points)
    line->addPoint(point.x, point.y);
  m_points.clear();
  return line;
}
