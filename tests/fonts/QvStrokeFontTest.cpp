#include "fonts/QvBuiltinStrokeFont.h"
#include "fonts/QvFontFlags.h"
#include "fonts/QvFontTable.h"
#include "fonts/QvStrokeFont.h"
#include "graphics/gi/RecordingGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

struct StrokeDrawn
{
  int result = 0;
  QvGePoint2d advance;
  RecordingGeometry geometry;
};

StrokeDrawn drawStroke(QvShxFont& font, std::uint16_t code)
{
  StrokeDrawn drawn;
  drawn.result = font.drawCharacter(code, drawn.advance, drawn.geometry, QvCharacterDrawParams());
  return drawn;
}

// The points a glyph draws, arcs and circles by their defining points.
std::vector<QvGePoint3d> inkOf(const StrokeDrawn& drawn)
{
  std::vector<QvGePoint3d> points;
  for (const RecordedPrimitive& primitive : drawn.geometry.primitives())
    points.insert(points.end(), primitive.points.begin(), primitive.points.end());
  return points;
}

bool sameInk(const StrokeDrawn& a, const StrokeDrawn& b)
{
  const std::vector<QvGePoint3d> first = inkOf(a);
  const std::vector<QvGePoint3d> second = inkOf(b);
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](const QvGePoint3d& p, const QvGePoint3d& q) { return p.distance(q) < 1e-9; });
}

std::string fileText(const char* path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

TEST(QvStrokeFont, BuiltinFontDrawsLettersAndSigns)
{
  const QvSmartPtr<QvShxFont> font = loadStrokeFont(kBuiltinStrokeFontText);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->flags(), kFontShapes11);
  EXPECT_EQ(font->above(), 21.0);
  EXPECT_EQ(font->below(), 7.0);
  // "A": two legs from the apex at the cap height down to the baseline, and the bar.
  const StrokeDrawn a = drawStroke(*font, 'A');
  ASSERT_EQ(a.geometry.kinds(), "polyline,polyline,polyline");
  EXPECT_DOUBLE_EQ(a.advance.x, 18.0);
  EXPECT_DOUBLE_EQ(a.geometry[0].points[0].y, 21.0);
  EXPECT_DOUBLE_EQ(a.geometry[0].points[1].y, 0.0);
  // "g" reaches below the baseline.
  double lowest = 0.0;
  const StrokeDrawn g = drawStroke(*font, 'g');
  for (const RecordedPrimitive& primitive : g.geometry.primitives())
    for (const QvGePoint3d& p : primitive.points)
      lowest = std::min(lowest, p.y);
  EXPECT_DOUBLE_EQ(lowest, -7.0);
  // The space draws nothing and moves on.
  const StrokeDrawn space = drawStroke(*font, ' ');
  EXPECT_EQ(space.geometry.size(), 0u);
  EXPECT_GT(space.advance.x, 0.0);
  // Degree, plus-minus and diameter at the codes the text iterator asks of such a font.
  for (const std::uint16_t code : {256, 257, 258}) {
    const StrokeDrawn sign = drawStroke(*font, code);
    EXPECT_EQ(sign.result, eOk) << code;
    EXPECT_GE(sign.geometry.size(), 1u) << code;
    EXPECT_GT(sign.advance.x, 0.0) << code;
    EXPECT_DOUBLE_EQ(sign.advance.y, 0.0) << code;
  }
  // The degree sign is the "o" at half size, high up.
  const StrokeDrawn degree = drawStroke(*font, 256);
  for (const QvGePoint3d& p : degree.geometry[0].points)
    EXPECT_GT(p.y, 10.0);

  // The font of tolerance symbols puts them on "~", "`" and "n".
  const QvSmartPtr<QvShxFont> gdt = loadStrokeFont(kBuiltinStrokeFontText, kToleranceSymbolCodes);
  ASSERT_TRUE(gdt);
  EXPECT_EQ(drawStroke(*gdt, 'n').geometry.size(), drawStroke(*font, 258).geometry.size());
  EXPECT_FALSE(gdt->hasCharacter(256));
}

