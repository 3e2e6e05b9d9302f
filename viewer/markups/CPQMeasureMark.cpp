#include "viewer/markups/CPQMeasureMark.h"

#include "platform/win32/WinGdi.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/ScopedPen.h"
#include "viewer/SettingsFile.h"
#include "viewer/markups/CPQGridPoint.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Arrowheads, extensions and labels are never drawn larger than this many pixels.
constexpr int kMaxMarkPixels = 4096;
constexpr int kGripPixels = 3;
// How far outside its frame a point still hits a label.
constexpr int kMeasureLabelPixels = 3;
// The reach of a mark's window points.
constexpr LONG kMarkReach = 1 << 28;
constexpr double kMeasurePi = 3.1415926;

} // namespace

int markPixels(double length)
{
  return std::clamp(drawingUnitsToPixels(length), 0, kMaxMarkPixels);
}

CPQVector windowVector(const POINT& from, const POINT& to)
{
  return CPQVector(double(to.x) - from.x, double(to.y) - from.y);
}

CPQVector unitVector(CPQVector vector)
{
  vector.normalize();
  return vector;
}

CPQVector quarterTurn(const CPQVector& vector)
{
  return CPQVector(-vector.y, vector.x);
}

POINT truncatedPoint(double x, double y)
{
  return POINT{LONG(std::clamp(std::trunc(x), -2e9, 2e9)), LONG(std::clamp(std::trunc(y), -2e9, 2e9))};
}

POINT markWindowPoint(const CPQGePoint& point)
{
  const POINT at = markupWorldToWindow(point);
  return POINT{std::clamp(at.x, -kMarkReach, kMarkReach), std::clamp(at.y, -kMarkReach, kMarkReach)};
}

double distanceToLine(const CPQGePoint& p, const CPQGePoint& a, const CPQGePoint& b)
{
  const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  return length > 0 ? std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / length : 0.0;
}

void fillArrowhead(HDC dc, const POINT (&corners)[3], COLORREF colour)
{
  const HRGN region = CreatePolygonRgn(corners, 3, ALTERNATE);
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRgn(dc, region, brush);
  DeleteObject(brush);
  DeleteObject(region);
}

HFONT makeLabelFont(double textHeight, const std::string& face, double angle)
{
  LOGFONT font{};
  font.lfHeight = markPixels(textHeight);
  font.lfEscapement = std::isfinite(angle) ? LONG(std::trunc(std::fmod(angle, 360.0) * 10)) : 0;
  font.lfCharSet = 1;
  std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirect(&font);
}

std::string measureText(double value, int decimals, const QString& unitText)
{
  std::string text = formatFixed(value, decimals >= 0 && decimals <= 3 ? decimals : 4);
  const QString unit = unitText.trimmed();
  if (!unit.isEmpty())
    text += " " + unit.toStdString();
  return text;
}

void LabelWidths::measure(HDC dc, const std::string& text)
{
  LOGFONT font{};
  GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
  font.lfEscapement = font.lfOrientation = 0;
  if (m_measured && std::memcmp(&font, &m_font, sizeof font) == 0 && text == m_text)
    return;
  m_text = text;
  m_font = font;
  m_extents.assign(text.size(), 0);
  m_size = SIZE{};
  m_measured = GetTextExtentExPoint(dc, text.data(), int(text.size()), 0, nullptr, m_extents.data(), &m_size) != 0;
  if (!m_measured)
    m_extents.clear();
}

namespace {

// The span [low, high] of distances s for which origin + s * direction lies in the box,
// narrowed from the one given; false when none does.
bool clipToBox(double ox, double oy, double dx, double dy, const RECT& box, double& low, double& high)
{
  const double limits[][2] = {{-dx, ox - box.left}, {dx, box.right - ox}, {-dy, oy - box.top}, {dy, box.bottom - oy}};
  for (const auto& [p, q] : limits) {
    if (p == 0) {
      if (q < 0)
        return false;
      continue;
    }
    const double s = q / p;
    if (p < 0)
      low = std::max(low, s);
    else
      high = std::min(high, s);
  }
  return low <= high;
}

} // namespace

