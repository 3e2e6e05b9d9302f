#include "fonts/QvStrokeFont.h"

#include "runtime/QvFlatMemStream.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace {

constexpr char kHeader[] = "Quovel stroke font 1.1\r\n\x1A";
constexpr int kBaseline = 9;
constexpr std::uint8_t kAbove = 21;
constexpr std::uint8_t kBelow = 7;
constexpr std::uint16_t kFirstCode = 32;

struct Point
{
  int x, y;
};

// One glyph in shape units: strokes relative to the origin on the baseline, and its advance.
struct Glyph
{
  int advance = 0;
  std::vector<std::vector<Point>> strokes;
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Reads the records; nothing when the text is not stroke-font data.
std::optional<std::vector<Glyph>> readGlyphs(std::string_view text)
{
  std::vector<Glyph> glyphs;
  std::size_t i = 0;
  const auto skipLineEnds = [&] {
    while (i < text.size() && (text[i] == '\n' || text[i] == '\r'))
      ++i;
  };
  const auto field = [&](std::size_t width) -> std::optional<int> {
    int value = 0;
    bool digits = false;
    for (std::size_t k = 0; k < width; ++k, ++i) {
      if (i >= text.size())
        return std::nullopt;
      const char c = text[i];
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        digits = true;
      } else if (c != ' ' || digits) {
        return std::nullopt;
      }
    }
    return digits ? std::optional<int>(value) : std::nullopt;
  };
  // Pairs may run on over line ends.
  const auto pairChar = [&]() -> std::optional<int> {
    skipLineEnds();
    if (i >= text.size() || text[i] < ' ' || text[i] > '~')
      return std::nullopt;
    return text[i++] - 'R';
  };
  for (skipLineEnds(); i < text.size(); skipLineEnds()) {
    if (!field(5))
      return std::nullopt;
    const std::optional<int> count = field(3);
    if (!count || *count < 1)
      return std::nullopt;
    const std::optional<int> left = pairChar();
    const std::optional<int> right = pairChar();
    if (!left || !right)
      return std::nullopt;
    Glyph glyph;
    glyph.advance = *right - *left;
    bool penUp = true;
    for (int k = 1; k < *count; ++k) {
      const std::optional<int> x = pairChar();
      const std::optional<int> y = pairChar();
      if (!x || !y)
        return std::nullopt;
      if (*x == ' ' - 'R' && *y == 0) {
        penUp = true;
        continue;
      }
      const Point p{*x - *left, kBaseline - *y};
      if (penUp)
        glyph.strokes.emplace_back();
      penUp = false;
      glyph.strokes.back().push_back(p);
      const bool first = glyph.strokes.size() == 1 && glyph.strokes.back().size() == 1;
      glyph.minX = first ? p.x : std::min(glyph.minX, p.x);
      glyph.maxX = first ? p.x : std::max(glyph.maxX, p.x);
      glyph.minY = first ? p.y : std::min(glyph.minY, p.y);
      glyph.maxY = first ? p.y : std::max(glyph.maxY, p.y);
    }
    glyphs.push_back(std::move(glyph));
  }
  if (glyphs.empty())
    return std::nullopt;
  return glyphs;
}

// Shape byte code: pen up and down, displacements, subshapes and scale changes.
class ShapeCode
{
public:
  ShapeCode& penUp() { return put(2); }
  ShapeCode& penDown() { return put(1); }
  ShapeCode& move(int dx, int dy) { return put(8).put(std::uint8_t(std::int8_t(dx))).put(std::uint8_t(std::int8_t(dy))); }
  ShapeCode& subshape(std::uint16_t number) { return put(7).put(std::uint8_t(number)); }
  ShapeCode& divideScale(std::uint8_t factor) { return put(3).put(factor); }
  ShapeCode& multiplyScale(std::uint8_t factor) { return put(4).put(factor); }
  // Down a column the pen stands at the top centre of a character: the glyph of the
  // advance starts from its origin below it and ends at the top centre of the next,
  // half a height lower. Both moves are made for vertical text only (code 14).
  ShapeCode& enterColumn(int advance) { return penUp().put(14).move(-(advance / 2), -kAbove); }
  ShapeCode& leaveColumn(int advance) { return penUp().put(14).move(advance / 2 - advance, -kAbove / 2); }
  std::vector<std::uint8_t> bytes;

private:
  ShapeCode& put(std::uint8_t byte)
  {
    bytes.push_back(byte);
    return *this;
  }
};

