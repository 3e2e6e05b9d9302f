#include "fonts/QvStrokeFont.h"

#include "fonts/QvBuiltinStrokeFont.h"
#include "fonts/QvFontFlags.h"
#include "runtime/QvFlatMemStream.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

constexpr char kHeader[] = "Quovel stroke font 1.1\r\n\x1A";
constexpr int kBaseline = 9;
constexpr std::uint8_t kAbove = 21;
constexpr std::uint8_t kBelow = 7;
constexpr std::uint16_t kFirstCode = 32;
// The top of the small letters above the baseline; strokes wholly above it are the dots
// of "i" and "j".
constexpr int kSmallLetterTop = 14;
// Where classic shape fonts keep the signs ("%%129" in a text is the diameter sign): a
// stroke font standing in for one draws them there too.
constexpr QvStrokeSymbolCodes kClassicSymbolCodes{127, 128, 129};

struct Point
{
  int x, y;
};

// An arc of whole quarter turns, counter-clockwise from its start quarter (0 along x, 1
// along y); four quarters make a circle.
struct Arc
{
  Point centre;
  int radius = 0;
  int startQuarter = 0;
  int quarters = 4;

  Point at(int quarter) const
  {
    static constexpr Point kDirections[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const Point& d = kDirections[quarter % 4];
    return {centre.x + d.x * radius, centre.y + d.y * radius};
  }
};

struct Box
{
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool empty = true;

  void add(const Point& p)
  {
    minX = empty ? p.x : std::min(minX, p.x);
    maxX = empty ? p.x : std::max(maxX, p.x);
    minY = empty ? p.y : std::min(minY, p.y);
    maxY = empty ? p.y : std::max(maxY, p.y);
    empty = false;
  }
  int middleX() const { return (minX + maxX) / 2; }
};

// One glyph in shape units: strokes and arcs relative to the origin on the baseline, and
// its advance.
struct Glyph
{
  int advance = 0;
  std::vector<std::vector<Point>> strokes;
  std::vector<Arc> arcs;

  Box box() const
  {
    Box box;
    for (const std::vector<Point>& stroke : strokes)
      for (const Point& p : stroke)
        box.add(p);
    for (const Arc& arc : arcs) {
      box.add({arc.centre.x - arc.radius, arc.centre.y - arc.radius});
      box.add({arc.centre.x + arc.radius, arc.centre.y + arc.radius});
    }
    return box;
  }
  // Adds the other glyph's strokes and arcs moved by (dx, dy).
  void add(const Glyph& other, int dx, int dy)
  {
    for (const std::vector<Point>& stroke : other.strokes) {
      strokes.emplace_back();
      for (const Point& p : stroke)
        strokes.back().push_back({p.x + dx, p.y + dy});
    }
    for (Arc arc : other.arcs) {
      arc.centre = {arc.centre.x + dx, arc.centre.y + dy};
      arcs.push_back(arc);
    }
  }
};

// The glyph of one record's coordinate pairs: the margins, then points; " R" lifts the pen.
std::optional<Glyph> glyphOfPairs(std::string_view pairs)
{
  if (pairs.size() < 2 || pairs.size() % 2 != 0)
    return std::nullopt;
  for (const char c : pairs) {
    if (c < ' ' || c > '~')
      return std::nullopt;
  }
  const int left = pairs[0] - 'R';
  Glyph glyph;
  glyph.advance = pairs[1] - 'R' - left;
  bool penUp = true;
  for (std::size_t k = 2; k < pairs.size(); k += 2) {
    if (pairs[k] == ' ' && pairs[k + 1] == 'R') {
      penUp = true;
      continue;
    }
    if (penUp)
      glyph.strokes.emplace_back();
    penUp = false;
    glyph.strokes.back().push_back({pairs[k] - 'R' - left, kBaseline - (pairs[k + 1] - 'R')});
  }
  return glyph;
}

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
  for (skipLineEnds(); i < text.size(); skipLineEnds()) {
    if (!field(5))
      return std::nullopt;
    const std::optional<int> count = field(3);
    if (!count || *count < 1)
      return std::nullopt;
    // Pairs may run on over line ends.
    std::string pairs;
    for (int k = 0; k < 2 * *count; ++k) {
      skipLineEnds();
      if (i >= text.size())
        return std::nullopt;
      pairs.push_back(text[i++]);
    }
    std::optional<Glyph> glyph = glyphOfPairs(pairs);
    if (!glyph)
      return std::nullopt;
    glyphs.push_back(std::move(*glyph));
  }
  if (glyphs.empty())
    return std::nullopt;
  return glyphs;
}

