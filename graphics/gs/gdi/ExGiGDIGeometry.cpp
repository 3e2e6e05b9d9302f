#include "graphics/gs/gdi/ExGiGDIGeometry.h"

#include "fonts/QvFont.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "platform/win32/WinGdi.h"
#include "runtime/EntityColor.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t kStyleMask = 0x0F;
constexpr std::uint32_t kCapJoinBits = 0x3300;

// Dash and gap lengths of linetype indexes 1 to 30, in device units; a 0 is a dot.
struct UserStyle
{
  std::uint32_t count;
  DWORD entries[10];
};
constexpr UserStyle kUserStyles[30] = {
    {2, {16, 9}},
    {2, {0, 9}},
    {4, {0, 5, 14, 5}},
    {2, {14, 36}},
    {2, {26, 24}},
    {2, {38, 12}},
    {2, {26, 75}},
    {2, {51, 49}},
    {2, {77, 24}},
    {2, {31, 19}},
    {6, {21, 5, 7, 5, 7, 5}},
    {4, {36, 4, 6, 4}},
    {6, {36, 4, 0, 4, 0, 4}},
    {4, {41, 4, 0, 4}},
    {8, {26, 4, 0, 4, 6, 4, 0, 4}},
    {2, {0, 49}},
    {8, {6, 2, 14, 2, 21, 2, 14, 2}},
    {2, {7, 8}},
    {4, {14, 2, 0, 2}},
    {6, {14, 2, 0, 2, 0, 2}},
    {8, {14, 2, 0, 2, 0, 2, 0, 2}},
    {2, {0, 9}},
    {4, {36, 4, 6, 4}},
    {6, {36, 4, 6, 4, 6, 4}},
    {4, {7, 2, 0, 2}},
    {6, {7, 2, 7, 2, 0, 2}},
    {6, {7, 2, 0, 2, 0, 2}},
    {8, {7, 2, 7, 2, 0, 2, 0, 2}},
    {8, {7, 2, 7, 2, 0, 2, 0, 2}},
    {10, {7, 2, 7, 2, 0, 2, 0, 2, 0, 2}},
};

