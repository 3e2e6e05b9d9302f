#include "platform/win32/WinGdiDevice.h"

#include <QBrush>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

using Int128 = __int128;

// Dash and gap lengths of the cosmetic pen styles, in pixels.
struct CosmeticStyle
{
  UINT kind;
  std::array<DWORD, 6> lengths;
  int count;
};
constexpr CosmeticStyle kCosmeticStyles[] = {
    {PS_DASH, {18, 6}, 2},
    {PS_DOT, {3, 3}, 2},
    {PS_DASHDOT, {9, 6, 3, 6}, 4},
    {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}, 6},
    {PS_ALTERNATE, {1, 1}, 2},
};

// Rows of the 8 x 8 hatch cells, bit 7 the leftmost pixel, indexed by hatch style.
constexpr std::array<std::array<BYTE, 8>, 6> kHatchRows = {{
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                            // HS_HORIZONTAL
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},       // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},       // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},       // HS_BDIAGONAL
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},       // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},       // HS_DIAGCROSS
}};

std::span<const DWORD> styleLengths(const PenObject& pen)
{
  if (pen.kind() == PS_SOLID)
    return {};
  if (pen.kind() == PS_USERSTYLE)
    return pen.userStyle;
  for (const CosmeticStyle& style : kCosmeticStyles)
    if (style.kind == pen.kind())
      return std::span(style.lengths).first(std::size_t(style.count));
  return {};
}

// Whether the style says "dash" at the position; gaps are the odd entries.
bool styleOn(std::span<const DWORD> lengths, std::uint64_t total, std::int64_t position)
{
  std::uint64_t at = std::uint64_t(position % std::int64_t(total) + std::int64_t(total)) % total;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (at < lengths[i])
      return i % 2 == 0;
    at -= lengths[i];
  }
  return false;
}

// Walks the pixels the DC may write, row y, columns [x0, x1), through its clip.
template <class F>
void forEachClipped(const DcObject& dc, std::int64_t y, std::int64_t x0, std::int64_t x1, F&& f)
{
  if (y < 0 || y >= dc.targetHeight())
    return;
  x0 = std::max<std::int64_t>(x0, 0);
  x1 = std::min<std::int64_t>(x1, dc.targetWidth());
  if (x0 >= x1)
    return;
  if (!dc.state.clipped) {
    f(int(y), int(x0), int(x1));
    return;
  }
  const std::vector<RECT>& rects = dc.state.clip.rects;
  auto it = std::partition_point(rects.begin(), rects.end(), [y](const RECT& r) { return r.bottom <= y; });
  for (; it != rects.end() && it->top <= y; ++it) {
    const std::int64_t from = std::max<std::int64_t>(x0, it->left);
    const std::int64_t to = std::min<std::int64_t>(x1, it->right);
    if (from < to)
      f(int(y), int(from), int(to));
  }
}

// Spans of the pixels whose centres lie inside the loops, row by row within the bounds:
// a pixel (x, y) is sampled at (x + 0.5, y + 0.5), left edges inclusive, right exclusive.
template <class F>
void forEachSpan(const std::vector<GdiLoop>& loops, int fillMode, const RECT& bounds, F&& f)
{
  struct Edge
  {
    double x0, y0, x1, y1;
    int direction;
  };
  thread_local std::vector<Edge> edges;
  thread_local std::vector<std::pair<double, int>> crossings;
  struct Release
  {
    ~Release()
    {
      gdiraster::releaseIfLarge(edges);
      gdiraster::releaseIfLarge(crossings);
    }
  } release;
  edges.clear();
  double top = HUGE_VAL, bottom = -HUGE_VAL;
  for (const GdiLoop& loop : loops) {
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const GdiPointF& a = loop[i];
      const GdiPointF& b = loop[(i + 1) % loop.size()];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || a.y == b.y)
        continue;
      edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
      top = std::min(top, std::min(a.y, b.y));
      bottom = std::max(bottom, std::max(a.y, b.y));
    }
  }
  if (edges.empty())
    return;
  const std::int64_t firstRow = std::max<std::int64_t>(bounds.top, std::int64_t(std::max(std::ceil(top - 0.5), -1.0)));
  const std::int64_t lastRow =
      std::min<std::int64_t>(bounds.bottom, std::int64_t(std::min(std::ceil(bottom - 0.5), 1e9)));
  for (std::int64_t y = firstRow; y < lastRow; ++y) {
    const double sy = double(y) + 0.5;
    crossings.clear();
    for (const Edge& e : edges)
      if (e.y0 <= sy && sy < e.y1)
        crossings.emplace_back(e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.direction);
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += fillMode == WINDING ? crossings[i].second : 1;
      const bool inside = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
      if (!inside)
        continue;
      const double from = std::clamp(crossings[i].first, double(bounds.left) - 1, double(bounds.right) + 1);
      const double to = std::clamp(crossings[i + 1].first, double(bounds.left) - 1, double(bounds.right) + 1);
      const std::int64_t x0 = std::max<std::int64_t>(bounds.left, std::int64_t(std::ceil(from - 0.5)));
      const std::int64_t x1 = std::min<std::int64_t>(bounds.right, std::int64_t(std::ceil(to - 0.5)));
      if (x0 < x1)
        f(y, x0, x1);
    }
  }
}

RECT targetBounds(const DcObject& dc) { return RECT{0, 0, dc.targetWidth(), dc.targetHeight()}; }

// The brush's colour at a device pixel; false where it leaves the pixel alone.
bool brushColor(const DcObject& dc, const BrushObject& brush, int x, int y, GdiRgb& rgb)
{
  switch (brush.style) {
  case BS_SOLID:
    rgb = rgbOf(brush.color);
    return true;
  case BS_HATCHED:
    if (kHatchRows[std::size_t(brush.hatch)][std::size_t(y & 7)] & (0x80 >> (x & 7))) {
      rgb = rgbOf(brush.color);
      return true;
    }
    rgb = rgbOf(dc.state.backgroundColor);
    return dc.state.backgroundMode == OPAQUE;
  case BS_PATTERN: {
    const BitmapObject& pattern = *brush.pattern;
    const int px = x % pattern.width, py = y % pattern.height;
    if (pattern.bitsPerPixel == 1 && !pattern.dib)
      rgb = rgbOf(pattern.value(px, py) ? dc.state.backgroundColor : dc.state.textColor);
    else
      rgb = pattern.pixel(px, py);
    return true;
  }
  default:
    return false;
  }
}

