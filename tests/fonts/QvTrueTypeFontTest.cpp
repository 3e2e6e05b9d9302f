#include "fonts/QvFontFlags.h"
#include "fonts/QvTrueTypeFont.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/RecordingGeometry.h"
#include "fonts/ShapingReference.h"
#include "runtime/QvRuntimeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// Faces found through fontconfig: the metric stand-ins of fonts-liberation2, the CJK
// face of fonts-wqy-microhei, and the Arabic and Hebrew of fonts-dejavu-core and the
// Devanagari of fonts-lohit-deva.

namespace {

QvSmartPtr<QvTrueTypeFont> faceFont(const char16_t* family)
{
  QvFontDescriptor descriptor;
  descriptor.typeface = QvString(family);
  QvSmartPtr<QvTrueTypeFont> font = QvRxObjectImpl<QvTrueTypeFont>::createObject();
  return font->createFont(QvString(), descriptor) == eOk ? font : QvSmartPtr<QvTrueTypeFont>();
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

// A world draw that gathers extents.
class ExtentsDraw : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  int regenKind() const override { return kGiForExtents; }
};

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
  QvFontDescriptor missing;
  missing.typeface = QvString(u"No Such Family Here");
  EXPECT_EQ(QvRxObjectImpl<QvTrueTypeFont>::createObject()->createFont(QvString(), missing), eFreetypeFontError);
}

TEST(QvTrueTypeFont, ScoreLinesComeFromAGlyphMadeAlreadyAndRunToTheNextOrigin)
{
  const QvSmartPtr<QvTrueTypeFont> arial = faceFont(u"Arial");
  ASSERT_TRUE(arial);
  QvCharacterDrawParams params;
  params.tracking = 1.5;
  QvGePoint2d advance(-1, -1);
  QvGePoint3d over[2] = {{7, 7, 7}, {7, 7, 7}};
  QvGePoint3d under[2] = {{7, 7, 7}, {7, 7, 7}};
  // Not drawn yet: nothing is written.
  arial->scoreLines('H', advance, over, under, params);
  EXPECT_TRUE(advance.coincides(QvGePoint2d(-1, -1)));
  EXPECT_EQ(over[1].x, 7);
  // Drawn with both lines asked: the lines scoreLines gives are those drawn.
  params.flags = kCharUnderline | kCharOverline;
  RecordingGeometry drawn;
  QvGePoint2d drawnAdvance;
  ASSERT_EQ(arial->drawCharacter('H', drawnAdvance, drawn, params), eOk);
  ASSERT_GE(drawn.size(), 2u);
  const RecordedPrimitive& underline = drawn[drawn.size() - 2];
  const RecordedPrimitive& overline = drawn[drawn.size() - 1];
  params.flags = 0;
  arial->scoreLines('H', advance, over, under, params);
  EXPECT_TRUE(advance.coincides(drawnAdvance));
  EXPECT_NEAR(advance.x, arial->glyph('H')->advance.x + 0.5 * arial->averageWidth(), 1e-9);
  for (int end = 0; end < 2; ++end) {
    EXPECT_TRUE(QvGePoint3d(under[end].x, under[end].y, 0).coincides(underline.points[std::size_t(end)]));
    EXPECT_TRUE(QvGePoint3d(over[end].x, over[end].y, 0).coincides(overline.points[std::size_t(end)]));
    EXPECT_EQ(under[end].z, 7);
  }
  EXPECT_EQ(under[0].y, arial->below());
  EXPECT_EQ(over[1].x, advance.x);
  // Null lines still give the advance.
  advance = QvGePoint2d();
  arial->scoreLines('H', advance, nullptr, nullptr, params);
  EXPECT_TRUE(advance.coincides(drawnAdvance));
}