// Fill styles 64 to 74: a brush style with its hatch, or the rows of an 8 x 8
// monochrome pattern, top row first.
struct FillStyle
{
  UINT style;
  int hatch;
  WORD rows[8];
};
constexpr FillStyle kFillStyles[11] = {
    {BS_SOLID, 0, {}},
    {BS_PATTERN, 0, {0xFF, 0xFF, 0xC3, 0xDB, 0xDB, 0xC3, 0xFF, 0xFF}},
    {BS_HATCHED, HS_CROSS, {}},
    {BS_HATCHED, HS_DIAGCROSS, {}},
    {BS_HATCHED, HS_HORIZONTAL, {}},
    {BS_HATCHED, HS_BDIAGONAL, {}},
    {BS_HATCHED, HS_FDIAGONAL, {}},
    {BS_PATTERN, 0, {0x3F, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {BS_HATCHED, HS_VERTICAL, {}},
    {BS_NULL, 0, {}},
    {BS_PATTERN, 0, {0x22, 0x55, 0x88, 0x55, 0x22, 0x55, 0x88, 0x55}},
};
constexpr int kFirstFillStyle = 64;
constexpr int kSolidFill = 64;
constexpr int kNoFill = 73;
constexpr int kHighlightFill = 74;
constexpr int kGeometryHighlightLinetype = 32;

// Inlined always: every vertex drawn passes here.
[[gnu::always_inline]] inline POINT roundedPoint(const QvGePoint3d& p)
{
  return POINT{gdiRound(p.x), gdiRound(p.y)};
}

// Lines and faces are cut to a guard square of ±kGdiCoordinateLimit pixels before
// their points are rounded: far beyond the device, a vertex near the double range then
// neither overflows a pixel coordinate nor bends what shows. Coordinates are halved
// where they are subtracted, so that differences near the double range stay finite.
constexpr double kGuard = kGdiCoordinateLimit;

bool withinGuard(const QvGePoint3d& p)
{
  return std::fabs(p.x) <= kGuard && std::fabs(p.y) <= kGuard;
}

// The point at t along from → to, measured from `from`.
QvGePoint3d pointToward(const QvGePoint3d& from, const QvGePoint3d& to, double t)
{
  if (t == 0.0)
    return from;
  return QvGePoint3d(from.x + 2.0 * (t * (to.x * 0.5 - from.x * 0.5)), from.y + 2.0 * (t * (to.y * 0.5 - from.y * 0.5)),
                     from.z);
}

// The largest t in [0, 1] up to which from + t (to − from) stays in the guard square,
// negative when the segment misses it. Measured from `from`, so that a far `to` costs
// no precision near `from`.
double guardReach(const QvGePoint3d& from, const QvGePoint3d& to)
{
  const double dx = to.x * 0.5 - from.x * 0.5;
  const double dy = to.y * 0.5 - from.y * 0.5;
  const double half = kGuard * 0.5;
  const double sides[4][2] = {{-dx, from.x * 0.5 + half}, {dx, half - from.x * 0.5}, {-dy, from.y * 0.5 + half},
                              {dy, half - from.y * 0.5}};
  double enter = 0.0;
  double leave = 1.0;
  for (const auto& [p, q] : sides) {
    if (p == 0.0) {
      if (q < 0.0)
        return -1.0;
      continue;
    }
    const double t = q / p;
    if (p < 0.0)
      enter = std::max(enter, t);
    else
      leave = std::min(leave, t);
  }
  return enter <= leave ? leave : -1.0;
}

// The end moved toward the point inside the guard square onto the square's edge, when
// it lies beyond.
QvGePoint3d cutFrom(const QvGePoint3d& inside, const QvGePoint3d& end)
{
  const double reach = guardReach(inside, end);
  return reach < 1.0 ? pointToward(inside, end, reach) : end;
}

// Cuts the segment to the guard square; false when nothing of it lies inside, or a
// coordinate is not a number. Both ends are cut measured from a point of the segment
// inside the square: an end that lies there, or else a point found by halving the
// segment, which reaches the square within the exponent range of a double.
bool cutToGuard(QvGePoint3d& a, QvGePoint3d& b)
{
  if (withinGuard(a) && withinGuard(b))
    return true;
  if (std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y))
    return false;
  QvGePoint3d inside = a;
  if (!withinGuard(a)) {
    inside = b;
    QvGePoint3d from = a;
    QvGePoint3d to = b;
    for (int halving = 0; !withinGuard(inside); ++halving) {
      if (halving > 2100 || guardReach(from, to) < 0.0)
        return false;
      inside = QvGePoint3d(from.x * 0.5 + to.x * 0.5, from.y * 0.5 + to.y * 0.5, from.z);
      if (guardReach(from, inside) >= 0.0)
        to = inside;
      else
        from = inside;
    }
  }
  a = cutFrom(inside, a);
  b = cutFrom(inside, b);
  return true;
}

// Cuts the closed loop to the guard square, one side at a time; each crossing is
// measured from the edge's end inside that side.
void cutLoopToGuard(std::vector<QvGePoint3d>& loop)
{
  std::vector<QvGePoint3d> kept;
  for (int side = 0; side < 4 && !loop.empty(); ++side) {
    const bool alongX = side < 2;
    const double sign = side % 2 == 0 ? -1.0 : 1.0;
    const auto coordinate = [alongX](const QvGePoint3d& p) { return alongX ? p.x : p.y; };
    const auto inside = [&](const QvGePoint3d& p) { return sign * coordinate(p) <= kGuard; };
    const auto crossing = [&](const QvGePoint3d& in, const QvGePoint3d& out) {
      const double t = (sign * kGuard * 0.5 - coordinate(in) * 0.5) / (coordinate(out) * 0.5 - coordinate(in) * 0.5);
      return pointToward(in, out, t);
    };
    kept.clear();
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const QvGePoint3d& p = loop[i];
      const QvGePoint3d& q = loop[(i + 1) % loop.size()];
      const bool pInside = inside(p);
      if (pInside)
        kept.push_back(p);
      if (pInside != inside(q))
        kept.push_back(pInside ? crossing(p, q) : crossing(q, p));
    }
    loop.swap(kept);
  }
}

