#include "viewer/markups/CPQMDAngler.h"

#include "geometry/QvGeVector3d.h"
#include "platform/win32/WinGdi.h"
#include "viewer/SettingsFile.h"
#include "viewer/markups/CPQGridPoint.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr double kPi = 3.1415926;

QvGeVector3d between(const CPQGePoint& from, const CPQGePoint& to)
{
  return to.toPoint3d() - from.toPoint3d();
}

CPQGePoint offset(const CPQGePoint& point, const QvGeVector3d& by)
{
  return CPQGePoint(point.toPoint3d() + by);
}

// Whether c lies in the counter-clockwise sweep from a to b, edges included.
bool liesInSweep(const CPQVector& a, const CPQVector& b, const CPQVector& c)
{
  return std::abs(CPQVector::angleBetween(a, b) - (CPQVector::angleBetween(a, c) + CPQVector::angleBetween(c, b))) <
         0.01;
}

CPQVector upward(const CPQVector& v)
{
  return CPQVector(v.x, -v.y);
}

// The intersection of the unbounded lines through a, b and c, d; none for parallel or
// skew lines.
std::optional<CPQGePoint> intersectLines(const CPQGePoint& a, const CPQGePoint& b, const CPQGePoint& c,
                                         const CPQGePoint& d)
{
  const QvGeVector3d u = between(a, b), v = between(c, d), w = between(c, a);
  const double uu = u.dot(u), uv = u.dot(v), vv = v.dot(v);
  const double denominator = uu * vv - uv * uv;
  if (uu <= 0 || vv <= 0 || denominator <= 1e-12 * uu * vv)
    return std::nullopt;
  const double t = (uv * v.dot(w) - vv * u.dot(w)) / denominator;
  const double s = (uu * v.dot(w) - uv * u.dot(w)) / denominator;
  const CPQGePoint onFirst = offset(a, u * t), onSecond = offset(c, v * s);
  if (onFirst.distanceTo(onSecond) > 1e-6 * std::max(1.0, std::sqrt(std::max(uu, vv))))
    return std::nullopt;
  return onFirst;
}

bool liesInBox(const CPQGePoint& p, const CPQGePoint& b, const CPQGePoint& c)
{
  return (b.x - p.x) * (p.x - c.x) >= 0 && (b.y - p.y) * (p.y - c.y) >= 0;
}

// The label of an angle in radians: degrees with three decimals.
std::string degreesText(double angle)
{
  return formatFixed(angle * 180 / kPi, 3);
}

} // namespace

bool CPQMDAngler::liesInsideSegment(const CPQGePoint& a, const CPQGePoint& b, const CPQGePoint& p)
{
  const double ap = a.distanceTo(p), pb = p.distanceTo(b);
  return ap > 0.001 && pb > 0.01 && std::abs(ap + pb - a.distanceTo(b)) <= 0.001;
}

bool CPQMDAngler::computeAngle()
{
  // The picked lines' own end points are kept exact: moved onto pixels, two edges that
  // meet at a vertex would no longer meet there.
  if (secEdgeStart.distanceTo(secEdgeEnd) <= 0.0001)
    return false;
  const std::optional<CPQGePoint> vertex = intersectLines(firEdgeStart, firEdgeEnd, secEdgeStart, secEdgeEnd);
  if (!vertex)
    return false;
  interPt = *vertex;
  // Each arm runs from the vertex toward the segment's farther end, unless the vertex lies
  // on the segment: then toward the end nearer the pick.
  auto orient = [&](CPQGePoint& start, CPQGePoint& end) {
    if (!liesInsideSegment(start, end, interPt) && end.distanceTo(interPt) < start.distanceTo(interPt))
      std::swap(start, end);
  };
  orient(firEdgeStart, firEdgeEnd);
  orient(secEdgeStart, secEdgeEnd);
  const double angle = angleAboutView(between(interPt, firEdgeEnd), between(interPt, secEdgeEnd));
  if (!(angle > 0.001))
    return false;
  textContent = degreesText(angle);
  return true;
}

