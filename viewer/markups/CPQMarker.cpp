#include "viewer/markups/CPQMarker.h"

#include "platform/win32/WinGdi.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/MarkerIcons.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/MarkupRotation.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kInitialTextPixels = 15;
constexpr int kMarkPixels = 16;
constexpr int kBoxMargin = 2;
constexpr COLORREF kDisabledFill = 0xA0A0A0;
// Coordinates and text heights of files beyond these are refused: no drawing reaches them.
constexpr double kMaxCoordinate = 1e15;
constexpr double kMaxTextHeight = 1e12;

// Every occurrence of from replaced by to, left to right, the text copied once: a text
// of many breaks costs no more than one of few.
std::string replaced(std::string_view text, std::string_view from, std::string_view to)
{
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    result.append(text.substr(start, at - start));
    result.append(to);
    start = at + from.size();
  }
  result.append(text.substr(start));
  return result;
}

bool withinPixels(POINT p)
{
  return std::llabs(p.x) <= kMarkerPixelLimit && std::llabs(p.y) <= kMarkerPixelLimit;
}

// The leading decimal integer of the text, kept to its low 32 bits (0 without digits).
std::uint32_t integerPrefix(const std::string& text)
{
  const char* at = text.c_str();
  while (*at == ' ' || *at == '\t')
    ++at;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+')
    ++at;
  std::uint32_t value = 0;
  for (; *at >= '0' && *at <= '9'; ++at)
    value = value * 10 + std::uint32_t(*at - '0');
  return negative ? 0u - value : value;
}

// A point of the file, taken when its text holds one within any drawing's reach.
void readPoint(const std::string& text, CPQGePoint& point)
{
  CPQGePoint read = point;
  read.fromText(text);
  if (std::abs(read.x) <= kMaxCoordinate && std::abs(read.y) <= kMaxCoordinate && std::abs(read.z) <= kMaxCoordinate)
    point = read;
}

// The brightness of a colour, 0 to 255.
double brightness(COLORREF colour)
{
  return 0.299 * GetRValue(colour) + 0.587 * GetGValue(colour) + 0.114 * GetBValue(colour);
}

// The text colour when it stands out from the background, else white on a dark
// background and black on a light one.
COLORREF standingOut(COLORREF text, COLORREF background)
{
  constexpr double kLeastDifference = 64;
  if (std::abs(brightness(text) - brightness(background)) >= kLeastDifference)
    return text;
  return brightness(background) < 128 ? 0xFFFFFF : 0x000000;
}

} // namespace

void MarkerFrame::corners(POINT (&out)[4]) const
{
  out[0] = POINT{left, top};
  out[1] = POINT{right, top};
  out[2] = POINT{right, bottom};
  out[3] = POINT{left, bottom};
}

CPQMarker::CPQMarker()
    : textHeight(pixelsToDrawingUnits(kInitialTextPixels))
    , lineGap(textHeight / 10)
    , created(QDateTime::currentSecsSinceEpoch())
{
}

void CPQMarker::setSelected(bool selected)
{
  CPQEntity::setSelected(selected && enabled != 0);
}

void CPQMarker::initFromWindowRect(int x1, int y1, int x2, int y2)
{
  const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  setFrame(POINT{l, b}, POINT{r, t});
  const std::int64_t w = std::int64_t(r) - l, h = std::int64_t(b) - t;
  markPoint = markFollowsCentre()
                  ? markupWindowToWorld(double((std::int64_t(l) + r) / 2), double((std::int64_t(t) + b) / 2))
                  : markupWindowToWorld(double(l + w / 10), double(b + h / 4));
  fitTextBox(POINT{l, b}, POINT{r, t});
}

void CPQMarker::setFrame(POINT a, POINT c)
{
  boxMin = markupWindowToWorld(a.x, a.y);
  boxMax = markupWindowToWorld(c.x, c.y);
  CPQGePoint::orderCorners(boxMin, boxMax);
}

void CPQMarker::insetTextBox(POINT a, POINT c)
{
  const int n = drawingUnitsToPixels(bordSpace);
  setTextBox(markupWindowToWorld(double(a.x) + n, double(a.y) - n),
             markupWindowToWorld(double(c.x) - n, double(c.y) + n));
}