// Shape byte code: pen up and down, displacements, arcs, subshapes and scale changes.
class ShapeCode
{
public:
  ShapeCode& penUp() { return put(2); }
  ShapeCode& penDown() { return put(1); }
  ShapeCode& move(int dx, int dy)
  {
    return put(8).put(std::uint8_t(std::int8_t(dx))).put(std::uint8_t(std::int8_t(dy)));
  }
  // One polyline through the points from the pen's place: a run of displacements, each
  // one that moves the pen (a zero one would end the run).
  ShapeCode& path(const std::vector<Point>& points, Point& at)
  {
    put(9);
    for (const Point& p : points) {
      if (p.x != at.x || p.y != at.y)
        put(std::uint8_t(std::int8_t(p.x - at.x))).put(std::uint8_t(std::int8_t(p.y - at.y)));
      at = p;
    }
    return put(0).put(0);
  }
  // Counter-clockwise over octants from the start octant; eight make a circle.
  ShapeCode& arc(int radius, int startOctant, int octants)
  {
    return put(10).put(std::uint8_t(radius)).put(std::uint8_t((startOctant & 7) << 4 | (octants & 7)));
  }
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
    code.path(stroke, at);
  }
  for (const Arc& arc : glyph.arcs) {
    const Point start = arc.at(arc.startQuarter);
    code.penUp().move(start.x - at.x, start.y - at.y).penDown();
    code.arc(arc.radius, 2 * arc.startQuarter, 2 * arc.quarters);
    at = arc.at(arc.startQuarter + arc.quarters);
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
  const Box box = plus.box();
  ShapeCode code;
  code.enterColumn(plus.advance).move(0, 2).subshape('+');
  code.penUp().move(box.minX - plus.advance, box.minY - 4).penDown().move(box.maxX - box.minX, 0);
  code.penUp().move(plus.advance - box.maxX, 2 - box.minY).leaveColumn(plus.advance);
  return code.bytes;
}

// The diameter sign: the "O" crossed by a stroke beyond its corners, as "/" leans.
std::vector<std::uint8_t> diameterCode(const Glyph& letterO)
{
  const Box box = letterO.box();
  ShapeCode code;
  code.enterColumn(letterO.advance).subshape('O');
  code.penUp().move(box.minX - 1 - letterO.advance, box.minY - 2).penDown();
  code.move(box.maxX - box.minX + 2, box.maxY - box.minY + 4);
  code.penUp().move(letterO.advance - box.maxX - 1, -box.maxY - 2).leaveColumn(letterO.advance);
  return code.bytes;
}

// The byte code of each shape by its number.
using Shapes = std::map<std::uint16_t, std::vector<std::uint8_t>>;

// How a letter beyond ASCII is made from a letter of the font.
enum class Mark : std::uint8_t
{
  Acute,
  Grave,
  Circumflex,
  Caron,
  Tilde,
  Diaeresis,
  Ring,
  Macron,
  Breve,
  DotAbove,
  DoubleAcute,
  Cedilla,
  Ogonek,
  // The caron of "d", "l" and "t": a short stroke beside the letter's top.
  CaronBeside,
  // Crossed from below left to above right beyond the letter's box.
  Slash,
  // The letter as it is; "i" and "j" lose their dots.
  Plain,
  // The letter turned upside down about the middle of the small letters.
  Turned,
};

