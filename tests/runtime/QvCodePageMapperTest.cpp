#include "runtime/QvCodePageMapper.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::u16string toWide(int codePage, const char* text, int count)
{
  QvArray<char16_t> out;
  multiByteToUnicode(codePage, text, count, out);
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
  unicodeToMultiByte(codePage, text.data(), static_cast<int>(text.size()), out);
  EXPECT_EQ(out.last(), 0);
  return std::string(out.begin(), out.length() - 1);
}

// The text in a heap block of exactly its length, without a terminator, so that the
// address sanitizer reports any read past the end.
std::unique_ptr<char[]> exactBlock(const std::string& text)
{
  auto block = std::make_unique<char[]>(text.size());
  std::memcpy(block.get(), text.data(), text.size());
  return block;
}

// Each single-byte code page that has a byte table, by its name in glibc's iconv, the
// reference here. ownUnassigned: the table gives the bytes iconv leaves unassigned their
// own values, as Windows does for the ISO code pages.
struct IconvCodePage
{
  int codePage;
  const char* iconvName;
  bool ownUnassigned;
};

const IconvCodePage kIconvCodePages[] = {
    {2, "ISO-8859-1", false}, {3, "ISO-8859-2", false}, {4, "ISO-8859-3", true}, {5, "ISO-8859-4", false},
    {6, "ISO-8859-5", false}, {7, "ISO-8859-6", true},  {8, "ISO-8859-7", true}, {9, "ISO-8859-8", true},
    {10, "ISO-8859-9", false}, {11, "CP437", false},    {12, "CP850", false},    {13, "CP852", false},
    {14, "CP855", false},     {15, "CP857", false},     {16, "CP860", false},    {17, "CP861", false},
    {18, "CP863", false},     {19, "CP864", false},     {20, "CP865", false},    {21, "CP869", false},
    {23, "MACINTOSH", false}, {27, "CP866", false},     {28, "CP1250", false},   {29, "CP1251", false},
    {30, "CP1252", false},    {32, "CP1253", false}, {33, "CP1254", false},  {34, "CP1255", false},
    {35, "CP1256", false},    {36, "CP1257", false},    {37, "CP874", false},
};

// Where a byte table departs from iconv on purpose, and why.
struct Departure
{
  int codePage;
  int byte;
  char16_t table;
};

const Departure kDepartures[] = {
    // The Windows tables are the editions before the euro sign; Windows-1256 gained
    // Urdu letters with it, and Windows-1252 its small z with caron.
    {28, 0x80, 0}, {29, 0x88, 0}, {30, 0x80, 0}, {32, 0x80, 0}, {33, 0x80, 0}, {34, 0x80, 0},
    {35, 0x80, 0}, {35, 0x8A, 0}, {35, 0x8F, 0}, {35, 0x98, 0}, {35, 0x9A, 0}, {35, 0x9F, 0},
    {35, 0xAA, 0}, {35, 0xC0, 0}, {35, 0xFF, 0}, {36, 0x80, 0}, {37, 0x80, 0}, {30, 0x9E, 0},
    // Windows-1252 carries the letters of Windows-1250 where it has none of its own.
    {30, 0x8D, 0x0164}, {30, 0x8F, 0x0179},
    // Windows maps 0xCA of Windows-1255 to the point holam haser for vav; iconv has none.
    {34, 0xCA, 0x05BA},
    // ISO 8859-7 in its first edition: modifier letters for the quotation marks, and no
    // euro, drachma or ypogegrammeni (2003), so their bytes hold their own values.
    {8, 0xA1, 0x02BD}, {8, 0xA2, 0x02BC}, {8, 0xA4, 0x00A4}, {8, 0xA5, 0x00A5}, {8, 0xAA, 0x00AA},
    // ISO 8859-8 in its first edition: the overline, and no direction marks (1999).
    {9, 0xAF, 0x203E}, {9, 0xFD, 0x00FD}, {9, 0xFE, 0x00FE},
    // Mac OS Roman before the euro: the ohm and currency signs, and no maker's logo;
    // 0xC6 is the increment of the maker's published mapping, where glibc has a Delta.
    {23, 0xBD, 0x2126}, {23, 0xDB, 0x00A4}, {23, 0xF0, 0}, {23, 0xC6, 0x2206},
};