void CPQMarker::fitTextBox(POINT a, POINT c)
{
  insetTextBox(a, c);
}

void CPQMarker::computeGrips()
{
  POINT a, c;
  windowCorners(boxMin, boxMax, a, c);
  std::vector<CPQGePoint> positions = {
      markupWindowToWorld(a.x, a.y),
      markupWindowToWorld(a.x, c.y),
      markupWindowToWorld(c.x, c.y),
      markupWindowToWorld(c.x, a.y),
      markupWindowToWorld(double((std::int64_t(a.x) + c.x) / 2), double((std::int64_t(a.y) + c.y) / 2)),
  };
  if (!markFollowsCentre())
    positions.push_back(markPoint);
  if (grips.size() == positions.size()) {
    for (std::size_t i = 0; i < grips.size(); ++i)
      grips[i].setPosition(positions[i]);
    return;
  }
  grips.clear();
  for (std::size_t i = 0; i < positions.size(); ++i)
    grips.emplace_back(positions[i], int(i));
}

bool CPQMarker::windowShapeWithGripAt(int gripIndex, POINT p, POINT& a, POINT& c, POINT& k) const
{
  windowCorners(boxMin, boxMax, a, c);
  k = markupWorldToWindow(markPoint);
  if (!withinPixels(p) || !withinPixels(a) || !withinPixels(c) || !withinPixels(k))
    return false;
  switch (gripIndex) {
  case 0:
    a = p;
    break;
  case 1:
    a.x = p.x;
    c.y = p.y;
    break;
  case 2:
    c = p;
    break;
  case 3:
    c.x = p.x;
    a.y = p.y;
    break;
  case 4: {
    const POINT from = markupWorldToWindow(grips[4].position());
    const int dx = p.x - from.x, dy = p.y - from.y;
    a = POINT{a.x + dx, a.y + dy};
    c = POINT{c.x + dx, c.y + dy};
    k = POINT{k.x + dx, k.y + dy};
    break;
  }
  case 5:
    k = p;
    break;
  default:
    break;
  }
  return true;
}

void CPQMarker::moveGrip(const CPQGePoint& newPosition, int gripIndex)
{
  if (gripIndex < 0 || std::size_t(gripIndex) >= grips.size())
    return;
  POINT a, c, k;
  if (!windowShapeWithGripAt(gripIndex, markupWorldToWindow(newPosition), a, c, k))
    return;
  POINT first, second;
  normaliseCorners(a, c, first, second);
  a = first;
  c = second;
  markPoint = markFollowsCentre() ? markupWindowToWorld(double((a.x + c.x) / 2), double((a.y + c.y) / 2))
                                  : markupWindowToWorld(k.x, k.y);
  setFrame(a, c);
  fitTextBox(a, c);
}

void CPQMarker::getTextBox(CPQGePoint& minPoint, CPQGePoint& maxPoint) const
{
  minPoint = textMinPoint;
  maxPoint = textMaxPoint;
}

void CPQMarker::setTextBox(const CPQGePoint& minPoint, const CPQGePoint& maxPoint)
{
  textMinPoint = minPoint;
  textMaxPoint = maxPoint;
  CPQGePoint::orderCorners(textMinPoint, textMaxPoint);
}

int CPQMarker::draw(HDC dc)
{
  if (hideType != 0)
    return 0;
  drawShown(dc);
  return 1;
}

void CPQMarker::redraw(HDC dc)
{
  textHeight = pixelsToDrawingUnits(textHeightPixels);
  drawShown(dc);
}

