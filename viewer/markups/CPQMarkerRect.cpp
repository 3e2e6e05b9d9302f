#include "viewer/markups/CPQMarkerRect.h"

#include "platform/win32/WinGdi.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/MarkupMapping.h"

namespace {

constexpr int kRectBorderSpacePixels = 4;

// The closed line from the mark point around the frame and back: the base point where
// the pointer leaves the side going clockwise on the screen, the corners from the one
// ending that side, the other base point.
std::vector<POINT> wedgeOutline(int side, const POINT (&corners)[4], POINT mark, const POINT (&base)[2])
{
  // For each side: the base point that leaves it clockwise, and the corner ending it.
  static constexpr int kLeaving[4] = {1, 1, 0, 0};
  static constexpr int kCorner[4] = {1, 3, 0, 2};
  const POINT leaving = base[kLeaving[side]], entering = base[1 - kLeaving[side]];
  std::vector<POINT> points{mark, leaving};
  for (int i = 0; i < 4; ++i)
    points.push_back(corners[(kCorner[side] + i) % 4]);
  points.push_back(entering);
  points.push_back(mark);
  return points;
}

} // namespace

CPQMarkerRect::CPQMarkerRect()
{
  lineColor = 0x0000FF;
  bordSpace = pixelsToDrawingUnits(kRectBorderSpacePixels);
}

void CPQMarkerRect::drawOutline(HDC dc)
{
  POINT corners[4], mark, base[2];
  int dx = 0, dy = 0;
  MarkerFrame frame;
  if (!windowFrame(frame))
    return;
  const int side = calloutGeometry(corners, mark, dx, dy, base);
  drawCalloutFrame(dc, side, corners, mark, base);
}

void CPQMarkerRect::drawCalloutFrame(HDC dc, int side, const POINT (&corners)[4], POINT mark,
                                     const POINT (&base)[2]) const
{
  const ScopedPen pen(dc, PS_SOLID, 0, lineColor);
  if (side < 0 || side >= kNoSide) {
    const HGDIOBJ previous = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, corners[0].x, corners[0].y, corners[2].x, corners[2].y);
    SelectObject(dc, previous);
    return;
  }
  const std::vector<POINT> points = wedgeOutline(side, corners, mark, base);
  Polyline(dc, points.data(), int(points.size()));
}

void CPQMarkerRect::fillShape(HDC dc, HBRUSH brush)
{
  POINT corners[4], mark, base[2];
  int dx = 0, dy = 0;
  const int side = calloutGeometry(corners, mark, dx, dy, base);
  if (side == kNoSide) {
    const RECT box{corners[0].x, corners[0].y, corners[2].x, corners[2].y};
    FillRect(dc, &box, brush);
    return;
  }
  const std::vector<POINT> points = wedgeOutline(side, corners, mark, base);
  const HRGN region = CreatePolygonRgn(points.data(), int(points.size()) - 1, ALTERNATE);
  FillRgn(dc, region, brush);
  DeleteObject(region);
}
