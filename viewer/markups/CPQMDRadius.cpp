#include "viewer/markups/CPQMDRadius.h"

#include "platform/win32/WinGdi.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/markups/CPQGridPoint.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <cmath>

namespace {

constexpr int kLabelPixels = 3;

CPQGePoint drawingPoint(const POINT& p)
{
  return markupWindowToWorld(p.x, p.y);
}

// The elbow: where the radial line through the arrow's tip meets the label's row; a
// radial line along a row gives the point of that row under the label.
CPQGePoint elbowPoint(const CPQGePoint& tip, const CPQGePoint& centre, const CPQGePoint& location)
{
  const POINT a = markupWorldToWindow(tip), c = markupWorldToWindow(centre), t = markupWorldToWindow(location);
  const double dy = double(c.y) - a.y;
  if (std::abs(dy) < 1e-10)
    return markupWindowToWorld(t.x, a.y);
  const double x = a.x + (double(t.y) - a.y) * (double(c.x) - a.x) / dy;
  return markupWindowToWorld(x, t.y);
}

} // namespace

void CPQMDRadius::placeText(const CPQGePoint& location, bool placing)
{
  const CPQVector s = CPQVector::fromAngle(startAngle), e = CPQVector::fromAngle(endAngle);
  const POINT wc = markupWorldToWindow(centerPt);
  centerPt = drawingPoint(wc);
  const POINT wt = markupWorldToWindow(location);
  const int rp = markPixels(radius);
  const CPQVector v = windowVector(wc, wt), w(v.x, -v.y);
  const bool inside =
      std::abs(CPQVector::angleBetween(s, w) + CPQVector::angleBetween(w, e) - CPQVector::angleBetween(s, e)) < 0.001;
  if (inside) {
    const CPQVector d = unitVector(v);
    const POINT tip = truncatedPoint(wc.x + d.x * rp, wc.y + d.y * rp);
    arrowStart = drawingPoint(tip);
    postionPt = location;
  } else {
    const double csx = wc.x + std::cos(startAngle) * rp, csy = wc.y - std::sin(startAngle) * rp;
    const double cex = wc.x + std::cos(endAngle) * rp, cey = wc.y - std::sin(endAngle) * rp;
    const bool nearerEnd = std::hypot(cex - wt.x, cey - wt.y) < std::hypot(csx - wt.x, csy - wt.y);
    arrowStart = nearerEnd ? markupWindowToWorld(cex, cey) : markupWindowToWorld(csx, csy);
    postionPt = elbowPoint(arrowStart, centerPt, location);
  }
  const int t = markPixels(sizes.textHeight);
  const POINT wp = markupWorldToWindow(postionPt);
  const bool right = wp.x > markupWorldToWindow(arrowStart).x;
  if (placing) {
    if (right) {
      endArrowPt = markupWindowToWorld(double(wp.x) + 2.0 * t, wp.y);
      const POINT end = markupWorldToWindow(endArrowPt);
      textPt = markupWindowToWorld(end.x + std::trunc(t + 0.5), end.y);
    } else {
      endArrowPt = markupWindowToWorld(wp.x - std::trunc(2.0 * t + 0.5), wp.y);
      const POINT end = markupWorldToWindow(endArrowPt);
      textPt = markupWindowToWorld(end.x - std::trunc(t / 4.0 + 0.5), end.y);
    }
    const POINT label = markupWorldToWindow(textPt);
    textPt = markupWindowToWorld(label.x, label.y + std::trunc(t / 2.0 + 0.5));
  } else {
    endArrowPt = markupWindowToWorld(markupWorldToWindow(endArrowPt).x, wp.y);
  }
  const CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  const MeasureState state = control ? control->measureState() : MeasureState();
  textContent = "R" + measureText(radius * state.scale, state.decimals, state.unitText);
}

void CPQMDRadius::drawFigure(HDC dc, COLORREF colour)
{
  const POINT a = markWindowPoint(arrowStart), p = markWindowPoint(postionPt), e = markWindowPoint(endArrowPt);
  const int length = markPixels(sizes.arrowLen);
  const CPQVector d = unitVector(windowVector(a, p));
  const POINT b = truncatedPoint(a.x + d.x * length, a.y + d.y * length);
  CPQVector side = quarterTurn(d);
  side.scale(length / 4.0);
  fillArrowhead(dc, {a, truncatedPoint(b.x + side.x, b.y + side.y), truncatedPoint(b.x - side.x, b.y - side.y)},
                colour);
  const POINT leader[] = {a, p, e};
  Polyline(dc, leader, 3);
}

void CPQMDRadius::textFrame(HDC dc, POINT (&corners)[4]) const
{
  const SIZE extent = labelWidths(dc).size();
  const POINT t = markWindowPoint(textPt);
  const double x0 = markupWorldToWindow(postionPt).x < t.x ? t.x : double(t.x) - extent.cx;
  corners[0] = truncatedPoint(x0, t.y);
  corners[1] = truncatedPoint(x0 + extent.cx, t.y);
  corners[2] = truncatedPoint(x0 + extent.cx, double(t.y) - extent.cy);
  corners[3] = truncatedPoint(x0, double(t.y) - extent.cy);
}