void CPQMarker::drawShown(HDC dc)
{
  if (collapsed != 0) {
    drawCollapsed(dc);
    return;
  }
  MarkerFrame frame;
  if (!windowFrame(frame))
    return;
  const COLORREF savedText = textColor, savedLine = lineColor;
  const CPQDwgCtrl* control = CPQDwgCtrl::getActiveDwgCtrl();
  if (printMode()) {
    textColor = 0;
    lineColor = 0;
  } else if (transparent != 0 && control) {
    // Without its fill the text lies on whatever is behind the note.
    textColor = standingOut(textColor, control->shownBackground());
  }
  {
    const ScopedPen pen(dc, PS_SOLID, 0, lineColor);
    if (transparent == 0) {
      const HBRUSH brush = CreateSolidBrush(enabled != 0 ? fillColor : kDisabledFill);
      fillShape(dc, brush);
      DeleteObject(brush);
    }
    drawOutline(dc);
  }
  drawBase(dc);
  drawGrips(dc);
  textColor = savedText;
  lineColor = savedLine;
}

void CPQMarker::drawGrips(HDC dc)
{
  if (!isSelected()) {
    grips.clear();
    return;
  }
  computeGrips();
  for (const CPQGridPoint& grip : grips)
    grip.draw(dc, true);
}

void CPQMarker::drawCollapsed(HDC dc) const
{
  const QImage icon = markerIconBitmap(bitmapId);
  const POINT m = markupWorldToWindow(markPoint);
  if (icon.isNull() || !withinPixels(m))
    return;
  const int w = icon.width(), h = icon.height();
  const HBITMAP picture = markerIconToGdiBitmap(icon);
  const HDC pictureDc = CreateCompatibleDC(dc);
  const HGDIOBJ previousPicture = SelectObject(pictureDc, picture);
  SetBkColor(pictureDc, 0xFFFFFF);
  // The mask: white pixels of the icon become 1, the others 0.
  const HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  const HDC maskDc = CreateCompatibleDC(dc);
  const HGDIOBJ previousMask = SelectObject(maskDc, mask);
  BitBlt(maskDc, 0, 0, w, h, pictureDc, 0, 0, SRCCOPY);
  const COLORREF previousBack = SetBkColor(dc, 0xFFFFFF);
  const COLORREF previousText = SetTextColor(dc, 0x000000);
  const int x = m.x - w / 2, y = m.y - h / 2;
  BitBlt(dc, x, y, w, h, pictureDc, 0, 0, SRCINVERT);
  BitBlt(dc, x, y, w, h, maskDc, 0, 0, SRCAND);
  BitBlt(dc, x, y, w, h, pictureDc, 0, 0, SRCINVERT);
  SetTextColor(dc, previousText);
  SetBkColor(dc, previousBack);
  SelectObject(maskDc, previousMask);
  SelectObject(pictureDc, previousPicture);
  DeleteDC(maskDc);
  DeleteDC(pictureDc);
  DeleteObject(mask);
  DeleteObject(picture);
}

bool CPQMarker::windowFrame(MarkerFrame& frame) const
{
  POINT first, second;
  windowCorners(boxMin, boxMax, first, second);
  const POINT m = markupWorldToWindow(markPoint);
  if (!withinPixels(first) || !withinPixels(second) || !withinPixels(m))
    return false;
  frame = MarkerFrame{first.x, second.y, second.x, first.y, m};
  return true;
}

void CPQMarker::getScreenBox(POINT& first, POINT& second) const
{
  const POINT a = markupWorldToWindow(boxMin), c = markupWorldToWindow(boxMax), m = markupWorldToWindow(markPoint);
  first = POINT{std::min({a.x, c.x, m.x}), std::max({a.y, c.y, m.y})};
  second = POINT{std::max({a.x, c.x, m.x}), std::min({a.y, c.y, m.y})};
}

int CPQMarker::calloutGeometry(POINT (&corners)[4], POINT& mark, int& dx, int& dy, POINT (&base)[2]) const
{
  MarkerFrame frame;
  if (!windowFrame(frame))
    return kNoSide;
  frame.corners(corners);
  mark = frame.mark;
  dx = frame.width() / 6;
  dy = frame.height() / 6;
  return calloutSide(corners, mark, base);
}