// The marks in the stroke format, about their own origin.
constexpr std::string_view kMarkPairs[] = {
    "RRQRTO",
    "RRSRPO",
    "RRORROUR",
    "RROORRUO",
    "RRNQOPPPTRURVQ",
    "RROPNQORPQOP RUPTQURVQUP",
    "RRQRSRTQTOSNQNPOPQQR",
    "RRNQVQ",
    "RROOPQRRTQUO",
    "RRRPQQRRSQRP",
    "RRORQO RSRUO",
    "RRRRRSTTTVRWPW",
    "RRRRPTPVQWSW",
    "RRSORR",
};
static_assert(std::size(kMarkPairs) == std::size_t(Mark::CaronBeside) + 1);

// Letters of Latin-1 and Latin Extended-A made from a letter and a mark, each character
// of codes from the letter at the same place.
constexpr struct
{
  Mark mark;
  std::u16string_view codes;
  std::string_view letters;
} kComposedLetters[] = {
    {Mark::Grave, u"ÀÈÌÒÙàèìòù", "AEIOUaeiou"},
    {Mark::Acute, u"ÁÉÍÓÚÝáéíóúýĆćĹĺŃńŔŕŚśŹźģ", "AEIOUYaeiouyCcLlNnRrSsZzg"},
    {Mark::Circumflex, u"ÂÊÎÔÛâêîôûĈĉĜĝĤĥĴĵŜŝŴŵŶŷ", "AEIOUaeiouCcGgHhJjSsWwYy"},
    {Mark::Tilde, u"ÃÑÕãñõĨĩŨũ", "ANOanoIiUu"},
    {Mark::Diaeresis, u"ÄËÏÖÜäëïöüÿŸ", "AEIOUaeiouyY"},
    {Mark::Ring, u"ÅåŮů", "AaUu"},
    {Mark::Cedilla, u"ÇçĢĶķĻļŅņŖŗŞşŢţ", "CcGKkLlNnRrSsTt"},
    {Mark::Caron, u"ČčĎĚěŇňŘřŠšŤŽž", "CcDEeNnRrSsTZz"},
    {Mark::CaronBeside, u"ďĽľť", "dLlt"},
    {Mark::Macron, u"ĀāĒēĪīŌōŪū", "AaEeIiOoUu"},
    {Mark::Breve, u"ĂăĔĕĞğĬĭŎŏŬŭ", "AaEeGgIiOoUu"},
    {Mark::Ogonek, u"ĄąĘęĮįŲų", "AaEeIiUu"},
    {Mark::DotAbove, u"ĊċĖėĠġİŻż", "CcEeGgIZz"},
    {Mark::DoubleAcute, u"ŐőŰű", "OoUu"},
    {Mark::Slash, u"Øø", "Oo"},
    {Mark::Plain, u"ı\u00A0\u00AD", "i -"},
    {Mark::Turned, u"¡¿", "!?"},
};

// Letters crossed by a bar: from and to x beside the letter's left edge ('l'), middle
// ('m') or right edge ('r'), at heights in shape units.
constexpr struct
{
  char16_t code;
  char letter;
  char edge;
  int x0, y0, x1, y1;
} kBarredLetters[] = {
    {u'Ð', 'D', 'l', -2, 10, 5, 10}, {u'Đ', 'D', 'l', -2, 10, 5, 10}, {u'đ', 'd', 'r', -5, 17, 2, 17},
    {u'Ħ', 'H', 'm', -9, 15, 9, 15}, {u'ħ', 'h', 'l', -2, 17, 5, 17}, {u'Ł', 'L', 'l', -2, 8, 4, 13},
    {u'ł', 'l', 'm', -3, 8, 3, 13},  {u'Ŧ', 'T', 'm', -4, 10, 4, 10}, {u'ŧ', 't', 'm', -3, 7, 3, 7},
};

