#include "QvTestSupport.h"
#include "ScopedEnvironment.h"
#include "runtime/QvCodePageMapper.h"
#include "viewer/markups/MarkupFile.h"
#include "viewer/markups/MarkupText.h"

#include <gtest/gtest.h>

#include <string>

// The value forms of markup files: numbers in the C locale, escaped texts, and texts in
// a narrow code page with numeric references for what it cannot hold.

namespace {

// The mapper's ids of code pages 1252 and 932.
constexpr int kAnsi1252 = 30;
constexpr int kAnsi932 = 38;

TEST(MarkupTextTest, NumbersIgnoreTheProcessLocale)
{
  const ScopedEnvironment environment("LC_ALL", "de_DE.UTF-8");
  NumericLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.isSet()) << "the German locale is missing";
  EXPECT_EQ(formatFixed(0.2501, 3), "0.250");
  EXPECT_EQ(formatFixed(-1234.5, 6), "-1234.500000");
  EXPECT_EQ(decimalPrefix(" 2.75mm"), 2.75);
  EXPECT_EQ(decimalPrefix("-.5"), -0.5);
  EXPECT_EQ(decimalPrefix("+3e2"), 300.0);
  EXPECT_EQ(decimalPrefix("2,75"), 2.0);
  EXPECT_EQ(decimalPrefix("x1"), 0.0);
  EXPECT_EQ(decimalPrefix(""), 0.0);
  EXPECT_EQ(decimalPrefix("1e999"), 0.0);
}

TEST(MarkupTextTest, TextsAreEscaped)
{
  std::string out;
  appendTextElement(out, "T", "a<b>&c\\d &amp; \\\\");
  EXPECT_EQ(out, "<T>a&lt;b&gt;&amp;c\\\\d &amp;amp; \\\\\\\\</T>");
  out.clear();
  appendElement(out, "P", "1,2,3");
  EXPECT_EQ(out, "<P>1,2,3</P>");
  EXPECT_TRUE(sameElementName("pqredLINE", "PQRedLine"));
  EXPECT_FALSE(sameElementName("PQRedLines", "PQRedLine"));
}

TEST(MarkupTextTest, CodePageBytesAndBack)
{
  const struct
  {
    int codePage;
    std::string text;
    std::string bytes;
  } cases[] = {
      // 图 (U+56FE) is not in code page 1252; ä and € are.
      {kAnsi1252, "Plan \xE5\x9B\xBE \xC3\xA4\xE2\x82\xAC", "Plan &#22270; \xE4\x80"},
      {kDefaultNarrowCodePage, "\xC3\xA4", "\xE4"},
      // Outside the 16-bit range one reference names the whole character.
      {kAnsi1252, "\xF0\x9F\x98\x80", "&#128512;"},
      {kAnsi1252, std::string("a\0b", 3), "ab"},
      // In code page 932 the trail byte of 表 is "\".
      {kAnsi932, "\xE8\xA1\xA8<", "\x95\\<"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.bytes);
    EXPECT_EQ(markupTextToBytes(item.text, item.codePage), item.bytes);
  }
  EXPECT_EQ(markupBytesToText("Plan \xE4\x80", kAnsi1252), "Plan \xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(markupBytesToText("\x95\\<a", kAnsi932), "\xE8\xA1\xA8<a");
  // A byte without a character, and a lead byte at the end, become U+FFFD.
  EXPECT_EQ(markupBytesToText("\x81", kAnsi1252), "\xEF\xBF\xBD");
  EXPECT_EQ(markupBytesToText("a\x95", kAnsi932), "a\xEF\xBF\xBD");
}

TEST(MarkupTextTest, TheProposedNameReplacesTheFileNamesExtensionOnly)
{
  const struct
  {
    const char* drawing;
    const char* proposed;
  } cases[] = {
      {"/a/plan.dwg", "/a/plan.mrk"},
      {"/a/my.dir/plan", "/a/my.dir/plan.mrk"},
      {"/a/my.dir/plan.v2.DXF", "/a/my.dir/plan.v2.mrk"},
      {"plan.dwg", "plan.mrk"},
      {"/a/.hidden", "/a/.hidden.mrk"},
      {"", ""},
  };
  for (const auto& item : cases)
    EXPECT_EQ(proposedMarkupPath(QString::fromUtf8(item.drawing)), QString::fromUtf8(item.proposed)) << item.drawing;
}

} // namespace
