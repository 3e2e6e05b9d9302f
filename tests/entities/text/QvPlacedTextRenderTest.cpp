#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "fonts/QvTrueTypeFont.h"
#include "fonts/ShapingReference.h"
#include "TextDrawingSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

// Text of right-to-left, joining and cluster-forming scripts drawn by the bitmap device
// in the faces of fonts-dejavu-core and fonts-lohit-deva, against the glyphs HarfBuzz
// places when it reads the face file on its own, rasterised by FreeType.

namespace {

const std::u16string kArabic = u"\u0633\u0644\u0627\u0645";        // salam
const std::u16string kHebrew = u"\u05E9\u05DC\u05D5\u05DD";        // shalom
const std::u16string kVisualHebrew = u"\u05DD\u05D5\u05DC\u05E9";  // the same, left to right
const std::u16string kDevanagari = u"\u0915\u094D\u0937\u093F";    // ksha with the vowel sign i

constexpr double kTextHeight = 10.0;

// A face file read by FreeType apart from the fonts under test.
class ReferenceFace
{
public:
  explicit ReferenceFace(const std::string& file)
  {
    FT_Init_FreeType(&m_library);
    if (FT_New_Face(m_library, file.c_str(), 0, &m_face) != 0)
      m_face = nullptr;
  }
  ~ReferenceFace()
  {
    if (m_face)
      FT_Done_Face(m_face);
    FT_Done_FreeType(m_library);
  }
  ReferenceFace(const ReferenceFace&) = delete;
  ReferenceFace& operator=(const ReferenceFace&) = delete;

  bool valid() const { return m_face != nullptr; }
  // Drawing units per design unit for text of the height: the text height is that of
  // the capital A.
  double unitScale(double textHeight) const
  {
    FT_Load_Char(m_face, 'A', FT_LOAD_NO_SCALE);
    return textHeight / double(m_face->glyph->metrics.horiBearingY);
  }
  // The glyphs rasterised left to right from the pen's start, k pixels per design unit:
  // each pixel covered at least half, top-down rows of the width.
  std::vector<bool> ink(const std::vector<ReferenceGlyph>& glyphs, double k, const QvGePoint2d& start, int width,
                        int height) const
  {
    std::vector<unsigned char> gray(std::size_t(width * height), 0);
    FT_Bitmap target{};
    target.rows = unsigned(height);
    target.width = unsigned(width);
    target.pitch = width;
    target.buffer = gray.data();
    target.num_grays = 256;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    const FT_Fixed scale = FT_Fixed(std::lround(k * 64.0 * 65536.0));
    const FT_Matrix matrix{scale, 0, 0, scale};
    double pen = 0.0;
    std::vector<unsigned char> coverage(gray.size());
    for (const ReferenceGlyph& glyph : glyphs) {
      if (FT_Load_Glyph(m_face, glyph.index, FT_LOAD_NO_SCALE) == 0 &&
          m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &m_face->glyph->outline;
        FT_Outline_Transform(outline, &matrix);
        // The bitmap's rows count up from its lower edge.
        FT_Outline_Translate(outline, FT_Pos(std::lround((start.x + (pen + glyph.xOffset) * k) * 64.0)),
                             FT_Pos(std::lround((height - start.y + glyph.yOffset * k) * 64.0)));
        std::fill(coverage.begin(), coverage.end(), 0);
        target.buffer = coverage.data();
        FT_Outline_Get_Bitmap(m_library, outline, &target);
        for (std::size_t i = 0; i < gray.size(); ++i)
          gray[i] = std::max(gray[i], coverage[i]);
      }
      pen += glyph.xAdvance;
    }
    std::vector<bool> set(gray.size());
    for (std::size_t i = 0; i < gray.size(); ++i)
      set[i] = gray[i] >= 128;
    return set;
  }

private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

// The corners of the pixels set: left, top, right, bottom.
std::array<int, 4> inkBox(const std::vector<bool>& set, int width)
{
  std::array<int, 4> box{INT32_MAX, INT32_MAX, -1, -1};
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (!set[i])
      continue;
    const int x = int(i % std::size_t(width));
    const int y = int(i / std::size_t(width));
    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  }
  return box;
}

// The share of pixels set in only one of the pictures among those set in either, with
// the reference laid over the drawing by the ink boxes' upper left corners, give or take
// two pixels, where it fits best.
double mismatch(const Rendering& drawn, const std::vector<bool>& reference)
{
  const std::array<int, 4> mine = inkBox(drawn.drawn, drawn.width);
  const std::array<int, 4> theirs = inkBox(reference, drawn.width);
  double best = 1.0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int sx = mine[0] - theirs[0] + dx;
      const int sy = mine[1] - theirs[1] + dy;
      int either = 0;
      int one = 0;
      for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
          const int rx = x - sx;
          const int ry = y - sy;
          const bool ref = rx >= 0 && ry >= 0 && rx < drawn.width && ry < drawn.height &&
                           reference[std::size_t(ry * drawn.width + rx)];
          const bool ours = drawn.at(x, y);
          either += ref || ours;
          one += ref != ours;
        }
      }
      if (either > 0)
        best = std::min(best, double(one) / either);
    }
  }
  return best;
}