// Two letters run together.
constexpr struct
{
  char16_t code;
  char first, second;
} kLigatures[] = {{u'Æ', 'A', 'E'}, {u'æ', 'a', 'e'}, {u'Œ', 'O', 'E'},
                  {u'œ', 'o', 'e'}, {u'Ĳ', 'I', 'J'}, {u'ĳ', 'i', 'j'}};

// Glyphs of their own in the stroke format.
constexpr struct
{
  char16_t code;
  std::string_view pairs;
} kOwnGlyphs[] = {
    {u'ß', "J[M[MKNHPFSFUGVIVKUMSNQN RSNVOXQXVVYT[Q["},
    {u'×', "H\\LLXX RXLLX"},
    {u'÷', "H\\LRXR RRLQMRNSMRL RRVQWRXSWRV"},
    {u'·', "MWRQQRRSSRRQ"},
};

// The letters of the Greek stroke font stand at the Latin letters A to X and a to x.
constexpr std::u16string_view kGreekCapitals = u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ";
constexpr std::u16string_view kGreekSmallLetters = u"αβγδεζηθικλμνξοπρστυφχψω";

// The letter with its mark.
Glyph composed(const Glyph& letter, Mark mark, bool dotted)
{
  Glyph glyph;
  glyph.advance = letter.advance;
  const bool above = mark <= Mark::DoubleAcute || mark == Mark::Plain;
  for (const std::vector<Point>& stroke : letter.strokes) {
    const bool dot = std::all_of(stroke.begin(), stroke.end(), [](const Point& p) { return p.y > kSmallLetterTop; });
    if (!(above && dot && dotted))
      glyph.strokes.push_back(stroke);
  }
  glyph.arcs = letter.arcs;
  const Box box = glyph.box();
  switch (mark) {
  case Mark::Plain:
    return glyph;
  case Mark::Turned:
    for (std::vector<Point>& stroke : glyph.strokes)
      for (Point& p : stroke)
        p = {letter.advance - p.x, kSmallLetterTop - p.y};
    return glyph;
  case Mark::Slash:
    glyph.strokes.push_back({{box.minX - 1, box.minY - 1}, {box.maxX + 1, box.maxY + 1}});
    return glyph;
  default:
    break;
  }
  const Glyph markGlyph = *glyphOfPairs(kMarkPairs[std::size_t(mark)]);
  const Box markBox = markGlyph.box();
  if (mark == Mark::Cedilla)
    glyph.add(markGlyph, box.middleX() - markBox.middleX(), -markBox.maxY);
  else if (mark == Mark::Ogonek)
    glyph.add(markGlyph, box.maxX - markBox.maxX, -markBox.maxY);
  else if (mark == Mark::CaronBeside)
    glyph.add(markGlyph, box.maxX + 2 - markBox.minX, box.maxY - markBox.maxY);
  else
    glyph.add(markGlyph, box.middleX() - markBox.middleX(), box.maxY + 2 - markBox.minY);
  return glyph;
}