// The character iconv makes of one byte, 0 when the byte is unassigned.
char16_t iconvCharacter(const char* name, std::uint8_t byte)
{
  const iconv_t converter = iconv_open("UTF-16LE", name);
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << name;
  if (converter == reinterpret_cast<iconv_t>(-1))
    return 0;
  char input = static_cast<char>(byte);
  char16_t output[4] = {};
  char* in = &input;
  char* out = reinterpret_cast<char*>(output);
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof output;
  // Converters that combine letters and marks hold the letter back until the flush.
  const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
                         iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  return converted && outLeft == sizeof output - 2 ? output[0] : char16_t(0);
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

  for (unsigned id = 0; id < QvCodePageRegistry::kCodePageCount; ++id) {
    const QvCodePageDescriptor& descriptor = QvCodePageRegistry::codePageDescriptor(id);
    EXPECT_EQ(descriptor.id, id == 43 ? 0 : static_cast<int>(id));
    EXPECT_TRUE(isCodePageAvailable(static_cast<int>(id))) << id;
  }
  EXPECT_EQ(QvCodePageRegistry::codePageDescriptor(38).leadByteRangeCount, 2);

  EXPECT_EQ(normalizeCodePageId(25), 40);
  EXPECT_EQ(normalizeCodePageId(30), 30);
  EXPECT_EQ(windowsCodePageOf(25), 949);
  EXPECT_EQ(windowsCodePageOf(24), 950);
  EXPECT_EQ(windowsCodePageOf(43), 0);
}

TEST(QvCodePageMapper, CharsetsAndBigFonts)
{
  EXPECT_EQ(codePageOfCharset(0), 30);
  EXPECT_EQ(codePageOfCharset(130), 0);
  EXPECT_EQ(codePageOfCharset(204), 29);
  EXPECT_EQ(codePageOfCharset(0x10000 + 128), 38);

  EXPECT_EQ(codePageOfBigFont(QvString(u"BIGFONT")), 38);
  EXPECT_EQ(codePageOfBigFont(QvString(u"fonts/bigfont.shx")), 0);
  EXPECT_EQ(codePageOfBigFont(QvString(u"GBCBIG.SHX")), 39);
  EXPECT_EQ(codePageOfBigFont(QvString(u"chineset")), 41);
  EXPECT_EQ(codePageOfBigFont(QvString(u"whgtxt.shx")), 40);
  EXPECT_EQ(codePageOfBigFont(QvString(u"bigfont.fnt")), 0);
  EXPECT_EQ(QvCodePageRegistry::bigFontKind(QvString(u"@EXTFONT2.SHX")), 1);
  EXPECT_EQ(QvCodePageRegistry::bigFontKind(QvString(u"romans.shx")), -1);
}

// Each single-byte code page's byte table against glibc's iconv, byte for byte, but for
// the departures above; and the mapper's conversion both ways: iconv's character where
// it has one, else the table's.
TEST(QvCodePageMapper, SingleByteTablesFollowIconv)
{
  for (const IconvCodePage& page : kIconvCodePages) {
    SCOPED_TRACE(page.iconvName);
    const char16_t* table = QvCodePageRegistry::codePageDescriptor(page.codePage).byteTable;
    ASSERT_NE(table, nullptr);
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      SCOPED_TRACE(testing::Message() << std::hex << byte);
      const char16_t reference = iconvCharacter(page.iconvName, static_cast<std::uint8_t>(byte));
      char16_t expected = reference == 0 && page.ownUnassigned ? char16_t(byte) : reference;
      for (const Departure& departure : kDepartures) {
        if (departure.codePage == page.codePage && departure.byte == byte)
          expected = departure.table;
      }
      EXPECT_EQ(table[byte - 0x80], expected);

      char16_t ch = 0;
      EXPECT_EQ(codePageToUnicode(static_cast<std::uint16_t>(byte), page.codePage, &ch), eOk);
      EXPECT_EQ(ch, reference != 0 ? reference : table[byte - 0x80]);
      if (reference != 0) {
        std::uint16_t code = 0;
        EXPECT_EQ(unicodeToCodePage(reference, page.codePage, &code), eOk);
        EXPECT_EQ(code, byte);
      }
    }
  }
}

