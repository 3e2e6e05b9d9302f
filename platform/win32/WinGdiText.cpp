#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiDevice.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Largest font height in pixels: far above any label, small enough for the outlines.
constexpr int kMaxFontPixels = 4096;
constexpr int kDefaultFontPixels = 16;

bool haveFonts()
{
  haveQtApplication();
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The pixel size of a font whose positive height is its cell: the character height that
// gives that cell, found through the font's metrics. Kept per font description, since a
// zoom measures and draws many texts in a few fonts and resolving the face is slow.
int cellFittedPixels(const QFont& font, int pixels, const LOGFONT& logFont)
{
  struct Fitted
  {
    LOGFONT font;
    int pixels;
  };
  // A few recent fonts: the labels, notes and tips of a view use a handful at a time.
  constexpr std::size_t kKeptFonts = 16;
  static std::mutex guard;
  static std::vector<Fitted> kept;
  {
    const std::lock_guard<std::mutex> lock(guard);
    for (const Fitted& fitted : kept)
      if (std::memcmp(&fitted.font, &logFont, sizeof logFont) == 0)
        return fitted.pixels;
  }
  const QFontMetricsF metrics(font);
  const double cell = metrics.ascent() + metrics.descent();
  const int fitted = cell > 0 ? int(std::clamp(std::round(pixels * pixels / cell), 1.0, double(kMaxFontPixels))) : pixels;
  const std::lock_guard<std::mutex> lock(guard);
  if (kept.size() == kKeptFonts)
    kept.erase(kept.begin());
  kept.push_back(Fitted{logFont, fitted});
  return fitted;
}

QFont qFontOf(const LOGFONT& logFont)
{
  const std::size_t nameLength = strnlen(logFont.lfFaceName, LF_FACESIZE);
  QFont font(QString::fromUtf8(logFont.lfFaceName, qsizetype(nameLength)));
  font.setWeight(logFont.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  font.setItalic(logFont.lfItalic != 0);
  font.setUnderline(logFont.lfUnderline != 0);
  font.setStrikeOut(logFont.lfStrikeOut != 0);
  const std::int64_t height = logFont.lfHeight == 0 ? kDefaultFontPixels : std::llabs(std::int64_t(logFont.lfHeight));
  const int pixels = int(std::clamp<std::int64_t>(height, 1, kMaxFontPixels));
  font.setPixelSize(pixels);
  // A positive height is the cell (ascent and descent): scale the character height to it.
  if (logFont.lfHeight > 0)
    font.setPixelSize(cellFittedPixels(font, pixels, logFont));
  return font;
}

QString textOf(const char* text, int count)
{
  return QString::fromUtf8(text, qsizetype(count));
}

} // namespace

HFONT CreateFontIndirect(const LOGFONT* font)
{
  if (!font)
    return 0;
  auto object = std::make_shared<FontObject>();
  object->logFont = *font;
  object->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  return insertGdiObject(std::move(object));
}

UINT SetTextAlign(HDC dc, UINT align)
{
  const DcRef object = findDc(dc);
  return object ? std::exchange(object->state.textAlign, align) : 0xFFFFFFFF;
}

UINT GetTextAlign(HDC dc)
{
  const DcRef object = findDc(dc);
  return object ? object->state.textAlign : 0xFFFFFFFF;
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size)
{
  const DcRef object = findDc(dc);
  if (!object || !size || count < 0 || (count > 0 && !text) || !haveFonts())
    return 0;
  const QFontMetricsF metrics(qFontOf(object->state.font->logFont));
  const QString line = count > 0 ? textOf(text, count) : QString();
  size->cx = LONG(std::lround(metrics.horizontalAdvance(line)));
  size->cy = LONG(std::lround(metrics.ascent() + metrics.descent()));
  return 1;
}

namespace {

// Bytes of the UTF-8 character at the start of the text: 1 for a byte that begins none.
int utf8Length(const unsigned char* text, int left)
{
  const int length = text[0] < 0x80 ? 1 : (text[0] >> 5) == 6 ? 2 : (text[0] >> 4) == 14 ? 3 : (text[0] >> 3) == 30 ? 4 : 1;
  if (length > left)
    return 1;
  for (int i = 1; i < length; ++i)
    if ((text[i] & 0xC0) != 0x80)
      return 1;
  return length;
}

}

BOOL GetTextExtentExPoint(HDC dc, const char* text, int count, int maxExtent, int* fit, int* extents, SIZE* size)
{
  const DcRef object = findDc(dc);
  if (!object || !size || count < 0 || (count > 0 && !text) || !haveFonts())
    return 0;
  const QFontMetricsF metrics(qFontOf(object->state.font->logFont));
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Each character is measured alone; a long text repeats few characters, so each is
  // measured once and then looked up, a one-byte character in a table.
  std::array<double, 128> singleByteAdvances;
  singleByteAdvances.fill(-1);
  std::unordered_map<std::string_view, double> advances;
  const auto advanceOf = [&](int at, int length) {
    const auto measured = [&] { return metrics.horizontalAdvance(QString::fromUtf8(text + at, length)); };
    if (length == 1 && bytes[at] < 0x80) {
      double& known = singleByteAdvances[bytes[at]];
      if (known < 0)
        known = measured();
      return known;
    }
    const auto [known, added] = advances.try_emplace(std::string_view(text + at, std::size_t(length)), 0.0);
    if (added)
      known->second = measured();
    return known->second;
  };
  double width = 0;
  int fitting = 0;
  for (int at = 0; at < count;) {
    const int length = utf8Length(bytes + at, count - at);
    width += advanceOf(at, length);
    const LONG extent = LONG(std::lround(std::min(width, 1e9)));
    for (int i = at; i < at + length; ++i)
      if (extents)
        extents[i] = int(extent);
    at += length;
    if (extent <= maxExtent && fitting == at - length)
      fitting = at;
  }
  if (fit)
    *fit = fitting;
  size->cx = LONG(std::lround(std::min(width, 1e9)));
  size->cy = LONG(std::lround(metrics.ascent() + metrics.descent()));
  return 1;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count)
{
  const DcRef object = findDc(dc);
  if (!object || count < 0 || (count > 0 && !text) || !haveFonts())
    return 0;
  if (count == 0)
    return 1;
  const LOGFONT& logFont = object->state.font->logFont;
  const QFont font = qFontOf(logFont);
  const QFontMetricsF metrics(font);
  const QString line = textOf(text, count);
  const double width = metrics.horizontalAdvance(line);
  const UINT align = object->state.textAlign;
  // The reference point within the unturned text, from its baseline's left end.
  const double dx = (align & TA_CENTER) == TA_CENTER ? -width / 2 : (align & TA_RIGHT) ? -width : 0;
  const double dy = (align & TA_BASELINE) == TA_BASELINE ? 0
                    : (align & TA_BOTTOM)                ? -metrics.descent()
                                                         : metrics.ascent();
  QTransform place;
  place.translate(double(object->deviceX(x)), double(object->deviceY(y)));
  // The escapement turns counter-clockwise on the screen, whose y runs downward.
  place.rotate(-std::fmod(double(logFont.lfEscapement), 3600.0) / 10.0);
  place.translate(dx, dy);

  auto loopsOf = [&](const QPainterPath& path) {
    std::vector<GdiLoop> loops;
    for (const QPolygonF& polygon : place.map(path).toSubpathPolygons()) {
      GdiLoop loop;
      loop.reserve(std::size_t(polygon.size()));
      for (const QPointF& p : polygon)
        loop.push_back(GdiPointF{p.x(), p.y()});
      loops.push_back(std::move(loop));
    }
    return loops;
  };
  QPainterPath glyphs;
  glyphs.addText(0, 0, font, line);
  if (object->state.pathOpen) {
    for (const GdiLoop& loop : loopsOf(glyphs)) {
      object->state.pathLoops.push_back(loop);
      object->state.pathClosed.push_back(true);
    }
    return 1;
  }
  // A page takes the outlines with their curves, a bitmap their pixels.
  auto fill = [&](QPainterPath path, Qt::FillRule rule, COLORREF colour) {
    path.setFillRule(rule);
    if (object->pdf) {
      object->pdf->fillOutlines(place.map(path), rgbOf(colour), pageClip(*object));
      return;
    }
    BrushObject brush;
    brush.color = colour;
    gdiraster::fillLoops(*object, loopsOf(path), rule == Qt::WindingFill ? WINDING : ALTERNATE, brush);
  };
  // Text is drawn as it is whatever the mix.
  const int mix = std::exchange(object->state.drawMode, R2_COPYPEN);
  if (object->state.backgroundMode == OPAQUE) {
    QPainterPath box;
    box.addRect(QRectF(0, -metrics.ascent(), width, metrics.ascent() + metrics.descent()));
    fill(box, Qt::OddEvenFill, object->state.backgroundColor);
  }
  fill(glyphs, Qt::WindingFill, object->state.textColor);
  object->state.drawMode = mix;
  return 1;
}