void CPQMDAngler::placeArc(int x, int y)
{
  // The two lines make four angles about the vertex; the cursor lies in one of them,
  // bounded by a ray of each line. Its counter-clockwise start becomes the first arm.
  const POINT vertex = markupWorldToWindow(interPt);
  const CPQVector v = upward(windowVector(vertex, POINT{x, y}));
  const CPQVector e[2] = {unitVector(upward(windowVector(vertex, markupWorldToWindow(firEdgeEnd)))),
                          unitVector(upward(windowVector(vertex, markupWorldToWindow(secEdgeEnd))))};
  struct Ray
  {
    int line;
    double sign;
    CPQVector direction;
  };
  std::vector<Ray> rays;
  for (int line = 0; line < 2; ++line)
    for (const double sign : {1.0, -1.0})
      rays.push_back({line, sign, CPQVector(e[line].x * sign, e[line].y * sign)});
  const Ray* start = &rays.front();
  for (const Ray& ray : rays)
    if (CPQVector::angleBetween(ray.direction, v) < CPQVector::angleBetween(start->direction, v))
      start = &ray;
  // The next ray counter-clockwise is one of the other line (the lines are not parallel).
  const Ray* end = nullptr;
  for (const Ray& ray : rays)
    if (ray.line != start->line &&
        (!end || CPQVector::angleBetween(v, ray.direction) < CPQVector::angleBetween(v, end->direction)))
      end = &ray;
  double firstSign = start->sign, secondSign = end->sign;
  if (start->line == 1) {
    std::swap(firEdgeStart, secEdgeStart);
    std::swap(firEdgeEnd, secEdgeEnd);
    std::swap(firstSign, secondSign);
  }
  const QvGeVector3d first = between(interPt, firEdgeEnd) * firstSign;
  const QvGeVector3d second = between(interPt, secEdgeEnd) * secondSign;
  if (first.isZeroLength() || second.isZeroLength())
    return;
  const double radius = interPt.distanceTo(markupWindowToWorld(x, y));
  firstPos = offset(interPt, first.unitCopy() * radius);
  sectPos = offset(interPt, second.unitCopy() * radius);
  textContent = degreesText(angleAboutView(first, second));
  placeText();
}

void CPQMDAngler::placeText()
{
  const QvGeVector3d a = between(interPt, firstPos), b = between(interPt, sectPos);
  textPos = offset(interPt, bisectorDirection(a, b) * (a.norm() + sizes.textHeight));
  CPQVector v = upward(windowVector(markupWorldToWindow(interPt), markupWorldToWindow(textPos)));
  v.rotate(v.y < 0 ? 1.5707963 : 4.7123889);
  textAngle = v.angle() * 180 / kPi;
}

CPQGePoint CPQMDAngler::extensionLineEnd(const CPQGePoint& point) const
{
  const POINT vertex = markupWorldToWindow(interPt);
  const CPQVector d = windowVector(vertex, markupWorldToWindow(point));
  const CPQVector direction = unitVector(d);
  const double reach = std::trunc(d.length() + markPixels(sizes.extendLen));
  const POINT end = truncatedPoint(vertex.x + direction.x * reach, vertex.y + direction.y * reach);
  return markupWindowToWorld(end.x, end.y);
}

void CPQMDAngler::drawFigure(HDC dc, COLORREF colour)
{
  // Extension lines from the picked segments past the arc's ends.
  auto extension = [&](const CPQGePoint& start, const CPQGePoint& end, const CPQGePoint& arcEnd, CPQGePoint& base) {
    base = arcEnd;
    const QvGeVector3d u = between(start, end), w = between(start, arcEnd);
    const CPQGePoint* from = &start;
    if (unsignedAngle(u, w) < 0.001) {
      if (w.norm() <= u.norm())
        return;
      from = &end;
    }
    const POINT a = markWindowPoint(*from), b = markWindowPoint(extensionLineEnd(arcEnd));
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
    base = *from;
  };
  extension(firEdgeStart, firEdgeEnd, firstPos, m_firstExtBase);
  extension(secEdgeStart, secEdgeEnd, sectPos, m_secondExtBase);

  const int a = markPixels(sizes.arrowLen);
  const POINT f = markWindowPoint(firstPos), i = markWindowPoint(interPt), s = markWindowPoint(sectPos);
  const CPQVector t1 = quarterTurn(unitVector(windowVector(f, i)));
  const POINT b1 = truncatedPoint(f.x + t1.x * a, f.y + t1.y * a);
  CPQVector p1 = quarterTurn(unitVector(t1));
  p1.scale(a / 4.0);
  fillArrowhead(dc, {f, truncatedPoint(b1.x + p1.x, b1.y + p1.y), truncatedPoint(b1.x - p1.x, b1.y - p1.y)}, colour);
  const CPQVector t2 = quarterTurn(unitVector(windowVector(i, s)));
  const POINT b2 = truncatedPoint(s.x + t2.x * a, s.y + t2.y * a);
  CPQVector p2 = quarterTurn(unitVector(t2));
  p2.scale(double(a / 4));
  fillArrowhead(dc, {s, truncatedPoint(b2.x + p2.x, b2.y + p2.y), truncatedPoint(b2.x - p2.x, b2.y - p2.y)}, colour);

  const CPQGePoint base1 = markupWindowToWorld(b1.x, b1.y), base2 = markupWindowToWorld(b2.x, b2.y);
  m_arcRadius = interPt.distanceTo(base2);
  const int r = markPixels(m_arcRadius);
  const POINT w1 = markWindowPoint(base1), w2 = markWindowPoint(base2);
  const double half = CPQVector::angleBetween(upward(windowVector(i, w1)), upward(windowVector(i, w2))) / 2;
  if (std::sin(half) > 0 && sizes.arrowLen / std::sin(half) <= m_arcRadius)
    Arc(dc, i.x - r, i.y - r, i.x + r, i.y + r, w1.x, w1.y, w2.x, w2.y);
}