TEST(QvTrueTypeFont, FontDataGivesTheFacesTableBytes)
{
  const QvSmartPtr<QvTrueTypeFont> arial = faceFont(u"Arial");
  ASSERT_TRUE(arial);
  const auto tableName = [](const char* tag) {
    return std::uint32_t(std::uint8_t(tag[0])) | std::uint32_t(std::uint8_t(tag[1])) << 8 |
           std::uint32_t(std::uint8_t(tag[2])) << 16 | std::uint32_t(std::uint8_t(tag[3])) << 24;
  };
  // The font header is 54 bytes; its magic number stands at 12.
  EXPECT_EQ(arial->fontData(tableName("head"), 0, nullptr, 0), 54);
  EXPECT_EQ(arial->fontData(tableName("head"), 50, nullptr, 0), 4);
  std::uint8_t magic[8] = {};
  EXPECT_EQ(arial->fontData(tableName("head"), 12, magic, 4), 4);
  EXPECT_EQ(std::vector<std::uint8_t>(magic, magic + 4), (std::vector<std::uint8_t>{0x5F, 0x0F, 0x3C, 0xF5}));
  // Past the table's end only what is there.
  EXPECT_EQ(arial->fontData(tableName("head"), 50, magic, 8), 4);
  EXPECT_EQ(arial->fontData(tableName("head"), 55, nullptr, 0), -1);
  EXPECT_EQ(arial->fontData(tableName("zzzz"), 0, nullptr, 0), -1);
  // The whole file.
  EXPECT_GT(arial->fontData(0, 0, nullptr, 0), 54);
  EXPECT_EQ(QvRxObjectImpl<QvTrueTypeFont>::createObject()->fontData(tableName("head"), 0, nullptr, 0), -1);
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
  ASSERT_EQ(geometry.kinds(), "shell");
  // Its one face looks along the text's normal.
  ASSERT_EQ(geometry[0].faceNormals.size(), 1u);
  EXPECT_EQ(geometry[0].faceNormals[0], QvGeVector3d::zAxisVector);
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

TEST(QvTrueTypeFont, SlantAndWeightAFamilyLacksAreMadeFromItsRegularFace)
{
  constexpr std::uint32_t kItalic = 1u << 24;
  constexpr std::uint32_t kBold = 1u << 25;
  const struct
  {
    const char16_t* family;
    std::uint32_t flags;
    bool slanted;
    bool outlined;
  } cases[] = {
      {u"WenQuanYi Micro Hei", kItalic, true, false},
      {u"WenQuanYi Micro Hei", kBold, false, true},
      {u"WenQuanYi Micro Hei", kBold | kItalic, true, true},
      // The family has its own faces of every weight and slant.
      {u"Liberation Sans", kItalic, false, false},
      {u"Liberation Sans", kBold | kItalic, false, false},
  };
  const double slant = std::tan(20.0 / 180.0 * 3.141592653589793);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << QvString(c.family).toUtf8() << " flags " << c.flags);
    QvFontDescriptor asked;
    asked.typeface = QvString(c.family);
    asked.flags = c.flags;
    const QvSmartPtr<QvTrueTypeFont> font = QvRxObjectImpl<QvTrueTypeFont>::createObject();
    ASSERT_EQ(font->createFont(QvString(), asked), eOk);
    // The same file read without asking for a weight or slant.
    const QvSmartPtr<QvTrueTypeFont> plain = QvRxObjectImpl<QvTrueTypeFont>::createObject();
    ASSERT_EQ(plain->createFont(trueTypeFileOfFace(QvString(c.family), c.flags & kBold, c.flags & kItalic),
                                QvFontDescriptor()),
              eOk);

    const QvTrueTypeFont::Glyph* made = font->glyph('A');
    const QvTrueTypeFont::Glyph* upright = plain->glyph('A');
    ASSERT_TRUE(made && upright);
    EXPECT_EQ(made->advance.x, upright->advance.x);
    EXPECT_EQ(made->advance.y, upright->advance.y);
    ASSERT_EQ(made->points.size(), upright->points.size());
    for (std::size_t i = 0; i < made->points.size(); ++i) {
      const QvGePoint3d& p = upright->points[i];
      EXPECT_EQ(made->points[i].y, p.y);
      EXPECT_NEAR(made->points[i].x, p.x + (c.slanted ? p.y * slant : 0.0), 1e-9);
    }

    // A made-up weight draws each contour as an outline after the shell.
    RecordingGeometry geometry;
    QvGePoint2d advance;
    font->drawCharacter('A', advance, geometry, QvCharacterDrawParams());
    ASSERT_EQ(made->contourSizes.size(), 2u);
    EXPECT_EQ(geometry.kinds(), c.outlined ? "shell,polyline,polyline" : "shell");
    if (!c.outlined)
      continue;
    const std::vector<QvGePoint3d>& outline = geometry[2].points;
    ASSERT_EQ(outline.size(), std::size_t(made->contourSizes[1]));
    for (std::size_t i = 0; i < outline.size(); ++i)
      EXPECT_EQ(outline[i].x, made->points[std::size_t(made->contourSizes[0]) + i].x);
  }
}