void CPQMDRadius::drawLabel(HDC dc, COLORREF colour) const
{
  const int t = markPixels(sizes.textHeight);
  const LabelWidths& widths = labelWidths(dc);
  const HFONT font = makeLabelFont(sizes.textHeight, fontName, 0);
  const HGDIOBJ previousFont = SelectObject(dc, font);
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  const POINT label = markWindowPoint(textPt);
  const UINT align = TA_BASELINE | (label.x > markupWorldToWindow(postionPt).x ? TA_LEFT : TA_RIGHT);
  drawLabelText(dc, POINT{label.x, label.y - t / 4}, align, widths);
  SelectObject(dc, previousFont);
  DeleteObject(font);
}

void CPQMDRadius::drawLabelFrame(HDC dc) const
{
  POINT frame[4];
  textFrame(dc, frame);
  const POINT outline[] = {frame[0], frame[1], frame[2], frame[3], frame[0]};
  Polyline(dc, outline, 5);
}

bool CPQMDRadius::hitTest(const CPQGePoint& point, double tolerance)
{
  if (getShowStyle() == 0)
    return false;
  if (CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl()) {
    const HDC dc = GetDC(control->surfaceWindow());
    POINT frame[4];
    textFrame(dc, frame);
    ReleaseDC(control->surfaceWindow(), dc);
    const POINT p = markupWorldToWindow(point);
    const double width = double(frame[1].x) - frame[0].x, height = double(frame[0].y) - frame[3].y;
    const double across = std::abs(double(p.x) - frame[0].x) + std::abs(double(p.x) - frame[1].x);
    const double down = std::abs(double(p.y) - frame[0].y) + std::abs(double(p.y) - frame[3].y);
    if (std::abs(down - height) < kLabelPixels && std::abs(across - width) < kLabelPixels)
      return true;
  }
  // The box of the leader and landing, kept as the markup's own box too.
  updateBox();
  const CPQGePoint &low = minPoint(), &high = maxPoint();
  if (point.x > high.x || point.x < low.x || point.y > high.y || point.y < low.y)
    return false;
  return distanceToLine(point, arrowStart, postionPt) <= tolerance ||
         distanceToLine(point, postionPt, endArrowPt) <= tolerance;
}

void CPQMDRadius::moveGrip(const CPQGePoint& point, int grip)
{
  if (grip == 1) {
    const CPQGePoint before = endArrowPt;
    placeText(point, false);
    textPt = CPQGePoint(textPt.x + endArrowPt.x - before.x, textPt.y + endArrowPt.y - before.y,
                        textPt.z + endArrowPt.z - before.z);
  } else if (grip == 2) {
    const POINT p = markupWorldToWindow(point), end = markupWorldToWindow(endArrowPt),
                label = markupWorldToWindow(textPt);
    endArrowPt = markupWindowToWorld(p.x, end.y);
    textPt = markupWindowToWorld(double(label.x) + (double(p.x) - end.x), label.y);
  } else if (grip == 3) {
    textPt = point;
  }
}

void CPQMDRadius::updateBox()
{
  CPQGePoint low, high;
  leaderBox(low, high);
  setBox(low, high);
}

void CPQMDRadius::leaderBox(CPQGePoint& low, CPQGePoint& high) const
{
  low.setMinOf(arrowStart, postionPt);
  low.setMinOf(low, endArrowPt);
  high.setMaxOf(arrowStart, postionPt);
  high.setMaxOf(high, endArrowPt);
  low.z = high.z = arrowStart.z;
}

std::string CPQMDRadius::writeElement() const
{
  return markElement(kElementName,
                     {{"CenterPt", centerPt.toText()},
                      {"ArrowStart", arrowStart.toText()},
                      {"PostionPt", postionPt.toText()},
                      {"EndArrowPt", endArrowPt.toText()},
                      {"TextPt", textPt.toText()},
                      {"StartAngle", formatFixed(startAngle, 3)},
                      {"EndAngle", formatFixed(endAngle, 3)},
                      {"Radius", formatFixed(radius, 3)}},
                     std::nullopt);
}

void CPQMDRadius::readElement(const XmlNode& element)
{
  for (int i = 0; i < element.childCount(); ++i) {
    const XmlNode& child = *element.childAt(i);
    if (readPointChild(child, {{"CenterPt", &centerPt},
                               {"ArrowStart", &arrowStart},
                               {"PostionPt", &postionPt},
                               {"EndArrowPt", &endArrowPt},
                               {"TextPt", &textPt}}) ||
        readSharedChild(child))
      continue;
    if (sameElementName(child.name, "StartAngle"))
      startAngle = decimalPrefix(child.value);
    else if (sameElementName(child.name, "EndAngle"))
      endAngle = decimalPrefix(child.value);
    else if (sameElementName(child.name, "Radius"))
      radius = decimalPrefix(child.value);
  }
  hotGrip = -1;
}
