#include "database/text/QvTextIterator.h"
#include "fonts/QvFontFlags.h"
#include "fonts/QvShxBigFont.h"
#include "fonts/ShxFontBytes.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kNoFont = 0;

// Every character the iterator yields, up to the end.
std::u16string decodeAll(QvTextIterator& iterator)
{
  std::u16string out;
  for (char16_t ch; (ch = iterator.decodeNext()) != 0 || !iterator.endReached();)
    out.push_back(ch);
  return out;
}

std::u16string decodeAll(const std::u16string& text, int fontFlags = kNoFont, bool raw = false)
{
  QvTextIterator iterator(text.c_str(), -1, raw, 30, fontFlags, nullptr);
  return decodeAll(iterator);
}

// The text in a heap block of exactly its length, without a terminator, so that the
// address sanitizer reports any read past the end.
std::unique_ptr<char16_t[]> exactBlock(const std::u16string& text)
{
  auto block = std::make_unique<char16_t[]>(text.size());
  std::copy(text.begin(), text.end(), block.get());
  return block;
}

// A Japanese big font with the two escape ranges of Shift-JIS and a few characters.
QvSmartPtr<QvShxBigFont> makeBigFont()
{
  static std::vector<std::uint8_t> bytes =
      ShxFontBytes::bigFont({{0x81, 0x9F}, {0xE0, 0xFC}}, 8, {{0x8140, "", {}}, {0x82A0, "", {}}, {0x88EA, "", {}}});
  const QvSmartPtr<QvStreamBuf> stream = ShxFontBytes::stream(bytes);
  QvSmartPtr<QvShxBigFont> font = QvRxObjectImpl<QvShxBigFont>::createObject();
  font->initialize(stream.get());
  font->setFileName(QvString(u"BIGFONT.SHX"));
  return font;
}

}

TEST(QvTextIterator, PlainTextAndEnd)
{
  QvTextIterator iterator(u"abc", -1, false, 30, kNoFont, nullptr);
  EXPECT_EQ(iterator.pendingChar(), u'a');
  EXPECT_FALSE(iterator.endReached());
  EXPECT_EQ(iterator.decodeNext(), u'b');
  EXPECT_EQ(iterator.decodeNext(), u'c');
  EXPECT_TRUE(iterator.endReached());
  EXPECT_EQ(iterator.decodeNext(), 0);
  EXPECT_EQ(iterator.decodeNext(), 0);

  QvTextIterator limited(u"abcdef", 2, false, 30, kNoFont, nullptr);
  EXPECT_EQ(decodeAll(limited), u"ab");

  QvArray<char16_t> all;
  QvTextIterator collecting(u"x%%dy", -1, false, 30, kFontTrueType, nullptr);
  collecting.collectAll(all);
  EXPECT_EQ(std::u16string(all.begin(), all.length()), u"x\u00B0y");

  QvTextIterator empty(nullptr, -1, false, 30, kNoFont, nullptr);
  EXPECT_EQ(empty.decodeNext(), 0);
  EXPECT_TRUE(empty.endReached());
  EXPECT_EQ(errorCodeOf([] { QvTextIterator(u"a", -2, false, 30, kNoFont, nullptr); }), eInvalidInput);
}

