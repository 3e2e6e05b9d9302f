#include "viewer/markups/PickPointTool.h"

#include "platform/win32/WinGdi.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/CPQMarkerCirRect.h"
#include "viewer/markups/CPQMarkerCloud.h"
#include "viewer/markups/CPQMarkerEllipse.h"
#include "viewer/markups/CPQMarkerRect.h"
#include "viewer/markups/CPQMarkerText.h"
#include "viewer/markups/MarkupMapping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Segments of a quarter of an ellipse in an outline.
constexpr int kQuarterSegments = 8;
// Half the opening of the ellipse's gap where the pointer leaves it.
constexpr double kEllipseGap = std::numbers::pi / 16.0;

POINT roundedPoint(double x, double y)
{
  return POINT{int(std::lround(x)), int(std::lround(y))};
}

// Appends the arc of the ellipse (centre, radii) from angle a to b (window angles, y
// down), without its first point.
void appendArc(std::vector<POINT>& points, double cx, double cy, double rx, double ry, double a, double b, int segments)
{
  for (int i = 1; i <= segments; ++i) {
    const double angle = a + (b - a) * i / segments;
    points.push_back(roundedPoint(cx + rx * std::cos(angle), cy + ry * std::sin(angle)));
  }
}

std::vector<POINT> rectangleWithPointer(const ShapeBox& box)
{
  const int w = box.width();
  return {calloutTip(box),
          {box.left + 2 * (w / 5), box.bottom},
          {box.right, box.bottom},
          {box.right, box.top},
          {box.left, box.top},
          {box.left, box.bottom},
          {box.left + w / 5, box.bottom},
          calloutTip(box)};
}

std::vector<POINT> roundRectangleWithPointer(const ShapeBox& box)
{
  const int w = box.width();
  const int rx = w / 6;
  const int ry = box.height() / 6;
  const double half = std::numbers::pi / 2.0;
  std::vector<POINT> points{calloutTip(box), {box.left + 2 * (w / 5), box.bottom}, {box.right - rx, box.bottom}};
  // Corners clockwise on the screen, each a quarter arc about its centre.
  appendArc(points, box.right - rx, box.bottom - ry, rx, ry, half, 0.0, kQuarterSegments);
  points.push_back({box.right, box.top + ry});
  appendArc(points, box.right - rx, box.top + ry, rx, ry, 0.0, -half, kQuarterSegments);
  points.push_back({box.left + rx, box.top});
  appendArc(points, box.left + rx, box.top + ry, rx, ry, -half, -2.0 * half, kQuarterSegments);
  points.push_back({box.left, box.bottom - ry});
  appendArc(points, box.left + rx, box.bottom - ry, rx, ry, 2.0 * half, half, kQuarterSegments);
  points.push_back({box.left + w / 5, box.bottom});
  points.push_back(calloutTip(box));
  return points;
}

std::vector<POINT> ellipseWithPointer(const ShapeBox& box)
{
  const POINT tip = calloutTip(box);
  const double cx = (box.left + box.right) / 2.0;
  const double cy = (box.top + box.bottom) / 2.0;
  const double rx = box.width() / 2.0;
  const double ry = box.height() / 2.0;
  if (rx <= 0.0 || ry <= 0.0)
    return {tip, {box.left, box.bottom}, {box.right, box.top}, tip};
  // The gap opens about the direction from the centre to the tip; the ellipse point of a
  // direction lies where that ray meets it.
  const double towardsTip = std::atan2(tip.y - cy, tip.x - cx);
  const auto onEllipse = [&](double direction) {
    const double c = std::cos(direction);
    const double s = std::sin(direction);
    const double r = 1.0 / std::sqrt(c * c / (rx * rx) + s * s / (ry * ry));
    return roundedPoint(cx + r * c, cy + r * s);
  };
  std::vector<POINT> points{tip};
  const int segments = 4 * kQuarterSegments;
  const double from = towardsTip + kEllipseGap;
  const double sweep = 2.0 * std::numbers::pi - 2.0 * kEllipseGap;
  for (int i = 0; i <= segments; ++i)
    points.push_back(onEllipse(from + sweep * i / segments));
  points.push_back(tip);
  return points;
}

} // namespace