// A stroke font stands in for a missing shape font: the codes where classic shape fonts
// keep the degree, plus-minus and diameter signs draw those signs, in the built-in font,
// the system's stroke fonts and the font of tolerance symbols.
TEST(QvStrokeFont, ClassicSignCodesDrawTheSigns)
{
  const struct
  {
    const char* name;
    QvSmartPtr<QvShxFont> font;
    QvStrokeSymbolCodes signs;
  } fonts[] = {
      {"built-in", loadStrokeFont(kBuiltinStrokeFontText), kStrokeSymbolCodes},
      {"rowmans", loadStrokeFont(fileText("/usr/share/hershey-fonts/rowmans.jhf")), kStrokeSymbolCodes},
      {"timesi", loadStrokeFont(fileText("/usr/share/hershey-fonts/timesi.jhf")), kStrokeSymbolCodes},
      {"tolerance", loadToleranceSymbolFont(), kToleranceSymbolCodes},
  };
  for (const auto& font : fonts) {
    SCOPED_TRACE(font.name);
    ASSERT_TRUE(font.font);
    const std::pair<std::uint16_t, std::uint16_t> codes[] = {
        {127, font.signs.degree}, {128, font.signs.plusMinus}, {129, font.signs.diameter}};
    for (const auto& [classic, sign] : codes) {
      SCOPED_TRACE(classic);
      const StrokeDrawn drawn = drawStroke(*font.font, classic);
      EXPECT_EQ(drawn.result, eOk);
      EXPECT_FALSE(inkOf(drawn).empty());
      EXPECT_TRUE(sameInk(drawn, drawStroke(*font.font, sign)));
      EXPECT_EQ(drawn.advance.x, drawStroke(*font.font, sign).advance.x);
    }
  }
}

TEST(QvStrokeFont, SystemStrokeFontsLoadAndOtherTextDoesNot)
{
  // The fonts the host stands in for missing shape fonts, from hershey-fonts-data.
  for (const char* name : {"rowmans", "rowmand", "rowmant", "scripts", "greeks", "gothiceng", "timesi"}) {
    const std::string path = std::string("/usr/share/hershey-fonts/") + name + ".jhf";
    const QvSmartPtr<QvShxFont> font = loadStrokeFont(fileText(path.c_str()));
    ASSERT_TRUE(font) << path;
    EXPECT_GE(drawStroke(*font, 'H').geometry.size(), 2u) << path;
    EXPECT_TRUE(font->hasCharacter(258)) << path;
  }
  for (const char* text : {"", "hello", "  12 3JZ", "   1  2J", "TestFont86 shapes 1.0\r\n\x1A"})
    EXPECT_FALSE(loadStrokeFont(text)) << text;
}