class PlacedTextRenderTest : public TextDrawingTest
{
protected:
  // A text style of the family in the drawing.
  QvDbObjectId faceStyle(const char16_t* name, const char16_t* family)
  {
    QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::makeObject();
    style->setName(name);
    style->setFont(QvString(family), false, false, 0, 0);
    const QvSmartPtr<QvDbSymbolTable> styles(drawing->textStyleTableId().openObjectOrThrow(kForWrite));
    return styles->add(style.get());
  }
  QvSmartPtr<QvDbText> newText(const std::u16string& contents, const QvDbObjectId& style)
  {
    QvSmartPtr<QvDbText> text = QvDbText::instantiate();
    text->putTextStyle(style);
    text->putHeight(kTextHeight);
    text->putTextString(QvString(contents.c_str()));
    addToModelSpace(text.get());
    return text;
  }
};

std::string fileOfFamily(const char16_t* family)
{
  return trueTypeFileOfFace(QvString(family), false, false).toUtf8();
}

} // namespace

// Each text draws the glyphs HarfBuzz places for it, in the order it gives: the Arabic
// word joined and right to left, the Hebrew word right to left, digits after Hebrew left
// of it and in their own order, the Devanagari cluster as its conjunct with the vowel
// sign before it; in single-line text and in an MText line whose face a format code
// names. Drawn in stored order, letter by letter, the pictures differ by far more.
TEST_F(PlacedTextRenderTest, TextsDrawTheGlyphsHarfBuzzPlacesInItsOrder)
{
  const struct
  {
    const char* what;
    const char16_t* family;
    std::u16string text;
    bool mtext;
    std::vector<std::pair<std::u16string, hb_direction_t>> reference;
  } cases[] = {
      {"arabic", u"DejaVu Sans", kArabic, false, {{kArabic, HB_DIRECTION_INVALID}}},
      {"hebrew", u"DejaVu Sans", kHebrew, false, {{kVisualHebrew, HB_DIRECTION_LTR}}},
      {"hebrew and digits", u"DejaVu Sans", kHebrew + u" 123", false, {{u"123 " + kVisualHebrew, HB_DIRECTION_LTR}}},
      {"devanagari", u"Lohit Devanagari", kDevanagari, false, {{kDevanagari, HB_DIRECTION_INVALID}}},
      {"mtext", u"DejaVu Sans", u"{\\fDejaVu Sans|b0|i0|c0|p34;" + kHebrew + u" 123}", true,
       {{u"123 " + kVisualHebrew, HB_DIRECTION_LTR}}},
  };
  const QvDbObjectId dejaVu = faceStyle(u"DEJAVU", u"DejaVu Sans");
  const QvDbObjectId lohit = faceStyle(u"LOHIT", u"Lohit Devanagari");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = fileOfFamily(c.family);
    ReferenceFace face(file);
    ASSERT_TRUE(face.valid()) << file;
    std::vector<ReferenceGlyph> glyphs;
    for (const auto& [part, direction] : c.reference) {
      const std::vector<ReferenceGlyph> shaped = shapeWithHarfBuzz(file, part, direction);
      glyphs.insert(glyphs.end(), shaped.begin(), shaped.end());
    }
    QvSmartPtr<QvDbEntity> entity;
    if (c.mtext) {
      QvSmartPtr<QvDbMText> mtext = QvDbMText::makeObject();
      mtext->putTextHeight(kTextHeight);
      mtext->putContents(QvString(c.text.c_str()));
      addToModelSpace(mtext.get());
      entity = mtext;
    } else {
      entity = newText(c.text, c.family == std::u16string(u"DejaVu Sans") ? dejaVu : lohit);
    }
    const Rendering drawn = render(entity.get());
    const std::vector<bool> reference =
        face.ink(glyphs, face.unitScale(kTextHeight) * drawn.scale, QvGePoint2d(20, 80), drawn.width, drawn.height);
    // Edges differ by under a fifth of the ink; other glyphs or orders by three quarters.
    EXPECT_LT(mismatch(drawn, reference), 0.25);
  }
}

// Right-justified text ends its shaped advance at the alignment point: the Arabic word
// starts as far left as HarfBuzz's advances of its joined glyphs reach.
TEST_F(PlacedTextRenderTest, JustifiedTextFollowsTheShapedAdvances)
{
  const std::string file = fileOfFamily(u"DejaVu Sans");
  ReferenceFace face(file);
  ASSERT_TRUE(face.valid());
  double advance = 0.0;
  for (const ReferenceGlyph& glyph : shapeWithHarfBuzz(file, kArabic + u" " + kArabic))
    advance += glyph.xAdvance;
  const QvSmartPtr<QvDbText> text = newText(kArabic + u" " + kArabic, faceStyle(u"DEJAVU", u"DejaVu Sans"));
  text->putHorizontalMode(2);
  text->putAlignmentPoint(QvGePoint3d(50.0, 0.0, 0.0));
  text->adjustAlignment();
  EXPECT_NEAR(50.0 - text->positionPoint().x, advance * face.unitScale(kTextHeight), 1e-6);
}

// Text no writer means draws what it can and never fails the drawing.
TEST_F(PlacedTextRenderTest, BadTextDrawsWhatItCan)
{
  const QvDbObjectId dejaVu = faceStyle(u"DEJAVU", u"DejaVu Sans");
  for (const std::u16string& contents : hostileLines()) {
    SCOPED_TRACE(contents.size());
    const QvSmartPtr<QvDbText> text = newText(contents, dejaVu);
    QvGeExtents3d extents;
    ASSERT_EQ(text->geometricExtents(extents), eOk);
    EXPECT_GT(extents.maxPoint().x, extents.minPoint().x);
    if (contents.size() < 100) {
      const Rendering drawn = render(text.get());
      EXPECT_GT(std::count(drawn.drawn.begin(), drawn.drawn.end(), true), 20);
    }
  }
}