void writePixel(DcObject& dc, int x, int y, GdiRgb rgb)
{
  if (dc.pdf)
    dc.pdf->fillSpan(y, x, x + 1, rgb);
  else
    dc.state.bitmap->setPixel(x, y, rgb);
}

// A pen pixel mixed with the pixel beneath by the DC's drawing mode.
void mixPixel(DcObject& dc, int x, int y, GdiRgb rgb)
{
  if (dc.state.drawMode != R2_COPYPEN && !dc.pdf) {
    const GdiRgb beneath = dc.state.bitmap->pixel(x, y);
    rgb = dc.state.drawMode == R2_XORPEN ? beneath ^ rgb : ~beneath & 0xFFFFFF;
  }
  writePixel(dc, x, y, rgb);
}

void fillSpans(DcObject& dc, const std::vector<GdiLoop>& loops, int fillMode, const BrushObject& brush)
{
  if (brush.style == BS_NULL)
    return;
  forEachSpan(loops, fillMode, targetBounds(dc), [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
    forEachClipped(dc, y, x0, x1, [&](int row, int from, int to) {
      if (brush.style == BS_SOLID && dc.state.drawMode != R2_COPYPEN && !dc.pdf) {
        for (int x = from; x < to; ++x)
          mixPixel(dc, x, row, rgbOf(brush.color));
        return;
      }
      if (brush.style == BS_SOLID) {
        if (dc.pdf)
          dc.pdf->fillSpan(row, from, to, rgbOf(brush.color));
        else
          dc.state.bitmap->fillRow(row, from, to, dc.state.bitmap->valueOf(rgbOf(brush.color)));
        return;
      }
      GdiRgb rgb;
      for (int x = from; x < to; ++x)
        if (brushColor(dc, brush, x, row, rgb))
          writePixel(dc, x, row, rgb);
    });
  });
}

// The steps of a pixel-wide line from a to b without its last pixel, along the longer axis:
// step i lies at major0 + majorSign * i on that axis and at minor0 + minorSign * offset(i)
// on the other, offset(i) = (2 * i * minorLength + steps) / (2 * steps) rounded down.
struct LineSteps
{
  LineSteps(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by)
      : xMajor(std::llabs(bx - ax) >= std::llabs(by - ay)), major0(xMajor ? ax : ay), minor0(xMajor ? ay : ax)
  {
    const std::int64_t majorDelta = xMajor ? bx - ax : by - ay, minorDelta = xMajor ? by - ay : bx - ax;
    steps = std::llabs(majorDelta);
    minorLength = std::llabs(minorDelta);
    majorSign = majorDelta < 0 ? -1 : 1;
    minorSign = minorDelta < 0 ? -1 : 1;
  }

  // Below 2^30 steps the rounding fits 64 bits, which divide without a call.
  std::int64_t offset(std::int64_t i) const
  {
    return steps < (std::int64_t(1) << 30) ? (2 * i * minorLength + steps) / (2 * steps)
                                           : std::int64_t((Int128(2) * i * minorLength + steps) / (Int128(2) * steps));
  }

  // Narrows [first, last) to the steps whose major coordinate lies in [low, high).
  void keepMajorWithin(std::int64_t low, std::int64_t high, std::int64_t& first, std::int64_t& last) const
  {
    if (majorSign > 0) {
      first = std::max(first, low - major0);
      last = std::min(last, high - major0);
    } else {
      first = std::max(first, major0 - (high - 1));
      last = std::min(last, major0 - low + 1);
    }
  }

  // Narrows [first, last) to the steps whose minor coordinate lies in [low, high); offset
  // never falls as i grows, so they are one run.
  void keepMinorWithin(std::int64_t low, std::int64_t high, std::int64_t& first, std::int64_t& last) const
  {
    if (minorSign > 0) {
      first = std::max(first, firstReaching(low - minor0));
      last = std::min(last, firstReaching(high - minor0));
    } else {
      first = std::max(first, firstReaching(minor0 - (high - 1)));
      last = std::min(last, firstReaching(minor0 - low + 1));
    }
  }

  // The first step whose offset is at least k, steps when none is: offset(i) >= k holds
  // exactly when 2 * i * minorLength >= steps * (2 * k - 1).
  std::int64_t firstReaching(std::int64_t k) const
  {
    if (k <= 0)
      return 0;
    if (k > minorLength)
      return steps;
    const Int128 numerator = Int128(steps) * (2 * k - 1), denominator = Int128(2) * minorLength;
    return std::min(steps, std::int64_t((numerator + denominator - 1) / denominator));
  }

  bool xMajor;
  std::int64_t major0, minor0;
  std::int64_t steps, minorLength;
  std::int64_t majorSign, minorSign;
};

// Whether pen pixels go straight into the DC's memory: a 24- or 32-bit bitmap in copy mode
// within one rectangle, the clip's or the bitmap's.
bool writesDirect(const DcObject& dc)
{
  const BitmapObject* bitmap = dc.state.bitmap.get();
  return !dc.pdf && bitmap && (bitmap->bitsPerPixel == 24 || bitmap->bitsPerPixel == 32) &&
         dc.state.drawMode == R2_COPYPEN &&
         (!dc.state.clipped || dc.state.clip.rects.size() <= 1);
}

// A device pixel, or an end of a line between pixels.
struct DevicePoint
{
  std::int64_t x, y;
};

// The pen's colour at a pixel of a bitmap of Bytes bytes a pixel: blue, green and red, then
// the zero that a 32-bit pixel keeps in its fourth byte; stored as a word and a byte or as
// one double word.
template <std::size_t Bytes>
void writeSolid(std::uint8_t* at, GdiRgb rgb)
{
  static_assert(std::endian::native == std::endian::little);
  const std::uint32_t pixel = rgb & 0xFFFFFF;
  if constexpr (Bytes == 4) {
    std::memcpy(at, &pixel, 4);
  } else {
    const std::uint16_t blueGreen = std::uint16_t(pixel);
    std::memcpy(at, &blueGreen, 2);
    at[2] = std::uint8_t(pixel >> 16);
  }
}