// The letters beyond ASCII the font's letters make, and the Greek letters.
void addLettersBeyondAscii(Shapes& shapes, const std::function<const Glyph*(char)>& letterOf)
{
  // The codes of the signs stay theirs, also in the font of tolerance symbols.
  const auto put = [&](char16_t code, const Glyph& glyph) {
    if (code != kStrokeSymbolCodes.degree && code != kStrokeSymbolCodes.plusMinus &&
        code != kStrokeSymbolCodes.diameter)
      shapes.try_emplace(code, glyphCode(glyph));
  };
  for (const auto& group : kComposedLetters) {
    for (std::size_t k = 0; k < group.codes.size(); ++k) {
      const char letter = group.letters[k];
      if (const Glyph* glyph = letterOf(letter))
        put(group.codes[k], composed(*glyph, group.mark, letter == 'i' || letter == 'j'));
    }
  }
  for (const auto& barred : kBarredLetters) {
    const Glyph* letter = letterOf(barred.letter);
    if (!letter)
      continue;
    Glyph glyph = *letter;
    const Box box = glyph.box();
    const int x = barred.edge == 'l' ? box.minX : barred.edge == 'r' ? box.maxX : box.middleX();
    glyph.strokes.push_back({{x + barred.x0, barred.y0}, {x + barred.x1, barred.y1}});
    put(barred.code, glyph);
  }
  for (const auto& ligature : kLigatures) {
    const Glyph* first = letterOf(ligature.first);
    const Glyph* second = letterOf(ligature.second);
    if (!first || !second)
      continue;
    // The second letter's box begins where the first's ends.
    Glyph glyph = *first;
    const int dx = first->box().maxX - second->box().minX;
    glyph.add(*second, dx, 0);
    glyph.advance = dx + second->advance;
    put(ligature.code, glyph);
  }
  for (const auto& own : kOwnGlyphs)
    put(own.code, *glyphOfPairs(own.pairs));
  static const std::vector<Glyph> greek = *readGlyphs(kBuiltinGreekStrokeText);
  for (std::size_t k = 0; k < kGreekCapitals.size(); ++k) {
    put(kGreekCapitals[k], greek[std::size_t('A' - kFirstCode) + k]);
    put(kGreekSmallLetters[k], greek[std::size_t('a' - kFirstCode) + k]);
  }
  put(u'ς', greek[std::size_t('r' - kFirstCode)]);
  put(u'µ', greek[std::size_t('l' - kFirstCode)]);
}

// The symbols of geometric tolerances in the stroke format, on the letters that name
// them, with circle arcs about points of the same grid (y growing downwards).
struct SymbolArc
{
  int x, y, radius, startQuarter, quarters;
};
constexpr struct
{
  char code;
  std::string_view pairs;
  SymbolArc arcs[2];
} kToleranceSymbols[] = {
    {'a', R"(F^ZLHZ\Z)", {}}, // angularity
    {'b', R"(F^RFRZ RHZ\Z)", {}}, // perpendicularity
    {'c', R"(F^HXWX\KMKHX)", {}}, // flatness
    {'d', R"(F^HV\V)", {{0, 4, 10, 0, 2}}}, // profile of a surface
    {'e', "F^", {{0, -2, 10, 0, 4}}}, // circularity
    {'f', "F^IZQF RSZ[F", {}}, // parallelism
    {'g', "CaEZQF RSZ_F", {{0, -2, 6, 0, 4}}}, // cylindricity
    {'h', "F^JZZJ RTMZJWPTM", {}}, // circular runout
    {'i', R"(F^LJXJ RHP\P RLVXV)", {}}, // symmetry
    {'j', R"(F^RFRZ RHP\P)", {{0, -2, 6, 0, 4}}}, // position
    {'k', "F^", {{0, 4, 10, 0, 2}}}, // profile of a line
    {'l', "F^OKOUVU", {{0, -2, 10, 0, 4}}}, // least material condition
    {'m', "F^MUMKRRWKWU", {{0, -2, 10, 0, 4}}}, // maximum material condition
    {'p', "F^OUOKTKVLWMWOVPTQOQ", {{0, -2, 10, 0, 4}}}, // projected tolerance zone
    {'r', "F^", {{0, -2, 10, 0, 4}, {0, -2, 5, 0, 4}}}, // concentricity
    {'s', "F^VLTKPKNLNOPPTPVQVTTUPUNT", {{0, -2, 10, 0, 4}}}, // regardless of feature size
    {'t', "D`NZFZVJ RPMVJSPPM RNZ^J RXM^J[PXM", {}}, // total runout
    {'u', R"(F^HP\P)", {}}, // straightness
};