LabelPart shownLabelPart(const LabelWidths& widths, POINT at, UINT align, double angle, const RECT& area)
{
  const std::string& text = widths.text();
  const std::vector<int>& extents = widths.extents();
  const LabelPart whole{0, text.size(), at, align};
  if (extents.size() != text.size() || !std::isfinite(angle))
    return whole;
  const double width = widths.size().cx, cell = widths.size().cy;
  // The baseline runs from the label's left end along the angle, counter-clockwise on a
  // screen whose y runs down. Characters within a cell of the area may reach into it.
  const double radians = angle * std::numbers::pi / 180;
  const double dx = std::cos(radians), dy = -std::sin(radians);
  const double lead = (align & TA_CENTER) == TA_CENTER ? -width / 2 : (align & TA_RIGHT) ? -width : 0;
  const double ox = at.x + lead * dx, oy = at.y + lead * dy;
  const RECT reach{LONG(area.left - cell), LONG(area.top - cell), LONG(area.right + cell), LONG(area.bottom + cell)};
  double low = 0, high = width;
  if (!clipToBox(ox, oy, dx, dy, reach, low, high))
    return LabelPart{};
  if (low <= 0 && high >= width)
    return whole;
  // The characters from the first that ends past the span's start through the first that
  // ends past its end; a character starts at the width through the one before it.
  const auto firstEnding = std::upper_bound(extents.begin(), extents.end(), int(std::floor(low)));
  const std::size_t first = characterStart(text, std::size_t(firstEnding - extents.begin()));
  const auto pastEnd = std::upper_bound(extents.begin(), extents.end(), int(std::ceil(high)));
  const std::size_t end = characterEnd(text, std::size_t(pastEnd - extents.begin()));
  const double start = first > 0 ? extents[first - 1] : 0;
  return LabelPart{first, end, truncatedPoint(std::round(ox + start * dx), std::round(oy + start * dy)),
                   (align & ~UINT(TA_CENTER)) | TA_LEFT};
}

void drawLabelText(HDC dc, POINT at, UINT align, const LabelWidths& widths)
{
  LOGFONT font{};
  GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
  RECT area{};
  const LabelPart part = GetClipBox(dc, &area) == ERROR
                             ? LabelPart{0, widths.text().size(), at, align}
                             : shownLabelPart(widths, at, align, std::fmod(double(font.lfEscapement), 3600.0) / 10.0, area);
  if (part.first >= part.end)
    return;
  SetTextAlign(dc, part.align);
  TextOut(dc, part.at.x, part.at.y, widths.text().data() + part.first, int(part.end - part.first));
}

bool readMeasureSize(const XmlNode& child, MeasureSizes& sizes)
{
  const struct
  {
    const char* name;
    double MeasureSizes::*member;
    double low;
  } fields[] = {
      {"ArrowLen", &MeasureSizes::arrowLen, kMinDimensionSize},
      {"ExtendLen", &MeasureSizes::extendLen, 0},
      {"TextHeight", &MeasureSizes::textHeight, kMinDimensionSize},
  };
  for (const auto& field : fields)
    if (sameElementName(child.name, field.name)) {
      if (const std::optional<double> value = parseRealInRange(child.value, field.low, kMaxDimensionSize))
        sizes.*field.member = *value;
      return true;
    }
  return false;
}

bool CPQMeasureMark::hitGrip(int x, int y)
{
  hotGrip = -1;
  const double tolerance = pixelsToDrawingUnits(kGripPixels);
  const CPQGePoint at = markupWindowToWorld(x, y);
  const std::vector<const CPQGePoint*> grips = gripPoints();
  for (std::size_t i = 0; i < grips.size() && hotGrip < 0; ++i)
    if (grips[i]->distanceTo(at) < tolerance)
      hotGrip = int(i) + 1;
  return hotGrip > 0;
}

void CPQMeasureMark::endGripDrag(const CPQGePoint& point)
{
  moveGrip(point, hotGrip);
  hotGrip = -1;
}

int CPQMeasureMark::draw(HDC dc)
{
  if (getShowStyle() == 0 || isDeleted())
    return 0;
  const COLORREF colour = printMode() ? RGB(0, 0, 0) : RGB(255, 0, 0);
  const ScopedPen pen(dc, PS_SOLID, 0, colour);
  drawFigure(dc, colour);
  drawLabel(dc, colour);
  drawGrips(dc);
  return 1;
}

void CPQMeasureMark::drawInteractive(HDC dc)
{
  if (getShowStyle() == 0 || isDeleted())
    return;
  const ScopedPen pen(dc, PS_SOLID, 0, RGB(255, 0, 0), R2_NOT);
  drawFigure(dc, RGB(255, 0, 0));
  drawLabelFrame(dc);
}

void CPQMeasureMark::drawGrips(HDC dc) const
{
  if (!isSelected())
    return;
  const std::vector<const CPQGePoint*> grips = gripPoints();
  for (std::size_t i = 0; i < grips.size(); ++i) {
    CPQGridPoint handle(*grips[i], 0);
    if (int(i) + 1 == hotGrip) {
      const POINT on = markupWorldToWindow(handle.position());
      handle.hitTest(on.x, on.y);
    }
    handle.draw(dc, true);
  }
}

bool CPQMeasureMark::readPointChild(const XmlNode& child, std::initializer_list<NamedPoint> points)
{
  for (const NamedPoint& point : points)
    if (sameElementName(child.name, point.name)) {
      point.point->fromText(child.value);
      return true;
    }
  return false;
}