ShapeBox normalizeBox(POINT a, POINT b)
{
  return ShapeBox{std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
}

POINT calloutTip(const ShapeBox& box)
{
  return POINT{box.left + box.width() / 10, box.bottom + box.height() / 4};
}

std::vector<std::vector<POINT>> shapeOutline(int mode, POINT down, POINT current)
{
  const ShapeBox box = normalizeBox(down, current);
  switch (mode) {
  case PickPointTool::kRectangle:
    return {rectangleWithPointer(box)};
  case PickPointTool::kRoundRectangle:
    return {roundRectangleWithPointer(box)};
  case PickPointTool::kEllipse:
    return {ellipseWithPointer(box)};
  case PickPointTool::kTextBox:
    return {{{box.left, box.bottom},
             {box.right, box.bottom},
             {box.right, box.top},
             {box.left, box.top},
             {box.left, box.bottom}}};
  default:
    return {};
  }
}

void PickPointTool::buttonDown(POINT at)
{
  m_down = m_current = m_previous = at;
  m_nothingDrawn = true;
  m_buttonHeld = true;
}

void PickPointTool::drawShapeOutline(HDC dc, POINT current)
{
  m_current = current;
  if (!m_nothingDrawn)
    drawOutline(dc, m_previous);
  drawOutline(dc, m_current);
  m_nothingDrawn = false;
  m_previous = m_current;
}

void PickPointTool::eraseShapeOutline(HDC dc)
{
  if (m_nothingDrawn)
    return;
  drawOutline(dc, m_previous);
  m_nothingDrawn = true;
}

void PickPointTool::drawOutline(HDC dc, POINT to) const
{
  const bool rounded = m_mode == kRoundRectangle || m_mode == kEllipse;
  const ScopedPen pen(dc, rounded ? PS_SOLID : PS_DOT, rounded ? 0 : 1, RGB(0, 0, 0), R2_NOT);
  if (m_mode == kCloud) {
    CPQMarkerCloud().drawRubberBand(dc, m_down.x, m_down.y, to.x, to.y);
    return;
  }
  if (m_mode == kGripDrag) {
    previewGripDrag(dc, to);
    return;
  }
  for (const std::vector<POINT>& line : shapeOutline(m_mode, m_down, to))
    Polyline(dc, line.data(), int(line.size()));
}

void PickPointTool::grabGrip(CPQMarker& owner, int index)
{
  m_gripOwner = &owner;
  m_gripIndex = index;
  m_mode = kGripDrag;
}

void PickPointTool::releaseGrip()
{
  m_gripOwner = nullptr;
  m_gripIndex = -1;
}

POINT PickPointTool::draggedGrip(const CPQMarker& note, int index, POINT to) const
{
  const POINT at = markupWorldToWindow(note.grips[std::size_t(index)].position());
  return POINT{at.x + to.x - m_down.x, at.y + to.y - m_down.y};
}

void PickPointTool::previewGripDrag(HDC dc, POINT to) const
{
  if (!m_gripOwner || m_gripIndex < 0 || std::size_t(m_gripIndex) >= m_gripOwner->grips.size())
    return;
  const CPQMarker& note = *m_gripOwner;
  POINT c1, c2, mark;
  if (!note.windowShapeWithGripAt(m_gripIndex, draggedGrip(note, m_gripIndex, to), c1, c2, mark))
    return;
  const ShapeBox box = normalizeBox(c1, c2);
  const POINT corners[4] = {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
  POINT base[2] = {};
  const int side = CPQMarker::calloutSide(corners, mark, base);
  if (const auto* text = dynamic_cast<const CPQMarkerText*>(&note))
    text->drawTextBoxFrame(dc, corners);
  else if (const auto* cloud = dynamic_cast<const CPQMarkerCloud*>(&note))
    cloud->drawCloudAt(dc, corners, mark);
  else if (const auto* ellipse = dynamic_cast<const CPQMarkerEllipse*>(&note))
    ellipse->drawCalloutEllipse(dc, corners, mark);
  else if (const auto* rounded = dynamic_cast<const CPQMarkerCirRect*>(&note))
    rounded->drawRoundedFrame(dc, side, corners, mark, box.width() / 6, box.height() / 6, base);
  else if (const auto* rectangle = dynamic_cast<const CPQMarkerRect*>(&note))
    rectangle->drawCalloutFrame(dc, side, corners, mark, base);
}

bool PickPointTool::applyGripDrag(RECT& oldBox)
{
  CPQMarker* note = m_gripOwner;
  const int index = m_gripIndex;
  releaseGrip();
  if (!note)
    return false;
  POINT first{};
  POINT second{};
  note->getScreenBox(first, second);
  oldBox = RECT{first.x - 3, second.y - 3, second.x + 3, first.y + 3};
  if (index >= 0 && std::size_t(index) < note->grips.size()) {
    const POINT moved = draggedGrip(*note, index, m_current);
    note->moveGrip(markupWindowToWorld(moved.x, moved.y), index);
  }
  note->setSelected(false);
  return true;
}