// Each double-byte family against its published mapping: Japanese (932), simplified
// Chinese (936), Korean (949 and Johab) and traditional Chinese (950).
TEST(QvCodePageMapper, DoubleByteCodePagesFollowThePublishedMappings)
{
  struct Case
  {
    int codePage;
    std::uint16_t code;
    char16_t ch;
  };
  const Case cases[] = {
      {38, 0x8140, 0x3000}, {38, 0x815C, 0x2015}, {38, 0x8160, 0xFF5E}, {38, 0x82A0, 0x3042},
      {38, 0x8740, 0x2460}, {38, 0x889F, 0x4E9C}, {38, 0xED40, 0x7E8A}, {38, 0xFC4B, 0x9ED1},
      {38, 0x00B1, 0xFF71}, {22, 0x82A0, 0x3042},
      {39, 0x8140, 0x4E02}, {39, 0xA1A4, 0x00B7}, {39, 0xB0A1, 0x554A}, {39, 0xFE4F, 0xFA29},
      {31, 0xD6D0, 0x4E2D},
      {40, 0x8141, 0xAC02}, {40, 0xB0A1, 0xAC00}, {40, 0xCAA1, 0x4F3D}, {40, 0xFDFE, 0x8A70},
      {25, 0xC8FE, 0xD79D},
      {42, 0x8861, 0xAC00}, {42, 0xD3B7, 0xD79D}, {42, 0xE031, 0x4F3D}, {26, 0xD931, 0x3000},
      {41, 0xA145, 0x2027}, {41, 0xA440, 0x4E00}, {41, 0xA4A4, 0x4E2D}, {41, 0xF9FE, 0x2593},
      {24, 0xC94A, 0xFA0C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << std::hex << c.code);
    char16_t ch = 0;
    EXPECT_EQ(codePageToUnicode(c.code, c.codePage, &ch), eOk);
    EXPECT_EQ(ch, c.ch);
    // Some characters have two codes; the one chosen must lead back to the character.
    std::uint16_t code = 0;
    ASSERT_EQ(unicodeToCodePage(c.ch, c.codePage, &code), eOk);
    char16_t back = 0;
    EXPECT_EQ(codePageToUnicode(code, c.codePage, &back), eOk);
    EXPECT_EQ(back, c.ch);

    const char bytes[] = {static_cast<char>(c.code >> 8), static_cast<char>(c.code), 'x'};
    const std::string narrow = c.code > 0xFF ? std::string(bytes, 3) : std::string(bytes + 1, 2);
    EXPECT_EQ(toWide(c.codePage, narrow.c_str()), std::u16string({c.ch, u'x'}));
  }

  for (const int lead : {0x81, 0x9F, 0xE0, 0xFC})
    EXPECT_TRUE(isLeadByteInCodePage(static_cast<std::uint8_t>(lead), 38)) << lead;
  for (const int other : {0x80, 0xA0, 0xB1, 0xFD, 0x41})
    EXPECT_FALSE(isLeadByteInCodePage(static_cast<std::uint8_t>(other), 38)) << other;
  EXPECT_TRUE(isLeadByteInCodePage(0xFE, 41));
  EXPECT_TRUE(isLeadByteInCodePage(0x88, 26));
  EXPECT_FALSE(isLeadByteInCodePage(0xE9, 30));

  // A pair the code page does not define, a lead byte without its trail byte, and
  // code pages without an escape digit.
  EXPECT_EQ(toWide(38, "\x82\x20"), u"\\M+18220");
  EXPECT_EQ(toWide(38, "a\x82"), u"a\\M+10082");
  EXPECT_EQ(toWide(22, "\x85\x40"), u"\\M+18540");
  EXPECT_EQ(toWide(24, "\xFF\xFF"), u"??");
  char16_t untouched = u'#';
  EXPECT_EQ(codePageToUnicode(0xFFFF, 24, &untouched), eCodepageNotFound);
  EXPECT_EQ(untouched, u'#');
}