// Appends the loop's points as device points, cut to the guard square when any lies
// outside it; returns how many.
int appendLoop(QvArray<POINT>& out, const QvGePoint3d* points, std::size_t count)
{
  std::vector<QvGePoint3d> cut;
  if (!std::all_of(points, points + count, withinGuard)) {
    cut.assign(points, points + count);
    cutLoopToGuard(cut);
    points = cut.data();
    count = cut.size();
  }
  for (std::size_t i = 0; i < count; ++i)
    out.append(roundedPoint(points[i]));
  return int(count);
}

} // namespace

std::int32_t gdiRoundChecked(double value)
{
  const double r = value > 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
  if (!(r <= 2147483647.0 && r >= -2147483648.0))
    throw QvError(eArithmeticOverflow);
  return std::int32_t(r);
}

// Puts the previous pen back when a fill ends, also on an exception.
class ExGiGDIGeometry::OutlineGuard
{
public:
  explicit OutlineGuard(ExGiGDIGeometry& geometry)
      : m_dc(geometry.m_dc)
  {
    if (geometry.m_fillStyle != kSolidFill && geometry.m_fillStyle != kNoFill)
      m_previous = SelectObject(m_dc, geometry.m_nullPen);
  }
  ~OutlineGuard()
  {
    if (m_previous)
      SelectObject(m_dc, m_previous);
  }
  OutlineGuard(const OutlineGuard&) = delete;
  OutlineGuard& operator=(const OutlineGuard&) = delete;

private:
  HDC m_dc;
  HGDIOBJ m_previous = 0;
};

ExGiGDIGeometry::ExGiGDIGeometry()
{
  setDeviationTable(QvArray<double>{0.5, 0.5, 0.5, 0.5, 0.5});
  m_gradientLibrary = LoadLibraryA("msimg32");
  if (m_gradientLibrary)
    m_gradientEntry = reinterpret_cast<GradientFillEntry>(GetProcAddress(m_gradientLibrary, "GradientFill"));
}

ExGiGDIGeometry::~ExGiGDIGeometry()
{
  if (m_fillBrush.lbStyle == BS_PATTERN && m_fillBrush.lbHatch)
    DeleteObject(HGDIOBJ(m_fillBrush.lbHatch));
  if (m_gradientLibrary)
    FreeLibrary(m_gradientLibrary);
}

void ExGiGDIGeometry::setPalette(const std::uint32_t* colors, std::uint16_t count)
{
  m_palette = colors;
  m_paletteCount = colors ? count : 0;
  m_blackAndWhite =
      m_paletteCount > 1 && std::all_of(colors + 1, colors + count, [](std::uint32_t c) { return c == 0; });
}

COLORREF greyOf(COLORREF color)
{
  const BYTE grey = greyLevel(GetRValue(color), GetGValue(color), GetBValue(color));
  return RGB(grey, grey, grey);
}

void greyPixels(std::uint8_t* pixels, std::size_t count, std::uint32_t bytesPerPixel)
{
  for (std::uint8_t* p = pixels; p != pixels + count * bytesPerPixel; p += bytesPerPixel)
    p[0] = p[1] = p[2] = GetRValue(greyOf(RGB(p[2], p[1], p[0])));
}

void ExGiGDIGeometry::setOutputRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
  m_outputRect = RECT{x1, y1, x2, y2};
}

void ExGiGDIGeometry::beginFrame(HDC dc)
{
  m_dc = dc;
  m_fillBrush.lbStyle = BS_SOLID;
  m_fillBrush.lbHatch = 0;
  m_penStyle = PS_GEOMETRIC;
  m_penWidth = 1;
  m_penBrush.lbStyle = BS_SOLID;
  m_penBrush.lbHatch = 0;
  m_userStyleCount = 0;
  m_userStyle = nullptr;
  m_previousBrush = GetCurrentObject(dc, OBJ_BRUSH);
  m_previousPen = GetCurrentObject(dc, OBJ_PEN);
  selectBrush();
  selectPen(false);
  m_linetypeIndex = 0;
  m_fillStyle = kSolidFill;
  m_penValid = false;
  m_brushValid = false;
  m_nullPen = CreatePen(PS_NULL, 0, 0);
  SetBkColor(dc, m_paletteCount ? m_palette[0] : 0);
  m_backgroundMode = TRANSPARENT;
  SetBkMode(dc, TRANSPARENT);
}