int CPQMarker::calloutSide(const POINT (&corners)[4], POINT mark, POINT (&base)[2])
{
  // 64-bit arithmetic: the products of far-off corners stay exact.
  const std::int64_t l = corners[0].x, t = corners[0].y, r = corners[2].x, b = corners[2].y;
  const std::int64_t mx = mark.x, my = mark.y;
  if ((l < mx && mx < r && t < my && my < b) || l == r)
    return kNoSide;
  const std::int64_t w = r - l, h = b - t;
  const std::int64_t ya = t + (t - b) * (mx - l) / (l - r);
  const std::int64_t yb = b + (b - t) * (mx - l) / (l - r);
  const bool leftHalf = mx < (l + r) / 2;
  auto at = [](std::int64_t x, std::int64_t y) { return POINT{int(x), int(y)}; };
  if (my >= ya && my >= yb) {
    const std::int64_t second = leftHalf ? l + w / 5 : l + 3 * w / 5;
    base[1] = at(second, b);
    base[0] = at(second + w / 5, b);
    return kBottomSide;
  }
  if (my > ya && my < yb) {
    const std::int64_t first = my > (t + b) / 2 ? t + 3 * h / 5 : t + h / 5;
    base[0] = at(l, first);
    base[1] = at(l, first + h / 5);
    return kLeftSide;
  }
  if (my <= ya && my <= yb) {
    const std::int64_t first = leftHalf ? l + w / 5 : l + 3 * w / 5;
    base[0] = at(first, t);
    base[1] = at(first + w / 5, t);
    return kTopSide;
  }
  const std::int64_t second = my >= (t + b) / 2 ? t + 3 * h / 5 : t + h / 5;
  base[1] = at(r, second);
  base[0] = at(r, second + h / 5);
  return kRightSide;
}

bool CPQMarker::containsPoint(const CPQGePoint& point) const
{
  const POINT p = markupWorldToWindow(point);
  POINT a, c;
  windowCorners(boxMin, boxMax, a, c);
  return a.x < p.x && p.x < c.x && c.y < p.y && p.y < a.y;
}

bool CPQMarker::containsWindowPoint(int x, int y) const
{
  return containsPoint(markupWindowToWorld(x, y));
}

bool CPQMarker::hitsMarkPoint(int x, int y) const
{
  return collapsed != 0 && markupWindowToWorld(x, y).distanceTo(markPoint) <= pixelsToDrawingUnits(kMarkPixels);
}

bool CPQMarker::isInsideMarkupBox(int x, int y) const
{
  POINT a, c;
  windowCorners(boxMin, boxMax, a, c);
  const std::int64_t px = x, py = y;
  return std::int64_t(a.x) + kBoxMargin < px && px < std::int64_t(c.x) - kBoxMargin &&
         std::int64_t(c.y) + kBoxMargin < py && py < std::int64_t(a.y) - kBoxMargin;
}

QString CPQMarker::tipTitle() const
{
  const QString name = QString::fromStdString(title);
  return author.empty() ? QStringLiteral(" Title :  %1 ").arg(name)
                        : QStringLiteral(" Title :  %1 (%2)").arg(name, QString::fromStdString(author));
}

RECT CPQMarker::inplaceEditRect() const
{
  const POINT a = markupWorldToWindow(textMinPoint), c = markupWorldToWindow(textMaxPoint);
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y) + 2, std::max(a.x, c.x), std::max(a.y, c.y) + 2};
}

void CPQMarker::stampDate()
{
  const QDate today = QDateTime::currentDateTimeUtc().date();
  timeText = QStringLiteral("%1/%2/%3/").arg(today.year()).arg(today.month()).arg(today.day()).toStdString();
}

void CPQMarker::resetFont()
{
  char face[LF_FACESIZE];
  std::memcpy(face, logFont.lfFaceName, LF_FACESIZE);
  logFont = LOGFONT{};
  logFont.lfHeight = textHeightPixels;
  logFont.lfCharSet = 1;
  std::memcpy(logFont.lfFaceName, face, LF_FACESIZE);
}