void addToleranceSymbols(Shapes& shapes)
{
  for (const auto& symbol : kToleranceSymbols) {
    Glyph glyph = *glyphOfPairs(symbol.pairs);
    const int left = symbol.pairs[0] - 'R';
    for (const SymbolArc& arc : symbol.arcs) {
      if (arc.radius > 0)
        glyph.arcs.push_back({{arc.x - left, kBaseline - arc.y}, arc.radius, arc.startQuarter, arc.quarters});
    }
    shapes[std::uint16_t(symbol.code)] = glyphCode(glyph);
  }
}

void putWord(std::vector<std::uint8_t>& out, std::uint16_t value)
{
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

// The shapes of the glyphs from the space on, the letters beyond ASCII and the signs.
std::optional<Shapes> shapesOf(std::string_view text, const QvStrokeSymbolCodes& symbols)
{
  const std::optional<std::vector<Glyph>> glyphs = readGlyphs(text);
  if (!glyphs)
    return std::nullopt;
  Shapes shapes;
  // Modes 2: the glyphs can run down a column.
  shapes[0] = {kAbove, kBelow, 2};
  for (std::size_t k = 0; k < glyphs->size() && kFirstCode + k <= 0xFFFF; ++k)
    shapes[std::uint16_t(kFirstCode + k)] = glyphCode((*glyphs)[k]);
  const auto glyphOf = [&](char c) -> const Glyph* {
    const std::size_t k = std::size_t(c - kFirstCode);
    return k < glyphs->size() ? &(*glyphs)[k] : nullptr;
  };
  addLettersBeyondAscii(shapes, glyphOf);
  // The signs win over letters at the same codes.
  if (const Glyph* o = glyphOf('o'))
    shapes[symbols.degree] = degreeCode(*o);
  if (const Glyph* plus = glyphOf('+'))
    shapes[symbols.plusMinus] = plusMinusCode(*plus);
  if (const Glyph* letterO = glyphOf('O'))
    shapes[symbols.diameter] = diameterCode(*letterO);
  for (const auto& [classic, sign] : {std::pair{kClassicSymbolCodes.degree, symbols.degree},
                                      {kClassicSymbolCodes.plusMinus, symbols.plusMinus},
                                      {kClassicSymbolCodes.diameter, symbols.diameter}}) {
    if (const auto found = shapes.find(sign); found != shapes.end())
      shapes[classic] = found->second;
  }
  return shapes;
}

std::vector<std::uint8_t> imageOf(const Shapes& shapes)
{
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

QvSmartPtr<QvShxFont> fontOf(std::vector<std::uint8_t> image)
{
  const QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(image.data(), std::uint32_t(image.size()));
  QvSmartPtr<QvShxFont> font = QvRxObjectImpl<QvShxFont>::createObject();
  font->initialize(stream.get());
  // Its code 248 holds a letter, not the degree sign of a font of symbol shapes.
  font->setFlags(font->flags() & ~kFontSymbolShapes);
  return font;
}

} // namespace

std::vector<std::uint8_t> strokeFontImage(std::string_view text, const QvStrokeSymbolCodes& symbols)
{
  const std::optional<Shapes> shapes = shapesOf(text, symbols);
  return shapes ? imageOf(*shapes) : std::vector<std::uint8_t>();
}

QvSmartPtr<QvShxFont> loadStrokeFont(std::string_view text, const QvStrokeSymbolCodes& symbols)
{
  std::vector<std::uint8_t> image = strokeFontImage(text, symbols);
  if (image.empty())
    return {};
  return fontOf(std::move(image));
}

QvSmartPtr<QvShxFont> loadToleranceSymbolFont()
{
  Shapes shapes = *shapesOf(kBuiltinStrokeFontText, kToleranceSymbolCodes);
  addToleranceSymbols(shapes);
  QvSmartPtr<QvShxFont> font = fontOf(imageOf(shapes));
  font->setFlags(font->flags() | kFontToleranceSymbols);
  return font;
}