void ExGiGDIGeometry::endFrame()
{
  if (m_dc) {
    SelectObject(m_dc, m_previousPen);
    SelectObject(m_dc, m_previousBrush);
  }
  m_pens.clear();
  m_brushes.clear();
  if (m_fillBrush.lbStyle == BS_PATTERN && m_fillBrush.lbHatch) {
    DeleteObject(HGDIOBJ(m_fillBrush.lbHatch));
    m_fillBrush.lbHatch = 0;
  }
  DeleteObject(m_nullPen);
  m_nullPen = 0;
  m_previousPen = 0;
  m_previousBrush = 0;
  m_dc = 0;
}

void ExGiGDIGeometry::setColor(COLORREF color)
{
  if (color == m_penBrush.lbColor)
    return;
  m_fillBrush.lbColor = color;
  m_penBrush.lbColor = color;
  m_penValid = false;
  m_brushValid = false;
  if (m_dc)
    SetTextColor(m_dc, color);
}

void ExGiGDIGeometry::setColorIndex(int index)
{
  if (index >= 0 && index < m_paletteCount)
    setColor(m_palette[index]);
}

void ExGiGDIGeometry::setEntityColor(std::uint32_t packedColor)
{
  if (const int index = paletteIndexOf(packedColor); index >= 0) {
    setColorIndex(index);
    return;
  }
  setColor(m_blackAndWhite ? 0 : RGB(BYTE(packedColor >> 16), BYTE(packedColor >> 8), BYTE(packedColor)));
}

void ExGiGDIGeometry::setLineWidth(int pixels)
{
  if (pixels == m_penWidth)
    return;
  m_penWidth = pixels;
  m_penValid = false;
}

void ExGiGDIGeometry::setLinetypeIndex(int index)
{
  if (index == m_linetypeIndex)
    return;
  m_linetypeIndex = index;
  m_penValid = false;
  if (index >= 1 && index <= 30) {
    m_penStyle |= PS_USERSTYLE;
    m_userStyle = kUserStyles[index - 1].entries;
    m_userStyleCount = kUserStyles[index - 1].count;
  } else if (index == kGeometryHighlightLinetype) {
    m_penStyle = (m_penStyle & ~(PS_GEOMETRIC | 0x5u)) | PS_DOT;
    m_userStyleCount = 0;
  } else {
    m_penStyle &= ~0x7u;
    m_userStyleCount = 0;
  }
}

void ExGiGDIGeometry::setPenStyleCode(std::int32_t& stored, int code, std::uint32_t mask, std::uint32_t first,
                                      std::uint32_t second)
{
  if (code == stored)
    return;
  stored = code;
  m_penValid = false;
  m_penStyle &= ~mask;
  if (code == 0)
    m_penStyle |= first;
  else if (code == 1)
    m_penStyle |= second;
}

void ExGiGDIGeometry::setLineEndStyle(int code)
{
  setPenStyleCode(m_endStyle, code, PS_ENDCAP_MASK, PS_ENDCAP_FLAT, PS_ENDCAP_SQUARE);
}

void ExGiGDIGeometry::setLineJoinStyle(int code)
{
  setPenStyleCode(m_joinStyle, code, PS_JOIN_MASK, PS_JOIN_MITER, PS_JOIN_BEVEL);
}

void ExGiGDIGeometry::setFillStyle(int code)
{
  if (m_solidFillsOnly && code != kHighlightFill && code != kNoFill)
    code = kSolidFill;
  if (code == m_fillStyle)
    return;
  if (m_fillBrush.lbStyle == BS_PATTERN && m_fillBrush.lbHatch) {
    DeleteObject(HGDIOBJ(m_fillBrush.lbHatch));
    m_fillBrush.lbHatch = 0;
    m_fillBrush.lbStyle = BS_SOLID;
  }
  m_fillStyle = code;
  m_brushValid = false;
  if (code < kFirstFillStyle || code > kHighlightFill)
    return;
  const FillStyle& fill = kFillStyles[code - kFirstFillStyle];
  m_fillBrush.lbStyle = fill.style;
  m_fillBrush.lbHatch =
      fill.style == BS_PATTERN ? ULONG_PTR(CreateBitmap(8, 8, 1, 1, fill.rows)) : ULONG_PTR(fill.hatch);
}