TEST(QvTrueTypeFont, MetricsAreThoseTheFaceDeclares)
{
  // From the OS/2 tables of fonts-liberation2: the average width, and the leading of the
  // Windows cell above the em of 2048; capital A stands 1409 (Sans) and 1349 (Mono) high.
  const struct
  {
    const char16_t* family;
    double averageWidth;
    double internalLeading;
  } cases[] = {
      {u"Liberation Sans", 1187.0 * 1000.0 / 1409.0, (1854.0 + 434.0 - 2048.0) * 1000.0 / 1409.0},
      {u"Liberation Mono", 1229.0 * 1000.0 / 1349.0, (1705.0 + 615.0 - 2048.0) * 1000.0 / 1349.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.family).toUtf8());
    const QvSmartPtr<QvTrueTypeFont> font = faceFont(c.family);
    ASSERT_TRUE(font);
    EXPECT_NEAR(font->averageWidth(), c.averageWidth, 1e-9);
    EXPECT_NEAR(font->internalLeading(), c.internalLeading, 1e-9);
  }
  // In the monospaced face every advance is the average width, and tracking adds its
  // share of that width to each.
  const QvSmartPtr<QvTrueTypeFont> mono = faceFont(u"Liberation Mono");
  RecordingGeometry geometry;
  QvGePoint2d advance;
  QvCharacterDrawParams tracked;
  tracked.tracking = 1.5;
  ASSERT_EQ(mono->drawCharacter('M', advance, geometry, tracked), eOk);
  EXPECT_NEAR(advance.x, 1.5 * mono->averageWidth(), 1e-9);
}

TEST(QvTrueTypeFont, LanguageInfoTellsTheScriptsTheFaceWritesThatNeedPlacing)
{
  using F = QvTrueTypeFont;
  const struct
  {
    const char16_t* family;
    std::uint32_t bits; // of reorder and glyph shape
  } cases[] = {
      {u"DejaVu Sans", F::kLanguageReorder | F::kLanguageGlyphShape},
      {u"Lohit Devanagari", F::kLanguageReorder | F::kLanguageGlyphShape},
      // Hebrew is written right to left, its letters keep their shapes.
      {u"Liberation Sans", F::kLanguageReorder},
      {u"WenQuanYi Micro Hei", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.family).toUtf8());
    const QvSmartPtr<QvTrueTypeFont> font = faceFont(c.family);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->languageInfo() & (F::kLanguageReorder | F::kLanguageGlyphShape), c.bits);
    EXPECT_EQ(font->needsReordering(), c.bits != 0);
  }
  EXPECT_TRUE((faceFont(u"DejaVu Sans")->languageInfo() & F::kLanguageLigate) != 0);

  const struct
  {
    std::u16string text;
    bool placed;
  } texts[] = {
      {u"Latin, \u00E9t\u00E9, \u0394\u0436 and \u4E2D\u6587", false},
      {u"\u05E9\u05DC\u05D5\u05DD", true},
      {u"x \u0633", true},
      {u"\u0915\u094D\u0937", true},
      {u"\u0E01", true},
      {u"a\u200Fb", true},
      {u"\uFEF5", true},
      {u"\xD83D", true},
  };
  for (const auto& t : texts)
    EXPECT_EQ(QvTrueTypeFont::scriptsNeedPlacing(t.text.data(), t.text.size()), t.placed) << t.placed;
}

