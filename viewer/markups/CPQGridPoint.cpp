#include "viewer/markups/CPQGridPoint.h"

#include "platform/win32/WinGdi.h"
#include "viewer/ScopedPen.h"
#include "viewer/WindowPixels.h"
#include "viewer/markups/MarkupMapping.h"

#include <cstdlib>

void CPQGridPoint::draw(HDC dc, bool active) const
{
  const POINT centre = markupWorldToWindow(m_position);
  const long long s = m_halfSize;
  const ScopedPen pen(dc, m_hot || active ? PS_SOLID : PS_DOT, 0, m_hot ? 0x0000FF : active ? m_color : 0x000000);
  const auto corner = [&](long long dx, long long dy) {
    return POINT{clampedPixel(double(centre.x + dx)), clampedPixel(double(centre.y + dy))};
  };
  const POINT outline[] = {corner(-s, -s), corner(-s, s), corner(s, s), corner(s, -s), corner(-s, -s)};
  MoveToEx(dc, outline[0].x, outline[0].y, nullptr);
  for (int i = 1; i < 5; ++i)
    LineTo(dc, outline[i].x, outline[i].y);
}

bool CPQGridPoint::hitTest(int x, int y)
{
  const POINT centre = markupWorldToWindow(m_position);
  m_hot = std::llabs(x - static_cast<long long>(centre.x)) < m_halfSize &&
          std::llabs(y - static_cast<long long>(centre.y)) < m_halfSize;
  return m_hot;
}
