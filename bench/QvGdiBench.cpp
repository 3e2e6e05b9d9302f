#include "platform/win32/WinGdi.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A memory DC on a screen-sized 32-bit DIB section, as the back buffer of a frame.
struct Frame
{
  explicit Frame(int width = 1920, int height = 1080)
  {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc = CreateCompatibleDC(0);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, 0, 0);
    previous = SelectObject(dc, bitmap);
  }
  ~Frame()
  {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }

  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
};

void clearFrame(benchmark::State& state)
{
  Frame frame;
  const HBRUSH brush = CreateSolidBrush(RGB(30, 30, 30));
  const RECT all{0, 0, 1920, 1080};
  for (auto _ : state)
    FillRect(frame.dc, &all, brush);
  DeleteObject(brush);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(clearFrame);

// Many short pixel-wide lines, as a drawing's tessellated curves reach the DC.
void shortLines(benchmark::State& state)
{
  Frame frame;
  const HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
  SelectObject(frame.dc, pen);
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) {
      MoveToEx(frame.dc, i % 1900, i % 1000, nullptr);
      LineTo(frame.dc, i % 1900 + 12, i % 1000 + 7);
    }
  SelectObject(frame.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(shortLines);

// Wide geometric polylines, stroked as outlines.
void widePolylines(benchmark::State& state)
{
  Frame frame;
  const LOGBRUSH ink{BS_SOLID, RGB(0, 200, 0), 0};
  const HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 5, &ink, 0, nullptr);
  SelectObject(frame.dc, pen);
  std::vector<POINT> points;
  for (int i = 0; i < 100; ++i)
    points.push_back(POINT{100 + i * 17, 500 + (i % 2) * 40});
  for (auto _ : state)
    Polyline(frame.dc, points.data(), int(points.size()));
  SelectObject(frame.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}
BENCHMARK(widePolylines);

// The back buffer copied to the window, and an image stretched onto it.
void blitFrame(benchmark::State& state)
{
  Frame back, window;
  for (auto _ : state)
    BitBlt(window.dc, 0, 0, 1920, 1080, back.dc, 0, 0, SRCCOPY);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(blitFrame);

void stretchImage(benchmark::State& state)
{
  Frame image(640, 480), window;
  for (auto _ : state)
    StretchBlt(window.dc, 0, 0, 1920, 1080, image.dc, 0, 0, 640, 480, SRCCOPY);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(stretchImage);

}

BENCHMARK_MAIN();