TEST(QvStrokeFont, LettersBeyondAsciiComeFromTheFontsLettersAndMarks)
{
  // The built-in font and the system's fonts that stand in for missing shape fonts.
  std::vector<QvSmartPtr<QvShxFont>> fonts{loadStrokeFont(kBuiltinStrokeFontText)};
  for (const char* name : {"rowmans", "rowmand", "timesi"})
    fonts.push_back(loadStrokeFont(fileText((std::string("/usr/share/hershey-fonts/") + name + ".jhf").c_str())));
  for (const QvSmartPtr<QvShxFont>& font : fonts) {
    ASSERT_TRUE(font);
    EXPECT_EQ(font->flags(), kFontShapes11);
    for (const char16_t code : std::u16string_view(u"ÄÖÜäöüßéèçñαβγΩÆœĄąČčĐđŁłŐőŻżİıŸſ")) {
      // The long s has no stroke glyph.
      EXPECT_EQ(font->hasCharacter(code), code != u'ſ') << int(code);
    }
    // "Ä" is the "A" with two dots above its apex; "ç" the "c" with a cedilla below the
    // baseline; "ì" the dotless "i" with a grave accent.
    const StrokeDrawn a = drawStroke(*font, 'A');
    const StrokeDrawn aUmlaut = drawStroke(*font, u'Ä');
    EXPECT_EQ(aUmlaut.geometry.size(), a.geometry.size() + 2);
    EXPECT_DOUBLE_EQ(aUmlaut.advance.x, a.advance.x);
    for (std::size_t k = a.geometry.size(); k < aUmlaut.geometry.size(); ++k)
      for (const QvGePoint3d& p : aUmlaut.geometry[k].points)
        EXPECT_GT(p.y, 21.0);
    double lowest = 0.0;
    for (const QvGePoint3d& p : inkOf(drawStroke(*font, u'ç')))
      lowest = std::min(lowest, p.y);
    EXPECT_LT(lowest, -2.0);
    const auto highest = [](const StrokeDrawn& drawn) {
      double top = 0.0;
      for (const QvGePoint3d& p : inkOf(drawn))
        top = std::max(top, p.y);
      return top;
    };
    const StrokeDrawn dotless = drawStroke(*font, u'ı');
    EXPECT_GT(highest(drawStroke(*font, 'i')), 16.0);
    EXPECT_LE(highest(dotless), 14.0);
    EXPECT_EQ(drawStroke(*font, u'ì').geometry.size(), dotless.geometry.size() + 1);
    // The signs keep their codes before the letters of Latin Extended-A.
    EXPECT_GT(drawStroke(*font, 256).geometry[0].points[0].y, 10.0);
  }
  // The Greek letters are those of the Greek stroke font at the Latin letters.
  const QvSmartPtr<QvShxFont> greek = loadStrokeFont(kBuiltinGreekStrokeText);
  const QvSmartPtr<QvShxFont>& roman = fonts.front();
  for (const auto& [code, letter] : {std::pair{u'Ω', 'X'}, {u'α', 'a'}, {u'σ', 'r'}, {u'ς', 'r'}, {u'µ', 'l'}}) {
    EXPECT_TRUE(sameInk(drawStroke(*roman, code), drawStroke(*greek, letter))) << int(code);
    EXPECT_FALSE(sameInk(drawStroke(*roman, code), drawStroke(*roman, letter))) << int(code);
  }
}

TEST(QvStrokeFont, ToleranceFontDrawsTheSymbolsOnTheirLetters)
{
  const QvSmartPtr<QvFontTable> table = QvRxObjectImpl<QvFontTable>::createObject();
  auto& gdt = static_cast<QvShxFont&>(*table->gdtFont());
  auto& text = static_cast<QvShxFont&>(*table->defaultFont());
  EXPECT_NE(gdt.flags() & kFontToleranceSymbols, 0);
  // Each symbol differs from the letter; those of circles draw arcs of the symbol's
  // height, sitting on the baseline.
  const struct
  {
    char code;
    bool round;
  } symbols[] = {
      {'a', false}, {'b', false}, {'c', false}, {'d', true}, {'e', true},  {'f', false},
      {'g', true},  {'h', false}, {'i', false}, {'j', true}, {'k', true},  {'l', true},
      {'m', true},  {'p', true},  {'r', true},  {'s', true}, {'t', false}, {'u', false},
  };
  for (const auto& symbol : symbols) {
    SCOPED_TRACE(symbol.code);
    const StrokeDrawn drawn = drawStroke(gdt, std::uint16_t(symbol.code));
    EXPECT_EQ(drawn.result, eOk);
    EXPECT_GT(drawn.advance.x, 20.0);
    EXPECT_FALSE(sameInk(drawn, drawStroke(text, std::uint16_t(symbol.code))));
    const std::string kinds = drawn.geometry.kinds();
    EXPECT_EQ(kinds.find("circle") != std::string::npos || kinds.find("arc") != std::string::npos, symbol.round)
        << kinds;
    for (const QvGePoint3d& p : inkOf(drawn)) {
      EXPECT_GE(p.y, 0.0);
      EXPECT_LE(p.y, 21.0);
    }
  }
  // Concentricity is two circles about one centre.
  const StrokeDrawn concentric = drawStroke(gdt, 'r');
  ASSERT_EQ(concentric.geometry.kinds(), "circle,circle");
  EXPECT_LT(concentric.geometry[0].points[0].distance(concentric.geometry[1].points[0]), 1e-9);
  // The diameter sign stays on "n", the letters the font does not map stay letters.
  EXPECT_TRUE(sameInk(drawStroke(gdt, 'n'), drawStroke(text, 258)));
  EXPECT_TRUE(sameInk(drawStroke(gdt, 'A'), drawStroke(text, 'A')));
}
