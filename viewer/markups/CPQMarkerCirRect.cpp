#include "viewer/markups/CPQMarkerCirRect.h"

#include "platform/win32/WinGdi.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/MarkupMapping.h"

namespace {

constexpr int kBordSpacePixels = 4;

// The base point met first going counter-clockwise on the screen along each side.
constexpr int kFirstBase[4] = {1, 1, 0, 0};

} // namespace

CPQMarkerCirRect::CPQMarkerCirRect()
{
  lineColor = 0x0000FF;
  bordSpace = pixelsToDrawingUnits(kBordSpacePixels);
}

void CPQMarkerCirRect::drawOutline(HDC dc)
{
  POINT corners[4], mark, base[2];
  int cw = 0, ch = 0;
  MarkerFrame frame;
  if (!windowFrame(frame))
    return;
  const int side = calloutGeometry(corners, mark, cw, ch, base);
  drawRoundedFrame(dc, side, corners, mark, cw, ch, base);
}

void CPQMarkerCirRect::drawRoundedFrame(HDC dc, int side, const POINT (&corners)[4], POINT mark, int cw, int ch,
                                        const POINT (&base)[2]) const
{
  const ScopedPen pen(dc, PS_SOLID, 0, lineColor);
  const int l = corners[0].x, t = corners[0].y, r = corners[2].x, b = corners[2].y;
  if (side < 0 || side >= kNoSide) {
    const HGDIOBJ previous = SelectObject(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, l, t, r, b, cw, ch);
    SelectObject(dc, previous);
    return;
  }
  const int hw = cw / 2, hh = ch / 2;
  // The sides counter-clockwise on the screen (top, left, bottom, right), each from its
  // start to its end, and the corner arc that follows it: box and ends.
  const struct
  {
    int side;
    POINT from, to;
    RECT arc;
    POINT arcEnd;
  } sides[4] = {
      {kTopSide, {r - hw, t}, {l + hw, t}, {l, t, l + cw, t + ch}, {l, t + hh}},
      {kLeftSide, {l, t + hh}, {l, b - hh}, {l, b - ch, l + cw, b}, {l + hw, b}},
      {kBottomSide, {l + hw, b}, {r - hw, b}, {r - cw, b - ch, r, b}, {r, b - hh}},
      {kRightSide, {r, b - hh}, {r, t + hh}, {r - cw, t, r, t + ch}, {r - hw, t}},
  };
  int first = 0;
  while (sides[first].side != side)
    ++first;
  const POINT leaving = base[kFirstBase[side]], entering = base[1 - kFirstBase[side]];
  MoveToEx(dc, leaving.x, leaving.y, nullptr);
  LineTo(dc, mark.x, mark.y);
  LineTo(dc, entering.x, entering.y);
  for (int i = 0; i <= 4; ++i) {
    const auto& s = sides[(first + i) % 4];
    // The wedge's side runs from the entering base point on, and back to the leaving one.
    if (i == 0) {
      LineTo(dc, s.to.x, s.to.y);
    } else if (i == 4) {
      MoveToEx(dc, s.from.x, s.from.y, nullptr);
      LineTo(dc, leaving.x, leaving.y);
      break;
    } else {
      MoveToEx(dc, s.from.x, s.from.y, nullptr);
      LineTo(dc, s.to.x, s.to.y);
    }
    Arc(dc, s.arc.left, s.arc.top, s.arc.right, s.arc.bottom, s.to.x, s.to.y, s.arcEnd.x, s.arcEnd.y);
  }
}

void CPQMarkerCirRect::fillShape(HDC dc, HBRUSH brush)
{
  POINT corners[4], mark, base[2];
  int cw = 0, ch = 0;
  const int side = calloutGeometry(corners, mark, cw, ch, base);
  const int l = corners[0].x, t = corners[0].y, r = corners[2].x, b = corners[2].y;
  const HRGN shape = CreateRoundRectRgn(l, t, r, b, cw, ch);
  if (side != kNoSide) {
    const POINT wedge[4] = {mark, base[0], {(l + r) / 2, (t + b) / 2}, base[1]};
    const HRGN pointer = CreatePolygonRgn(wedge, 4, ALTERNATE);
    CombineRgn(shape, shape, pointer, RGN_OR);
    DeleteObject(pointer);
  }
  FillRgn(dc, shape, brush);
  DeleteObject(shape);
  if (side != kNoSide) {
    // The side's pixel rows between the base points, which the rounded region leaves
    // open where the pointer meets it.
    const HRGN strip = CreateRectRgn(base[0].x, base[0].y - 1, base[1].x, base[1].y + 1);
    FillRgn(dc, strip, brush);
    DeleteObject(strip);
  }
}
