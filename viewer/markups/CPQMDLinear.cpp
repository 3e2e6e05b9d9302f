#include "viewer/markups/CPQMDLinear.h"

#include "platform/win32/WinGdi.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLinearPi = 3.1415926;

// The point moved by the window vector, in pixels.
CPQGePoint movedByPixels(const CPQGePoint& point, const CPQVector& by)
{
  const POINT at = markupWorldToWindow(point);
  return markupWindowToWorld(at.x + by.x, at.y + by.y);
}

} // namespace

CPQVector CPQMDLinear::dimensionLineOffset(int x, int y) const
{
  const POINT w1 = markupWorldToWindow(leadFirPoint), w2 = markupWorldToWindow(leadSecPoint);
  const CPQVector along = windowVector(w1, w2);
  const double length2 = along.x * along.x + along.y * along.y;
  if (length2 == 0)
    return CPQVector(0, 0);
  // The foot of the perpendicular from the cursor on the measured line.
  const double t = ((double(x) - w1.x) * along.x + (double(y) - w1.y) * along.y) / length2;
  const POINT foot = truncatedPoint(w1.x + t * along.x, w1.y + t * along.y);
  return CPQVector(double(x) - foot.x, double(y) - foot.y);
}

void CPQMDLinear::placeByOffset(const CPQVector& offset)
{
  posFirPoint = movedByPixels(leadFirPoint, offset);
  posSecPoint = movedByPixels(leadSecPoint, offset);
  placeText();
}

void CPQMDLinear::placeDimensionLine(const CPQGePoint& first, const CPQGePoint& second)
{
  posFirPoint = first;
  posSecPoint = second;
  placeText();
}

void CPQMDLinear::placeText()
{
  const int t = markPixels(sizes.textHeight);
  CPQVector d = unitVector(windowVector(markupWorldToWindow(posFirPoint), markupWorldToWindow(posSecPoint)));
  if (d.x < 0)
    d.set(-d.x, -d.y);
  double r = CPQVector(d.x, -d.y).angle();
  if (std::abs(r - 4.7123889) < 0.01)
    r = 1.5707963;
  textAngle = r * 180 / kLinearPi;
  const double q = textAngle * kLinearPi / 180;
  CPQVector o = quarterTurn(CPQVector(std::cos(q), std::sin(q)));
  o.scale(t * 0.5 + 0.5);
  o.y = -o.y;
  const CPQGePoint middle((posFirPoint.x + posSecPoint.x) / 2, (posFirPoint.y + posSecPoint.y) / 2,
                          (posFirPoint.z + posSecPoint.z) / 2);
  // On a whole pixel: an anchor half a pixel off would draw a pixel apart once its
  // coordinates are rounded to the markup file's six decimals.
  textPoint = movedByPixels(middle, CPQVector(std::round(o.x), std::round(o.y)));
  textPoint.z = middle.z;
}

CPQGePoint CPQMDLinear::extensionLineEnd(const CPQGePoint& position, const CPQGePoint& lead) const
{
  const int e = markPixels(sizes.extendLen);
  const POINT l = markupWorldToWindow(lead);
  CPQVector d = windowVector(l, markupWorldToWindow(position));
  const double n = d.length();
  if (n == 0)
    d = quarterTurn(windowVector(markupWorldToWindow(leadFirPoint), markupWorldToWindow(leadSecPoint)));
  d = unitVector(d);
  return markupWindowToWorld(l.x + d.x * (n + e), l.y + d.y * (n + e));
}

void CPQMDLinear::drawFigure(HDC dc, COLORREF colour)
{
  for (const auto& [position, lead] :
       {std::pair(&posFirPoint, &leadFirPoint), std::pair(&posSecPoint, &leadSecPoint)}) {
    const POINT line[] = {markupWorldToWindow(*lead), markupWorldToWindow(extensionLineEnd(*position, *lead))};
    Polyline(dc, line, 2);
  }
  const POINT f = markupWorldToWindow(posFirPoint), s = markupWorldToWindow(posSecPoint);
  const int a = markPixels(sizes.arrowLen);
  const CPQVector u = unitVector(windowVector(f, s));
  const POINT b1 = truncatedPoint(f.x + u.x * a, f.y + u.y * a), b2 = truncatedPoint(s.x - u.x * a, s.y - u.y * a);
  const POINT line[] = {b1, b2};
  Polyline(dc, line, 2);
  CPQVector p = quarterTurn(u);
  p.scale(a / 4.0 + 0.5);
  fillArrowhead(dc, {f, truncatedPoint(b1.x + p.x, b1.y + p.y), truncatedPoint(b1.x - p.x, b1.y - p.y)}, colour);
  fillArrowhead(dc, {s, truncatedPoint(b2.x + p.x, b2.y + p.y), truncatedPoint(b2.x - p.x, b2.y - p.y)}, colour);
}

