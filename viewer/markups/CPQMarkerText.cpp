#include "viewer/markups/CPQMarkerText.h"

#include "platform/win32/WinGdi.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/MarkupMapping.h"

namespace {

constexpr int kTextBorderSpacePixels = 4;

} // namespace

CPQMarkerText::CPQMarkerText()
{
  lineColor = 0x0000FF;
  bordSpace = pixelsToDrawingUnits(kTextBorderSpacePixels);
}

void CPQMarkerText::drawOutline(HDC dc)
{
  MarkerFrame frame;
  if (!windowFrame(frame))
    return;
  POINT corners[4];
  frame.corners(corners);
  drawTextBoxFrame(dc, corners);
}

void CPQMarkerText::drawTextBoxFrame(HDC dc, const POINT (&corners)[4]) const
{
  const ScopedPen pen(dc, PS_SOLID, 0, lineColor);
  // From the top-right corner down, left, up and back.
  const POINT outline[5] = {corners[1], corners[2], corners[3], corners[0], corners[1]};
  Polyline(dc, outline, 5);
}

void CPQMarkerText::fillShape(HDC dc, HBRUSH brush)
{
  MarkerFrame frame;
  if (!windowFrame(frame))
    return;
  POINT corners[4];
  frame.corners(corners);
  const POINT box[4] = {corners[1], corners[2], corners[3], corners[0]};
  const HRGN region = CreatePolygonRgn(box, 4, ALTERNATE);
  FillRgn(dc, region, brush);
  DeleteObject(region);
}