void CPQMarker::followRoll(double radians)
{
  // The roll turned the frame on the screen with the drawing; turned back about its centre,
  // it shows upright at its size again while the centre and the mark point, drawing points
  // both, stay on what they mark.
  MarkupRotation rotation;
  rotation.setCentre((boxMin.x + boxMax.x) / 2, (boxMin.y + boxMax.y) / 2);
  rotation.setAngle(radians);
  for (CPQGePoint* point : {&boxMin, &boxMax, &textMaxPoint, &textMinPoint})
    rotation.rotatePoint(*point);
  // A turn trades the corners' roles: each box is kept lower-left to upper-right.
  CPQGePoint::orderCorners(boxMin, boxMax);
  CPQGePoint::orderCorners(textMinPoint, textMaxPoint);
  for (CPQGePoint& position : linePositions)
    rotation.rotatePoint(position);
  if (!grips.empty())
    computeGrips();
}

int CPQMarker::drawBase(HDC dc)
{
  textHeightPixels = drawingUnitsToPixels(textHeight);
  logFont = LOGFONT{};
  logFont.lfHeight = textHeightPixels;
  logFont.lfCharSet = 1;
  std::strncpy(logFont.lfFaceName, fontName.c_str(), LF_FACESIZE - 1);
  lastPixelHeight = textHeightPixels;
  const HFONT font = CreateFontIndirect(&logFont);
  const HGDIOBJ previousFont = SelectObject(dc, font);
  const COLORREF previousColour = SetTextColor(dc, textColor);
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  const UINT previousAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  splitLines(dc);
  layoutRows(shownRowsBottom(dc));
  POINT low, high;
  windowCorners(textMinPoint, textMaxPoint, low, high);
  // Rows more than a row's height above the DC's area cannot reach into it.
  RECT area{};
  const std::int64_t highest = GetClipBox(dc, &area) == ERROR ? high.y : std::max<std::int64_t>(high.y, area.top);
  for (std::size_t i = linePositions.size(); i-- > 0;) {
    const std::string& row = lines()[i];
    if (row.empty())
      continue;
    const POINT at = markupWorldToWindow(linePositions[i]);
    if (at.y > high.y && at.y < low.y && std::int64_t(at.y) + textHeightPixels > highest)
      TextOut(dc, at.x, at.y, row.data(), int(row.size()));
  }
  SetTextAlign(dc, previousAlign);
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColour);
  SelectObject(dc, previousFont);
  DeleteObject(font);
  return 1;
}

void CPQMarker::splitLines(HDC dc)
{
  const POINT low = markupWorldToWindow(textMinPoint), high = markupWorldToWindow(textMaxPoint);
  const int width = int(std::min<std::int64_t>(std::llabs(std::int64_t(high.x) - low.x), kMarkerPixelLimit));
  LOGFONT font{};
  GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
  m_rows.wrap(content, width, font, shownRowCount(shownRowsBottom(dc)), [dc](std::string_view text, int* extents) {
    SIZE size{};
    return GetTextExtentExPoint(dc, text.data(), int(text.size()), 0, nullptr, extents, &size) != 0;
  });
}

std::int64_t CPQMarker::shownRowsBottom(HDC dc) const
{
  POINT low, high;
  windowCorners(textMinPoint, textMaxPoint, low, high);
  RECT area{};
  // A row whose baseline lies below the DC's area by less than its height still shows
  // its top.
  if (GetClipBox(dc, &area) == ERROR)
    return low.y;
  return std::min<std::int64_t>(low.y, std::int64_t(area.bottom) + textHeightPixels);
}

std::size_t CPQMarker::shownRowCount(std::int64_t bottom) const
{
  POINT low, high;
  windowCorners(textMinPoint, textMaxPoint, low, high);
  const std::int64_t gap = drawingUnitsToPixels(lineGap), step = textHeightPixels + gap;
  // Rows that all stand at the box's top show none.
  if (step <= 0)
    return 0;
  // Row k (from 1) has its baseline at the box's top + k * step - gap.
  const std::int64_t room = bottom - high.y + gap;
  const std::int64_t rows = room <= 0 ? 0 : (room - 1) / step;
  // Each row holds a byte of the content or stands for a break of it.
  return std::size_t(std::min<std::int64_t>(rows, std::int64_t(content.size()) + 1));
}