void CPQMDLinear::drawLabel(HDC dc, COLORREF colour) const
{
  drawAngledLabel(dc, textPoint, textAngle, colour);
}

void CPQMDLinear::drawLabelFrame(HDC dc) const
{
  drawAngledLabelFrame(dc, textPoint, textAngle);
}

bool CPQMDLinear::hitTest(const CPQGePoint& point, double tolerance)
{
  if (getShowStyle() == 0 || isDeleted())
    return false;
  if (hitsAngledLabel(point, textPoint, textAngle))
    return true;
  updateBox();
  CPQGePoint low, high;
  pointsBox(low, high);
  if (point.x > high.x || point.x < low.x || point.y > high.y || point.y < low.y)
    return false;
  return distanceToLine(point, leadFirPoint, posFirPoint) <= tolerance ||
         distanceToLine(point, leadSecPoint, posSecPoint) <= tolerance ||
         distanceToLine(point, posFirPoint, posSecPoint) <= tolerance;
}

void CPQMDLinear::moveGrip(const CPQGePoint& point, int grip)
{
  const POINT at = markupWorldToWindow(point);
  auto towards = [&](const CPQGePoint& from) { return windowVector(markupWorldToWindow(from), at); };
  if (grip == 1 || grip == 2) {
    CPQGePoint& lead = grip == 1 ? leadFirPoint : leadSecPoint;
    CPQGePoint& position = grip == 1 ? posFirPoint : posSecPoint;
    CPQVector d = towards(lead);
    if (linerType != 0) {
      if (std::abs(posFirPoint.x - posSecPoint.x) >= 0.001)
        d.y = 0;
      else
        d.x = 0;
    } else {
      d.projectOnto(windowVector(markupWorldToWindow(leadFirPoint), markupWorldToWindow(leadSecPoint)));
    }
    lead = movedByPixels(lead, d);
    position = movedByPixels(position, d);
  } else if (grip == 3 || grip == 4) {
    const CPQGePoint& position = grip == 3 ? posFirPoint : posSecPoint;
    const CPQGePoint& lead = grip == 3 ? leadFirPoint : leadSecPoint;
    CPQVector d = towards(position);
    d.projectOnto(windowVector(markupWorldToWindow(position), markupWorldToWindow(lead)));
    posFirPoint = movedByPixels(posFirPoint, d);
    posSecPoint = movedByPixels(posSecPoint, d);
    textPoint = movedByPixels(textPoint, d);
  } else if (grip == 5) {
    textPoint = movedByPixels(textPoint, towards(textPoint));
  }
}

void CPQMDLinear::pointsBox(CPQGePoint& low, CPQGePoint& high) const
{
  low = high = leadFirPoint;
  for (const CPQGePoint* p : {&leadSecPoint, &posFirPoint, &posSecPoint, &textPoint}) {
    low.setMinOf(low, *p);
    high.setMaxOf(high, *p);
  }
}

void CPQMDLinear::updateBox()
{
  CPQGePoint low, high;
  pointsBox(low, high);
  setBox(low, high);
}

std::string CPQMDLinear::writeElement() const
{
  return markElement(kElementName,
                     {{"LeadFirPoint", leadFirPoint.toText()},
                      {"LeadSecPoint", leadSecPoint.toText()},
                      {"PosFirPoint", posFirPoint.toText()},
                      {"PosSecPoint", posSecPoint.toText()},
                      {"TextPoint", textPoint.toText()}},
                     textAngle, {{"LinerType", std::to_string(linerType)}});
}

void CPQMDLinear::readElement(const XmlNode& element)
{
  for (int i = 0; i < element.childCount(); ++i) {
    const XmlNode& child = *element.childAt(i);
    if (readPointChild(child, {{"LeadFirPoint", &leadFirPoint},
                               {"LeadSecPoint", &leadSecPoint},
                               {"PosFirPoint", &posFirPoint},
                               {"PosSecPoint", &posSecPoint},
                               {"TextPoint", &textPoint}}) ||
        readSharedChild(child))
      continue;
    if (sameElementName(child.name, "TextAngle"))
      textAngle = decimalPrefix(child.value);
    else if (sameElementName(child.name, "LinerType"))
      linerType = int(std::clamp(decimalPrefix(child.value), -2e9, 2e9));
  }
  hotGrip = -1;
}
