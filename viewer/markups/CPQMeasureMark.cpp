#include "viewer/markups/CPQMeasureMark.h"

#include "platform/win32/WinGdi.h"
#include "viewer/SettingsFile.h"
#include "viewer/markups/CPQGridPoint.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Arrowheads, extensions and labels are never drawn larger than this many pixels.
constexpr int kMaxMarkPixels = 4096;
constexpr int kGripPixels = 3;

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
  const std::array<const CPQGePoint*, 3> grips = gripPoints();
  for (int grip = 1; grip <= 3 && hotGrip < 0; ++grip)
    if (grips[std::size_t(grip - 1)]->distanceTo(at) < tolerance)
      hotGrip = grip;
  return hotGrip > 0;
}

void CPQMeasureMark::endGripDrag(const CPQGePoint& point)
{
  moveGrip(point, hotGrip);
  hotGrip = -1;
}

void CPQMeasureMark::drawGrips(HDC dc) const
{
  if (!isSelected())
    return;
  const std::array<const CPQGePoint*, 3> grips = gripPoints();
  for (int grip = 1; grip <= 3; ++grip) {
    CPQGridPoint handle(*grips[std::size_t(grip - 1)], 0);
    if (grip == hotGrip) {
      const POINT on = markupWorldToWindow(handle.position());
      handle.hitTest(on.x, on.y);
    }
    handle.draw(dc, true);
  }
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

void CPQMeasureMark::appendFontAndLayout(std::string& content) const
{
  content += "\t\t";
  appendTextElement(content, "strFontName", fontName);
  content += "\t\t";
  appendTextElement(content, "strLayout", layoutName().toStdString());
}
