#include "fonts/QvCodePageMapper.h"
#include "runtime/QvError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::u16string toWide(int codePage, const char* text, int count)
{
  QvArray<char16_t> out;
  convertNarrowToWide(codePage, text, count, out);
  EXPECT_EQ(out.last(), 0);
  return std::u16string(out.begin(), out.length() - 1);
}

std::u16string toWide(int codePage, const char* text)
{
  return toWide(codePage, text, static_cast<int>(std::strlen(text)));
}

std::string toNarrow(int codePage, const std::u16string& text)
{
  QvArray<char> out;
  convertWideToNarrow(codePage, text.data(), static_cast<int>(text.size()), out);
  EXPECT_EQ(out.last(), 0);
  return std::string(out.begin(), out.length() - 1);
}

}

TEST(QvCodePageMapper, DescriptorSlots)
{
  const QvCodePageDescriptor& undefined = QvCodePageRegistry::codePageDescriptor(0);
  EXPECT_EQ(&QvCodePageRegistry::codePageDescriptor(45), &undefined);
  EXPECT_EQ(&QvCodePageRegistry::codePageDescriptor(1000), &undefined);
  EXPECT_EQ(std::u16string(undefined.name), u"undefined");
  EXPECT_EQ(undefined.systemCodePage, 0);

  const QvCodePageDescriptor& second = QvCodePageRegistry::codePageDescriptor(43);
  EXPECT_NE(&second, &undefined);
  EXPECT_EQ(second.id, 0);
  EXPECT_EQ(std::u16string(second.name), u"undefined");

  const QvCodePageDescriptor& latin = QvCodePageRegistry::codePageDescriptor(30);
  EXPECT_EQ(latin.id, 30);
  EXPECT_EQ(std::u16string(latin.name), u"ansi_1252");
  EXPECT_EQ(latin.systemCodePage, 1252);
  EXPECT_EQ(QvCodePageRegistry::codePageDescriptor(38).leadByteRangeCount, 2);
}

TEST(QvCodePageMapper, EscapesBecomeTheirCharacters)
{
  for (const int codePage : {0, 1, 30, 38, 45})
    EXPECT_EQ(toWide(codePage, "A\\U+00E9B"), u"A\u00E9B") << codePage;
  EXPECT_EQ(toWide(30, "\\U+00G9"), u"\\U+00G9");
  // An escape cut short by the byte count stays literal.
  EXPECT_EQ(toWide(30, "\\U+00E9", 6), u"\\U+00E");
  EXPECT_EQ(toWide(30, "\\M+182A0"), u"\u3042");
  EXPECT_EQ(toWide(30, "\\M+3B0A1|\\M+6B0A1"), u"\uAC00|\\M+6B0A1");
}

// Published code-page values: Shift-JIS, GBK, Big5 and the Korean code page.
TEST(QvCodePageMapper, DoubleByteCodePages)
{
  struct Case
  {
    int codePage;
    const char* bytes;
    const char16_t* wide;
  };
  const Case cases[] = {
      {38, "\x82\xA0x", u"\u3042x"},
      {22, "\x82\xA0", u"\u3042"},
      {39, "\xB0\xA1", u"\u554A"},
      {31, "\xB0\xA1", u"\u554A"},
      {41, "\xA4\xA4", u"\u4E2D"},
      {40, "\xB0\xA1", u"\uAC00"},
      {42, "\x88\x61", u"\uAC00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toWide(c.codePage, c.bytes), c.wide) << c.codePage;
    EXPECT_EQ(toNarrow(c.codePage, c.wide), c.bytes) << c.codePage;
  }
  // A pair the code page does not define, and a lead byte without its trail byte.
  EXPECT_EQ(toWide(38, "\x82\x20"), u"\\M+18220");
  EXPECT_EQ(toWide(38, "a\x82"), u"a\\M+10082");
  EXPECT_EQ(toWide(24, "\xFF\xFF"), u"??");
}

TEST(QvCodePageMapper, SingleByteCodePages)
{
  EXPECT_EQ(toWide(30, "\x80\xE9\xFF"), u"\u20AC\u00E9\u00FF");
  EXPECT_EQ(toWide(29, "\xC0\xFF"), u"\u0410\u044F");
  EXPECT_EQ(toWide(11, "\x81\xDB"), u"\u00FC\u2588");
  EXPECT_EQ(toWide(23, "\x8E"), u"\u00E9");
  EXPECT_EQ(toNarrow(29, u"\u0410\u044F"), "\xC0\xFF");
  // The default narrow code page is Windows-1252, with the identity table behind it.
  EXPECT_EQ(toWide(kDefaultNarrowCodePage, "\x80\x81"), u"\u20AC\u0081");
  EXPECT_EQ(toNarrow(kDefaultNarrowCodePage, u"\u20AC\u0081"), "\x80\x81");
  // Windows-1252 itself leaves 0x81 undefined and has no table yet.
  EXPECT_EQ(toWide(30, "\x81"), u"?");
  // The ascii table maps every high byte to 0.
  EXPECT_EQ(toWide(1, "a\xE9"), std::u16string(u"a\0", 2));
}

TEST(QvCodePageMapper, WideToNarrow)
{
  EXPECT_EQ(toNarrow(30, u"caf\u00E9 \u4E00"), "caf\xE9 \\U+4E00");
  EXPECT_EQ(toNarrow(30, u"\\M+182A0\\U+4e00"), "\\M+182A0\\U+4e00");
  EXPECT_EQ(toNarrow(30, u"\xD83D\xDE00"), "\\U+D83D\\U+DE00");
  EXPECT_EQ(toNarrow(38, u"\u3042\u00E9"), "\x82\xA0\\U+00E9");
  EXPECT_EQ(toNarrow(30, std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(toNarrow(30, std::u16string(u"\0ab", 3)), "");
}

TEST(QvCodePageMapper, WrongCountsThrow)
{
  QvArray<char16_t> wide;
  QvArray<char> narrow;
  EXPECT_THROW(convertNarrowToWide(30, "abc", -1, wide), QvError);
  EXPECT_THROW(convertNarrowToWide(30, nullptr, 2, wide), QvError);
  EXPECT_THROW(convertWideToNarrow(30, u"abc", -1, narrow), QvError);
  convertNarrowToWide(30, nullptr, 0, wide);
  EXPECT_EQ(wide.length(), 1u);
}