// The lines of a pixel-wide pen on the DC's bitmap, set up once for all the lines of a call:
// the pen's style and colour, and where a solid pen's pixels go when they are written
// straight into the bitmap's rows (see writesDirect).
class CosmeticLines
{
public:
  CosmeticLines(DcObject& dc, const PenObject& pen)
      : m_dc(dc), m_lengths(styleLengths(pen)), m_rgb(rgbOf(pen.color))
  {
    for (DWORD length : m_lengths)
      m_total += length;
    if (m_total != 0 || !writesDirect(dc))
      return;
    const BitmapObject& bitmap = *dc.state.bitmap;
    m_bytes = bitmap.bitsPerPixel / 8;
    m_box = RECT{0, 0, bitmap.width, bitmap.height};
    if (dc.state.clipped) {
      const RECT clip = dc.state.clip.empty() ? RECT{} : dc.state.clip.rects.front();
      m_box = RECT{std::max(m_box.left, clip.left), std::max(m_box.top, clip.top), std::min(m_box.right, clip.right),
                   std::min(m_box.bottom, clip.bottom)};
    }
    m_origin = bitmap.rowBits(0);
    m_down = bitmap.bottomUp ? -std::ptrdiff_t(bitmap.rowBytes) : std::ptrdiff_t(bitmap.rowBytes);
  }

  // Lines from each of the count points pointAt(0), pointAt(1), ... to the next, each
  // without its last pixel, the style running on from line to line.
  template <class PointAt>
  void through(std::size_t count, PointAt&& pointAt)
  {
    if (count == 0)
      return;
    // Copies held in registers across the pixel writes, which may alias any memory.
    DcObject& dc = m_dc;
    const int bytes = m_bytes;
    const RECT box = m_box;
    std::uint8_t* const origin = m_origin;
    const std::ptrdiff_t down = m_down;
    const GdiRgb rgb = m_rgb;
    DevicePoint b = pointAt(std::size_t(0));
    for (std::size_t i = 1; i < count; ++i) {
      const DevicePoint a = b;
      b = pointAt(i);
      // A line to its own start draws nothing and moves no style on.
      if (a.x == b.x && a.y == b.y)
        continue;
      // A line of one step, as nearly all are in a drawing seen whole, is its first pixel.
      if (bytes != 0 && std::max(std::llabs(b.x - a.x), std::llabs(b.y - a.y)) == 1) {
        if (a.x >= box.left && a.x < box.right && a.y >= box.top && a.y < box.bottom) {
          std::uint8_t* at = origin + std::ptrdiff_t(a.y) * down + std::ptrdiff_t(a.x) * bytes;
          if (bytes == 4)
            writeSolid<4>(at, rgb);
          else
            writeSolid<3>(at, rgb);
        }
        ++dc.stylePosition;
        continue;
      }
      longerLine(a, b);
    }
  }

private:
  // A line of more than one step, or of a pen that does not write straight into the rows;
  // only the steps that land on the bitmap are walked. Out of line, so that the loop over
  // the points stays small.
  [[gnu::noinline]] void longerLine(DevicePoint a, DevicePoint b)
  {
    const LineSteps line(a.x, a.y, b.x, b.y);
    if (m_bytes != 0) {
      SolidWalk walk{0, line.steps, a.x, a.y, line.steps};
      // Both ends inside the box, as nearly all lines are, keep every step inside.
      const bool inside = std::min(a.x, b.x) >= m_box.left && std::max(a.x, b.x) < m_box.right &&
                          std::min(a.y, b.y) >= m_box.top && std::max(a.y, b.y) < m_box.bottom;
      if (inside || walkWithinBox(line, walk)) {
        if (m_bytes == 4)
          solidDirect<4>(line, walk);
        else
          solidDirect<3>(line, walk);
      }
    } else {
      pixelByPixel(line);
    }
    m_dc.stylePosition += line.steps;
  }

  // The steps [first, last) of a solid line to write, the pixel of the first and what the
  // division of its minor offset leaves over, below 2 * steps.
  struct SolidWalk
  {
    std::int64_t first, last;
    std::int64_t x, y;
    std::int64_t remainder;
  };

  // Narrows the walk to the steps within the box; false when none is.
  bool walkWithinBox(const LineSteps& line, SolidWalk& walk) const
  {
    line.keepMajorWithin(line.xMajor ? m_box.left : m_box.top, line.xMajor ? m_box.right : m_box.bottom, walk.first,
                         walk.last);
    line.keepMinorWithin(line.xMajor ? m_box.top : m_box.left, line.xMajor ? m_box.bottom : m_box.right, walk.first,
                         walk.last);
    if (walk.first >= walk.last)
      return false;
    const std::int64_t first = walk.first, offset = line.offset(first);
    walk.remainder = std::int64_t(Int128(2) * first * line.minorLength + line.steps - Int128(2) * line.steps * offset);
    const std::int64_t major = line.major0 + line.majorSign * first, minor = line.minor0 + line.minorSign * offset;
    walk.x = line.xMajor ? major : minor;
    walk.y = line.xMajor ? minor : major;
    return true;
  }

  // The walk's pixels written with the division's remainder carried from step to step, so
  // each pixel costs an addition and a compare.
  template <std::size_t Bytes>
  void solidDirect(const LineSteps& line, const SolidWalk& walk) const
  {
    constexpr std::ptrdiff_t across = Bytes;
    const std::ptrdiff_t majorStride = line.majorSign * (line.xMajor ? across : m_down);
    const std::ptrdiff_t minorStride = line.minorSign * (line.xMajor ? m_down : across);
    const std::int64_t twoSteps = 2 * line.steps, twoMinor = 2 * line.minorLength;
    const GdiRgb rgb = m_rgb;
    std::uint8_t* at = m_origin + std::ptrdiff_t(walk.y) * m_down + std::ptrdiff_t(walk.x) * across;
    std::int64_t remainder = walk.remainder;
    for (std::int64_t i = walk.first;;) {
      writeSolid<Bytes>(at, rgb);
      if (++i == walk.last)
        break;
      at += majorStride;
      remainder += twoMinor;
      if (remainder >= twoSteps) {
        remainder -= twoSteps;
        at += minorStride;
      }
    }
  }

