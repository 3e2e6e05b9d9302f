#pragma once
#include "platform/win32/WinGdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A memory DC on a 32-bit DIB section of fixed size, filled white, for pixel facts; its rows
// bottom-up unless asked otherwise.
class GdiCanvas
{
public:
  explicit GdiCanvas(int width = 64, int height = 64, int bitsPerPixel = 32, bool topDown = false)
      : m_width(width), m_height(height)
  {
    std::vector<unsigned char> block(sizeof(BITMAPINFO) + 256 * sizeof(RGBQUAD), 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, topDown ? -height : height, 1, WORD(bitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
    // A grey ramp for the indexed depths, white last.
    const int colors = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    for (int i = 0; i < colors; ++i) {
      const BYTE level = BYTE(i * 255 / (colors - 1));
      info->bmiColors[i] = RGBQUAD{level, level, level, 0};
    }
    dc = CreateCompatibleDC(0);
    bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, 0, 0);
    previous = SelectObject(dc, bitmap);
    fill(RGB(255, 255, 255));
  }
  ~GdiCanvas()
  {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  void fill(COLORREF color)
  {
    const HBRUSH brush = CreateSolidBrush(color);
    const RECT all{0, 0, m_width, m_height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  // The pixels of a row as letters: '.' for white, 'x' for the colour, '?' for others.
  std::string row(int y, int x0, int x1, COLORREF color) const
  {
    std::string text;
    for (int x = x0; x < x1; ++x) {
      const COLORREF c = at(x, y);
      text += c == RGB(255, 255, 255) ? '.' : c == color ? 'x' : '?';
    }
    return text;
  }
  int count(COLORREF color) const
  {
    int n = 0;
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x)
        n += at(x, y) == color;
    return n;
  }

  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ previous = 0;
  void* bits = nullptr;

private:
  int m_width;
  int m_height;
};

inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);
inline constexpr COLORREF kGreen = RGB(0, 255, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
