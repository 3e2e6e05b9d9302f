#include "database/graphics/QvGiContextForDbDatabase.h"
#include "fonts/QvTrueTypeFont.h"
#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    ASSERT_TRUE(face->createFont(QvString(), descriptor));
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
    draw(none, [&](const QvGePoint2d& low, const QvGePoint2d& high) {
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
      draw(one, [&](const QvGePoint2d&, const QvGePoint2d&) { return asked++ == k; });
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
