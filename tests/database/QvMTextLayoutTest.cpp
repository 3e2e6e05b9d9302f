#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/text/QvMTextLayout.h"
#include "fonts/QvShxFont.h"
#include "fonts/ShxFontBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

// MText laid out in the tests' monospace shape font (ShxFontBytes::monospaceFont): every
// letter and space advances exactly one text height and a letter's ink is a square of 0.8
// at the pen, so a line of letters is 0.2 narrower than its pen's travel.

namespace {

// Without the vertical mode in its header the font only runs across.
QvSmartPtr<QvShxFont> monospaceFont(bool canRunDown = true)
{
  static std::vector<std::uint8_t> down = ShxFontBytes::monospaceFont(true);
  static std::vector<std::uint8_t> across = ShxFontBytes::monospaceFont(false);
  const QvSmartPtr<QvStreamBuf> stream = ShxFontBytes::stream(canRunDown ? down : across);
  return loadShxFont(stream.get());
}

class MTextLayoutTest : public ::testing::Test
{
protected:
  QvMTextLayout layout(const char16_t* contents, double width, int attachment = 1, int spacingStyle = 2,
                       double height = 1.0, bool vertical = false, bool fields = false)
  {
    QvMTextLayoutInput in;
    in.style.putVertical(vertical);
    in.fieldsEnabled = fields;
    in.contents = contents;
    in.style.font = m_font;
    in.style.markShxFont(true);
    in.style.markFontsLoaded(true);
    in.width = width;
    in.textHeight = height;
    in.attachment = attachment;
    in.lineSpacingStyle = spacingStyle;
    return layoutMText(m_context, in);
  }

  QvString flatten(const char16_t* contents, double width)
  {
    QvMTextLayoutInput in;
    in.contents = contents;
    in.style.font = m_font;
    in.style.markShxFont(true);
    in.style.markFontsLoaded(true);
    in.width = width;
    in.textHeight = 1.0;
    return flattenMTextParagraphs(m_context, in);
  }

  QvSmartPtr<QvShxFont> m_font = monospaceFont();
  QvStaticRxObject<QvGiContextForDbDatabase> m_context;
};

// The text of every output run with its start, as "text@x,y".
std::string placed(const QvMTextLayout& layout)
{
  std::string out;
  for (const QvMTextPlacedFragment& f : layout.fragments) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "@%g,%g ", f.position.x, f.position.y);
    out += "[" + f.text.toUtf8() + "]" + buffer;
  }
  return out;
}

} // namespace

