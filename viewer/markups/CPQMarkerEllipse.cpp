#include "viewer/markups/CPQMarkerEllipse.h"

#include "platform/win32/WinGdi.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/MarkupMapping.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultBordSpace = 2.0;
// Half the gap the tail leaves in the curve, in parameter angle.
constexpr double kHalfGap = 0.19634954084936207;

// The ellipse of a window box, its tail's base points on the curve and whether the mark
// point lies on or outside the curve (then the tail is drawn).
struct EllipseCallout
{
  int left, top, right, bottom;
  POINT centre;
  POINT p1, p2;
  bool tail;
};

EllipseCallout calloutOf(int left, int top, int right, int bottom, POINT mark)
{
  const std::int64_t w = std::int64_t(right) - left, h = std::int64_t(bottom) - top;
  const POINT c{int((std::int64_t(left) + right) / 2), int((std::int64_t(top) + bottom) / 2)};
  const double g = CPQVector(double(mark.x) - c.x, double(c.y) - mark.y).angle();
  auto onCurve = [&](double angle) {
    return POINT{int(c.x + std::cos(angle) * double(w) / 2), int(c.y - std::sin(angle) * double(h) / 2)};
  };
  const std::int64_t dx = std::int64_t(mark.x) - c.x, dy = std::int64_t(mark.y) - c.y;
  // A box without width or height has no inside: the mark point is always outside.
  const bool tail =
      w == 0 || h == 0 || 4.0 * double(dx * dx) / double(w * w) + 4.0 * double(dy * dy) / double(h * h) >= 1;
  return EllipseCallout{left, top, right, bottom, c, onCurve(g + kHalfGap), onCurve(g - kHalfGap), tail};
}

} // namespace

CPQMarkerEllipse::CPQMarkerEllipse()
{
  lineColor = 0x0000FF;
  bordSpace = kDefaultBordSpace;
}

void CPQMarkerEllipse::drawOutline(HDC dc)
{
  MarkerFrame frame;
  if (!windowFrame(frame))
    return;
  const EllipseCallout e = calloutOf(frame.left, frame.top, frame.right, frame.bottom, frame.mark);
  const ScopedPen pen(dc, PS_SOLID, 0, lineColor);
  if (!e.tail) {
    Arc(dc, e.left, e.top, e.right, e.bottom, e.p1.x, e.p1.y, e.p1.x, e.p1.y);
    return;
  }
  Arc(dc, e.left, e.top, e.right, e.bottom, e.p1.x, e.p1.y, e.p2.x, e.p2.y);
  MoveToEx(dc, e.p1.x, e.p1.y, nullptr);
  LineTo(dc, frame.mark.x, frame.mark.y);
  LineTo(dc, e.p2.x, e.p2.y);
}

void CPQMarkerEllipse::drawCalloutEllipse(HDC dc, const POINT (&corners)[4], POINT mark) const
{
  const ScopedPen pen(dc, PS_SOLID, 0, lineColor);
  const EllipseCallout e = calloutOf(corners[0].x, corners[0].y, corners[2].x, corners[2].y, mark);
  Arc(dc, e.left, e.top, e.right, e.bottom, e.p1.x, e.p1.y, e.p2.x, e.p2.y);
  MoveToEx(dc, e.p1.x, e.p1.y, nullptr);
  LineTo(dc, mark.x, mark.y);
  LineTo(dc, e.p2.x, e.p2.y);
}

void CPQMarkerEllipse::fillShape(HDC dc, HBRUSH brush)
{
  MarkerFrame frame;
  if (!windowFrame(frame))
    return;
  const EllipseCallout e = calloutOf(frame.left, frame.top, frame.right, frame.bottom, frame.mark);
  if (!e.tail) {
    const HGDIOBJ previousBrush = SelectObject(dc, brush);
    const HGDIOBJ previousPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, e.left, e.top, e.right, e.bottom);
    SelectObject(dc, previousPen);
    SelectObject(dc, previousBrush);
    return;
  }
  const HRGN shape = CreateEllipticRgn(e.left, e.top, e.right, e.bottom);
  const POINT wedge[4] = {frame.mark, e.p2, e.centre, e.p1};
  const HRGN pointer = CreatePolygonRgn(wedge, 4, ALTERNATE);
  CombineRgn(shape, shape, pointer, RGN_OR);
  FillRgn(dc, shape, brush);
  // The sliver between the curve's gap and the tail's base.
  const POINT sliver[3] = {
      {e.p1.x, e.p1.y - 5}, {e.p2.x, e.p2.y - 5}, {(e.p2.x + e.p1.x) / 2, (e.p2.y - 5 + e.p1.y - 5) / 2 + 3}};
  const HRGN gap = CreatePolygonRgn(sliver, 3, ALTERNATE);
  FillRgn(dc, gap, brush);
  for (HRGN region : {shape, pointer, gap})
    DeleteObject(region);
}

void CPQMarkerEllipse::inscribedTextBox(POINT a, POINT c, POINT& lowerLeft, POINT& upperRight)
{
  const std::int64_t l = a.x, r = c.x, t = c.y, b = a.y;
  const std::int64_t cx = (l + r) / 2, cy = (t + b) / 2;
  const std::int64_t hw = (r - l) / 2, hh = (b - t) / 2;
  const std::int64_t major = std::max(hw, hh), minor = std::min(hw, hh);
  if (major <= 0) {
    // A box under 2 by 2 pixels has no ellipse to hold text.
    lowerLeft = upperRight = POINT{int(cx), int(cy)};
    return;
  }
  std::int64_t focus = std::int64_t(std::sqrt(double(major * major - minor * minor)));
  if (double(focus) < 0.7 * double(major))
    focus = std::int64_t(0.7 * double(major));
  // Products of frames far across the window exceed 64 bits.
  using Wide = __int128;
  const Wide quotient = (Wide(major * major - focus * focus) * Wide(minor * minor)) / Wide(major * major);
  double across = std::sqrt(double(quotient));
  double along = double(focus);
  if (hw < hh) {
    // A tall ellipse: the roles of the axes swap.
    const double truncated = std::trunc(across);
    across = along;
    along = truncated;
  }
  lowerLeft = POINT{int(double(cx) - along), int(double(cy) + across)};
  upperRight = POINT{int(double(cx) + along), int(double(cy) - across)};
}

void CPQMarkerEllipse::fitTextBox(POINT a, POINT c)
{
  POINT lowerLeft, upperRight;
  inscribedTextBox(a, c, lowerLeft, upperRight);
  setTextBox(markupWindowToWorld(lowerLeft.x, lowerLeft.y), markupWindowToWorld(upperRight.x, upperRight.y));
}