bool CPQMeasureMark::readSharedChild(const XmlNode& child)
{
  if (readMeasureSize(child, sizes))
    return true;
  if (sameElementName(child.name, "TextContent"))
    textContent = child.value;
  else if (sameElementName(child.name, "strFontName"))
    fontName = child.value;
  else if (sameElementName(child.name, "strLayout"))
    setLayoutName(QString::fromStdString(child.value));
  else
    return false;
  return true;
}

std::string CPQMeasureMark::markElement(const char* name, Children leading, std::optional<double> textAngle,
                                        Children trailing) const
{
  std::string content;
  auto add = [&](const char* tag, const std::string& value, bool text = false) {
    if (!content.empty())
      content += "\t\t";
    if (text)
      appendTextElement(content, tag, value);
    else
      appendElement(content, tag, value);
  };
  for (const auto& [tag, value] : leading)
    add(tag, value);
  add("TextContent", textContent, true);
  add("ArrowLen", formatFixed(sizes.arrowLen, 3));
  add("ExtendLen", formatFixed(sizes.extendLen, 3));
  if (textAngle)
    add("TextAngle", formatFixed(*textAngle, 3));
  add("TextHeight", formatFixed(sizes.textHeight, 3));
  add("strFontName", fontName, true);
  for (const auto& [tag, value] : trailing)
    add(tag, value);
  add("strLayout", layoutName().toStdString(), true);
  std::string out;
  appendElement(out, name, content);
  return out;
}

const LabelWidths& CPQMeasureMark::labelWidths(HDC dc) const
{
  const HFONT font = makeLabelFont(sizes.textHeight, fontName, 0);
  const HGDIOBJ previousFont = SelectObject(dc, font);
  m_labelWidths.measure(dc, textContent);
  SelectObject(dc, previousFont);
  DeleteObject(font);
  return m_labelWidths;
}

void CPQMeasureMark::angledLabelFrame(HDC dc, const CPQGePoint& anchor, double angle, POINT (&corners)[4]) const
{
  const SIZE extent = labelWidths(dc).size();
  const double radians = angle * kMeasurePi / 180, c = std::cos(radians), s = std::sin(radians);
  const POINT t = markWindowPoint(anchor);
  const int h = extent.cx / 2;
  corners[0] = truncatedPoint(t.x - c * h, t.y + s * h);
  corners[1] = truncatedPoint(corners[0].x + c * extent.cx, corners[0].y - s * extent.cx);
  corners[2] = truncatedPoint(corners[1].x - s * extent.cy, corners[1].y - c * extent.cy);
  corners[3] = truncatedPoint(corners[0].x - s * extent.cy, corners[0].y - c * extent.cy);
}

bool CPQMeasureMark::hitsAngledLabel(const CPQGePoint& point, const CPQGePoint& anchor, double angle) const
{
  CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  if (!control)
    return false;
  const HDC dc = GetDC(control->surfaceWindow());
  POINT c[4];
  angledLabelFrame(dc, anchor, angle, c);
  ReleaseDC(control->surfaceWindow(), dc);
  const POINT p = markupWorldToWindow(point);
  auto distance = [&p](const POINT& a, const POINT& b) {
    return distanceToLine(CPQGePoint(p.x, p.y), CPQGePoint(a.x, a.y), CPQGePoint(b.x, b.y));
  };
  // Inside, the distances to opposite sides add up to the frame's width and height.
  const double width = std::hypot(double(c[1].x) - c[0].x, double(c[1].y) - c[0].y);
  const double height = std::hypot(double(c[3].x) - c[0].x, double(c[3].y) - c[0].y);
  const double across = distance(c[0], c[1]) + distance(c[3], c[2]);
  const double along = distance(c[2], c[1]) + distance(c[0], c[3]);
  return std::abs(across - std::trunc(height)) < kMeasureLabelPixels && std::abs(along - std::trunc(width)) < kMeasureLabelPixels;
}

void CPQMeasureMark::drawAngledLabel(HDC dc, const CPQGePoint& anchor, double angle, COLORREF colour) const
{
  const LabelWidths& widths = labelWidths(dc);
  const HFONT font = makeLabelFont(sizes.textHeight, fontName, angle);
  const HGDIOBJ previousFont = SelectObject(dc, font);
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  drawLabelText(dc, markWindowPoint(anchor), TA_BASELINE | TA_CENTER, widths);
  SelectObject(dc, previousFont);
  DeleteObject(font);
}

void CPQMeasureMark::drawAngledLabelFrame(HDC dc, const CPQGePoint& anchor, double angle) const
{
  POINT corners[4];
  angledLabelFrame(dc, anchor, angle, corners);
  const POINT frame[] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
  Polyline(dc, frame, 5);
}
