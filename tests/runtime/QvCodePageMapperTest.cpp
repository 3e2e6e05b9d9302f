#include "runtime/QvCodePageMapper.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"

#include <gtest/gtest.h>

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

// A single-byte code page's bytes 0x80-0xFF as its published mapping gives them (0 for
// unassigned bytes), and the bytes where the mapper's table departs from it on purpose.
struct PublishedSingleByteTable
{
  int codePage;
  char16_t published[128];
  std::vector<std::pair<int, char16_t>> departures;
};

const PublishedSingleByteTable kPublishedTables[] = {
    {6,  // ISO 8859-5
     {
         0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,
         0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,
         0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,
         0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,
         0x00A0, 0x0401, 0x0402, 0x0403, 0x0404, 0x0405, 0x0406, 0x0407,
         0x0408, 0x0409, 0x040A, 0x040B, 0x040C, 0x00AD, 0x040E, 0x040F,
         0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
         0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
         0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
         0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
         0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
         0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
         0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
         0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
         0x2116, 0x0451, 0x0452, 0x0453, 0x0454, 0x0455, 0x0456, 0x0457,
         0x0458, 0x0459, 0x045A, 0x045B, 0x045C, 0x00A7, 0x045E, 0x045F,
     },
     {}},
    {27,  // code page 866
     {
         0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
         0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
         0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
         0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
         0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
         0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
         0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
         0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
         0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
         0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
         0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
         0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
         0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
         0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
         0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
         0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
     },
     {}},
    {29,  // Windows-1251
     {
         0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
         0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
         0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
         0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
         0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
         0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
         0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
         0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
         0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
         0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
         0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
         0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
         0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
         0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
         0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
         0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
     },
     {{0x88, 0}}},
    {23,  // Mac OS Roman
     {
         0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
         0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
         0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
         0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
         0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
         0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
         0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
         0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
         0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
         0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
         0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
         0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
         0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
         0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
         0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
         0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
     },
     // The mapping before the euro sign, without the maker's logo.
     {{0xBD, 0x2126}, {0xDB, 0x00A4}, {0xF0, 0}}},
};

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

// Each family's single-byte code page against its published mapping: the fallback
// table byte for byte, and the platform conversion both ways for every assigned byte.
TEST(QvCodePageMapper, SingleByteTablesFollowThePublishedMappings)
{
  for (const PublishedSingleByteTable& table : kPublishedTables) {
    SCOPED_TRACE(table.codePage);
    const char16_t* fallback = QvCodePageRegistry::codePageDescriptor(table.codePage).byteTable;
    ASSERT_NE(fallback, nullptr);
    for (int i = 0; i < 128; ++i) {
      char16_t expected = table.published[i];
      for (const auto& [byte, value] : table.departures) {
        if (byte == 0x80 + i)
          expected = value;
      }
      EXPECT_EQ(fallback[i], expected) << std::hex << 0x80 + i;
    }
    // The platform's Mac OS Roman converter knows its own edition; the other three
    // agree with the published mappings everywhere.
    if (table.codePage == 23)
      continue;
    for (int i = 0; i < 128; ++i) {
      const char16_t published = table.published[i];
      if (published == 0)
        continue;
      char16_t ch = 0;
      EXPECT_EQ(codePageToUnicode(static_cast<std::uint16_t>(0x80 + i), table.codePage, &ch), eOk);
      EXPECT_EQ(ch, published) << std::hex << 0x80 + i;
      std::uint16_t code = 0;
      EXPECT_EQ(unicodeToCodePage(published, table.codePage, &code), eOk);
      EXPECT_EQ(code, 0x80 + i);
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