TEST(QvTextIterator, PercentCodesAndSigns)
{
  struct Case
  {
    std::u16string text;
    int fontFlags;
    std::u16string decoded;
  };
  const Case cases[] = {
      {u"%%d", kFontTrueType, u"\u00B0"},
      {u"%%D", kFontShapes10, u"\x7F"},
      {u"%%d", kNoFont, u"\u0100"},
      {u"%%d", kFontToleranceSymbols | kFontShapes10, u"~"},
      {u"%%d", kFontSymbolShapes, u"\u00F8"},
      {u"%%c", kFontUnifont, u"\u2205"},
      {u"%%c", kFontTrueType, u"\u00D8"},
      {u"%%C", kNoFont, u"\u0102"},
      {u"%%p", kFontPlusMinus177 | kFontToleranceSymbols, u"\u00B1"},
      {u"%%p", kFontShapes10, u"\x80"},
      {u"%%123", kNoFont, u"{"},
      {u"%%1234", kNoFont, u"{4"},
      {u"%%256", kFontShapes10, u"\x7F"},
      {u"%%258", kFontShapes10, u"\x81"},
      {u"%%256", kNoFont, u"\u0100"},
      {u"%%%", kNoFont, u"%"},
      {u"50%", kNoFont, u"50%"},
      {u"%%x", kNoFont, u"x"},
      {u"%%v", kNoFont, u"v"},
      {u"\\U+00B0", kFontTrueType, u"\u00B0"},
      {u"\\U+00B0", kFontShapes10, u"\x7F"},
      {u"\\U+00G0", kNoFont, u"\\U+00G0"},
      {u"\\U+0041\\u+0042", kNoFont, u"A\\u+0042"},
      // Without a font the signs become the codes that stand for them.
      {u"\u00B0\u00B1\u00D8\u2205", kNoFont, u"\u0100\u0101\u0102\u0102"},
      {u"\\U+00B0\\U+00b1\\U+00D8\\U+2205", kNoFont, u"\u0100\u0101\u0102\u0102"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeAll(c.text, c.fontFlags), c.decoded) << QvString(c.text.c_str()).toUtf8();

  EXPECT_EQ(decodeAll(u"%%d%%%", kNoFont, true), u"%%d%%%");
}

TEST(QvTextIterator, UnderlineAndOverlineToggles)
{
  QvTextIterator iterator(u"%%uA%%o%%uB%%oC", -1, false, 30, kNoFont, nullptr);
  EXPECT_EQ(iterator.decodeNext(), u'A');
  EXPECT_TRUE(iterator.underline());
  EXPECT_FALSE(iterator.overline());
  EXPECT_EQ(iterator.decodeNext(), u'B');
  EXPECT_FALSE(iterator.underline());
  EXPECT_TRUE(iterator.overline());
  EXPECT_EQ(iterator.decodeNext(), u'C');
  EXPECT_FALSE(iterator.overline());
  EXPECT_TRUE(iterator.endReached());

  // A long run of toggles is walked without recursion.
  std::u16string toggles;
  for (int i = 0; i < 200001; ++i)
    toggles += u"%%o";
  toggles += u"x";
  QvTextIterator many(toggles.c_str(), -1, false, 30, kNoFont, nullptr);
  EXPECT_EQ(many.decodeNext(), u'x');
  EXPECT_TRUE(many.overline());
}

TEST(QvTextIterator, ZeroMarker)
{
  QvTextIterator marked(u"a%%vb", -1, false, 30, kNoFont, nullptr);
  marked.setZeroMarkerEnabled(true);
  EXPECT_EQ(marked.decodeNext(), u'a');
  EXPECT_EQ(marked.decodeNext(), 0);
  EXPECT_TRUE(marked.zeroMarker());
  EXPECT_FALSE(marked.endReached());
  EXPECT_EQ(marked.decodeNext(), u'b');
  EXPECT_FALSE(marked.zeroMarker());
}

TEST(QvTextIterator, MultiByteEscapesAndBigFonts)
{
  const QvSmartPtr<QvShxBigFont> bigFont = makeBigFont();
  {
    QvTextIterator iterator(u"\\M+18140\\M+68140", -1, false, 30, kNoFont, bigFont.get());
    EXPECT_EQ(iterator.decodeNext(), 0x8140);
    EXPECT_TRUE(iterator.isDoubleByte());
    EXPECT_TRUE(iterator.inBigFont());
    EXPECT_EQ(iterator.decodeNext(), u'\\');
    EXPECT_FALSE(iterator.isDoubleByte());
    EXPECT_FALSE(iterator.inBigFont());
  }
  {
    // A lead and a trail character, a character of the big font's code page, one that
    // the big font lacks, and plain text.
    QvTextIterator iterator(u"\x82\xA0\u3042\u4E00\u3044a", -1, false, 30, kNoFont, bigFont.get());
    EXPECT_EQ(iterator.decodeNext(), 0x82A0);
    EXPECT_TRUE(iterator.inBigFont());
    EXPECT_EQ(iterator.decodeNext(), 0x82A0);
    EXPECT_TRUE(iterator.isDoubleByte());
    EXPECT_EQ(iterator.decodeNext(), 0x88EA);
    EXPECT_EQ(iterator.decodeNext(), 0x3044);
    EXPECT_FALSE(iterator.inBigFont());
    EXPECT_FALSE(iterator.isDoubleByte());
    EXPECT_EQ(iterator.decodeNext(), u'a');
  }
  // A TrueType font or a big font whose name gives no code page leaves characters alone.
  QvTextIterator trueType(u"\u3042", -1, false, 30, kFontTrueType, bigFont.get());
  EXPECT_EQ(trueType.decodeNext(), 0x3042);
  const QvSmartPtr<QvShxBigFont> unnamed = makeBigFont();
  unnamed->setFileName(QvString(u"mybig.shx"));
  QvTextIterator withoutCodePage(u"\u3042", -1, false, 30, kNoFont, unnamed.get());
  EXPECT_EQ(withoutCodePage.decodeNext(), 0x3042);
  // A code the big font does not know is dropped with the big font, kept without it.
  EXPECT_EQ(decodeAll(u"%%xA"), u"xA");
  QvTextIterator dropped(u"%%xA", -1, false, 30, kNoFont, bigFont.get());
  EXPECT_EQ(decodeAll(dropped), u"A");
}

// For a face standing in for a missing big font, double-byte codes become the Unicode
// characters of the big font's code page: pairs of characters that hold the bytes as a
// reader of code page 1252 made them, and "\M+" escapes of any code page.
TEST(QvTextIterator, CodesOfAMissingBigFontBecomeUnicode)
{
  const struct
  {
    const char16_t* bigFont;
    int codePage;
    std::u16string text;
    std::u16string decoded;
  } cases[] = {
      // GBK D6D0 CEC4 B1EA ("\u4E2D\u6587\u6807"): bytes that look like signs pair first.
      {u"gbcbig.shx", 30, u"\u00D6\u00D0\u00CE\u00C4\u00B1\u00EA", u"\u4E2D\u6587\u6807"},
      {u"GBCBIG", 30, u"a\u00D6\u00D0b", u"a\u4E2Db"},
      {u"hztxt.shx", 30, u"\u00D6\u00D0", u"\u4E2D"},
      {u"chineset.shx", 30, u"\u00A4\u00A4", u"\u4E2D"},
      {u"extfont.shx", 30, u"\u201A\u00A0", u"\u3042"},
      {u"gbcbig.shx", 30, u"\\M+5D6D0\\M+2A4A4\\M+182A0\\M+3B0A1", u"\u4E2D\u4E2D\u3042\uAC00"},
      // The drawing's code page names the big font's when its name does not.
      {u"mybig.shx", 39, u"\\M+5D6D0\u4E2D", u"\u4E2D\u4E2D"},
      // No code page: characters stay; escapes still name their own.
      {u"mybig.shx", 30, u"\u00D6\u00D0\\M+5D6D0", u"\u00D6\u00D0\u4E2D"},
      // A lead byte at the end or before a character of no byte, a code no code page
      // holds, and escapes cut short draw what they are.
      {u"gbcbig.shx", 30, u"\u00D6", u"\u00D6"},
      {u"gbcbig.shx", 30, u"\u00D6\u4E2D", u"\u00D6\u4E2D"},
      {u"gbcbig.shx", 30, u"\\M+5FFFF\\M+9D6D0\\M+5D6", u"\uFFFF\\M+9D6D0\\M+5D6"},
      {u"gbcbig.shx", 30, u"%%d\u00D6%%", u"\u0100\u00D6%%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QvString(c.text.c_str()).toUtf8());
    QvTextIterator iterator(c.text.c_str(), -1, false, c.codePage, kFontShapes11, nullptr);
    iterator.convertForStandIn(QvString(c.bigFont));
    EXPECT_EQ(decodeAll(iterator), c.decoded);
  }
  // Without a stand-in nothing is converted.
  EXPECT_EQ(decodeAll(u"\u00D6\u00D0"), u"\u00D6\u00D0");
  // Within a length that ends after a lead character, it stays alone.
  const std::u16string text = u"\u00D6\u00D0";
  const std::unique_ptr<char16_t[]> block = exactBlock(text);
  QvTextIterator cut(block.get(), 1, false, 30, kFontShapes11, nullptr);
  cut.convertForStandIn(QvString(u"gbcbig.shx"));
  EXPECT_EQ(decodeAll(cut), u"\u00D6");
}

// Escapes, codes and lead characters cut short by the length: nothing is read past it.
TEST(QvTextIterator, TruncatedTextStaysWithinItsLength)
{
  const QvSmartPtr<QvShxBigFont> bigFont = makeBigFont();
  struct Case
  {
    std::u16string text;
    std::u16string decoded;
  };
  const Case cases[] = {
      {u"ab\\U+00E", u"ab\\U+00E"}, {u"ab\\M+1814", u"ab\\M+1814"}, {u"\\M+", u"\\M+"},
      {u"x%%", u"x%%"},             {u"%%1", u"\x01"},                {u"%%12", u"\x0C"},
      {u"%", u"%"},                 {u"a\x82", u"a\x82"},              {u"%%o", u""},
  };
  for (const Case& c : cases) {
    const auto block = exactBlock(c.text);
    QvTextIterator iterator(block.get(), static_cast<int>(c.text.size()), false, 30, kNoFont, bigFont.get());
    EXPECT_EQ(decodeAll(iterator), c.decoded) << QvString(c.text.c_str()).toUtf8();

    QvTextIterator copying(block.get(), static_cast<int>(c.text.size()), false, 30, kNoFont, bigFont.get());
    QvString chunk;
    EXPECT_EQ(copying.copyUpTo(100, chunk), kTextChunkLast);
    EXPECT_EQ(chunk.toStdU16(), c.text);

    QvTextIterator encoding(block.get(), static_cast<int>(c.text.size()), false, 30, kNoFont, nullptr);
    QvAnsiString encoded;
    encoding.encodeForCodePage(encoded, 38, 30);
    EXPECT_EQ(encoded.length(), static_cast<int>(c.text.size()) + (c.text.back() == 0x82 ? 6 : 0));
  }
}

TEST(QvTextIterator, CopyUpToCutsWholeUnits)
{
  QvString chunk;
  QvTextIterator escape(u"\\U+0041BC", -1, false, 30, kNoFont, nullptr);
  EXPECT_EQ(escape.copyUpTo(2, chunk), kTextChunkMore);
  EXPECT_EQ(chunk.toStdU16(), u"\\U+0041");
  EXPECT_EQ(escape.copyUpTo(2, chunk), kTextChunkLast);
  EXPECT_EQ(chunk.toStdU16(), u"BC");
  EXPECT_EQ(escape.copyUpTo(2, chunk), kTextChunkNone);
  EXPECT_TRUE(chunk.isEmpty());

  // A one-character text and a last chunk of one character are not lost.
  QvTextIterator single(u"a", -1, false, 30, kNoFont, nullptr);
  EXPECT_EQ(single.copyUpTo(250, chunk), kTextChunkLast);
  EXPECT_EQ(chunk.toStdU16(), u"a");
  QvTextIterator odd(u"abc", -1, false, 30, kNoFont, nullptr);
  EXPECT_EQ(odd.copyUpTo(2, chunk), kTextChunkMore);
  EXPECT_EQ(odd.copyUpTo(2, chunk), kTextChunkLast);
  EXPECT_EQ(chunk.toStdU16(), u"c");

  // Chunks of any size put together give the text back, each but the last at least
  // count characters long.
  const std::u16string text = u"%%uA\\M+18140%%d\\U+00E9x%%123\u00B0%%vz";
  for (int count = 1; count <= 12; ++count) {
    QvTextIterator iterator(text.c_str(), -1, false, 30, kNoFont, nullptr);
    iterator.setZeroMarkerEnabled(true);
    std::u16string joined;
    int result;
    while ((result = iterator.copyUpTo(count, chunk)) != kTextChunkNone) {
      joined += chunk.toStdU16();
      if (result == kTextChunkMore)
        EXPECT_GE(chunk.length(), count);
      else
        EXPECT_EQ(joined, text);
    }
    EXPECT_EQ(joined, text) << count;
  }
}

TEST(QvTextIterator, EncodeForCodePage)
{
  const auto encode = [](const std::u16string& text, int codePage, int bigFontCodePage, int drawingCodePage) {
    QvTextIterator iterator(text.c_str(), -1, false, codePage, kNoFont, nullptr);
    QvAnsiString out;
    iterator.encodeForCodePage(out, bigFontCodePage, drawingCodePage);
    EXPECT_EQ(out.codePage(), codePage);
    return std::string(out.text(), static_cast<std::size_t>(out.length()));
  };
  EXPECT_EQ(encode(u"\u00B0", 30, 38, 30), "\xB0");
  EXPECT_EQ(encode(u"%%d\\U+4E00", 30, 38, 30), "%%d\\U+4E00");
  EXPECT_EQ(encode(u"\u0E01", 30, 38, 30), "\\U+0E01");
  // Big-font characters as "\M+" escapes; characters of another drawing code page as
  // "\U+" escapes; a big-font code page without an escape digit gives "\U+" too.
  EXPECT_EQ(encode(u"a\u3042\u4E00", 30, 38, 30), "a\\M+182A0\\M+188EA");
  EXPECT_EQ(encode(u"\u042F", 30, 38, 29), "\\U+042F");
  EXPECT_EQ(encode(u"\u042F", 30, 29, 30), "\\U+042F");
  EXPECT_EQ(encode(u"\u3042\u00E9", 38, 38, 38), "\x82\xA0\\U+00E9");

  // The encoding starts at the iterator's position.
  QvTextIterator iterator(u"ab\u00E9", -1, false, 30, kNoFont, nullptr);
  iterator.decodeNext();
  QvAnsiString out;
  EXPECT_STREQ(iterator.encodeForCodePage(out, 38, 30).text(), "b\xE9");
}

TEST(QvTextIterator, NarrowText)
{
  const QvAnsiString text("A\x82\xA0\\U+00E9\\M+18140\\U+00G9", 38);
  QvNarrowTextState state;
  QvTextIterator::initAt(state, text, 38);
  std::u16string decoded;
  for (char16_t ch; (ch = QvTextIterator::decodeNextNarrow(state)) != 0;)
    decoded.push_back(ch);
  EXPECT_EQ(decoded, u"A\x82A0\u00E9\x8140\\U+00G9");
  EXPECT_EQ(state.current, 0);

  // In a single-byte code page a lead byte of another is a character of its own.
  const QvAnsiString latin("\x82\xA0", 30);
  QvTextIterator::initAt(state, latin, 30);
  EXPECT_EQ(QvTextIterator::decodeNextNarrow(state), 0x82);
  EXPECT_EQ(QvTextIterator::decodeNextNarrow(state), 0xA0);

  // A lead byte at the end stands alone.
  const QvAnsiString cut("a\x82", 38);
  QvTextIterator::initAt(state, cut, 38);
  EXPECT_EQ(QvTextIterator::decodeNextNarrow(state), u'a');
  EXPECT_EQ(QvTextIterator::decodeNextNarrow(state), 0x82);
  EXPECT_EQ(QvTextIterator::decodeNextNarrow(state), 0);

  QvAnsiString chunk;
  QvTextIterator::initAt(state, text, 38);
  EXPECT_EQ(QvTextIterator::copyUpToNarrow(state, 2, chunk), kTextChunkMore);
  EXPECT_EQ(std::string(chunk.text()), "A\x82\xA0");
  EXPECT_EQ(chunk.codePage(), 38);
  EXPECT_EQ(QvTextIterator::copyUpToNarrow(state, 9, chunk), kTextChunkMore);
  EXPECT_EQ(std::string(chunk.text()), "\\U+00E9\\M+18140");
  EXPECT_EQ(QvTextIterator::copyUpToNarrow(state, 9, chunk), kTextChunkLast);
  EXPECT_EQ(std::string(chunk.text()), "\\U+00G9");
  EXPECT_EQ(QvTextIterator::copyUpToNarrow(state, 9, chunk), kTextChunkNone);
  EXPECT_TRUE(chunk.isEmpty());

  const QvAnsiString one("x", 30);
  QvTextIterator::initAt(state, one, 30);
  EXPECT_EQ(QvTextIterator::copyUpToNarrow(state, 250, chunk), kTextChunkLast);
  EXPECT_EQ(std::string(chunk.text()), "x");
}