std::vector<std::uint8_t> glyphCode(const Glyph& glyph)
{
  ShapeCode code;
  code.enterColumn(glyph.advance);
  Point at{0, 0};
  for (const std::vector<Point>& stroke : glyph.strokes) {
    code.penUp().move(stroke[0].x - at.x, stroke[0].y - at.y).penDown();
    at = stroke[0];
    for (const Point& p : stroke) {
      if (p.x != at.x || p.y != at.y)
        code.move(p.x - at.x, p.y - at.y);
      at = p;
    }
  }
  code.penUp().move(glyph.advance - at.x, -at.y).leaveColumn(glyph.advance);
  return code.bytes;
}

// The degree sign: the "o" at half size near the top.
std::vector<std::uint8_t> degreeCode(const Glyph& o)
{
  const int advance = (o.advance + 1) / 2 + 4;
  ShapeCode code;
  code.enterColumn(advance).move(2, 12).divideScale(2).subshape('o');
  // At half scale the pen stands at (2 + o.advance / 2, 12).
  code.penUp().move(2 * (advance - 2) - o.advance, -24).multiplyScale(2).leaveColumn(advance);
  return code.bytes;
}

// The plus-minus sign: the "+" raised by 2 with a bar 2 below it.
std::vector<std::uint8_t> plusMinusCode(const Glyph& plus)
{
  ShapeCode code;
  code.enterColumn(plus.advance).move(0, 2).subshape('+');
  code.penUp().move(plus.minX - plus.advance, plus.minY - 4).penDown().move(plus.maxX - plus.minX, 0);
  code.penUp().move(plus.advance - plus.maxX, 2 - plus.minY).leaveColumn(plus.advance);
  return code.bytes;
}

// The diameter sign: the "O" crossed by a stroke beyond its corners, as "/" leans.
std::vector<std::uint8_t> diameterCode(const Glyph& letterO)
{
  ShapeCode code;
  code.enterColumn(letterO.advance).subshape('O');
  code.penUp().move(letterO.minX - 1 - letterO.advance, letterO.minY - 2).penDown();
  code.move(letterO.maxX - letterO.minX + 2, letterO.maxY - letterO.minY + 4);
  code.penUp().move(letterO.advance - letterO.maxX - 1, -letterO.maxY - 2).leaveColumn(letterO.advance);
  return code.bytes;
}

void putWord(std::vector<std::uint8_t>& out, std::uint16_t value)
{
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

} // namespace

std::vector<std::uint8_t> strokeFontImage(std::string_view text, const QvStrokeSymbolCodes& symbols)
{
  const std::optional<std::vector<Glyph>> glyphs = readGlyphs(text);
  if (!glyphs)
    return {};
  std::map<std::uint16_t, std::vector<std::uint8_t>> shapes;
  // Modes 2: the glyphs can run down a column.
  shapes[0] = {kAbove, kBelow, 2};
  for (std::size_t k = 0; k < glyphs->size() && kFirstCode + k <= 0xFFFF; ++k)
    shapes[std::uint16_t(kFirstCode + k)] = glyphCode((*glyphs)[k]);
  const auto glyphOf = [&](char c) -> const Glyph* {
    const std::size_t k = std::size_t(c - kFirstCode);
    return k < glyphs->size() ? &(*glyphs)[k] : nullptr;
  };
  if (const Glyph* o = glyphOf('o'))
    shapes[symbols.degree] = degreeCode(*o);
  if (const Glyph* plus = glyphOf('+'))
    shapes[symbols.plusMinus] = plusMinusCode(*plus);
  if (const Glyph* letterO = glyphOf('O'))
    shapes[symbols.diameter] = diameterCode(*letterO);

  std::vector<std::uint8_t> image(std::begin(kHeader), std::end(kHeader) - 1);
  putWord(image, shapes.begin()->first);
  putWord(image, shapes.rbegin()->first);
  putWord(image, std::uint16_t(shapes.size()));
  std::vector<std::uint8_t> definitions;
  for (const auto& [number, code] : shapes) {
    // A definition is a name ended by 0, the byte code and its terminating 0.
    const std::size_t start = definitions.size();
    definitions.push_back(0);
    definitions.insert(definitions.end(), code.begin(), code.end());
    definitions.push_back(0);
    putWord(image, number);
    putWord(image, std::uint16_t(definitions.size() - start));
  }
  image.insert(image.end(), definitions.begin(), definitions.end());
  return image;
}

QvSmartPtr<QvShxFont> loadStrokeFont(std::string_view text, const QvStrokeSymbolCodes& symbols)
{
  std::vector<std::uint8_t> image = strokeFontImage(text, symbols);
  if (image.empty())
    return {};
  const QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(image.data(), std::uint32_t(image.size()));
  QvSmartPtr<QvShxFont> font = QvRxObjectImpl<QvShxFont>::createObject();
  font->initialize(stream.get());
  return font;
}