void ExGiGDIGeometry::setBackgroundMode(int mode)
{
  if (mode == m_backgroundMode)
    return;
  m_backgroundMode = mode;
  SetBkMode(m_dc, mode);
}

bool ExGiGDIGeometry::extendedPen() const
{
  return (m_penStyle & kStyleMask) == PS_USERSTYLE || (m_penStyle & kCapJoinBits) != 0;
}

HPEN ExGiGDIGeometry::makePen() const
{
  if (extendedPen())
    return ExtCreatePen(m_penStyle, DWORD(m_penWidth), &m_penBrush, m_userStyleCount,
                        (m_penStyle & 0x7) ? m_userStyle : nullptr);
  const LOGPEN pen{PS_SOLID, POINT{m_penWidth, 0}, m_penBrush.lbColor};
  return CreatePenIndirect(&pen);
}

template <class Key>
template <class Make>
void ExGiGDIGeometry::FrameObjects<Key>::select(HDC dc, const Key& key, Make make)
{
  for (const auto& [kept, object] : m_objects)
    if (kept == key) {
      SelectObject(dc, object);
      return;
    }
  const HGDIOBJ object = make();
  if (!object)
    return;
  SelectObject(dc, object);
  if (m_objects.size() == kLimit)
    clear();
  m_objects.emplace_back(key, object);
}

template <class Key>
void ExGiGDIGeometry::FrameObjects<Key>::clear()
{
  for (const auto& kept : m_objects)
    DeleteObject(kept.second);
  m_objects.clear();
}

void ExGiGDIGeometry::selectPen(bool simplePen)
{
  const PenKey key{m_penStyle, m_penWidth, m_penBrush.lbColor, m_userStyle, m_userStyleCount, simplePen};
  m_pens.select(m_dc, key, [&] {
    return simplePen ? CreatePen(int(m_penStyle), m_penWidth, m_penBrush.lbColor) : makePen();
  });
}

void ExGiGDIGeometry::selectBrush()
{
  // A pattern's bitmap is made anew for each fill style; its brush copies the bits.
  const ULONG_PTR hatch = m_fillBrush.lbStyle == BS_PATTERN ? ULONG_PTR(m_fillStyle) : m_fillBrush.lbHatch;
  m_brushes.select(m_dc, BrushKey{m_fillBrush.lbStyle, hatch, m_fillBrush.lbColor},
                   [&] { return CreateBrushIndirect(&m_fillBrush); });
}

void ExGiGDIGeometry::applyPenAndBrush(bool simplePen)
{
  if (!m_penValid && m_dc)
    selectPen(simplePen);
  m_penValid = true;
  if (!m_brushValid && m_dc)
    selectBrush();
  m_brushValid = true;
}

void ExGiGDIGeometry::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                   const QvGeVector3d* extrusion, std::int32_t)
{
  if (count <= 0 || !points)
    return;
  if (!extrusion || extrusion->x * extrusion->x + extrusion->y * extrusion->y <= 0.25) {
    sinkPolyline(count, points);
    return;
  }
  // The outline of the band the extrusion sweeps.
  const QvGePoint3d first[] = {points[0], points[0] + *extrusion};
  strokeChain(2, first, false);
  for (std::int32_t i = 1; i < count; ++i) {
    const QvGePoint3d side[] = {points[i - 1], points[i], points[i] + *extrusion, points[i - 1] + *extrusion};
    strokeChain(4, side, false);
  }
}