TEST(QvCodePageMapper, SingleCharactersFallBackToTheByteTable)
{
  // The platform's Windows-1252 leaves these bytes unassigned; the table decides.
  char16_t ch = 0;
  EXPECT_EQ(codePageToUnicode(0x8D, 30, &ch), eOk);
  EXPECT_EQ(ch, 0x0164);
  ch = u'#';
  EXPECT_EQ(codePageToUnicode(0x81, 30, &ch), eOk);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(codePageToUnicode(0x80, 30, &ch), eOk);
  EXPECT_EQ(ch, 0x20AC);
  // A high byte that leads no pair is dropped.
  EXPECT_EQ(codePageToUnicode(0x41E9, 30, &ch), eOk);
  EXPECT_EQ(ch, 0x00E9);

  std::uint16_t code = 0;
  EXPECT_EQ(unicodeToCodePage(u'?', 30, &code), eCodepageNotFound);
  EXPECT_EQ(code, u'?');
  EXPECT_EQ(unicodeToCodePage(0x00E9, 30, &code), eOk);
  EXPECT_EQ(code, 0xE9);
  EXPECT_EQ(unicodeToCodePage(0x0164, 30, &code), eOk);
  EXPECT_EQ(code, 0x8D);
  code = 7;
  EXPECT_EQ(unicodeToCodePage(0x4E00, 30, &code), eCodepageNotFound);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(unicodeToCodePage(u'A', 24, &code), eOk);
  EXPECT_EQ(code, u'A');

  // Code page 45 is the default narrow code page, Windows-1252, with the identity
  // table behind it.
  EXPECT_EQ(codePageToUnicode(0x81, kDefaultNarrowCodePage, &ch), eOk);
  EXPECT_EQ(ch, 0x0081);
  EXPECT_EQ(toWide(kDefaultNarrowCodePage, "\x80\x81"), u"\u20AC\u0081");
  EXPECT_EQ(toNarrow(kDefaultNarrowCodePage, u"\u20AC\u0081"), "\x80\x81");
}

TEST(QvCodePageMapper, NarrowToWide)
{
  for (const int codePage : {0, 1, 30, 38, 45})
    EXPECT_EQ(toWide(codePage, "A\\U+00E9B"), u"A\u00E9B") << codePage;
  EXPECT_EQ(toWide(30, "\\U+00G9"), u"\\U+00G9");
  EXPECT_EQ(toWide(30, "\\M+182A0"), u"\u3042");
  EXPECT_EQ(toWide(30, "\\M+3B0A1|\\M+6B0A1|\\M+18220"), u"\uAC00|\\M+6B0A1|\\M+18220");
  EXPECT_EQ(toWide(30, "caf\xE9 \x80"), u"caf\u00E9 \u20AC");
  EXPECT_EQ(toWide(11, "\x81\xDB"), u"\u00FC\u2588");
  // A byte that a table leaves unassigned does not become a zero inside the text.
  EXPECT_EQ(toWide(30, "a\x81z"), u"a?z");
  EXPECT_EQ(toWide(1, "a\xE9z"), u"a?z");
  EXPECT_EQ(toWide(30, "ab\0cd", 5), u"ab");
  EXPECT_EQ(toWide(30, "abc", 0), u"");
}