// Each text placed by its face gives, in the same order, the glyphs and advances that
// HarfBuzz gives when it reads the face file on its own: for right-to-left text the visual
// order it gives, or that of the text written in visual order by hand.
TEST(QvTrueTypeFont, PlacedGlyphsAreThoseHarfBuzzGivesInVisualOrder)
{
  const std::u16string arabic = u"\u0633\u0644\u0627\u0645";  // salam
  const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD";  // shalom
  const std::u16string visualHebrew = u"\u05DD\u05D5\u05DC\u05E9";
  const std::u16string cluster = u"\u0915\u094D\u0937\u093F"; // ksha with the vowel sign i
  const struct
  {
    const char16_t* family;
    std::u16string text;
    // Shaped one after another, each in its own direction (none: the script's).
    std::vector<std::pair<std::u16string, hb_direction_t>> reference;
  } cases[] = {
      {u"DejaVu Sans", arabic, {{arabic, HB_DIRECTION_INVALID}}},
      {u"DejaVu Sans", hebrew, {{visualHebrew, HB_DIRECTION_LTR}}},
      {u"DejaVu Sans", hebrew + u" 123", {{u"123 " + visualHebrew, HB_DIRECTION_LTR}}},
      {u"DejaVu Sans", u"abc " + arabic, {{u"abc ", HB_DIRECTION_LTR}, {arabic, HB_DIRECTION_RTL}}},
      {u"Lohit Devanagari", cluster, {{cluster, HB_DIRECTION_INVALID}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.text.c_str()).toUtf8());
    const QvSmartPtr<QvTrueTypeFont> font = faceFont(c.family);
    ASSERT_TRUE(font);
    const std::string file = trueTypeFileOfFace(QvString(c.family), false, false).toUtf8();
    std::vector<ReferenceGlyph> expected;
    for (const auto& [part, direction] : c.reference) {
      const std::vector<ReferenceGlyph> shaped = shapeWithHarfBuzz(file, part, direction);
      expected.insert(expected.end(), shaped.begin(), shaped.end());
    }
    std::vector<QvPlacedGlyph> placed;
    font->placeCharacters(std::vector<char16_t>(c.text.begin(), c.text.end()), placed);
    ASSERT_EQ(placed.size(), expected.size());
    // Font units are the design units scaled by one factor: that of the first advance.
    const double scale = placed[0].advance.x / expected[0].xAdvance;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].index, expected[i].index) << i;
      EXPECT_NEAR(placed[i].advance.x, expected[i].xAdvance * scale, 1e-9) << i;
      EXPECT_NEAR(placed[i].offset.x, expected[i].xOffset * scale, 1e-9) << i;
      EXPECT_NEAR(placed[i].offset.y, expected[i].yOffset * scale, 1e-9) << i;
    }
  }
  // Joined and clustered: lam and alef make one ligature, seen its initial form; the
  // meem, after an alef that joins only before it, stands alone.
  const std::string dejaVuFile = trueTypeFileOfFace(QvString(u"DejaVu Sans"), false, false).toUtf8();
  const auto alone = [&](std::size_t i) { return shapeWithHarfBuzz(dejaVuFile, arabic.substr(i, 1))[0].index; };
  std::vector<QvPlacedGlyph> placed;
  faceFont(u"DejaVu Sans")->placeCharacters(std::vector<char16_t>(arabic.begin(), arabic.end()), placed);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].index, alone(3));
  EXPECT_NE(placed[1].index, alone(1));
  EXPECT_NE(placed[1].index, alone(2));
  EXPECT_NE(placed[2].index, alone(0));
  faceFont(u"Lohit Devanagari")->placeCharacters(std::vector<char16_t>(cluster.begin(), cluster.end()), placed);
  EXPECT_LT(placed.size(), cluster.size());
}

// Text no writer means draws what it can.
TEST(QvTrueTypeFont, PlacingBadTextGivesAGlyphForEachCharacterItCan)
{
  const QvSmartPtr<QvTrueTypeFont> font = faceFont(u"DejaVu Sans");
  ASSERT_TRUE(font);
  for (const std::u16string& text : hostileLines()) {
    std::vector<QvPlacedGlyph> placed;
    font->placeCharacters(std::vector<char16_t>(text.begin(), text.end()), placed);
    EXPECT_FALSE(placed.empty());
    for (const QvPlacedGlyph& glyph : placed)
      ASSERT_LT(std::size_t(glyph.cluster), text.size());
  }
}