TEST_F(MTextLayoutTest, BreaksLinesAtTheReferenceWidth)
{
  const struct
  {
    const char16_t* contents;
    double width;
    const char* expected;
    double actualWidth;
  } cases[] = {
      // No width: one line per paragraph, however long.
      {u"abcd efgh ijkl", 0.0, "[abcd efgh ijkl]@0,-1 ", 13.8},
      // The break falls after the first word and its space.
      {u"abcd efgh", 8.5, "[abcd ]@0,-1 [efgh]@0,-2.66667 ", 3.8},
      // The trailing space does not count against the width.
      {u"abcd efgh", 9.0, "[abcd efgh]@0,-1 ", 8.8},
      // A width of a tenth of the height exactly does not wrap.
      {u"ab cd", 0.1, "[ab cd]@0,-1 ", 4.8},
      // A word wider than the width stays whole on a line of its own.
      {u"ab cdefgh ij", 3.0, "[ab ]@0,-1 [cdefgh ]@0,-2.66667 [ij]@0,-4.33333 ", 5.8},
      // Hard breaks; two in a row leave an empty line.
      {u"ab\\Pcd\\P\\Pe", 0.0, "[ab]@0,-1 [cd]@0,-2.66667 [e]@0,-6 ", 1.8},
      // Default tabs every four heights; tab stops; the left and first-line indents.
      {u"ab\tc", 0.0, "[ab]@0,-1 []@2,-1 [c]@4,-1 ", 4.8},
      {u"\\pxt3,10;abcde\tf", 0.0, "[abcde]@0,-1 []@5,-1 [f]@10,-1 ", 10.8},
      {u"\\pxi1,l2;ab cd", 4.5, "[ab ]@3,-1 [cd]@2,-2.66667 ", 4.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    const QvMTextLayout result = layout(c.contents, c.width);
    EXPECT_EQ(placed(result), c.expected);
    EXPECT_DOUBLE_EQ(result.actualWidth, c.actualWidth);
  }
}

// Blanks after a code are a fragment of their own; at the start of a line they move the
// pen but give the line no size, and are not drawn where a wrap left them.
TEST_F(MTextLayoutTest, BlanksAndTabsAtALineStart)
{
  const struct
  {
    const char16_t* contents;
    double width;
    int attachment;
    int spacingStyle;
    const char* expected;
    int lineCount;
    double actualHeight;
  } cases[] = {
      // The blanks still widen the line they open, so a centred line moves left by half.
      {u"abcdefgh\\C1;  ijk", 5.0, 2, 2, "[abcdefgh]@-3.9,-1 [ijk]@-2.4,-2.66667 ", 2, 1.0 + 5.0 / 3.0 + 1.0 / 3.0},
      // Blanks alone on a wrapped line: the line is skipped, and the next takes its place.
      {u"abcdefgh\\C1;  ijkl", 5.0, 1, 2, "[abcdefgh]@0,-1 [ijkl]@0,-2.66667 ", 3, 1.0 + 10.0 / 3.0 + 1.0 / 3.0},
      // Blanks and a hard break after a wrap close the line before.
      {u"abcdefgh{\\C1;  }\\Pij", 5.0, 1, 2, "[abcdefgh]@0,-1 [  ]@8,-1 [ij]@0,-2.66667 ", 2,
       1.0 + 5.0 / 3.0 + 1.0 / 3.0},
      // Blanks alone between two hard breaks make an empty line, sized by the text height.
      {u"ab\\P{\\H3;  }\\Pcd", 0.0, 1, 1, "[ab]@0,-0.8 [  ]@0,-2.46667 [cd]@0,-3.93333 ", 3,
       0.8 + (1.0 + 2.0 / 3.0) + (0.8 + 2.0 / 3.0)},
      // A justified line fills the width from the word after the blanks left out.
      {u"\\pqj;abcdefghij\\C1;  ab cd ef gh", 9.0, 1, 2,
       "[abcdefghij]@0,-1 [ab ]@0,-2.66667 [cd ]@7.2,-2.66667 [ef gh]@0,-4.33333 ", 3, 1.0 + 10.0 / 3.0 + 1.0 / 3.0},
      // A word that overflows a line holding only a tab stays after the tab.
      {u"\tabcdef gh", 5.0, 1, 2, "[]@0,-1 [abcdef ]@4,-1 [gh]@0,-2.66667 ", 2, 1.0 + 5.0 / 3.0 + 1.0 / 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    const QvMTextLayout result = layout(c.contents, c.width, c.attachment, c.spacingStyle);
    EXPECT_EQ(placed(result), c.expected);
    EXPECT_EQ(result.lineCount, c.lineCount);
    EXPECT_DOUBLE_EQ(result.actualHeight, c.actualHeight);
  }
}

TEST_F(MTextLayoutTest, TabStopsFollowTheDefaultSizeAndTheStops)
{
  const QvMTextParagraph every4{0.0, 0.0, 4.0, {}};
  const QvMTextParagraph stops{0.0, 0.0, 4.0, {3.0, 10.0}};
  EXPECT_DOUBLE_EQ(nextTabStop(every4, 7.9), 8.0);
  EXPECT_DOUBLE_EQ(nextTabStop(every4, 8.0), 12.0);
  EXPECT_DOUBLE_EQ(nextTabStop(stops, 5.0), 10.0);
  EXPECT_DOUBLE_EQ(nextTabStop(stops, 10.0), 12.0);
}

TEST_F(MTextLayoutTest, AttachmentPlacesEachLineAndTheBlock)
{
  // Lines of widths 3.8 and 1.8, exact spacing: height 1 + 5/3 + 1/3 = 3.
  const struct
  {
    int attachment;
    const char* expected;
  } cases[] = {
      {1, "[abcd]@0,-1 [ab]@0,-2.66667 "},
      {5, "[abcd]@-1.9,0.5 [ab]@-0.9,-1.16667 "},
      {9, "[abcd]@-3.8,2 [ab]@-1.8,0.333333 "},
      // Outside the nine: placed as the first.
      {12, "[abcd]@0,-1 [ab]@0,-2.66667 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attachment);
    const QvMTextLayout result = layout(u"abcd\\Pab", 0.0, c.attachment);
    EXPECT_EQ(placed(result), c.expected);
    EXPECT_DOUBLE_EQ(result.actualHeight, 3.0);
  }
}

TEST_F(MTextLayoutTest, CentredShapeFontTextIsPlacedByItsInk)
{
  // Top centre: each line starts half its width left of the location.
  const struct
  {
    const char16_t* contents;
    const char* expected;
    double actualWidth;
  } cases[] = {
      // The ink of "abcd" ends 0.2 before the pen.
      {u"abcd", "[abcd]@-1.9,-1 ", 3.8},
      // Trailing spaces have no ink and take no width.
      {u"abcd   ", "[abcd   ]@-1.9,-1 ", 3.8},
      // A run of spaces alone keeps its pen's advance between the runs around it.
      {u"a{\\C1;  }b", "[a]@-1.9,-1 [  ]@-0.9,-1 [b]@1.1,-1 ", 3.8},
      // A run that starts with spaces is measured from its pen.
      {u"  ab", "[  ab]@-1.9,-1 ", 3.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    const QvMTextLayout result = layout(c.contents, 0.0, 2);
    EXPECT_EQ(placed(result), c.expected);
    EXPECT_DOUBLE_EQ(result.actualWidth, c.actualWidth);
  }
}

TEST_F(MTextLayoutTest, ParagraphsOfATableOfContentsAlignAndBreakAtColumnBreaks)
{
  const struct
  {
    const char16_t* contents;
    double width;
    int attachment;
    const char* expected;
  } cases[] = {
      // Centred and right-aligned within the widest line; the alignment carries on.
      {u"\\pxqc;contents\\Pone\\Ptwo", 0.0, 1, "[contents]@0,-1 [one]@2.5,-2.66667 [two]@2.5,-4.33333 "},
      {u"\\pxqr;contents\\Pab", 0.0, 1, "[contents]@0,-1 [ab]@6,-2.66667 "},
      // Within the reference width, left again by its code; placed by the attachment's column.
      {u"\\pxqr;one\\P\\pxql;two", 10.0, 1, "[one]@7.2,-1 [two]@0,-2.66667 "},
      {u"\\pxqr;one\\P\\pxql;two", 10.0, 5, "[one]@2.2,0.5 [two]@-5,-1.16667 "},
      {u"\\pxqc;one", 10.0, 9, "[one]@-6.4,0.333333 "},
      // Justified: a wrapped line spreads its words over the width; the paragraph's last
      // line stays left.
      {u"\\pxqj;ab cd ef gh", 9.5, 1, "[ab ]@0,-1 [cd ]@3.85,-1 [ef ]@7.7,-1 [gh]@0,-2.66667 "},
      // A column break ends the paragraph and never prints.
      {u"intro\\Nchapter", 0.0, 1, "[intro]@0,-1 [chapter]@0,-2.66667 "},
      {u"\\pxqc;contents\\P\\pxql;one\\N\\pxqr;ab", 0.0, 1, "[contents]@0,-1 [one]@0,-2.66667 [ab]@6,-4.33333 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    EXPECT_EQ(placed(layout(c.contents, c.width, c.attachment)), c.expected);
  }
}

TEST_F(MTextLayoutTest, LineSpacingStyles)
{
  const QvMTextLayout exact = layout(u"a\\Pb\\Pc", 0.0, 1, 2);
  EXPECT_EQ(placed(exact), "[a]@0,-1 [b]@0,-2.66667 [c]@0,-4.33333 ");
  EXPECT_DOUBLE_EQ(exact.actualHeight, 1.0 + 10.0 / 3.0 + 1.0 / 3.0);
  // At least: the first line drops by the ink's top (0.8), later ones by the top, a
  // third of the text height above it and a third for the line before.
  const QvMTextLayout atLeast = layout(u"a\\Pb", 0.0, 1, 1);
  ASSERT_EQ(atLeast.fragments.size(), 2u);
  EXPECT_DOUBLE_EQ(atLeast.fragments[0].position.y, -0.8);
  EXPECT_DOUBLE_EQ(atLeast.fragments[1].position.y, -0.8 - 0.8 - 2.0 / 3.0);
  // A taller fragment pushes its line down.
  const QvMTextLayout tall = layout(u"a\\P{\\H2;b}", 0.0, 1, 1);
  ASSERT_EQ(tall.fragments.size(), 2u);
  EXPECT_DOUBLE_EQ(tall.fragments[1].position.y, -0.8 - 1.6 - 2.0 / 3.0);
}

TEST_F(MTextLayoutTest, AlignmentRaisesSmallTextBesideTallText)
{
  // At least spacing: the line aligns on the largest text size, 2.
  const struct
  {
    const char16_t* contents;
    double raised;
  } cases[] = {{u"{\\H2;ab}\\A0;c", 0.0}, {u"{\\H2;ab}\\A1;c", 0.5}, {u"{\\H2;ab}\\A2;c", 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    const QvMTextLayout result = layout(c.contents, 0.0, 1, 1);
    ASSERT_EQ(result.fragments.size(), 2u);
    EXPECT_DOUBLE_EQ(result.fragments[1].position.y - result.fragments[0].position.y, c.raised);
    EXPECT_DOUBLE_EQ(result.fragments[1].position.x, 4.0);
  }
}

TEST_F(MTextLayoutTest, UnderlineSpansTheRunWithoutItsTrailingBlanks)
{
  const QvMTextLayout result = layout(u"x\\Lab cd \\lx", 0.0);
  ASSERT_EQ(result.fragments.size(), 3u) << placed(result);
  const QvMTextPlacedFragment& run = result.fragments[1];
  EXPECT_EQ(run.text.toUtf8(), "ab cd ");
  EXPECT_EQ(run.style.flags & kTextStyleUnderlined, 0);
  ASSERT_TRUE(run.hasUnderline);
  EXPECT_DOUBLE_EQ(run.underline[0].x, 1.0);
  EXPECT_DOUBLE_EQ(run.underline[1].x, 5.8);
  EXPECT_DOUBLE_EQ(run.underline[0].y, run.underline[1].y);
  EXPECT_LT(run.underline[0].y, -1.0);
  EXPECT_FALSE(result.fragments[0].hasUnderline);
  EXPECT_FALSE(result.fragments[2].hasUnderline);
}

TEST_F(MTextLayoutTest, EmptyContentsGiveNoLine)
{
  for (const int style : {1, 2}) {
    const QvMTextLayout result = layout(u"", 5.0, 1, style);
    EXPECT_TRUE(result.fragments.empty());
    EXPECT_DOUBLE_EQ(result.actualWidth, 0.0);
    EXPECT_DOUBLE_EQ(result.actualHeight, style == 2 ? 1.0 / 3.0 : 0.0);
  }
}

TEST_F(MTextLayoutTest, StacksSplitIntoTheirPartsWithBarOrSlash)
{
  // Upper and lower halves 0.8 high, stacked a sixth of the text height from the middle of the stack.
  const struct
  {
    const char16_t* contents;
    const char* expected;
    // The line the upper part carries, when it has one.
    QvGePoint3d from;
    QvGePoint3d to;
  } cases[] = {
      {u"x\\Sab/c;y", "[x]@0,-1 [ab]@1,0.133333 [c]@1.5,-1 [y]@3,-1 ", {1.0, -1.0 / 30.0, 0.0}, {2.8, -1.0 / 30.0, 0.0}},
      {u"x\\Sab^c;y", "[x]@0,-1 [ab]@1,0.133333 [c]@1,-1 [y]@3,-1 ", {}, {}},
      {u"x\\Sab#c;y", "[x]@0,-1 [ab]@1,-0.2 [c]@3.13333,-1 [y]@4,-1 ",
       {2.8 + 1.0 / 6.0 - std::cos(0.959931), -0.2 - std::sin(0.959931), 0.0},
       {2.8 + 1.0 / 6.0 + std::cos(0.959931), -0.2 + std::sin(0.959931), 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    const QvMTextLayout result = layout(c.contents, 0.0);
    EXPECT_EQ(placed(result), c.expected);
    ASSERT_EQ(result.fragments.size(), 4u);
    const QvMTextPlacedFragment& upper = result.fragments[1];
    EXPECT_EQ(upper.hasUnderline, c.from.distance(c.to) > 0.0);
    if (upper.hasUnderline) {
      EXPECT_NEAR(upper.underline[0].distance(c.from), 0.0, 1e-9);
      EXPECT_NEAR(upper.underline[1].distance(c.to), 0.0, 1e-9);
    }
  }
}

TEST_F(MTextLayoutTest, OddContentsAndSizesLayOutWithoutFault)
{
  // Unterminated and empty stacks, stray breaks and tabs, a huge indent, sizes of zero,
  // below zero or not numbers: every case lays out, with finite sizes where the input
  // is finite.
  const char16_t* contents[] = {u"\\S/;\\S;\\Sab",       u"\\P\\P\t\t\\P", u"\\pi-50,l1e300;ab\tcd ef",
                                u"\\H0;a\\H-2;b\\Sx#;c", u"   \\P   \\P",  u"\\pxqj;a \\S1/2; \tb c\\N\\pxqr",
                                u"\\pxqc,l1e300;a b"};
  const double sizes[][2] = {{0.0, 1.0}, {-5.0, 1.0}, {3.0, 0.0}, {1.0, -1.0}, {std::nan(""), 1.0}};
  for (const char16_t* text : contents)
    for (const auto& size : sizes)
      for (const bool vertical : {false, true}) {
        SCOPED_TRACE(QvString(text).toUtf8() + " " + std::to_string(size[0]) + " " + std::to_string(size[1]) +
                     (vertical ? " down" : ""));
        const QvMTextLayout result = layout(text, size[0], 0, 1, size[1], vertical);
        EXPECT_FALSE(std::isnan(result.actualHeight));
        for (const QvMTextPlacedFragment& f : result.fragments)
          EXPECT_FALSE(std::isnan(f.position.y));
      }
  // Flattened, a huge indent gives a bounded run of spaces.
  for (const char16_t* text : contents)
    for (const auto& size : sizes)
      EXPECT_LT(flatten(text, size[0]).length(), 100000) << QvString(text).toUtf8();
}

TEST_F(MTextLayoutTest, SlantedRunsPushTheNextRunByTheirOverhang)
{
  // The slanted square of b reaches 0.8 tan 15 degrees right of its top left, 0.2 short
  // of its advance.
  const QvMTextLayout result = layout(u"a{\\Q15;b}c", 0.0);
  ASSERT_EQ(result.fragments.size(), 3u);
  EXPECT_DOUBLE_EQ(result.fragments[1].position.x, 1.0);
  EXPECT_NEAR(result.fragments[2].position.x, 2.0 + 0.8 * std::tan(15.0 * std::numbers::pi / 180.0) - 0.2, 1e-9);
}

TEST_F(MTextLayoutTest, VerticalTextRunsDownInColumns)
{
  // A letter takes one text height down the column, its ink 0.8 across; the ink of "ab"
  // reaches 1.8 down.
  const struct
  {
    const char16_t* contents;
    double width;
    int attachment;
    int spacingStyle;
    const char* expected;
    double actualWidth;
    double actualHeight;
  } cases[] = {
      // No width: one column per paragraph, its length the ink's.
      {u"ab cd", 0.0, 1, 2, "[ab cd]@0,0 ", 2.0, 4.8},
      // The width bounds a column's length; the next column starts two heights on.
      {u"ab cd", 4.0, 1, 2, "[ab ]@0,0 [cd]@2,0 ", 6.0, 1.8},
      // At least spacing: columns as wide as their ink, two thirds of a height apart.
      {u"ab cd", 4.0, 1, 1, "[ab ]@0,0 [cd]@1.46667,0 ", 0.8 + 0.8 + 2.0 / 3.0, 1.8},
      // Three columns of exact spacing: 3 x 2 + 2 x 2.
      {u"a\\Pb\\Pc", 0.0, 1, 2, "[a]@0,0 [b]@2,0 [c]@4,0 ", 10.0, 0.8},
      // Bottom right: the block ends at the location, each column starts its length up.
      {u"ab\\Pcd", 0.0, 9, 2, "[ab]@-6,1.8 [cd]@-4,1.8 ", 6.0, 1.8},
      {u"ab\\Pcd", 0.0, 5, 2, "[ab]@-3,0.9 [cd]@-1,0.9 ", 6.0, 1.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    const QvMTextLayout result = layout(c.contents, c.width, c.attachment, c.spacingStyle, 1.0, true);
    EXPECT_EQ(placed(result), c.expected);
    EXPECT_DOUBLE_EQ(result.actualWidth, c.actualWidth);
    EXPECT_DOUBLE_EQ(result.actualHeight, c.actualHeight);
    for (const QvMTextPlacedFragment& f : result.fragments)
      EXPECT_TRUE(f.style.isVertical());
  }
  // A font that cannot run down lays the text out across.
  m_font = monospaceFont(false);
  const QvMTextLayout across = layout(u"ab cd", 0.0, 1, 2, 1.0, true);
  EXPECT_EQ(placed(across), "[ab cd]@0,-1 ");
  EXPECT_FALSE(across.fragments.front().style.isVertical());
}

TEST_F(MTextLayoutTest, ColumnsWrapSoonerByHalfTheSizeOfEachFragmentSoFar)
{
  // Letters of their own colours: each takes 1 down the column and 0.8 of ink. Half a
  // text size per fragment counts against the width, so seven letters fill a column of 10.
  const struct
  {
    const char16_t* contents;
    double width;
    const char* expected;
  } cases[] = {
      {u"a{\\C1;b}{\\C2;c}{\\C3;d}{\\C4;e}{\\C5;f}{\\C6;g}{\\C7;h}{\\C1;i}", 10.0,
       "[a]@0,0 [b]@0,-1 [c]@0,-2 [d]@0,-3 [e]@0,-4 [f]@0,-5 [g]@0,-6 [h]@2,0 [i]@2,-1 "},
      {u"a{\\C1;b}{\\C2;c}{\\C3;d}", 4.0, "[a]@0,0 [b]@0,-1 [c]@0,-2 [d]@2,0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    const QvMTextLayout result = layout(c.contents, c.width, 1, 2, 1.0, true);
    EXPECT_EQ(placed(result), c.expected);
    // The last run of each column is measured once, the others not.
    for (std::size_t k = 0; k < result.fragments.size(); ++k) {
      const bool columnEnd = k + 1 == result.fragments.size() || result.fragments[k + 1].position.y == 0.0;
      EXPECT_EQ(result.fragments[k].measured, columnEnd) << k;
    }
  }
  const QvMTextLayout two = layout(u"ab\\Pcd", 0.0, 1, 2, 1.0, true);
  ASSERT_EQ(two.fragments.size(), 2u);
  EXPECT_TRUE(two.fragments[1].measured);
  EXPECT_DOUBLE_EQ(two.fragments[1].measuredAdvance, 0.0);
  EXPECT_DOUBLE_EQ(two.fragments[1].measuredHeight, 1.8);
}

TEST_F(MTextLayoutTest, WordsJoinedByANonBreakingSpaceRunDownTheColumnOneBelowAnother)
{
  const struct
  {
    const char16_t* contents;
    const char* expected;
  } cases[] = {
      {u"a\\~b", "[a ]@0,0 [b]@0,-2 "},
      {u"x a\\~bc d", "[x ]@0,0 [a ]@0,-2 [bc ]@0,-4 [d]@0,-7 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    EXPECT_EQ(placed(layout(c.contents, 0.0, 1, 2, 1.0, true)), c.expected);
  }
}

TEST_F(MTextLayoutTest, ARunDownAColumnStartsBelowTheBoxTopOfTheRunBefore)
{
  // "h" reaches half a height above its pen down a column, "a" not at all; a colour
  // change starts a new run, which the box top of the run before moves down.
  static std::vector<std::uint8_t> bytes = ShxFontBytes::shapeFont(
      {{0, "tall", {10, 2, 2}},
       {'a', "a", {2, 14, 0xAC, 1, 0x80, 0x84, 0x88, 0x8C, 2, 0xA0, 14, 0xA8}},
       {'h', "h", {2, 14, 0xAC, 1, 0x80, 0xF4, 0x88, 0xFC, 2, 0xA0, 14, 0xA8}}});
  m_font = loadShxFont(ShxFontBytes::stream(bytes).get());
  const struct
  {
    const char16_t* contents;
    const char* expected;
  } cases[] = {
      // The column's first run starts at its top whatever its box.
      {u"h{\\C1;a}", "[h]@0,0 [a]@0,-1.5 "},
      {u"a{\\C1;h}", "[a]@0,0 [h]@0,-1 "},
      {u"h{\\C1;h}a", "[h]@0,0 [h]@0,-1.5 [a]@0,-3 "},
      // Overlined or not, the next run follows on without a gap.
      {u"\\Oa\\oa", "[a]@0,0 [a]@0,-1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    EXPECT_EQ(placed(layout(c.contents, 0.0, 1, 2, 1.0, true)), c.expected);
  }
}

TEST_F(MTextLayoutTest, StacksInAColumnLieLevelAndTheTextGoesOnBelow)
{
  // A stack of two letters: 0.8 + 0.8 + 1/3 high, the bar at its middle as wide as a
  // letter's ink.
  const QvMTextLayout result = layout(u"\\Sa/b;c", 0.0, 1, 2, 1.0, true);
  ASSERT_EQ(result.fragments.size(), 3u) << placed(result);
  const double stack = 1.6 + 1.0 / 3.0;
  EXPECT_EQ(placed(result), "[a]@0,-0.8 [b]@0,-1.93333 [c]@0,-2.43333 ");
  EXPECT_FALSE(result.fragments[0].style.isVertical());
  EXPECT_FALSE(result.fragments[1].style.isVertical());
  EXPECT_TRUE(result.fragments[2].style.isVertical());
  ASSERT_TRUE(result.fragments[0].hasUnderline);
  EXPECT_DOUBLE_EQ(result.fragments[0].underline[0].y, -stack / 2.0);
  EXPECT_DOUBLE_EQ(result.fragments[0].underline[1].x, 0.8);
}

TEST_F(MTextLayoutTest, SlantedStacksEndWhereTheirWiderPartLeans)
{
  // The wider part "bc", slanted by 15 degrees, leans 0.8 tan 15 past its ink's end at
  // 1.8: the stack's pen ends there, not at the part's advance.
  const QvMTextLayout result = layout(u"\\Q15;\\Sa/bc;d", 0.0);
  ASSERT_EQ(result.fragments.size(), 3u) << placed(result);
  EXPECT_EQ(result.fragments[2].text.toUtf8(), "d");
  EXPECT_NEAR(result.fragments[2].position.x, 1.8 + 0.8 * std::tan(15.0 * std::numbers::pi / 180.0), 1e-9);
}

TEST_F(MTextLayoutTest, FlatteningTurnsTabsAndIndentsIntoSpacesAndBreaks)
{
  const struct
  {
    const char16_t* contents;
    double width;
    const char* expected;
  } cases[] = {
      // A tab from 2 to the stop at 4: two spaces.
      {u"ab\tc", 0.0, "ab  c"},
      // Indents of 3 and then 2; the paragraph code goes, the codes around it stay.
      {u"\\L\\pxi1,l2;ab cd", 0.0, "\\L   ab cd"},
      {u"\\pxi1,l2;ab cd", 4.5, "   ab\\P  cd"},
      // Spaces of the fragment's size: one of two heights, two of one height.
      {u"\\pxi2;{\\H2;ab}\\Pcd", 0.0, " {\\H2;ab}\\P  cd"},
      // A break where the line already reaches the width is written once.
      {u"\\pxi0;ab cde\\Pf", 3.0, "ab\\Pcde\\Pf"},
      // A word wider than the width at the start of its line stays there.
      {u"abcdef gh", 3.0, "abcdef\\Pgh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.contents).toUtf8());
    EXPECT_EQ(flatten(c.contents, c.width).toUtf8(), c.expected);
  }
}

TEST_F(MTextLayoutTest, FieldTextGetsABoxBehindIt)
{
  // The box runs from the field's start to its pen's end, as high as the ink of "Ay/",
  // of which the font has only the y.
  const QvMTextLayout result = layout(u"a%<bc >%d", 0.0, 1, 2, 1.0, false, true);
  ASSERT_EQ(result.fragments.size(), 3u) << placed(result);
  EXPECT_FALSE(result.fragments[0].isField);
  EXPECT_FALSE(result.fragments[2].isField);
  const QvMTextPlacedFragment& field = result.fragments[1];
  EXPECT_EQ(field.text.toUtf8(), "bc ");
  ASSERT_TRUE(field.isField);
  const QvGePoint3d expected[] = {{1, -1, 0}, {1, -0.2, 0}, {3, -0.2, 0}, {3, -1, 0}};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(field.fieldBox[i].distance(expected[i]), 0.0, 1e-12) << i;
  // Without fields the same text is plain.
  EXPECT_EQ(placed(layout(u"a%<bc >%d", 0.0)), "[a%<bc >%d]@0,-1 ");
}
