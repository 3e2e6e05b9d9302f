#include "fonts/QvFontFlags.h"
#include "fonts/QvTrueTypeFont.h"
#include "graphics/gi/RecordingGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

// Faces found through fontconfig: the metric stand-ins of fonts-liberation2 and the CJK
// face of fonts-wqy-microhei.

namespace {

QvSmartPtr<QvTrueTypeFont> faceFont(const char16_t* family)
{
  QvFontDescriptor descriptor;
  descriptor.typeface = QvString(family);
  QvSmartPtr<QvTrueTypeFont> font = QvRxObjectImpl<QvTrueTypeFont>::createObject();
  return font->createFont(QvString(), descriptor) ? font : QvSmartPtr<QvTrueTypeFont>();
}

// The number of outer loops and of holes of a shell face list.
std::pair<int, int> loopsAndHoles(const std::vector<std::int32_t>& faceList)
{
  int loops = 0;
  int holes = 0;
  for (std::size_t i = 0; i < faceList.size(); i += std::size_t(std::abs(faceList[i])) + 1)
    ++(faceList[i] < 0 ? holes : loops);
  return {loops, holes};
}

} // namespace

TEST(QvTrueTypeFont, StandInsAreFoundByTheFamilyTheyStandFor)
{
  const struct
  {
    const char16_t* family;
    const char* file;
  } cases[] = {
      {u"Arial", "LiberationSans-Regular.ttf"},
      {u"Times New Roman", "LiberationSerif-Regular.ttf"},
      {u"courier new", "LiberationMono-Regular.ttf"},
      {u"Liberation Sans", "LiberationSans-Regular.ttf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::filesystem::path(trueTypeFileOfFace(QvString(c.family), false, false).toUtf8()).filename(), c.file)
        << QvString(c.family).toUtf8();
  EXPECT_EQ(std::filesystem::path(trueTypeFileOfFace(QvString(u"Arial"), true, false).toUtf8()).filename(),
            "LiberationSans-Bold.ttf");
  // Only the family asked, or a stand-in of its metrics, counts as found.
  EXPECT_TRUE(trueTypeFileOfFace(QvString(u"No Such Family Here"), false, false).isEmpty());
  EXPECT_FALSE(faceFont(u"No Such Family Here"));
}

TEST(QvTrueTypeFont, CapitalAStandsAtAThousandAndOutlinesMakeShells)
{
  const QvSmartPtr<QvTrueTypeFont> font = faceFont(u"Arial");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->flags(), kFontTrueType);
  EXPECT_FALSE(font->isShxFont());
  EXPECT_EQ(font->above(), 1000.0);
  EXPECT_LT(font->below(), 0.0);
  QvFontDescriptor described;
  font->describe(described);
  EXPECT_EQ(described.typeface.toUtf8(), "Liberation Sans");

  const QvTrueTypeFont::Glyph* a = font->glyph('A');
  ASSERT_TRUE(a);
  double top = 0.0;
  for (const QvGePoint3d& p : a->points)
    top = std::max(top, p.y);
  EXPECT_NEAR(top, 1000.0, 1e-9);
  // "A" is one shell with the hole of its bar, "O" one shell with a hole, "i" two shells.
  EXPECT_EQ(loopsAndHoles(a->faceList), std::make_pair(1, 1));
  EXPECT_EQ(loopsAndHoles(font->glyph('O')->faceList), std::make_pair(1, 1));
  EXPECT_EQ(loopsAndHoles(font->glyph('i')->faceList), std::make_pair(2, 0));
  EXPECT_EQ(loopsAndHoles(font->glyph('B')->faceList), std::make_pair(1, 2));

  // A space draws no shell and moves on.
  RecordingGeometry geometry;
  QvGePoint2d advance;
  EXPECT_EQ(font->drawCharacter(' ', advance, geometry, QvCharacterDrawParams()), eOk);
  EXPECT_EQ(geometry.size(), 0u);
  EXPECT_GT(advance.x, 0.0);
  EXPECT_EQ(font->drawCharacter('O', advance, geometry, QvCharacterDrawParams()), eOk);
  EXPECT_EQ(geometry.kinds(), "shell");
  std::vector<std::uint16_t> codes;
  EXPECT_EQ(font->availableChars(codes), 0);
  EXPECT_TRUE(codes.empty());
}

TEST(QvTrueTypeFont, CjkFaceDrawsChineseCharacters)
{
  const QvSmartPtr<QvTrueTypeFont> font = faceFont(u"WenQuanYi Micro Hei");
  ASSERT_TRUE(font);
  const QvTrueTypeFont::Glyph* middle = font->glyph(0x4E2D);
  ASSERT_TRUE(middle);
  EXPECT_GE(loopsAndHoles(middle->faceList).first, 1);
}
