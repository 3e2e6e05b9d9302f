#include "viewer/markups/MarkupMapping.h"

#include "geometry/QvGeVector3d.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/WindowPixels.h"

#include <algorithm>
#include <cmath>

POINT markupWorldToWindow(const CPQGePoint& point)
{
  const CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  return control ? control->worldToWindow(point.toPoint3d()) : POINT{};
}

CPQGePoint markupWindowToWorld(double x, double y)
{
  const CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  return control ? CPQGePoint(control->windowToWorld(x, y)) : CPQGePoint();
}

double pixelsToDrawingUnits(int pixels)
{
  return markupWindowToWorld(0, 0).distanceTo(markupWindowToWorld(pixels, 0));
}

int drawingUnitsToPixels(double length)
{
  const CPQGePoint a = markupWindowToWorld(0, 0);
  const QvGeVector3d across = markupWindowToWorld(100, 0).toPoint3d() - a.toPoint3d();
  const QvGeVector3d unit = across.isZeroLength() ? QvGeVector3d() : across.unitCopy();
  const POINT from = markupWorldToWindow(a);
  const POINT to = markupWorldToWindow(CPQGePoint(a.toPoint3d() + unit * length));
  return clampedPixel(std::hypot(double(from.x) - to.x, double(from.y) - to.y));
}

void normaliseCorners(POINT a, POINT b, POINT& first, POINT& second)
{
  first = POINT{std::min(a.x, b.x), std::max(a.y, b.y)};
  second = POINT{std::max(a.x, b.x), std::min(a.y, b.y)};
}