  // Styled lines, mixing drawing modes, other depths and complex clips: each pixel in turn
  // through the clip.
  void pixelByPixel(const LineSteps& line) const
  {
    DcObject& dc = m_dc;
    std::int64_t first = 0, last = line.steps;
    line.keepMajorWithin(0, line.xMajor ? dc.targetWidth() : dc.targetHeight(), first, last);
    const GdiRgb gapRgb = rgbOf(dc.state.backgroundColor);
    for (std::int64_t i = first; i < last; ++i) {
      const std::int64_t minor = line.minor0 + line.minorSign * line.offset(i);
      const std::int64_t major = line.major0 + line.majorSign * i;
      const std::int64_t x = line.xMajor ? major : minor, y = line.xMajor ? minor : major;
      GdiRgb rgb = m_rgb;
      if (m_total && !styleOn(m_lengths, m_total, dc.stylePosition + i)) {
        if (dc.state.backgroundMode != OPAQUE)
          continue;
        rgb = gapRgb;
      }
      forEachClipped(dc, y, x, x + 1, [&](int row, int col, int) { mixPixel(dc, col, row, rgb); });
    }
  }

  DcObject& m_dc;
  std::span<const DWORD> m_lengths;
  std::uint64_t m_total = 0;
  GdiRgb m_rgb;
  // Bytes of a pixel written straight into the rows, 0 when the pixels go one by one.
  int m_bytes = 0;
  RECT m_box{};
  // Where row 0 begins and the step from a row to the one below.
  std::uint8_t* m_origin = nullptr;
  std::ptrdiff_t m_down = 0;
};

void addDot(std::vector<GdiLoop>& loops, const GdiPointF& at, double width, UINT cap, double dx, double dy)
{
  const double half = width / 2;
  if (cap == PS_ENDCAP_FLAT)
    return;
  GdiLoop loop;
  if (cap == PS_ENDCAP_SQUARE) {
    const double length = std::hypot(dx, dy);
    const double ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
    for (const auto& [s, t] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
      loop.push_back({at.x + half * (s * ux - t * uy), at.y + half * (s * uy + t * ux)});
  } else {
    for (int i = 0; i < 16; ++i)
      loop.push_back({at.x + half * std::cos(i * M_PI / 8), at.y + half * std::sin(i * M_PI / 8)});
  }
  loops.push_back(std::move(loop));
}

// The outline of a wide or geometric pen along the runs, as loops filled by winding.
std::vector<GdiLoop> strokeLoops(const std::vector<GdiLoop>& runs, bool closed, double width, UINT cap,
                                 UINT join)
{
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(cap == PS_ENDCAP_FLAT ? Qt::FlatCap : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap);
  stroker.setJoinStyle(join == PS_JOIN_MITER  ? Qt::SvgMiterJoin
                       : join == PS_JOIN_BEVEL ? Qt::BevelJoin
                                               : Qt::RoundJoin);
  // The miter limit counts half widths here, whole widths in the pen's terms (10).
  stroker.setMiterLimit(5);
  std::vector<GdiLoop> loops;
  QPainterPath path;
  for (const GdiLoop& run : runs) {
    double length = 0;
    for (std::size_t i = 1; i < run.size(); ++i)
      length += std::hypot(run[i].x - run[i - 1].x, run[i].y - run[i - 1].y);
    if (length == 0) {
      const GdiPointF& at = run.front();
      addDot(loops, at, width, cap, 1, 0);
      continue;
    }
    path.moveTo(run.front().x, run.front().y);
    for (std::size_t i = 1; i < run.size(); ++i)
      path.lineTo(run[i].x, run[i].y);
    if (closed)
      path.closeSubpath();
  }
  if (!path.isEmpty())
    for (const QPolygonF& polygon : stroker.createStroke(path).toFillPolygons()) {
      GdiLoop loop;
      loop.reserve(std::size_t(polygon.size()));
      for (const QPointF& p : polygon)
        loop.push_back({p.x(), p.y()});
      loops.push_back(std::move(loop));
    }
  return loops;
}

// Cuts the polyline into the runs of the dash pattern (lengths alternate dash, gap)
// within the box; the pattern still advances along the parts outside it.
void dashRuns(const GdiLoop& points, std::span<const DWORD> lengths, const RECT& box, std::vector<GdiLoop>& dashes,
                std::vector<GdiLoop>& gaps)
{
  double total = 0;
  for (DWORD length : lengths)
    total += length;
  std::size_t index = 0;
  double left = lengths.empty() ? HUGE_VAL : double(lengths[0]);
  GdiLoop current;
  auto flush = [&] {
    if (!current.empty())
      (index % 2 == 0 ? dashes : gaps).push_back(std::move(current));
    current.clear();
  };
  auto advance = [&](double distance) {
    // Whole cycles of the pattern are skipped at once, so a far segment costs nothing.
    if (total > 0 && distance > total * 4)
      distance = std::fmod(distance, total) + total;
    while (distance >= left && !lengths.empty()) {
      distance -= left;
      index = (index + 1) % lengths.size();
      left = double(lengths[index]);
    }
    left -= distance;
  };
  for (std::size_t i = 1; i < points.size(); ++i) {
    const GdiPointF a = points[i - 1], b = points[i];
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    // Liang-Barsky against the box: the visible part of the segment is [t0, t1].
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int k = 0; k < 4 && t0 <= t1; ++k) {
      if (p[k] == 0) {
        if (q[k] < 0)
          t1 = -1;
      } else if (p[k] < 0) {
        t0 = std::max(t0, q[k] / p[k]);
      } else {
        t1 = std::min(t1, q[k] / p[k]);
      }
    }
    if (t0 > t1 || length == 0) {
      flush();
      advance(length);
      continue;
    }
    if (t0 > 0) {
      flush();
      advance(length * t0);
    }
    auto at = [&](double t) { return GdiPointF{a.x + dx * t, a.y + dy * t}; };
    double t = t0;
    if (current.empty())
      current.push_back(at(t));
    while (t < t1) {
      const double step = left / length;
      if (t + step > t1) {
        left -= (t1 - t) * length;
        t = t1;
        current.push_back(at(t));
        break;
      }
      t += step;
      current.push_back(at(t));
      flush();
      index = (index + 1) % std::max<std::size_t>(lengths.size(), 1);
      left = lengths.empty() ? HUGE_VAL : double(lengths[index]);
      current.push_back(at(t));
    }
    if (t1 < 1) {
      flush();
      advance(length * (1 - t1));
    }
  }
  flush();
}