TEST(QvCodePageMapper, WideToNarrow)
{
  EXPECT_EQ(toNarrow(30, u"caf\u00E9 \u4E00"), "caf\xE9 \\U+4E00");
  EXPECT_EQ(toNarrow(30, u"\\M+182A0\\U+4e00"), "\\M+182A0\\U+4e00");
  EXPECT_EQ(toNarrow(30, u"\xD83D\xDE00"), "\\U+D83D\\U+DE00");
  EXPECT_EQ(toNarrow(38, u"\u3042\u00E9"), "\x82\xA0\\U+00E9");
  EXPECT_EQ(toNarrow(29, u"\u0410\u044F"), "\xC0\xFF");
  EXPECT_EQ(toNarrow(30, std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(toNarrow(30, std::u16string(u"\0ab", 3)), "");
  // A letter that a single-byte converter could only write as base and combining mark.
  EXPECT_EQ(toNarrow(44, u"\u1EA0"), "\\U+1EA0");
}

// Escapes cut short by the length stay literal, and nothing reads past the length.
TEST(QvCodePageMapper, TruncatedEscapesStayWithinTheText)
{
  struct Case
  {
    int codePage;
    std::string narrow;
    std::u16string wide;
  };
  const Case cases[] = {
      {30, "ab\\U+00E", u"ab\\U+00E"}, {30, "ab\\U+", u"ab\\U+"},   {30, "ab\\M+182A", u"ab\\M+182A"},
      {30, "ab\\M+1", u"ab\\M+1"},     {30, "ab\\", u"ab\\"},       {38, "x\x82", u"x\\M+10082"},
  };
  for (const Case& c : cases) {
    const auto block = exactBlock(c.narrow);
    EXPECT_EQ(toWide(c.codePage, block.get(), static_cast<int>(c.narrow.size())), c.wide) << c.narrow;
  }
  for (const std::u16string text : {u"ab\\U+00E", u"ab\\M+182A", u"\\"}) {
    auto block = std::make_unique<char16_t[]>(text.size());
    std::copy(text.begin(), text.end(), block.get());
    QvArray<char> out;
    unicodeToMultiByte(30, block.get(), static_cast<int>(text.size()), out);
    EXPECT_EQ(std::string(out.begin(), out.length() - 1), std::string(text.begin(), text.end()));
  }
}

TEST(QvCodePageMapper, Utf8)
{
  const auto decode = [](const std::string& bytes, int length) {
    QvArray<char16_t> out;
    decodeUtf8(bytes.c_str(), length, out);
    EXPECT_EQ(out.last(), 0);
    return std::u16string(out.begin(), out.length() - 1);
  };
  const auto encode = [](const std::u16string& text) {
    QvArray<char> out;
    encodeUtf8(text.c_str(), static_cast<int>(text.size()), out);
    EXPECT_EQ(out.last(), 0);
    return std::string(out.begin(), out.length() - 1);
  };
  EXPECT_EQ(decode("\xE2\x82\xAC", 0), u"\u20AC");
  EXPECT_EQ(decode("\xC3\x28", 0), u"\u00C3(");
  EXPECT_EQ(decode("a\xC3\xA9z", 0), u"a\u00E9z");
  EXPECT_EQ(decode("\xF0\x9F\x98\x80", 0), u"\xD83D\xDE00");
  EXPECT_EQ(decode("\xED\xA0\xBD\xED\xB8\x80", 0), u"\xD83D\xDE00");
  EXPECT_EQ(decode("ab\xC3\xA9", 3), u"ab\u00C3");
  EXPECT_EQ(decode("\xE2\x82", 2), u"\u0082");

  EXPECT_EQ(encode(u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(encode(u"\u20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(encode(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(encode(u"\xDE00\xD83D"), "\xED\xB8\x80\xED\xA0\xBD");
  EXPECT_EQ(encode(std::u16string(u"a\0b", 3)), "a");

  // Every unit of the basic plane survives the round trip.
  std::u16string all;
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF)
      all.push_back(static_cast<char16_t>(c));
  }
  const std::string utf8 = encode(all);
  EXPECT_EQ(decode(utf8, static_cast<int>(utf8.size())), all);
  EXPECT_EQ(QvString::fromUtf8(utf8).toStdU16(), all);
}

TEST(QvCodePageMapper, EscapeHelpers)
{
  EXPECT_TRUE(isUnicodeEscape("\\U+00aF", 7));
  EXPECT_FALSE(isUnicodeEscape("\\U+00aF", 6));
  EXPECT_TRUE(isMultiByteEscape(u"\\M+5ABCD", 8));
  EXPECT_FALSE(isMultiByteEscape(u"\\M+6ABCD", 8));
  EXPECT_FALSE(isMultiByteEscape(u"\\M+1ABC", 100));
  EXPECT_EQ(hexRunValue("00aF"), 0xAF);
  EXPECT_EQ(hexRunValue(u"12G4"), -1);
  EXPECT_EQ(codePageOfEscapeDigit(u'3'), 40);
  EXPECT_EQ(codePageOfEscapeDigit(0x133), 40);
  EXPECT_EQ(codePageOfEscapeDigit(u'6'), 0);
  EXPECT_EQ(escapeDigitOfCodePage(22), u'1');
  EXPECT_EQ(escapeDigitOfCodePage(39), u'5');
  EXPECT_EQ(escapeDigitOfCodePage(31), u'0');
}

TEST(QvCodePageMapper, WrongCountsThrow)
{
  QvArray<char16_t> wide;
  QvArray<char> narrow;
  EXPECT_THROW(multiByteToUnicode(30, "abc", -1, wide), QvError);
  EXPECT_THROW(multiByteToUnicode(30, nullptr, 2, wide), QvError);
  EXPECT_THROW(unicodeToMultiByte(30, u"abc", -1, narrow), QvError);
  EXPECT_THROW(decodeUtf8("abc", -1, wide), QvError);
  multiByteToUnicode(30, nullptr, 0, wide);
  EXPECT_EQ(wide.length(), 1u);
}
