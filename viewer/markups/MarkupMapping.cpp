#include "viewer/markups/MarkupMapping.h"

#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/WindowPixels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

void windowCorners(const CPQGePoint& a, const CPQGePoint& b, POINT& first, POINT& second)
{
  normaliseCorners(markupWorldToWindow(a), markupWorldToWindow(b), first, second);
}

QvGeVector3d viewDirection()
{
  const CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  const auto* view = control ? dynamic_cast<const QvGsBaseVectorizeView*>(control->activeView()) : nullptr;
  const QvGeVector3d direction = view ? view->cameraPosition() - view->cameraTarget() : QvGeVector3d::zAxisVector;
  return direction.isZeroLength() ? QvGeVector3d::zAxisVector : direction.unitCopy();
}

double unsignedAngle(const QvGeVector3d& a, const QvGeVector3d& b)
{
  const double lengths = a.norm() * b.norm();
  return lengths > 0 ? std::acos(std::clamp(a.dot(b) / lengths, -1.0, 1.0)) : 0.0;
}

QvGeVector3d projectOnto(const QvGeVector3d& a, const QvGeVector3d& b)
{
  if (b.isZeroLength())
    return QvGeVector3d::zeroVector;
  return b.unitCopy() * (a.norm() * std::cos(unsignedAngle(a, b)));
}

double angleAboutView(const QvGeVector3d& a, const QvGeVector3d& b)
{
  const double angle = unsignedAngle(a, b);
  return a.cross(b).dot(viewDirection()) >= -1e-10 ? angle : 2 * std::numbers::pi - angle;
}

QvGeVector3d bisectorDirection(const QvGeVector3d& a, const QvGeVector3d& b)
{
  QvGeVector3d half = a;
  half.rotateAbout(angleAboutView(a, b) / 2, viewDirection());
  return half.isZeroLength() ? QvGeVector3d::zeroVector : half.unitCopy();
}