bool ExGiGDIGeometry::strokeChain(std::int32_t count, const QvGePoint3d* points, bool paintLastPixel)
{
  bool drawn = false;
  POINT last{};
  m_run.clear();
  const auto drawRun = [this] {
    if (!m_run.empty())
      PolylineTo(m_dc, m_run.data(), DWORD(m_run.size()));
    m_run.clear();
  };
  // Whether last is points[i - 1] rounded as it is, inside the guard square: the next
  // segment then goes on from there without testing or rounding it again.
  bool lastUncut = false;
  for (std::int32_t i = 1; i < count; ++i) {
    QvGePoint3d a = points[i - 1];
    QvGePoint3d b = points[i];
    const bool uncut = (lastUncut || withinGuard(a)) && withinGuard(b);
    if (!uncut && !cutToGuard(a, b)) {
      lastUncut = false;
      continue;
    }
    if (!lastUncut) {
      const POINT from = roundedPoint(a);
      if (!drawn || from.x != last.x || from.y != last.y) {
        drawRun();
        MoveToEx(m_dc, from.x, from.y, nullptr);
      }
    }
    last = roundedPoint(b);
    lastUncut = uncut;
    m_run.push_back(last);
    drawn = true;
  }
  // A line leaves its last pixel out: one step on paints it.
  if (drawn && paintLastPixel)
    m_run.push_back(POINT{last.x + 1, last.y});
  drawRun();
  return drawn;
}

void ExGiGDIGeometry::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  const QvGePoint3d points[] = {first, second};
  sinkPolyline(2, points);
}

void ExGiGDIGeometry::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  emitXline(base, through);
}

namespace {

// Whether every character cell of the style's font, with its tracking, is narrower than a
// pixel along u; false when the font does not say how wide its characters get.
bool cellsUnderAPixelWide(const QvGiTextStyle& style, const QvGeVector3d& u)
{
  const QvFont* font = style.font.get();
  if (!font || style.bigFont || !(font->above() > 0.0) || !(font->widestAdvance() > 0.0))
    return false;
  const double cell = font->widestAdvance() + std::max(0.0, (style.tracking - 1.0) * font->averageWidth());
  // Its width on the device: a text of none (seen edge-on) draws as its glyphs do.
  const double width = std::hypot(u.x, u.y);
  return width > 0.0 && cell / font->above() * width < 1.0;
}

// The reach along v of glyphs narrower than a pixel, gathered a pixel step at a time
// along u's steeper device axis over the view: a glyph's fill and outline paint no more
// than the line across its step from the lowest to the highest point of its box.
class GlyphSteps
{
public:
  GlyphSteps(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const RECT& view)
      : m_axis(std::fabs(u.y) > std::fabs(u.x) ? 1 : 0)
      , m_position(position)
      , m_u(u)
      , m_v(v)
      , m_first(m_axis == 0 ? view.left : view.top)
      , m_reach(std::size_t(std::max(0L, long(m_axis == 0 ? view.right - view.left : view.bottom - view.top))) + 1,
                Reach{})
  {
  }

  // Counts the glyph's box (in the plane of the text) at the step of its middle.
  void add(const QvGePoint2d& low, const QvGePoint2d& high)
  {
    if (!(low.x <= high.x && low.y <= high.y))
      return;
    const double at = along(m_position) + along(m_u) * (low.x + high.x) / 2.0 - double(m_first);
    if (!(at > -0.5 && at < double(m_reach.size()) - 0.5))
      return;
    Reach& reach = m_reach[std::size_t(std::lround(at))];
    reach.low = std::min(reach.low, low.y);
    reach.high = std::max(reach.high, high.y);
  }

  // Whether the glyphs of a run are counted one by one: a run under a pixel wide counts
  // as one glyph, and a wider one that does not reach the view not at all.
  bool opens(const QvGePoint2d& low, const QvGePoint2d& high)
  {
    if (!(low.x <= high.x && low.y <= high.y))
      return false;
    const double from = along(m_position) + along(m_u) * low.x - double(m_first);
    const double to = along(m_position) + along(m_u) * high.x - double(m_first);
    if (std::fabs(to - from) < 1.0) {
      add(low, high);
      return false;
    }
    return std::max(from, to) > -0.5 && std::min(from, to) < double(m_reach.size()) - 0.5;
  }