TEST(QvTrueTypeFont, ACharactersBoxAndAdvanceAreThoseOfWhatItDraws)
{
  QvFontDescriptor bold;
  bold.typeface = QvString(u"WenQuanYi Micro Hei");
  bold.flags = 1u << 25;
  const QvSmartPtr<QvTrueTypeFont> outlined = QvRxObjectImpl<QvTrueTypeFont>::createObject();
  ASSERT_EQ(outlined->createFont(QvString(), bold), eOk);
  const QvSmartPtr<QvTrueTypeFont> arial = faceFont(u"Arial");
  ASSERT_TRUE(arial);
  QvCharacterDrawParams underlined;
  underlined.flags = kCharUnderline;
  QvCharacterDrawParams tracked;
  tracked.tracking = 1.5;
  const struct
  {
    QvTrueTypeFont* font;
    char16_t code;
    QvCharacterDrawParams params;
  } cases[] = {
      {arial.get(), u'T', {}},        {arial.get(), u'g', tracked},  {arial.get(), u'O', underlined},
      {arial.get(), u' ', {}},        {arial.get(), u' ', underlined}, {arial.get(), 0x4E2D, {}},
      {outlined.get(), u'A', {}},     {outlined.get(), 0x4E2D, underlined},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code) << " flags " << int(c.params.flags));
    // The box of every point drawn, found the long way.
    RecordingGeometry geometry;
    QvGePoint2d drawnAdvance;
    c.font->drawCharacter(c.code, drawnAdvance, geometry, c.params);
    QvGePoint2d low(1e300, 1e300);
    QvGePoint2d high(-1e300, -1e300);
    for (const RecordedPrimitive& primitive : geometry.primitives())
      for (const QvGePoint3d& p : primitive.points) {
        low = QvGePoint2d(std::min(low.x, p.x), std::min(low.y, p.y));
        high = QvGePoint2d(std::max(high.x, p.x), std::max(high.y, p.y));
      }
    QvGePoint2d advance, boxLow, boxHigh;
    ASSERT_TRUE(c.font->characterBox(c.code, advance, c.params, boxLow, boxHigh));
    EXPECT_EQ(advance.x, drawnAdvance.x);
    EXPECT_EQ(advance.y, drawnAdvance.y);
    EXPECT_EQ(boxLow.x <= boxHigh.x, !geometry.primitives().empty());
    if (geometry.primitives().empty())
      continue;
    EXPECT_EQ(boxLow.x, low.x);
    EXPECT_EQ(boxLow.y, low.y);
    EXPECT_EQ(boxHigh.x, high.x);
    EXPECT_EQ(boxHigh.y, high.y);
  }
}

// The vectorizer makes its stages through the graphics interface module.
using TrueTypeExtentsTest = RuntimeTest;

TEST_F(TrueTypeExtentsTest, ForExtentsAGlyphGivesItsBoxAndHowFarALineAboveOrBelowReaches)
{
  const QvSmartPtr<QvTrueTypeFont> font = faceFont(u"Arial");
  ASSERT_TRUE(font);
  ExtentsDraw draw;
  RecordingGeometry sink;
  draw.outputPort().setTarget(sink);
  sink.setContext(&draw);
  const QvTrueTypeFont::Glyph* a = font->glyph('A');
  const QvTrueTypeFont::Glyph* space = font->glyph(' ');
  ASSERT_TRUE(a && space);
  const QvGePoint2d spaceEnd = space->advance;
  const struct
  {
    char16_t code;
    std::uint8_t flags;
    std::vector<QvGePoint3d> points;
  } cases[] = {
      {'A', 0, {{a->low.x, a->low.y, 0}, {a->high.x, a->high.y, 0}}},
      {'A', kCharUnderline,
       {{a->low.x, a->low.y, 0}, {a->high.x, a->high.y, 0}, {a->low.x, a->low.y, 0}, {a->low.x, font->below(), 0}}},
      // The line above wins and reaches past the top of the capital.
      {'A', kCharUnderline | kCharOverline,
       {{a->low.x, a->low.y, 0}, {a->high.x, a->high.y, 0}, {a->low.x, a->low.y, 0}, {a->low.x, 1200.0, 0}}},
      // A blank spans its advance.
      {' ', 0, {{0, 0, 0}, {spaceEnd.x, spaceEnd.y, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << char(c.code) << " flags " << int(c.flags));
    sink.clear();
    QvCharacterDrawParams params;
    params.flags = c.flags;
    QvGePoint2d advance;
    ASSERT_EQ(font->drawCharacterToDraw(c.code, advance, draw, params), eOk);
    EXPECT_TRUE(advance.coincides(font->glyph(c.code)->advance));
    std::vector<QvGePoint3d> points;
    for (const RecordedPrimitive& primitive : sink.primitives()) {
      EXPECT_EQ(primitive.points.size(), 2u);
      points.insert(points.end(), primitive.points.begin(), primitive.points.end());
    }
    ASSERT_EQ(points.size(), c.points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
      EXPECT_TRUE(points[i].coincides(c.points[i])) << i;
  }
}
