#include "platform/win32/WinGdi.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A memory DC on a screen-sized DIB section, as the back buffer of a frame.
struct Frame
{
  explicit Frame(int width = 1920, int height = 1080, int bitsPerPixel = 32)
  {
    BITMAPINFO info{};
    info.bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, WORD(bitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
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

// A drawing of a million entities each under a pixel, as a fitted view sends them: a
// grid of lines, closed four-point outlines and curves of a pixel or two, each a move and a
// run of PolylineTo, and points set one by one, on the 24-bit back buffer of a 1280 x 800
// view.
void tinyEntities(benchmark::State& state)
{
  Frame frame(1280, 800, 24);
  const HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 255, 0));
  SelectObject(frame.dc, pen);
  constexpr int kSide = 1000;
  for (auto _ : state) {
    const GdiDcHold hold(frame.dc);
    for (int row = 0; row < kSide; ++row)
      for (int column = 0; column < kSide; ++column) {
        const POINT p{100 + column * 4 / 5, 750 - row * 7 / 10};
        switch ((row + column) % 4) {
        case 0: {
          const POINT line[] = {p, {p.x + 1, p.y}};
          MoveToEx(frame.dc, p.x, p.y, nullptr);
          PolylineTo(frame.dc, line, 2);
          break;
        }
        case 1: {
          const POINT outline[] = {{p.x + 1, p.y}, {p.x + 1, p.y - 1}, p, p, {p.x + 1, p.y}};
          MoveToEx(frame.dc, p.x, p.y, nullptr);
          PolylineTo(frame.dc, outline, 5);
          break;
        }
        case 2: {
          const POINT curve[] = {{p.x, p.y - 1}, {p.x + 1, p.y - 1}};
          MoveToEx(frame.dc, p.x, p.y, nullptr);
          PolylineTo(frame.dc, curve, 2);
          break;
        }
        default: SetPixel(frame.dc, p.x, p.y, RGB(255, 255, 0)); break;
        }
      }
  }
  SelectObject(frame.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(tinyEntities)->Unit(benchmark::kMillisecond);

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