void CPQMarker::layoutRows(std::int64_t bottom)
{
  linePositions.clear();
  POINT low, high;
  windowCorners(textMinPoint, textMaxPoint, low, high);
  const std::int64_t gap = drawingUnitsToPixels(lineGap);
  if (textHeightPixels + gap <= 0)
    return;
  std::int64_t y = high.y;
  for (std::size_t i = 0; i < lines().size(); ++i) {
    y += textHeightPixels;
    if (y >= bottom)
      break;
    linePositions.push_back(markupWindowToWorld(low.x, double(std::min<std::int64_t>(y, kMarkerPixelLimit))));
    y = std::min<std::int64_t>(y + gap, kMarkerPixelLimit);
  }
}

int CPQMarker::hitTestSpan(const CPQGePoint& from, const CPQGePoint& to, double tolerance)
{
  if (enabled == 0)
    return 0;
  if (from.distanceTo(to) < tolerance)
    return hitTest(from, tolerance);
  const double loX = std::min(from.x, to.x), loY = std::min(from.y, to.y);
  const double hiX = std::max(from.x, to.x), hiY = std::max(from.y, to.y);
  if (loX < boxMin.x && loY < boxMin.y && hiX > boxMax.x && hiY > boxMax.y) {
    setSelected(true);
    return 1;
  }
  return 0;
}

int CPQMarker::hitTest(const CPQGePoint& point, double tolerance)
{
  if (enabled == 0)
    return 0;
  if (point.x < boxMin.x || point.x > boxMax.x || point.y < boxMin.y || point.y > boxMax.y) {
    if (outsideDeselects())
      setSelected(false);
    return 0;
  }
  if (std::abs(point.x - boxMax.x) < tolerance || std::abs(point.x - boxMin.x) < tolerance ||
      std::abs(point.y - boxMin.y) < tolerance || std::abs(point.y - boxMax.y) < tolerance) {
    setSelected(true);
    return 1;
  }
  return 0;
}

void CPQMarker::writeMarkerElement(std::string& out) const
{
  std::string inner;
  auto add = [&](const char* tag, const std::string& value, const char* separator) {
    if (!inner.empty())
      inner += separator;
    appendElement(inner, tag, value);
  };
  auto addText = [&](const char* tag, const std::string& value, const char* separator) {
    if (!inner.empty())
      inner += separator;
    appendTextElement(inner, tag, value);
  };
  constexpr const char* kTwo = "\t\t";
  constexpr const char* kSix = "\t\t\t\t\t\t";
  add("MaxPoint", boxMax.toText(), kTwo);
  add("MinPoint", boxMin.toText(), kTwo);
  add("MarkPoint", markPoint.toText(), kTwo);
  add("TextMaxPoint", textMaxPoint.toText(), kTwo);
  add("TextMinPoint", textMinPoint.toText(), kTwo);
  addText("MarkContent", replaced(replaced(content, "\r\n", "$&a&$"), "\n", "$&a%$"), kTwo);
  addText("MarkAuthor", author, kTwo);
  addText("MarkTime", timeText, kTwo);
  addText("MarkFontName", fontName, kTwo);
  add("MarkTextHei", formatFixed(textHeight, 3), kTwo);
  add("TextColor", std::to_string(textColor), kTwo);
  add("LineColor", std::to_string(lineColor), kTwo);
  add("IsTextMark", std::to_string(isTextMark), kTwo);
  add("FillColor", std::to_string(fillColor), kTwo);
  // The collapse state opens the second run of fields, straight after the fill colour.
  add("MarkType", std::to_string(collapsed), "");
  add("MarkDia", formatFixed(markDia, 3), kSix);
  add("MarkLen", formatFixed(markLen, 3), kSix);
  add("MarkBmpID", std::to_string(bitmapId), kSix);
  add("MarkEnable", std::to_string(enabled), kSix);
  add("MarkHideType", std::to_string(hideType), kSix);
  add("MarkTransparence", std::to_string(transparent), kSix);
  add("OutMaxPt", minPoint().toText(), kSix);
  add("OutMinPt", maxPoint().toText(), kSix);
  addText("MarkTitle", title, kSix);
  addText("MarkLayoutName", layoutName().toStdString(), kSix);
  appendElement(out, kInnerElementName, inner);
}