void CPQMDAngler::drawLabel(HDC dc, COLORREF colour) const
{
  drawAngledLabel(dc, textPos, textAngle, colour);
}

void CPQMDAngler::drawLabelFrame(HDC dc) const
{
  drawAngledLabelFrame(dc, textPos, textAngle);
}

bool CPQMDAngler::hitTest(const CPQGePoint& point, double tolerance)
{
  if (getShowStyle() == 0)
    return false;
  if (hitsAngledLabel(point, textPos, textAngle))
    return true;
  const CPQVector a(firstPos.x - interPt.x, firstPos.y - interPt.y), b(sectPos.x - interPt.x, sectPos.y - interPt.y);
  const CPQVector c(point.x - interPt.x, point.y - interPt.y);
  if (liesInSweep(a, b, c) && std::abs(m_arcRadius - c.length()) <= tolerance)
    return true;
  if (liesInBox(point, firstPos, m_firstExtBase) || liesInBox(point, sectPos, m_secondExtBase))
    return distanceToLine(point, m_firstExtBase, firstPos) <= tolerance ||
           distanceToLine(point, m_secondExtBase, sectPos) <= tolerance;
  return false;
}

void CPQMDAngler::moveGrip(const CPQGePoint& point, int grip)
{
  if (grip == 3) {
    textPos = point;
    return;
  }
  if (grip != 1 && grip != 2)
    return;
  CPQGePoint& moved = grip == 1 ? firstPos : sectPos;
  CPQGePoint& follower = grip == 1 ? sectPos : firstPos;
  const QvGeVector3d arm = between(interPt, moved), followerArm = between(interPt, follower);
  const QvGeVector3d otherEdge = grip == 1 ? between(secEdgeStart, secEdgeEnd) : between(firEdgeStart, firEdgeEnd);
  // A grip on the vertex, or an other line of one point, has no direction: the mark stays.
  if (arm.isZeroLength() || followerArm.isZeroLength() || otherEdge.isZeroLength())
    return;
  // The grip slides along its arm; through the vertex both arms turn to the opposite
  // rays of their lines, so the arc keeps to the vertically opposite angle.
  const QvGeVector3d r = arm + projectOnto(between(moved, point), arm);
  if (r.isZeroLength())
    return;
  const QvGeVector3d direction = r.dot(arm) < 0 ? -followerArm : followerArm;
  moved = offset(interPt, r);
  follower = offset(interPt, direction.unitCopy() * r.norm());
  placeText();
}

void CPQMDAngler::updateBox()
{
  CPQGePoint low = firstPos, high = firstPos;
  for (const CPQGePoint* point : {&sectPos, &textPos}) {
    low.setMinOf(low, *point);
    high.setMaxOf(high, *point);
  }
  setBox(low, high);
}

std::string CPQMDAngler::writeElement() const
{
  return markElement(kElementName,
                     {{"FirEdgeStart", firEdgeStart.toText()},
                      {"FirEdgeEnd", firEdgeEnd.toText()},
                      {"SecEdgeStart", secEdgeStart.toText()},
                      {"SecEdgeEnd", secEdgeEnd.toText()},
                      {"InterPt", interPt.toText()},
                      {"FirstPos", firstPos.toText()},
                      {"SectPos", sectPos.toText()},
                      {"TextPos", textPos.toText()}},
                     textAngle);
}

void CPQMDAngler::readElement(const XmlNode& element)
{
  for (int i = 0; i < element.childCount(); ++i) {
    const XmlNode& child = *element.childAt(i);
    if (readPointChild(child, {{"FirEdgeStart", &firEdgeStart},
                               {"FirEdgeEnd", &firEdgeEnd},
                               {"SecEdgeStart", &secEdgeStart},
                               {"SecEdgeEnd", &secEdgeEnd},
                               {"InterPt", &interPt},
                               {"FirstPos", &firstPos},
                               {"SectPos", &sectPos},
                               {"TextPos", &textPos}}) ||
        readSharedChild(child))
      continue;
    if (sameElementName(child.name, "TextAngle"))
      textAngle = decimalPrefix(child.value);
  }
  hotGrip = -1;
}