// The points as one subpath, shifted by offset.
void addRun(QPainterPath& path, std::span<const GdiPointF> points, bool closed, double offset)
{
  if (points.empty())
    return;
  path.moveTo(points.front().x + offset, points.front().y + offset);
  for (const GdiPointF& p : points.subspan(1))
    path.lineTo(p.x + offset, p.y + offset);
  if (closed)
    path.closeSubpath();
}

// Pixel centres sit at integer device coordinates for a pen: its paths on a page run half
// a pixel off the fills' sampling points.
constexpr double kPenCentre = 0.5;

// On a page a pen strokes the path as one: a cosmetic pen one pixel wide, a geometric one
// its width, with its caps, joins and dashes; an opaque background fills the gaps first.
void strokeOnPage(DcObject& dc, const PenObject& pen, const QPainterPath& path)
{
  PageTarget::Stroke stroke;
  const bool cosmetic = pen.cosmetic();
  stroke.width = cosmetic ? 1.0 : double(std::max(pen.width, 1));
  stroke.cap = cosmetic ? PS_ENDCAP_FLAT : pen.extended ? pen.style & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
  stroke.join = cosmetic ? PS_JOIN_MITER : pen.extended ? pen.style & PS_JOIN_MASK : PS_JOIN_ROUND;
  const bool styled = cosmetic || (pen.extended && pen.kind() != PS_INSIDEFRAME);
  if (styled)
    for (DWORD length : styleLengths(pen))
      stroke.dashes.push_back(double(length));
  // A style of nothing but zero lengths would never move on: it draws solid.
  if (std::all_of(stroke.dashes.begin(), stroke.dashes.end(), [](double length) { return length == 0; }))
    stroke.dashes.clear();
  if (!stroke.dashes.empty() && dc.state.backgroundMode == OPAQUE) {
    PageTarget::Stroke gaps = stroke;
    gaps.dashes.clear();
    gaps.rgb = rgbOf(dc.state.backgroundColor);
    dc.pdf->strokePath(path, gaps, pageClip(dc));
  }
  stroke.rgb = rgbOf(pen.color);
  dc.pdf->strokePath(path, stroke, pageClip(dc));
}

// A vertex's colour, its 16-bit channels cut to 8 bits.
QColor colourOf(const TRIVERTEX& v) { return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8); }

// A shaded triangle on a page as filled paths. Where its corners' colours lie on one line
// of colours (a two-colour gradient) the colour changes along one direction of the page,
// and one linear gradient paints the triangle exactly; other triangles are cut into small
// ones, each filled with the colour at its centre.
void gradientTriangleOnPage(DcObject& dc, const std::int64_t xs[3], const std::int64_t ys[3],
                            const TRIVERTEX* corners[3])
{
  struct Rgb
  {
    double r, g, b;
    Rgb operator-(const Rgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
    Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator*(double k) const { return {r * k, g * k, b * k}; }
    double dot(const Rgb& o) const { return r * o.r + g * o.g + b * o.b; }
    QColor colour() const
    {
      const auto c = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
      return QColor(c(r), c(g), c(b));
    }
  };
  Rgb c[3];
  QPointF p[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = Rgb{corners[i]->Red / 256.0, corners[i]->Green / 256.0, corners[i]->Blue / 256.0};
    // Pixels whose integer points lie inside are the ones painted: their centres on the page.
    p[i] = QPointF(double(xs[i]) + 0.5, double(ys[i]) + 0.5);
  }
  const QPointF e1 = p[1] - p[0], e2 = p[2] - p[0];
  const double det = e1.x() * e2.y() - e1.y() * e2.x();
  if (det == 0)
    return;
  const Rgb d1 = c[1] - c[0], d2 = c[2] - c[0];
  const Rgb& axis = d1.dot(d1) >= d2.dot(d2) ? d1 : d2;
  const double length2 = axis.dot(axis);
  const double s1 = length2 > 0 ? d1.dot(axis) / length2 : 0, s2 = length2 > 0 ? d2.dot(axis) / length2 : 0;
  const Rgb off1 = d1 - axis * s1, off2 = d2 - axis * s2;
  // Within a quarter of a colour step of the line.
  const bool onLine = off1.dot(off1) < 1.0 / 16 && off2.dot(off2) < 1.0 / 16;
  const auto fillTriangle = [&](const QPointF& a, const QPointF& b, const QPointF& e, const QBrush& brush) {
    QPainterPath triangle;
    triangle.moveTo(a);
    triangle.lineTo(b);
    triangle.lineTo(e);
    triangle.closeSubpath();
    dc.pdf->fillPath(triangle, brush, pageClip(dc));
  };
  if (onLine && length2 < 1.0 / 16) {
    fillTriangle(p[0], p[1], p[2], QBrush(c[0].colour()));
    return;
  }
  if (onLine) {
    // The colour is c0 + u * axis with u affine on the page; its gradient g solves
    // g . e1 = s1 and g . e2 = s2.
    const QPointF g((s1 * e2.y() - s2 * e1.y()) / det, (e1.x() * s2 - e2.x() * s1) / det);
    const double g2 = QPointF::dotProduct(g, g);
    const double low = std::min({0.0, s1, s2}), high = std::max({0.0, s1, s2});
    QLinearGradient gradient(p[0] + g * (low / g2), p[0] + g * (high / g2));
    gradient.setColorAt(0, (c[0] + axis * low).colour());
    gradient.setColorAt(1, (c[0] + axis * high).colour());
    fillTriangle(p[0], p[1], p[2], QBrush(gradient));
    return;
  }
  constexpr int kCuts = 16;
  const auto at = [&](int i, int j) { return p[0] + e1 * (double(i) / kCuts) + e2 * (double(j) / kCuts); };
  for (int i = 0; i < kCuts; ++i)
    for (int j = 0; i + j < kCuts; ++j)
      for (int upper = 0; upper < (i + j + 1 < kCuts ? 2 : 1); ++upper) {
        const double u = (i + (upper ? 2 : 1) / 3.0) / kCuts, v = (j + (upper ? 2 : 1) / 3.0) / kCuts;
        fillTriangle(upper ? at(i + 1, j + 1) : at(i, j), at(i + 1, j), at(i, j + 1),
                     QBrush((c[0] + d1 * u + d2 * v).colour()));
      }
}

}


