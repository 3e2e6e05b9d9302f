#pragma once
#include "platform/win32/WinGdi.h"

// A pen made and selected into a device context for the life of the scope, with a raster
// operation when one is given (0 keeps the context's): at its end the previous pen and
// operation come back and the pen is deleted.
class ScopedPen
{
public:
  ScopedPen(HDC dc, int style, int width, COLORREF colour, int rop = 0)
      : m_dc(dc)
      , m_pen(CreatePen(style, width, colour))
      , m_previousPen(SelectObject(dc, m_pen))
      , m_previousRop(rop ? SetROP2(dc, rop) : 0)
  {
  }
  ~ScopedPen()
  {
    if (m_previousRop)
      SetROP2(m_dc, m_previousRop);
    SelectObject(m_dc, m_previousPen);
    DeleteObject(m_pen);
  }
  ScopedPen(const ScopedPen&) = delete;
  ScopedPen& operator=(const ScopedPen&) = delete;

private:
  HDC m_dc;
  HPEN m_pen;
  HGDIOBJ m_previousPen;
  int m_previousRop;
};
