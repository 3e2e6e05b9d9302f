#include "database/graphics/QvGiContextForDbDatabase.h"
#include "fonts/QvTrueTypeFont.h"
#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The glyphs of a face's text placed without being drawn: each one's box is the box of
// what it draws when drawn, and only the glyphs wanted are drawn, as they draw in the
// whole text.

namespace {

struct Box
{
  QvGePoint2d low;
  QvGePoint2d high;
};

} // namespace

TEST(WantedGlyphsTest, EachGlyphIsBoxedAsItDrawsAndOnlyTheWantedOnesDraw)
{
  const struct
  {
    const char16_t* family;
    const char16_t* text;
  } cases[] = {
      {u"Arial", u"Tg Oj"},
      // Right to left, placed as a whole by the face.
      {u"DejaVu Sans", u"\u05E9\u05DC\u05D5\u05DD \u05E2"},
  };
  // A slanted plane, so that the boxes are found in the text's own coordinates.
  const QvGePoint3d position(5, 7, 0);
  const QvGeVector3d u(2, 0, 0), v(0.5, 3, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.text).toUtf8());
    QvFontDescriptor descriptor;
    descriptor.typeface = QvString(c.family);
    const QvSmartPtr<QvTrueTypeFont> face = QvRxObjectImpl<QvTrueTypeFont>::createObject();
    ASSERT_EQ(face->createFont(QvString(), descriptor), eOk);
    QvGiTextStyle style;
    style.font = face;
    style.markFontsLoaded(true);
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    const auto length = std::int32_t(std::char_traits<char16_t>::length(c.text));
    const auto draw = [&](QvGiConveyorGeometry& target, const QvGiContext::GlyphWanted& wanted) {
      ASSERT_TRUE(context.wantedGlyphsToGeometry(target, position, u, v, c.text, length, true, style, nullptr, wanted));
    };

    RecordingGeometry everyGlyph;
    context.textToGeometry(everyGlyph, position, u, v, c.text, length, true, style, nullptr);
    std::vector<Box> boxes;
    RecordingGeometry none;
    draw(none, [&](const QvGePoint2d& low, const QvGePoint2d& high, bool) {
      boxes.push_back({low, high});
      return false;
    });
    EXPECT_TRUE(none.primitives().empty());
    ASSERT_EQ(boxes.size(), std::size_t(length));

    std::size_t drawn = 0;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      SCOPED_TRACE(k);
      RecordingGeometry one;
      std::size_t asked = 0;
      draw(one, [&](const QvGePoint2d&, const QvGePoint2d&, bool) { return asked++ == k; });
      drawn += one.size();
      const Box& box = boxes[k];
      if (box.low.x > box.high.x) {
        EXPECT_EQ(one.size(), 0u);
        continue;
      }
      ASSERT_GT(one.size(), 0u);
      // The box of the glyph's points in the text's plane: p = position + x u + y v.
      QvGePoint2d low(1e300, 1e300), high(-1e300, -1e300);
      for (const RecordedPrimitive& primitive : one.primitives())
        for (const QvGePoint3d& p : primitive.points) {
          const double y = (p.y - position.y) / v.y;
          const double x = (p.x - position.x - y * v.x) / u.x;
          low = QvGePoint2d(std::min(low.x, x), std::min(low.y, y));
          high = QvGePoint2d(std::max(high.x, x), std::max(high.y, y));
        }
      EXPECT_NEAR(low.x, box.low.x, 1e-9);
      EXPECT_NEAR(low.y, box.low.y, 1e-9);
      EXPECT_NEAR(high.x, box.high.x, 1e-9);
      EXPECT_NEAR(high.y, box.high.y, 1e-9);
    }
    // Glyph by glyph, the text draws all it draws whole.
    EXPECT_EQ(drawn, everyGlyph.size());
  }
}