namespace gdiraster {

bool pageBrush(const DcObject& dc, const BrushObject& brush, QBrush& out)
{
  if (brush.style == BS_SOLID) {
    out = QBrush(QColor(QRgb(rgbOf(brush.color))));
    return true;
  }
  if (brush.style != BS_HATCHED && (brush.style != BS_PATTERN || !brush.pattern))
    return false;
  // One cell of the pattern as the rasteriser colours it, transparent where it leaves the
  // page alone; the page repeats it from its origin as the rasteriser does.
  const bool hatched = brush.style == BS_HATCHED;
  QImage tile(hatched ? 8 : brush.pattern->width, hatched ? 8 : brush.pattern->height, QImage::Format_ARGB32);
  for (int y = 0; y < tile.height(); ++y)
    for (int x = 0; x < tile.width(); ++x) {
      GdiRgb rgb = 0;
      tile.setPixel(x, y, brushColor(dc, brush, x, y, rgb) ? 0xFF000000u | rgb : 0u);
    }
  out = QBrush(tile);
  return true;
}

void fillLoops(DcObject& dc, const std::vector<GdiLoop>& loops, int fillMode, const BrushObject& brush)
{
  if (dc.pdf) {
    QBrush paint;
    if (!pageBrush(dc, brush, paint))
      return;
    QPainterPath path;
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    for (const GdiLoop& loop : loops)
      addRun(path, loop, true, 0);
    dc.pdf->fillPath(path, paint, pageClip(dc));
    return;
  }
  fillSpans(dc, loops, fillMode, brush);
}

void strokePathOnPage(DcObject& dc, const QPainterPath& path)
{
  if (dc.state.pen->kind() != PS_NULL)
    strokeOnPage(dc, *dc.state.pen, path.translated(kPenCentre, kPenCentre));
}

void strokePolyline(DcObject& dc, std::span<const GdiPointF> input, bool closed)
{
  const PenObject& pen = *dc.state.pen;
  if (pen.kind() == PS_NULL || input.empty())
    return;
  if (dc.pdf) {
    QPainterPath path;
    addRun(path, input, closed, kPenCentre);
    strokeOnPage(dc, pen, path);
    return;
  }
  if (pen.cosmetic()) {
    const std::size_t count = input.size() + (closed && input.size() > 1 ? 1 : 0);
    CosmeticLines(dc, pen).through(count, [input](std::size_t i) {
      const GdiPointF& p = input[i < input.size() ? i : 0];
      return DevicePoint{std::int64_t(p.x), std::int64_t(p.y)};
    });
    return;
  }
  GdiLoop points(input.begin(), input.end());
  if (closed && points.size() > 1)
    points.push_back(points.front());
  // Pixel centres sit at integer device coordinates for a pen, half a pixel off the
  // sampling points of fills.
  for (GdiPointF& p : points) {
    p.x += 0.5;
    p.y += 0.5;
  }
  const double width = std::max(pen.width, 1);
  const double margin = width + 4;
  const RECT box{LONG(-margin), LONG(-margin), LONG(dc.targetWidth() + margin), LONG(dc.targetHeight() + margin)};
  const bool styled = pen.extended && pen.kind() != PS_SOLID && pen.kind() != PS_INSIDEFRAME;
  std::span<const DWORD> lengths = styled ? styleLengths(pen) : std::span<const DWORD>{};
  // A style of nothing but zero lengths would never move on: it draws solid.
  if (std::all_of(lengths.begin(), lengths.end(), [](DWORD length) { return length == 0; }))
    lengths = {};
  std::vector<GdiLoop> dashes, gaps;
  dashRuns(points, lengths, box, dashes, gaps);
  const UINT cap = pen.extended ? pen.style & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
  const UINT join = pen.extended ? pen.style & PS_JOIN_MASK : PS_JOIN_ROUND;
  const bool wholeLoop = closed && lengths.empty() && dashes.size() == 1 && dashes.front().size() == points.size();
  BrushObject ink;
  if (!gaps.empty() && dc.state.backgroundMode == OPAQUE) {
    ink.color = dc.state.backgroundColor;
    fillSpans(dc, strokeLoops(gaps, false, width, PS_ENDCAP_FLAT, join), WINDING, ink);
  }
  ink.color = pen.color;
  fillSpans(dc, strokeLoops(dashes, wholeLoop, width, cap, join), WINDING, ink);
}

void strokeLines(DcObject& dc, POINT from, std::span<const POINT> points)
{
  const PenObject& pen = *dc.state.pen;
  // The shift from logical to device coordinates, the same for every point.
  const std::int64_t shiftX = dc.deviceX(0), shiftY = dc.deviceY(0);
  const auto device = [&](std::size_t i) {
    const POINT& p = i == 0 ? from : points[i - 1];
    return DevicePoint{p.x + shiftX, p.y + shiftY};
  };
  // A pixel-wide pen draws the lines as one polyline would, set up once for all of them.
  if (!dc.pdf && pen.cosmetic() && pen.kind() != PS_NULL) {
    CosmeticLines(dc, pen).through(points.size() + 1, device);
    return;
  }
  for (std::size_t i = 1; i <= points.size(); ++i) {
    const DevicePoint a = device(i - 1), b = device(i);
    const GdiPointF line[] = {{double(a.x), double(a.y)}, {double(b.x), double(b.y)}};
    strokePolyline(dc, line, false);
  }
}

bool setPixel(DcObject& dc, std::int64_t x, std::int64_t y, GdiRgb rgb)
{
  bool inside = false;
  forEachClipped(dc, y, x, x + 1, [&](int row, int col, int) {
    writePixel(dc, col, row, rgb);
    inside = true;
  });
  return inside;
}

bool pixel(const DcObject& dc, std::int64_t x, std::int64_t y, GdiRgb& rgb)
{
  bool inside = false;
  forEachClipped(dc, y, x, x + 1, [&](int, int, int) { inside = true; });
  if (!inside || !dc.state.bitmap)
    return false;
  rgb = dc.state.bitmap->pixel(int(x), int(y));
  return true;
}

void stretch(DcObject& dc, const RECT& destination, const DcObject* sourceDc, const BitmapObject* source,
             const RECT& sourceRect, DWORD rop)
{
  const unsigned code = (rop >> 16) & 0xFF;
  const bool usesSource = (((code >> 2) ^ code) & 0x33) != 0;
  const bool usesPattern = (((code >> 4) ^ code) & 0x0F) != 0;
  const bool usesDestination = (((code >> 1) ^ code) & 0x55) != 0;
  if (usesSource && !source)
    return;
  const double dw = double(destination.right) - destination.left, dh = double(destination.bottom) - destination.top;
  const double sw = double(sourceRect.right) - sourceRect.left, sh = double(sourceRect.bottom) - sourceRect.top;
  if (dw == 0 || dh == 0 || (usesSource && (sw == 0 || sh == 0)))
    return;
  const std::int64_t y0 = std::min(destination.top, destination.bottom), y1 = std::max(destination.top, destination.bottom);
  const std::int64_t x0 = std::min(destination.left, destination.right), x1 = std::max(destination.left, destination.right);
  const BrushObject* brush = dc.state.brush.get();
  const bool monoSource = source && source->bitsPerPixel == 1 && !source->dib;
  const BitmapObject* target = dc.state.bitmap.get();
  const bool monoTarget = target && target->bitsPerPixel == 1 && !target->dib && source && !monoSource;
  const GdiRgb sourceBackground = rgbOf(sourceDc ? sourceDc->state.backgroundColor : RGB(255, 255, 255));
  // The source column of each destination column, -1 outside the source.
  const std::int64_t firstX = std::max<std::int64_t>(x0, 0), lastX = std::min<std::int64_t>(x1, dc.targetWidth());
  std::vector<int> columns(std::size_t(std::max<std::int64_t>(lastX - firstX, 0)), -1);
  for (std::int64_t x = firstX; usesSource && x < lastX; ++x) {
    const std::int64_t sx = std::int64_t(std::floor(sourceRect.left + (double(x) + 0.5 - destination.left) / dw * sw));
    columns[std::size_t(x - firstX)] = sx >= 0 && sx < source->width ? int(sx) : -1;
  }
  // Copies between bitmaps of one direct-colour depth move the stored values unchanged.
  const bool sameValues = usesSource && !usesPattern && !usesDestination && code == (SRCCOPY >> 16 & 0xFF) && target &&
                          !dc.pdf && source->bitsPerPixel == target->bitsPerPixel && source->bitsPerPixel >= 16;
  const bool unscaled = dw == sw && dw > 0;
  const std::int64_t firstY = std::max<std::int64_t>(y0, 0), lastY = std::min<std::int64_t>(y1, dc.targetHeight());
  if (dc.pdf && !usesSource && !usesDestination && (!brush || brush->style == BS_SOLID || brush->style == BS_NULL)) {
    // Pattern-only operations of a plain brush paint one colour: one filled rectangle.
    const GdiRgb p = brush && brush->style == BS_SOLID ? rgbOf(brush->color) : 0;
    GdiRgb result = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if (code & (1u << bit))
        result |= ((bit & 4) ? p : ~p);
    QPainterPath area;
    area.addRect(QRectF(double(x0), double(y0), double(x1 - x0), double(y1 - y0)));
    dc.pdf->fillOutlines(area, result & 0xFFFFFF, pageClip(dc));
    return;
  }
  // On a page a blit is an image with alpha, in bands of rows so no band grows too large.
  QImage band;
  std::int64_t bandTop = firstY;
  const std::int64_t bandRows =
      std::max<std::int64_t>(1, std::int64_t(16 << 20) / (4 * std::max<std::int64_t>(lastX - firstX, 1)));
  auto drawBand = [&](std::int64_t bandEnd) {
    if (!band.isNull())
      dc.pdf->drawImage(int(firstX), int(bandTop), band.copy(0, 0, band.width(), int(bandEnd - bandTop)), nullptr);
    band = QImage();
    bandTop = bandEnd;
  };
  for (std::int64_t y = firstY; y < lastY; ++y) {
    if (dc.pdf && usesSource && y - bandTop == bandRows)
      drawBand(y);
    const double v = (double(y) + 0.5 - destination.top) / dh;
    const std::int64_t sy = std::int64_t(std::floor(sourceRect.top + v * sh));
    if (usesSource && (sy < 0 || sy >= source->height))
      continue;
    forEachClipped(dc, y, x0, x1, [&](int row, int from, int to) {
      if (sameValues) {
        const std::size_t bytes = std::size_t(source->bitsPerPixel / 8);
        const int first = columns[std::size_t(from - firstX)], last = columns[std::size_t(to - 1 - firstX)];
        if (unscaled && first >= 0 && last >= 0) {
          std::memcpy(target->rowBits(row) + std::size_t(from) * bytes, source->rowBits(int(sy)) + std::size_t(first) * bytes,
                      std::size_t(to - from) * bytes);
          return;
        }
        std::uint8_t* out = target->rowBits(row);
        const std::uint8_t* in = source->rowBits(int(sy));
        for (int x = from; x < to; ++x)
          if (const int sx = columns[std::size_t(x - firstX)]; sx >= 0)
            std::memcpy(out + std::size_t(x) * bytes, in + std::size_t(sx) * bytes, bytes);
        return;
      }
      for (int x = from; x < to; ++x) {
        GdiRgb s = 0, p = 0, d = 0;
        if (usesSource) {
          const int sx = columns[std::size_t(x - firstX)];
          if (sx < 0)
            continue;
          if (monoSource)
            s = rgbOf(source->value(sx, int(sy)) ? dc.state.backgroundColor : dc.state.textColor);
          else
            s = source->pixel(sx, int(sy));
          if (monoTarget)
            s = s == sourceBackground ? 0xFFFFFF : 0;
        }
        if (usesPattern && brush && !brushColor(dc, *brush, x, row, p))
          p = 0;
        if (usesDestination && target)
          d = target->pixel(x, row);
        if (dc.pdf && usesSource) {
          // AND keeps the page under white, OR under black: exact for the two-colour
          // masks of transparent blits, which is what reaches a page that cannot be read.
          if ((code == (SRCAND >> 16 & 0xFF) && s == 0xFFFFFF) || (code == (SRCPAINT >> 16 & 0xFF) && s == 0))
            continue;
          if (band.isNull()) {
            band = QImage(int(lastX - firstX), int(std::min(bandRows, lastY - bandTop)), QImage::Format_ARGB32);
            band.fill(Qt::transparent);
          }
          band.setPixel(int(x - firstX), int(row - bandTop), 0xFF000000u | s);
          continue;
        }
        GdiRgb result = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
          if (code & (1u << bit))
            result |= ((bit & 4) ? p : ~p) & ((bit & 2) ? s : ~s) & ((bit & 1) ? d : ~d);
        writePixel(dc, x, row, result & 0xFFFFFF);
      }
    });
  }
  if (dc.pdf)
    drawBand(lastY);
}

void gradientTriangle(DcObject& dc, const TRIVERTEX* corners[3])
{
  std::int64_t xs[3], ys[3];
  for (int i = 0; i < 3; ++i) {
    xs[i] = dc.deviceX(corners[i]->x);
    ys[i] = dc.deviceY(corners[i]->y);
  }
  if (dc.pdf) {
    gradientTriangleOnPage(dc, xs, ys, corners);
    return;
  }
  // Edge functions in exact integers: a pixel (x, y) is painted when its integer point
  // lies in the closed triangle, so every corner pixel takes its corner's own colour.
  auto edge = [&](int a, int b, std::int64_t x, std::int64_t y) {
    return Int128(xs[b] - xs[a]) * (y - ys[a]) - Int128(ys[b] - ys[a]) * (x - xs[a]);
  };
  const Int128 area = edge(0, 1, xs[2], ys[2]);
  if (area == 0)
    return;
  const std::int64_t left = std::max<std::int64_t>(0, *std::min_element(xs, xs + 3));
  const std::int64_t right = std::min<std::int64_t>(dc.targetWidth() - 1, *std::max_element(xs, xs + 3));
  const std::int64_t top = std::max<std::int64_t>(0, *std::min_element(ys, ys + 3));
  const std::int64_t bottom = std::min<std::int64_t>(dc.targetHeight() - 1, *std::max_element(ys, ys + 3));
  for (std::int64_t y = top; y <= bottom; ++y)
    forEachClipped(dc, y, left, right + 1, [&](int row, int from, int to) {
      for (int x = from; x < to; ++x) {
        const Int128 w[3] = {edge(1, 2, x, row), edge(2, 0, x, row), edge(0, 1, x, row)};
        if (area > 0 ? (w[0] < 0 || w[1] < 0 || w[2] < 0) : (w[0] > 0 || w[1] > 0 || w[2] > 0))
          continue;
        auto channel = [&](COLOR16 TRIVERTEX::*member) {
          const Int128 sum = w[0] * (corners[0]->*member) + w[1] * (corners[1]->*member) + w[2] * (corners[2]->*member);
          return GdiRgb(std::int64_t(sum / area) >> 8) & 0xFF;
        };
        writePixel(dc, x, row, channel(&TRIVERTEX::Red) << 16 | channel(&TRIVERTEX::Green) << 8 | channel(&TRIVERTEX::Blue));
      }
    });
}

void gradientRect(DcObject& dc, const TRIVERTEX& upperLeft, const TRIVERTEX& lowerRight, bool vertical)
{
  const std::int64_t x0 = dc.deviceX(upperLeft.x), y0 = dc.deviceY(upperLeft.y);
  const std::int64_t x1 = dc.deviceX(lowerRight.x), y1 = dc.deviceY(lowerRight.y);
  const std::int64_t from = vertical ? y0 : x0, span = vertical ? y1 - y0 : x1 - x0;
  if (span <= 0 || x1 <= x0 || y1 <= y0)
    return;
  if (dc.pdf) {
    // One filled rectangle with a linear gradient through the pixel centres.
    QLinearGradient gradient(QPointF(double(x0) + 0.5, double(y0) + 0.5),
                             vertical ? QPointF(double(x0) + 0.5, double(y1) + 0.5)
                                      : QPointF(double(x1) + 0.5, double(y0) + 0.5));
    gradient.setColorAt(0, colourOf(upperLeft));
    gradient.setColorAt(1, colourOf(lowerRight));
    QPainterPath area;
    area.addRect(QRectF(QPointF(double(x0), double(y0)), QPointF(double(x1), double(y1))));
    dc.pdf->fillPath(area, QBrush(gradient), pageClip(dc));
    return;
  }
  for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < std::min<std::int64_t>(y1, dc.targetHeight()); ++y)
    forEachClipped(dc, y, x0, x1, [&](int row, int left, int right) {
      for (int x = left; x < right; ++x) {
        const std::int64_t at = (vertical ? row : x) - from;
        auto channel = [&](COLOR16 TRIVERTEX::*member) {
          const std::int64_t a = upperLeft.*member, b = lowerRight.*member;
          return GdiRgb((a + (b - a) * at / span) >> 8) & 0xFF;
        };
        writePixel(dc, x, row, channel(&TRIVERTEX::Red) << 16 | channel(&TRIVERTEX::Green) << 8 | channel(&TRIVERTEX::Blue));
      }
    });
}

}