  // Each step's line across the glyphs there.
  template <class Line>
  void forEachLine(Line line) const
  {
    for (std::size_t i = 0; i < m_reach.size(); ++i) {
      const Reach& reach = m_reach[i];
      if (reach.low > reach.high)
        continue;
      const QvGePoint3d base = m_position + m_u * ((double(m_first + long(i)) - along(m_position)) / along(m_u));
      line(base + m_v * reach.low, base + m_v * reach.high);
    }
  }

private:
  struct Reach
  {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
  };

  template <class Coordinates>
  double along(const Coordinates& c) const
  {
    return m_axis == 0 ? c.x : c.y;
  }

  int m_axis;
  QvGePoint3d m_position;
  QvGeVector3d m_u;
  QvGeVector3d m_v;
  long m_first;
  std::vector<Reach> m_reach;
};

// Whether the box of the parallelogram at position spanned by the glyph box's sides
// along u and v meets the rectangle.
bool boxMeets(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const QvGePoint2d& low,
              const QvGePoint2d& high, double left, double top, double right, double bottom)
{
  if (!(low.x <= high.x && low.y <= high.y))
    return false;
  const QvGePoint3d corners[] = {position + u * low.x + v * low.y, position + u * high.x + v * low.y,
                                 position + u * high.x + v * high.y, position + u * low.x + v * high.y};
  double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const QvGePoint3d& corner : corners) {
    minX = std::min(minX, corner.x);
    maxX = std::max(maxX, corner.x);
    minY = std::min(minY, corner.y);
    maxY = std::max(maxY, corner.y);
  }
  return maxX >= left && minX <= right && maxY >= top && minY <= bottom;
}

} // namespace

void ExGiGDIGeometry::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                               const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                               const QvGeVector3d* extrusion)
{
  setFillStyle(kSolidFill);
  applyPenAndBrush(false);
  // A text under a pixel tall draws as the box of its glyphs: their outlines and fills
  // would paint the same line of a pixel or two, at many times the cost. A text of no
  // glyphs (blanks only) has no box and draws nothing.
  QvGiContext* drawContext = context() ? context()->drawContext() : nullptr;
  QvGePoint3d low, high;
  if (drawContext && v.norm() < 1.0 && drawContext->textExtents(style, characters, length, raw, low, high)) {
    const QvGePoint3d box[] = {position + u * low.x + v * low.y, position + u * high.x + v * low.y,
                               position + u * high.x + v * high.y, position + u * low.x + v * high.y};
    if (low.x < high.x || low.y < high.y)
      sinkPolygon(4, box, nullptr);
    return;
  }
  const RECT view{std::min(m_outputRect.left, m_outputRect.right), std::min(m_outputRect.top, m_outputRect.bottom),
                  std::max(m_outputRect.left, m_outputRect.right), std::max(m_outputRect.top, m_outputRect.bottom)};
  if (view.left == view.right || view.top == view.bottom) {
    QvGiGeometrySimplifier::emitText(position, u, v, characters, length, raw, style, extrusion);
    return;
  }
  // Glyphs each under a pixel wide draw as the reach of the glyphs of each pixel step:
  // one line a step instead of an outline and a fill a glyph, none of them made.
  if (drawContext && cellsUnderAPixelWide(style, u)) {
    GlyphSteps steps(position, u, v, view);
    QvGiEmptyGeometry none;
    const QvGiContext::GlyphWanted gather = [&](const QvGePoint2d& glyphLow, const QvGePoint2d& glyphHigh, bool run) {
      return run ? steps.opens(glyphLow, glyphHigh) : (steps.add(glyphLow, glyphHigh), false);
    };
    if (drawContext->wantedGlyphsToGeometry(none, position, u, v, characters, length, raw, style, nullptr, gather)) {
      steps.forEachLine([&](const QvGePoint3d& from, const QvGePoint3d& to) {
        const QvGePoint3d line[] = {from, to};
        sinkPolyline(2, line);
      });
      return;
    }
  }
  // Glyphs beyond the view, by more than the pen reaches, paint nothing and are not made.
  const double margin = double(m_penWidth) + 1.0;
  const QvGiContext::GlyphWanted shown = [&](const QvGePoint2d& glyphLow, const QvGePoint2d& glyphHigh, bool) {
    return boxMeets(position, u, v, glyphLow, glyphHigh, view.left - margin, view.top - margin, view.right + margin,
                    view.bottom + margin);
  };
  // An extruded glyph reaches beyond its box.
  emitWantedGlyphs(position, u, v, characters, length, raw, style, extrusion, extrusion ? nullptr : &shown);
}