TEST(WantedGlyphsTest, ALongTextOffersRunsOfItsGlyphsThatHoldTheirBoxesAndDrawsAsWhole)
{
  const QvSmartPtr<QvTrueTypeFont> face = QvRxObjectImpl<QvTrueTypeFont>::createObject();
  QvFontDescriptor descriptor;
  descriptor.typeface = QvString(u"Arial");
  ASSERT_EQ(face->createFont(QvString(), descriptor), eOk);
  QvGiTextStyle style;
  style.font = face;
  style.markFontsLoaded(true);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  // Bars among blanks; a run wholly of blanks draws nothing and has an empty box.
  std::u16string text;
  while (text.size() < QvGiContextForDbDatabase::kLongText + 700)
    text += text.size() % 4096 < 2048 ? u"      l." : u"        ";
  const auto length = std::int32_t(text.size());
  const QvGePoint3d position(3, 4, 0);
  const QvGeVector3d u(0.5, 0, 0), v(0, 2, 0);
  RecordingGeometry everyGlyph;
  context.textToGeometry(everyGlyph, position, u, v, text.data(), length, true, style, nullptr);
  ASSERT_GT(everyGlyph.size(), 0u);

  const auto samePoints = [](const RecordingGeometry& a, const RecordingGeometry& b) {
    if (a.size() != b.size())
      return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!std::equal(a[i].points.begin(), a[i].points.end(), b[i].points.begin(), b[i].points.end(),
                      [](const QvGePoint3d& p, const QvGePoint3d& q) { return p.x == q.x && p.y == q.y; }))
        return false;
    return true;
  };
  // Made on the first walk and kept: every run opened, every glyph wanted, the text
  // draws what it draws whole, glyph for glyph; each glyph's box lies in its run's.
  for (int walk = 0; walk < 2; ++walk) {
    SCOPED_TRACE(walk);
    RecordingGeometry all;
    std::size_t runs = 0, emptyRuns = 0, glyphs = 0, outside = 0;
    Box run;
    ASSERT_TRUE(context.wantedGlyphsToGeometry(
        all, position, u, v, text.data(), length, true, style, nullptr,
        [&](const QvGePoint2d& low, const QvGePoint2d& high, bool isRun) {
          if (isRun) {
            ++runs;
            emptyRuns += low.x > high.x;
            run = {low, high};
            return true;
          }
          ++glyphs;
          outside += low.x <= high.x && (low.x < run.low.x || low.y < run.low.y || high.x > run.high.x ||
                                         high.y > run.high.y);
          return true;
        }));
    EXPECT_EQ(runs, (text.size() + QvGiContextForDbDatabase::kGlyphsInARun - 1) /
                        QvGiContextForDbDatabase::kGlyphsInARun);
    EXPECT_GT(emptyRuns, 0u);
    EXPECT_EQ(glyphs, text.size());
    EXPECT_EQ(outside, 0u);
    EXPECT_TRUE(samePoints(all, everyGlyph));
  }
  // Measured from its runs, its box is that of all it draws.
  QvGePoint2d low(1e300, 1e300), high(-1e300, -1e300);
  for (const RecordedPrimitive& primitive : everyGlyph.primitives())
    for (const QvGePoint3d& p : primitive.points) {
      const QvGePoint2d q((p.x - position.x) / u.x, (p.y - position.y) / v.y);
      low = QvGePoint2d(std::min(low.x, q.x), std::min(low.y, q.y));
      high = QvGePoint2d(std::max(high.x, q.x), std::max(high.y, q.y));
    }
  QvGePoint3d minimum, maximum;
  context.measureTextExtents(style, text.data(), length, true, false, minimum, maximum, nullptr);
  EXPECT_NEAR(minimum.x, low.x * style.textSize, 1e-9);
  EXPECT_NEAR(minimum.y, low.y * style.textSize, 1e-9);
  EXPECT_NEAR(maximum.x, high.x * style.textSize, 1e-9);
  EXPECT_NEAR(maximum.y, high.y * style.textSize, 1e-9);

  // Runs passed over ask nothing of their glyphs and draw none of them.
  RecordingGeometry none;
  std::size_t asked = 0;
  ASSERT_TRUE(context.wantedGlyphsToGeometry(none, position, u, v, text.data(), length, true, style, nullptr,
                                             [&](const QvGePoint2d&, const QvGePoint2d&, bool isRun) {
                                               asked += !isRun;
                                               return false;
                                             }));
  EXPECT_EQ(asked, 0u);
  EXPECT_EQ(none.size(), 0u);
}
