#include "fonts/QvBuiltinStrokeFont.h"
#include "fonts/QvFontFlags.h"
#include "fonts/QvStrokeFont.h"
#include "graphics/gi/RecordingGeometry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

struct Drawn
{
  int result = 0;
  QvGePoint2d advance;
  RecordingGeometry geometry;
};

Drawn draw(QvShxFont& font, std::uint16_t code)
{
  Drawn drawn;
  drawn.result = font.drawCharacter(code, drawn.advance, drawn.geometry, QvCharacterDrawParams());
  return drawn;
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
  const Drawn a = draw(*font, 'A');
  ASSERT_EQ(a.geometry.kinds(), "polyline,polyline,polyline");
  EXPECT_DOUBLE_EQ(a.advance.x, 18.0);
  EXPECT_DOUBLE_EQ(a.geometry[0].points[0].y, 21.0);
  EXPECT_DOUBLE_EQ(a.geometry[0].points[1].y, 0.0);
  // "g" reaches below the baseline.
  double lowest = 0.0;
  const Drawn g = draw(*font, 'g');
  for (const RecordedPrimitive& primitive : g.geometry.primitives())
    for (const QvGePoint3d& p : primitive.points)
      lowest = std::min(lowest, p.y);
  EXPECT_DOUBLE_EQ(lowest, -7.0);
  // The space draws nothing and moves on.
  const Drawn space = draw(*font, ' ');
  EXPECT_EQ(space.geometry.size(), 0u);
  EXPECT_GT(space.advance.x, 0.0);
  // Degree, plus-minus and diameter at the codes the text iterator asks of such a font.
  for (const std::uint16_t code : {256, 257, 258}) {
    const Drawn sign = draw(*font, code);
    EXPECT_EQ(sign.result, eOk) << code;
    EXPECT_GE(sign.geometry.size(), 1u) << code;
    EXPECT_GT(sign.advance.x, 0.0) << code;
    EXPECT_DOUBLE_EQ(sign.advance.y, 0.0) << code;
  }
  // The degree sign is the "o" at half size, high up.
  const Drawn degree = draw(*font, 256);
  for (const QvGePoint3d& p : degree.geometry[0].points)
    EXPECT_GT(p.y, 10.0);

  // The font of tolerance symbols puts them on "~", "`" and "n".
  const QvSmartPtr<QvShxFont> gdt = loadStrokeFont(kBuiltinStrokeFontText, kToleranceSymbolCodes);
  ASSERT_TRUE(gdt);
  EXPECT_EQ(draw(*gdt, 'n').geometry.size(), draw(*font, 258).geometry.size());
  EXPECT_FALSE(gdt->hasCharacter(256));
}

TEST(QvStrokeFont, SystemStrokeFontsLoadAndOtherTextDoesNot)
{
  // The fonts the host stands in for missing shape fonts, from hershey-fonts-data.
  for (const char* name : {"rowmans", "rowmand", "rowmant", "scripts", "greeks", "gothiceng", "timesi"}) {
    const std::string path = std::string("/usr/share/hershey-fonts/") + name + ".jhf";
    const QvSmartPtr<QvShxFont> font = loadStrokeFont(fileText(path.c_str()));
    ASSERT_TRUE(font) << path;
    EXPECT_GE(draw(*font, 'H').geometry.size(), 2u) << path;
    EXPECT_TRUE(font->hasCharacter(258)) << path;
  }
  for (const char* text : {"", "hello", "  12 3JZ", "   1  2J", "TestFont86 shapes 1.0\r\n\x1A"})
    EXPECT_FALSE(loadStrokeFont(text)) << text;
}