void CPQMarker::readMarkerElement(const XmlNode& element)
{
  const struct
  {
    const char* name;
    CPQGePoint* point;
  } points[] = {{"MaxPoint", &boxMax},
                {"MinPoint", &boxMin},
                {"MarkPoint", &markPoint},
                {"TextMinPoint", &textMinPoint},
                {"TextMaxPoint", &textMaxPoint}};
  const struct
  {
    const char* name;
    std::string* text;
  } texts[] = {{"MarkAuthor", &author}, {"MarkTime", &timeText}, {"MarkFontName", &fontName}, {"MarkTitle", &title}};
  const struct
  {
    const char* name;
    std::uint32_t* value;
  } numbers[] = {{"TextColor", reinterpret_cast<std::uint32_t*>(&textColor)},
                 {"LineColor", reinterpret_cast<std::uint32_t*>(&lineColor)},
                 {"FillColor", reinterpret_cast<std::uint32_t*>(&fillColor)},
                 {"MarkBmpID", &bitmapId},
                 {"MarkEnable", reinterpret_cast<std::uint32_t*>(&enabled)},
                 {"MarkHideType", reinterpret_cast<std::uint32_t*>(&hideType)},
                 {"MarkTransparence", reinterpret_cast<std::uint32_t*>(&transparent)},
                 {"IsTextMark", reinterpret_cast<std::uint32_t*>(&isTextMark)}};
  CPQGePoint outMin = minPoint(), outMax = maxPoint();
  for (int i = 0; i < element.childCount(); ++i) {
    const XmlNode& child = *element.childAt(i);
    for (const auto& p : points)
      if (sameElementName(child.name, p.name))
        readPoint(child.value, *p.point);
    for (const auto& t : texts)
      if (sameElementName(child.name, t.name))
        *t.text = child.value;
    for (const auto& n : numbers)
      if (sameElementName(child.name, n.name))
        *n.value = integerPrefix(child.value);
    if (sameElementName(child.name, "OutMaxPt"))
      readPoint(child.value, outMin);
    else if (sameElementName(child.name, "OutMinPt"))
      readPoint(child.value, outMax);
    else if (sameElementName(child.name, "MarkContent"))
      content = replaced(replaced(child.value, "$&a&$", "\r\n"), "$&a%$", "\n");
    else if (sameElementName(child.name, "MarkLayoutName"))
      setLayoutName(QString::fromStdString(child.value));
    else if (sameElementName(child.name, "MarkTextHei")) {
      const double height = decimalPrefix(child.value);
      if (height >= 0 && height <= kMaxTextHeight)
        textHeight = height;
    } else if (sameElementName(child.name, "MarkDia"))
      markDia = decimalPrefix(child.value);
    else if (sameElementName(child.name, "MarkLen"))
      markLen = decimalPrefix(child.value);
    else if (sameElementName(child.name, "MarkType"))
      collapsed = int(integerPrefix(child.value));
  }
  setBox(outMin, outMax);
}

std::string CPQMarker::writeElement() const
{
  std::string out;
  std::string inner;
  writeMarkerElement(inner);
  inner += "\t\t";
  appendElement(inner, "LineWidth", formatFixed(lineWidth, 2));
  if (filesBordSpace()) {
    inner += "\t\t";
    appendElement(inner, "BordSpace", formatFixed(bordSpace, 2));
  }
  appendElement(out, elementName(), inner);
  return out;
}

void CPQMarker::readElement(const XmlNode& element)
{
  for (int i = 0; i < element.childCount(); ++i) {
    const XmlNode& child = *element.childAt(i);
    if (sameElementName(child.name, kInnerElementName))
      readMarkerElement(child);
    else if (sameElementName(child.name, "LineWidth"))
      lineWidth = decimalPrefix(child.value);
    else if (filesBordSpace() && sameElementName(child.name, "BordSpace"))
      bordSpace = decimalPrefix(child.value);
  }
}
