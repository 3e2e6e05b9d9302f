#include "viewer/markups/CPQGridPoint.h"

#include "platform/win32/WinGdi.h"
#include "viewer/WindowPixels.h"
#include "viewer/markups/MarkupMapping.h"

#include <cstdlib>

void CPQGridPoint::draw(HDC dc, bool active) const
{
  const POINT centre = markupWorldToWindow(m_position);
  const long long s = m_halfSize;
  HPEN pen = 0;
  if (m_hot)
    pen = CreatePen(PS_SOLID, 0, 0x0000FF);
  else if (active)
    pen = CreatePen(PS_SOLID, 0, m_color);
  else
    pen = CreatePen(PS_DOT, 0, 0x000000);
  const HGDIOBJ previous = SelectObject(dc, pen);
  const auto corner = [&](long long dx, long long dy) {
    return POINT{clampedPixel(double(centre.x + dx)), clampedPixel(double(centre.y + dy))};
  };
  const POINT outline[] = {corner(-s, -s), corner(-s, s), corner(s, s), corner(s, -s), corner(-s, -s)};
  MoveToEx(dc, outline[0].x, outline[0].y, nullptr);
  for (int i = 1; i < 5; ++i)
    LineTo(dc, outline[i].x, outline[i].y);
  SelectObject(dc, previous);
  DeleteObject(pen);
}

bool CPQGridPoint::hitTest(int x, int y)
{
  const POINT centre = markupWorldToWindow(m_position);
  m_hot = std::llabs(x - static_cast<long long>(centre.x)) < m_halfSize &&
          std::llabs(y - static_cast<long long>(centre.y)) < m_halfSize;
  return m_hot;
}
