#include "database/text/QvMTextIterator.h"
#include "runtime/QvCodePageMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Parsed
{
  QvString contents;
  std::vector<QvMTextFragment> fragments;
  std::vector<QvMTextFragment> stack;
  std::vector<QvMTextParagraph> paragraphs;
  bool cellBreak = false;
};

struct Options
{
  bool wordsOnly = false;
  bool decodePercent = false;
  bool fields = false;
  bool encoding = false;
  bool cellBreaks = false;
};

Parsed parse(const std::u16string& text, Options options = {}, const QvMTextFragment& initial = {})
{
  Parsed out;
  out.contents = QvString(text.c_str(), int(text.size()));
  out.stack.push_back(initial);
  QvMTextIterator iterator(out.contents, !options.decodePercent, 30);
  iterator.fieldsEnabled = options.fields;
  iterator.encodingMode = options.encoding;
  iterator.setZeroMarkerEnabled(options.cellBreaks);
  out.cellBreak = iterator.parseFragments(out.fragments, out.stack, out.paragraphs, options.wordsOnly);
  return out;
}

std::u16string toStd(const QvString& s)
{
  return std::u16string(s.text(), std::size_t(s.length()));
}

// One line per fragment: a marker for breaks and stacks, else its characters.
std::u16string describe(const Parsed& parsed)
{
  std::u16string out;
  for (const QvMTextFragment& f : parsed.fragments) {
    if (f.isStacked)
      out += u"S(" + toStd(f.stackUpper()) + f.stackKind + toStd(f.stackLower()) + u")";
    else if (f.paragraphBreak)
      out += u"<P>";
    else if (f.lineBreak)
      out += u"<LB>";
    else if (f.tabMark)
      out += u"<TAB>";
    else if (f.cellBreak)
      out += u"<V>";
    else
      out += u"[" + toStd(f.characters(parsed.contents)) + u"]";
  }
  return out;
}

const QvMTextFragment& fragmentWith(const Parsed& parsed, const std::u16string& chars)
{
  for (const QvMTextFragment& f : parsed.fragments) {
    if (toStd(f.characters(parsed.contents)) == chars)
      return f;
  }
  ADD_FAILURE() << "no fragment with the characters";
  return parsed.fragments.front();
}

}

