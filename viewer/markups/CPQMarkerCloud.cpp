#include "viewer/markups/CPQMarkerCloud.h"

#include "platform/win32/WinGdi.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/MarkupMapping.h"

#include <cmath>

namespace {

// The bumps of the cloud in a square of 100 by 100: radius, centre, and the points where
// the bump ends (a) and begins (b).
const struct
{
  double r, cx, cy, ax, ay, bx, by;
} kBumps[] = {
    {20, 50, 20, 30.2934, 16.5868, 69.4563, 15.3683}, {16, 26, 32, 10.0299, 32.9777, 30.2934, 16.5868},
    {10, 16, 41, 6.6605, 44.5741, 10.0299, 32.2777},  {10, 10, 54, 5.1289, 62.7334, 6.6605, 44.5741},
    {20, 25, 65, 32.6522, 83.4782, 5.1289, 62.7334},  {14, 39, 71, 42.2188, 84.625, 32.6522, 83.4782},
    {16, 55, 75, 58.1221, 90.6924, 42.2188, 84.625},  {15, 72, 85, 85.4398, 78.3388, 58.1221, 90.6924},
    {14, 76, 68, 89.4312, 64.05, 85.4398, 78.3388},   {16, 84, 49, 82.9081, 33.0373, 89.4312, 64.05},
    {21, 62, 35, 69.4563, 15.3683, 82.9081, 33.0373},
};

// Insets of the text rectangle, per cent of the frame: left, right, top, bottom.
constexpr double kInsetLeft = 18.89;
constexpr double kInsetRight = 25.86;
constexpr double kInsetTop = 20.3106;
constexpr double kInsetBottom = 18.69;

// The unit square laid over the frame from its top-left corner.
struct CloudLayout
{
  int left, top;
  double sx, sy;
  POINT at(double x, double y) const { return POINT{left + int(x * sx), top + int(y * sy)}; }
  RECT bumpBox(int row) const
  {
    const auto& bump = kBumps[row];
    const POINT a = at(bump.cx - bump.r, bump.cy - bump.r), b = at(bump.cx + bump.r, bump.cy + bump.r);
    return RECT{a.x, a.y, b.x, b.y};
  }
};

CloudLayout layoutOf(const POINT (&corners)[4])
{
  return CloudLayout{corners[0].x, corners[0].y, (corners[2].x - corners[0].x) / 100.0,
                     (corners[2].y - corners[0].y) / 100.0};
}

// The three bubbles from the centre to the mark point, each half the one before.
void bubbleBoxes(POINT centre, POINT mark, int width, RECT (&boxes)[3])
{
  const double vx = double(mark.x) - centre.x, vy = double(mark.y) - centre.y;
  const double d = std::hypot(vx, vy);
  const double ux = d > 0 ? vx / d : 1.0, uy = d > 0 ? vy / d : 0.0;
  const double p1x = centre.x + ux * (0.8 * d) * 0.9, p1y = centre.y + uy * (0.8 * d) * 0.9;
  const double half = std::hypot(mark.x - p1x, mark.y - p1y) / 2;
  const POINT centres[3] = {{int(p1x), int(p1y)}, {int(p1x + ux * half), int(p1y + uy * half)}, mark};
  int k = width / 10;
  for (int i = 0; i < 3; ++i) {
    boxes[i] = RECT{centres[i].x - k, centres[i].y - k / 2, centres[i].x + k, centres[i].y + k / 2};
    k /= 2;
  }
}

// The bubbles of the frame whose corners are given (top-left, top-right, bottom-right,
// bottom-left).
void bubblesOf(const POINT (&corners)[4], POINT mark, RECT (&boxes)[3])
{
  const POINT centre{(corners[1].x + corners[3].x) / 2, (corners[1].y + corners[3].y) / 2};
  bubbleBoxes(centre, mark, corners[2].x - corners[0].x, boxes);
}

} // namespace

CPQMarkerCloud::CPQMarkerCloud()
{
  lineColor = 0x0000FF;
}

void CPQMarkerCloud::drawOutline(HDC dc)
{
  MarkerFrame frame;
  if (!windowFrame(frame))
    return;
  POINT corners[4];
  frame.corners(corners);
  drawCloudAt(dc, corners, frame.mark);
}

void CPQMarkerCloud::drawCloudAt(HDC dc, const POINT (&corners)[4], POINT mark) const
{
  const ScopedPen pen(dc, PS_SOLID, 0, lineColor);
  const CloudLayout layout = layoutOf(corners);
  for (int row = 0; row < 11; ++row) {
    const RECT box = layout.bumpBox(row);
    const POINT from = layout.at(kBumps[row].bx, kBumps[row].by), to = layout.at(kBumps[row].ax, kBumps[row].ay);
    Arc(dc, box.left, box.top, box.right, box.bottom, from.x, from.y, to.x, to.y);
  }
  const HGDIOBJ previous = SelectObject(dc, GetStockObject(NULL_BRUSH));
  RECT bubbles[3];
  bubblesOf(corners, mark, bubbles);
  for (const RECT& bubble : bubbles)
    Ellipse(dc, bubble.left, bubble.top, bubble.right, bubble.bottom);
  SelectObject(dc, previous);
}

void CPQMarkerCloud::drawRubberBand(HDC dc, int x1, int y1, int x2, int y2) const
{
  const MarkerFrame frame{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), {}};
  POINT corners[4];
  frame.corners(corners);
  const POINT mark{frame.left + frame.width() / 10, frame.bottom + frame.height() / 4};
  const int previous = SetROP2(dc, R2_NOT);
  drawCloudAt(dc, corners, mark);
  SetROP2(dc, previous ? previous : R2_COPYPEN);
}

void CPQMarkerCloud::fitTextBox(POINT a, POINT c)
{
  const double sx = (double(c.x) - a.x) / 100.0, sy = (double(a.y) - c.y) / 100.0;
  setTextBox(markupWindowToWorld(a.x + int(kInsetLeft * sx), a.y - int(kInsetBottom * sy)),
             markupWindowToWorld(c.x - int(kInsetRight * sx), c.y + int(kInsetTop * sy)));
}

void CPQMarkerCloud::fillShape(HDC dc, HBRUSH brush)
{
  MarkerFrame frame;
  if (!windowFrame(frame))
    return;
  POINT corners[4];
  frame.corners(corners);
  const CloudLayout layout = layoutOf(corners);
  for (int row = 0; row < 11; ++row) {
    const RECT box = layout.bumpBox(row);
    const HRGN bump = CreateEllipticRgn(box.left, box.top, box.right, box.bottom);
    FillRgn(dc, bump, brush);
    DeleteObject(bump);
  }
  const HGDIOBJ previous = SelectObject(dc, brush);
  RECT bubbles[3];
  bubblesOf(corners, frame.mark, bubbles);
  for (const RECT& bubble : bubbles)
    Ellipse(dc, bubble.left, bubble.top, bubble.right, bubble.bottom);
  SelectObject(dc, previous);
  const RECT inner{frame.left + int(kInsetLeft * layout.sx), frame.top + int(kInsetTop * layout.sy),
                   frame.right - int(kInsetRight * layout.sx), frame.bottom - int(kInsetBottom * layout.sy)};
  FillRect(dc, &inner, brush);
}