void ExGiGDIGeometry::sinkPolyline(std::int32_t count, const QvGePoint3d* points)
{
  if (count <= 0 || !points)
    return;
  if (count == 1) {
    const POINT p = roundedPoint(points[0]);
    SetPixel(m_dc, p.x, p.y, m_penBrush.lbColor);
    return;
  }
  // A round-capped solid pen paints the last pixel too.
  strokeChain(count, points, !extendedPen());
}

void ExGiGDIGeometry::sinkPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*)
{
  if (count <= 0 || !points)
    return;
  OutlineGuard outline(*this);
  m_points.clear();
  const int kept = appendLoop(m_points, points, std::size_t(count));
  if (kept > 0)
    Polygon(m_dc, m_points.dataOrNull(), kept);
}

void ExGiGDIGeometry::sinkFilledShape(std::int32_t entries, const std::int32_t* loops, const QvGeVector3d* normal)
{
  if (!m_gradientVertices.isEmpty()) {
    QvGiGeometrySimplifier::sinkFilledShape(entries, loops, normal);
    return;
  }
  if (entries <= 0 || !loops)
    return;
  OutlineGuard outline(*this);
  std::vector<QvGePoint3d> gathered;
  const QvGePoint3d* list = vertexList();
  forEachFaceListVertex(vertexCount(), entries, loops, [&](std::int32_t index) { gathered.push_back(list[index]); });
  QvArray<int> counts;
  m_points.clear();
  std::size_t from = 0;
  for (std::int32_t i = 0; i < entries;) {
    const std::int32_t n = loops[i] < 0 ? -loops[i] : loops[i];
    if (const int kept = appendLoop(m_points, gathered.data() + from, std::size_t(n)); kept > 0)
      counts.append(kept);
    from += std::size_t(n);
    i += n + 1;
  }
  if (counts.isEmpty())
    return;
  if (counts.length() == 1)
    Polygon(m_dc, m_points.dataOrNull(), counts[0]);
  else
    PolyPolygon(m_dc, m_points.dataOrNull(), counts.dataOrNull(), int(counts.length()));
}

void ExGiGDIGeometry::sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d*)
{
  (this->*m_triangleRoutine)(i0, i1, i2);
}

void ExGiGDIGeometry::drawTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2)
{
  const std::int32_t n = vertexCount();
  if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n)
    throw QvError(eInvalidInput);
  const QvGePoint3d corners[] = {vertexList()[i0], vertexList()[i1], vertexList()[i2]};
  sinkPolygon(3, corners, nullptr);
}

void ExGiGDIGeometry::pushClipState()
{
  m_clipStack.append(SaveDC(m_dc));
}

void ExGiGDIGeometry::pushClipPolygons(const POINT* points, const int* counts, int loops)
{
  pushClipState();
  BeginPath(m_dc);
  PolyPolygon(m_dc, points, counts, loops);
  EndPath(m_dc);
  SelectClipPath(m_dc, RGN_AND);
}

void ExGiGDIGeometry::pushClipRect(const POINT& lowerLeft, const POINT& upperRight)
{
  pushClipState();
  IntersectClipRect(m_dc, lowerLeft.x, upperRight.y, upperRight.x, lowerLeft.y);
}

void ExGiGDIGeometry::popClip()
{
  if (m_clipStack.isEmpty())
    return;
  const HGDIOBJ pen = GetCurrentObject(m_dc, OBJ_PEN);
  const HGDIOBJ brush = GetCurrentObject(m_dc, OBJ_BRUSH);
  RestoreDC(m_dc, m_clipStack.last());
  SelectObject(m_dc, pen);
  SelectObject(m_dc, brush);
  m_clipStack.removeAt(m_clipStack.length() - 1);
  m_penValid = false;
  m_brushValid = false;
}