TEST(QvMTextIterator, FragmentsOfTheFormatCodes)
{
  struct Case
  {
    std::u16string contents;
    Options options;
    std::u16string fragments;
  };
  const Options wordsOnly{.wordsOnly = true};
  const Case cases[] = {
      {u"abc", {}, u"[abc][]"},
      {u"", {}, u"[]"},
      {u"ab  cd", {}, u"[ab  ][cd][]"},
      {u"ab  cd", wordsOnly, u"[ab ][ ][cd][]"},
      {u"a\\Xb", {}, u"[a][\\Xb][]"},
      {u"a\\", {}, u"[a][\\][]"},
      {u"{\\H2x;big}small", {}, u"[big][small][]"},
      {u"{\\H2x;big}}small", {}, u"[big][small][]"},
      {u"a\\\\b\\{c\\}", {}, u"[a][\\][b][{][c][}][]"},
      {u"\\S1/2;", {}, u"S(1/2)[]"},
      {u"\\S1\\/2;", {}, u"S(1/2^)[]"},
      {u"\\S1/2/3;x", {}, u"S(1/2/3)[x][]"},
      {u"\\S%%d^2;", {}, u"S(\u00B0^2)[]"},
      {u"\\S12", {}, u"[\\S12][]"},
      {u"50%%d", {}, u"[50\u00B0][]"},
      {u"a%%ub", {}, u"[a%%ub][]"},
      {u"%%c1 %%p2", {}, u"[\u00D81 ][\u00B12][]"},
      {u"a\\~b c", {}, u"[a b ][c][]"},
      {u"a\r\nb", {}, u"[a]<LB>[b][]"},
      {u"a\r\nb", wordsOnly, u"[a]<LB>[b][]"},
      {u"a\\Pb", {}, u"[a]<P>[b][]"},
      // A column break breaks the paragraph.
      {u"a\\Nb", {}, u"[a]<P>[b][]"},
      {u"a\tb", {}, u"[a]<TAB>[b][]"},
      {u"a\tb\\Pc", wordsOnly, u"[a\tb\\Pc][]"},
      {u"a%<\\AcVar Date>%b", {.fields = true}, u"[a][AcVar ][Date][b][]"},
      {u"a%<open", {.fields = true}, u"[a%<open][]"},
      {u"1%%v2", {.decodePercent = true, .cellBreaks = true}, u"[1]<V>[2][]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.contents.begin(), c.contents.end()));
    EXPECT_EQ(describe(parse(c.contents, c.options)), c.fragments);
  }
}

TEST(QvMTextIterator, PropertiesFollowTheCodes)
{
  QvMTextFragment initial;
  initial.putTextSize(1.0);
  initial.putXScale(0.8);

  const Parsed sizes = parse(u"{\\H2x;big}small", {}, initial);
  EXPECT_DOUBLE_EQ(fragmentWith(sizes, u"big").textSize, 2.0);
  EXPECT_DOUBLE_EQ(fragmentWith(sizes, u"small").textSize, 1.0);

  const Parsed colors = parse(u"\\C3;a\\C300;b\\C;c\\c255;d", {}, initial);
  const EntityColor green(std::uint32_t(kColorByACI) << 24 | 3);
  EXPECT_EQ(fragmentWith(colors, u"a").color, green);
  EXPECT_EQ(fragmentWith(colors, u"b").color, green);
  EXPECT_EQ(fragmentWith(colors, u"c").color.colorMethod(), kColorByBlock);
  EXPECT_EQ(fragmentWith(colors, u"d").color, EntityColor(std::uint32_t(kColorByColor) << 24 | 0xFF0000));

  const Parsed shapes = parse(u"\\W20;a\\W0.5x;b\\T2x;c\\Q15;d\\Q90;e\\A1;\\L\\Of\\l\\og", {}, initial);
  EXPECT_DOUBLE_EQ(fragmentWith(shapes, u"a").xScale, 1.0);
  EXPECT_DOUBLE_EQ(fragmentWith(shapes, u"b").xScale, 0.5);
  EXPECT_DOUBLE_EQ(fragmentWith(shapes, u"c").tracking, 2.0);
  EXPECT_NEAR(fragmentWith(shapes, u"d").obliqueAngle, 15.0 * 0.017453292519943295, 1e-15);
  EXPECT_DOUBLE_EQ(fragmentWith(shapes, u"e").obliqueAngle, 0.0);
  const QvMTextFragment& decorated = fragmentWith(shapes, u"f");
  EXPECT_EQ(decorated.alignment, 1);
  EXPECT_TRUE(decorated.flags & kTextStyleUnderlined);
  EXPECT_TRUE(decorated.flags & kTextStyleOverlined);
  EXPECT_FALSE(fragmentWith(shapes, u"g").flags & (kTextStyleUnderlined | kTextStyleOverlined));

  const Parsed fonts = parse(u"\\fArial|b1|i0|c0|p34;a\\fromans.shx|b1;b", {}, initial);
  const QvMTextFragment& arial = fragmentWith(fonts, u"a");
  bool bold = false;
  bool italic = true;
  std::uint8_t charset = 1;
  std::uint8_t pitch = 0;
  EXPECT_EQ(toStd(arial.typeface(bold, italic, charset, pitch)), u"Arial");
  EXPECT_TRUE(bold);
  EXPECT_FALSE(italic);
  EXPECT_EQ(charset, 0);
  EXPECT_EQ(pitch, 34);
  EXPECT_EQ(arial.codePage, codePageOfCharset(0));
  EXPECT_EQ(toStd(fragmentWith(fonts, u"b").fontFileName()), u"romans.shx");

  const Parsed paragraphs = parse(u"\\pi-1,l2,t3,5;a\\Pb", {}, initial);
  ASSERT_EQ(paragraphs.paragraphs.size(), 2u);
  for (const QvMTextParagraph& p : paragraphs.paragraphs) {
    EXPECT_DOUBLE_EQ(p.firstIndent, -1.0);
    EXPECT_DOUBLE_EQ(p.leftIndent, 2.0);
    EXPECT_EQ(p.tabStops, (std::vector<double>{3.0, 5.0}));
    EXPECT_DOUBLE_EQ(p.defaultTabSize, 4.0);
  }
  // Paragraph alignment carries on to the next paragraph until changed; its letter l is
  // no left indent, and an unknown letter changes nothing.
  const Parsed aligned = parse(u"\\pxqc;a\\Pb\\pxql;\\Pc\\pxqr,i1;\\Nd\\pxqj;\\Pe\\pqz;", {}, initial);
  std::u16string alignments;
  for (const QvMTextParagraph& p : aligned.paragraphs) {
    alignments += p.alignment;
    EXPECT_DOUBLE_EQ(p.leftIndent, 0.0);
  }
  EXPECT_EQ(alignments, u"clrjj");
  EXPECT_DOUBLE_EQ(aligned.paragraphs[2].firstIndent, 1.0);
}

TEST(QvMTextIterator, NonFiniteSizesLeaveTheSize)
{
  QvMTextFragment initial;
  initial.putTextSize(1.0);
  initial.putXScale(0.8);
  const std::u16string huge(400, u'9');
  std::u16string doubling;
  for (int i = 0; i < 40; ++i)
    doubling += u"\\H1e9x;\\H100000000x;";
  for (const std::u16string& contents :
       {u"\\H" + huge + u";a", u"\\H" + huge + u"x;a", u"\\W" + huge + u"x;a", doubling + u"a"}) {
    const Parsed parsed = parse(contents, {}, initial);
    const QvMTextFragment& a = fragmentWith(parsed, u"a");
    EXPECT_TRUE(std::isfinite(a.textSize));
    EXPECT_DOUBLE_EQ(a.xScale, 0.8);
  }
  const Parsed direct = parse(u"\\H" + huge + u";a", {}, initial);
  EXPECT_DOUBLE_EQ(fragmentWith(direct, u"a").textSize, 1.0);
}

TEST(QvMTextIterator, SourceStretchesAndEncodingMode)
{
  const Parsed plain = parse(u"\\H2;ab\\pi1;c\td");
  std::u16string sources;
  for (const QvMTextFragment& f : plain.fragments)
    sources += u"[" + toStd(f.source(plain.contents)) + u"]";
  EXPECT_EQ(sources, u"[\\H2;ab][c][][d][]");

  const Parsed encoded = parse(u"\\H2;ab\\pi1;c\td", {.encoding = true});
  sources.clear();
  for (const QvMTextFragment& f : encoded.fragments)
    sources += u"[" + toStd(f.source(encoded.contents)) + u"]";
  EXPECT_EQ(sources, u"[\\H2;ab][\\pi1;][c][\t][d][]");

  // Stacks and joined spaces keep the whole stretch they came from.
  const Parsed stacked = parse(u"x\\S1/2;y\\~z");
  EXPECT_EQ(toStd(stacked.fragments[1].source(stacked.contents)), u"\\S1/2;");
  EXPECT_EQ(toStd(fragmentWith(stacked, u"y z").source(stacked.contents)), u"y\\~z");
  EXPECT_TRUE(fragmentWith(stacked, u"y z").nbspJoined);
}

// Fragments name their characters by offset or hold them: they stay right after the
// contents they were parsed from is gone and the list has grown and been copied.
TEST(QvMTextIterator, FragmentsOutliveTheirContents)
{
  std::vector<QvMTextFragment> fragments;
  std::vector<QvMTextFragment> stack(1);
  std::vector<QvMTextParagraph> paragraphs;
  std::u16string text;
  for (int i = 0; i < 200; ++i)
    text += u"w%%d \\S1/2; ";
  {
    QvMTextIterator iterator(QvString(text.c_str()), true, 30);
    iterator.parseFragments(fragments, stack, paragraphs, false);
  }
  const std::vector<QvMTextFragment> copy = fragments;
  const QvString equalContents(text.c_str());
  std::u16string rebuilt;
  std::u16string stacks;
  for (const QvMTextFragment& f : copy) {
    if (f.isStacked)
      stacks += toStd(f.stackUpper()) + toStd(f.stackLower());
    else
      rebuilt += toStd(f.characters(equalContents));
  }
  std::u16string expected;
  std::u16string expectedStacks;
  for (int i = 0; i < 200; ++i) {
    expected += u"w\u00B0  ";
    expectedStacks += u"12";
  }
  EXPECT_EQ(rebuilt, expected);
  EXPECT_EQ(stacks, expectedStacks);
}

TEST(QvMTextIterator, DamagedContentsParseCleanly)
{
  std::u16string longContents;
  for (int i = 0; i < 5000; ++i)
    longContents += u"{\\fArial|b1;\\H1.5x;\\C2;word\\~x \\S1#2; %%d\t\\pi1,t2;}\\P";
  const std::u16string damaged[] = {
      u"}}{{a",     u"\\H",        u"\\H2",      u"\\S1/",  u"\\S1\\", u"\\f",
      u"\\fArial,", u"\\fArial|b", u"\\p",       u"\\pt1,", u"\\~",    u"a\\~",
      u"%",         u"%%",         u"a%<",       u"{",      u"\\C",    u"\\c99999999999999999999;",
      u"\\W-5;",    u"\\Q1e;",     u"\\pxq",     u"\\pxq;", u"\\pq\\", u"\\N",
      u"a\\N\\N",   u"\\pxqc",     longContents,
  };
  for (const std::u16string& contents : damaged) {
    for (const bool wordsOnly : {false, true}) {
      const Parsed parsed = parse(contents, {.wordsOnly = wordsOnly, .fields = true});
      for (const QvMTextFragment& f : parsed.fragments) {
        EXPECT_LE(f.sourceStart + f.sourceLength, int(contents.size()));
        if (!f.runInText) {
          EXPECT_LE(f.runStart + f.runLength, int(contents.size()));
        }
      }
    }
  }
}

TEST(QvMTextIterator, ParagraphCodeScan)
{
  const std::pair<std::u16string, bool> cases[] = {
      {u"plain \\H2;text", true}, {u"empty \\p; code", true}, {u"a\tb", false}, {u"\\pi2;a", false},
      {u"escaped \\\\p2", true},
  };
  for (const auto& [contents, clean] : cases) {
    QvMTextIterator iterator(QvString(contents.c_str()), true, 30);
    EXPECT_EQ(iterator.scanForParagraphCodes(), clean);
  }
}