GdiRegion regionOfLoops(const std::vector<GdiLoop>& loops, int fillMode, const RECT& bounds)
{
  GdiRegion spans;
  forEachSpan(loops, fillMode, bounds, [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
    spans.rects.push_back(RECT{LONG(x0), LONG(y), LONG(x1), LONG(y + 1)});
  });
  return combineRegions(spans, GdiRegion{}, RGN_OR);
}

namespace {

QRegion qRegionOf(const GdiRegion& region)
{
  QRegion result;
  for (const RECT& r : region.rects)
    result += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  return result;
}

}

GdiRegion combineRegions(const GdiRegion& a, const GdiRegion& b, int mode)
{
  const QRegion qa = qRegionOf(a), qb = qRegionOf(b);
  QRegion result;
  switch (mode) {
  case RGN_AND: result = qa & qb; break;
  case RGN_OR: result = qa | qb; break;
  case RGN_XOR: result = qa ^ qb; break;
  case RGN_DIFF: result = qa - qb; break;
  default: result = qa; break;
  }
  GdiRegion out;
  for (const QRect& r : result)
    out.rects.push_back(RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  return out;
}

GdiRegion rectRegion(const RECT& rect)
{
  GdiRegion region;
  if (rect.left < rect.right && rect.top < rect.bottom)
    region.rects.push_back(rect);
  return region;
}
