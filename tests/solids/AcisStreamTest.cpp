// The tokens of SAT and SAB save files, written and read back.
#include "AcisSamples.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ACIS;

namespace {

template <class Write> std::string textOf(std::int32_t version, Write write)
{
  std::string bytes;
  AUXStreamOutTextOD out(bytes, version, 1e-7);
  write(out);
  return bytes;
}

template <class Write> std::string binaryOf(Write write)
{
  std::string bytes;
  AUXStreamOutBinaryOD out(bytes, 700, 1e-7);
  write(out);
  out.writeRecordEnd();
  return bytes;
}

// Reads from text or binary bytes; the result code of the read.
template <class Read> int readText(const std::string& text, std::int32_t version, Read read)
{
  const std::vector<std::uint8_t> bytes = bytesOf(text);
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, version);
  return errorCodeOf([&] { read(in); });
}

template <class Read> int readBinary(const std::string& data, Read read)
{
  const std::vector<std::uint8_t> bytes = bytesOf(data);
  ByteSource source(bytes);
  AUXStreamInBinaryOD in(source, 700);
  return errorCodeOf([&] { read(in); });
}

std::string rawLong(std::int32_t value)
{
  std::string bytes;
  for (int i = 0; i < 4; ++i)
    bytes += char(std::uint32_t(value) >> (8 * i) & 0xff);
  return bytes;
}

std::string rawDouble(std::uint64_t bits)
{
  std::string bytes;
  for (int i = 0; i < 8; ++i)
    bytes += char(bits >> (8 * i) & 0xff);
  return bytes;
}

} // namespace

TEST(AcisStreamTest, DoublesAreWholeOrSeventeenDigitsInTheCLocale)
{
  const struct
  {
    double value;
    const char* text;
  } cases[] = {
      {2.0, "2 "},
      {-1.0, "-1 "},
      {0.5, "0.5 "},
      {1e8, "100000000 "},
      {0.1, "0.10000000000000001 "},
      {-5234.1866690312709, "-5234.1866690312709 "},
      {1e300, "1.0000000000000001e+300 "},
  };
  // A process locale with a decimal comma does not reach the file.
  NumericLocale comma("de_DE.UTF-8");
  for (const auto& c : cases) {
    EXPECT_EQ(textOf(700, [&](AUXStreamOut& out) { out.writeDouble(c.value); }), c.text);
    double read = 0.0;
    EXPECT_EQ(readText(c.text, 700, [&](AUXStreamIn& in) { read = in.readDouble(); }), 0);
    EXPECT_EQ(read, c.value) << c.text;
    const std::string binary = binaryOf([&](AUXStreamOut& out) { out.writeDouble(c.value); });
    EXPECT_EQ(readBinary(binary, [&](AUXStreamIn& in) { read = in.readDouble(); }), 0);
    EXPECT_EQ(read, c.value) << c.text;
  }
  // Not a number in text, and NaN or infinity in binary, read as 0.0.
  double read = 1.0;
  EXPECT_EQ(readText("abc ", 700, [&](AUXStreamIn& in) { read = in.readDouble(); }), 0);
  EXPECT_EQ(read, 0.0);
  for (const std::uint64_t bits : {0x7ff8000000000000ull, 0x7ff0000000000000ull, 0x0000000000000001ull}) {
    read = 1.0;
    EXPECT_EQ(readBinary("\x06" + rawDouble(bits), [&](AUXStreamIn& in) { read = in.readDouble(); }), 0);
    EXPECT_EQ(read, 0.0);
  }
}

TEST(AcisStreamTest, StringsTakeTheTagOfTheirLength)
{
  const struct
  {
    std::size_t length;
    int tag;
  } cases[] = {{0, 7}, {255, 7}, {256, 8}, {65535, 8}, {65536, 9}};
  for (const auto& c : cases) {
    const std::string text(c.length, 'x');
    const std::string binary = binaryOf([&](AUXStreamOut& out) { out.writeString(text); });
    EXPECT_EQ(binary[0], char(c.tag)) << c.length;
    std::string read;
    EXPECT_EQ(readBinary(binary, [&](AUXStreamIn& in) { read = in.readString(); }), 0);
    EXPECT_EQ(read, text);
    const std::string sat = textOf(700, [&](AUXStreamOut& out) { out.writeString(text); });
    EXPECT_EQ(sat, "@" + std::to_string(c.length) + " " + text + " ");
    EXPECT_EQ(readText(sat, 700, [&](AUXStreamIn& in) { read = in.readString(); }), 0);
    EXPECT_EQ(read, text);
  }
  // Before 700 without the marker; a reader takes either.
  EXPECT_EQ(textOf(600, [](AUXStreamOut& out) { out.writeString("unknown"); }), "7 unknown ");
  std::string read;
  EXPECT_EQ(readText("7 unknown ", 700, [&](AUXStreamIn& in) { read = in.readString(); }), 0);
  EXPECT_EQ(read, "unknown");
}

TEST(AcisStreamTest, LengthsAndCountsAreCheckedAgainstTheBytesLeft)
{
  const auto readString = [](AUXStreamIn& in) { in.readString(); };
  const auto readLong = [](AUXStreamIn& in) { in.readLong(); };
  EXPECT_EQ(readText("@99999999 abc ", 700, readString), kAcisMalformed);
  EXPECT_EQ(readText("@-3 abc ", 700, readString), kAcisMalformed);
  EXPECT_EQ(readBinary("\x09" + rawLong(2000000000) + "abc", readString), kAcisMalformed);
  EXPECT_EQ(readBinary("\x09" + rawLong(-1) + "abc", readString), kAcisMalformed);
  EXPECT_EQ(readBinary("\x08\xff\xff"
                       "abc",
                       readString),
            kAcisMalformed);
  // A text run longer than the data.
  EXPECT_EQ(readBinary("\x12" + rawLong(2000000000) + "5 ", readLong), kAcisMalformed);
  std::int32_t value = 0;
  EXPECT_EQ(readBinary("\x12" + rawLong(2) + "5 " + "\x04" + rawLong(6),
                       [&](AUXStreamIn& in) {
                         value = in.readLong();
                         value += in.readLong();
                       }),
            0);
  EXPECT_EQ(value, 11);
}

TEST(AcisStreamTest, TypeNamesGoInPartsInSab)
{
  const std::string binary = binaryOf([](AUXStreamOut& out) { out.writeTypeName("color-adesk-attrib"); });
  EXPECT_EQ(binary, std::string("\x0e\x05"
                                "color"
                                "\x0e\x05"
                                "adesk"
                                "\x0d\x06"
                                "attrib"
                                "\x11"));
  std::string name;
  EXPECT_EQ(readBinary(binary, [&](AUXStreamIn& in) { name = in.readTypeName(); }), 0);
  EXPECT_EQ(name, "color-adesk-attrib");
  EXPECT_EQ(readBinary("\x0e\x05"
                       "color"
                       "\x04",
                       [](AUXStreamIn& in) { in.readTypeName(); }),
            kAcisMalformed);
}

TEST(AcisStreamTest, LogicalsEnumerationsAndIntervalsFollowTheVersion)
{
  QvGeParamRange upperOnly;
  upperOnly.upper = 5.0;
  upperOnly.boundedAbove = true;
  EXPECT_EQ(textOf(700, [&](AUXStreamOut& out) { out.writeInterval(upperOnly); }), "I F 5 ");
  EXPECT_EQ(textOf(105, [&](AUXStreamOut& out) { out.writeInterval(upperOnly); }), "0 5 ");
  QvGeParamRange read;
  EXPECT_EQ(readText("F 0 I ", 106, [&](AUXStreamIn& in) { in.readInterval(read); }), 0);
  EXPECT_TRUE(read.boundedBelow);
  EXPECT_FALSE(read.boundedAbove);
  EXPECT_EQ(read.lower, 0.0);

  EXPECT_EQ(textOf(199, [](AUXStreamOut& out) { out.writeLogical(true, kReverseLogical); }), "1 ");
  EXPECT_EQ(textOf(200, [](AUXStreamOut& out) { out.writeLogical(true, kReverseLogical); }), "reversed ");
  bool value = false;
  for (const char* word : {"REVERSED ", "1 "}) {
    value = false;
    EXPECT_EQ(readText(word, 700, [&](AUXStreamIn& in) { value = in.readLogical(kReverseLogical); }), 0);
    EXPECT_TRUE(value) << word;
  }
  EXPECT_EQ(readText("forwards ", 700, [&](AUXStreamIn& in) { in.readLogical(kReverseLogical); }), kAcisMalformed);
  EXPECT_EQ(readBinary("\x0c", [&](AUXStreamIn& in) { in.readLogical(kReverseLogical); }), kAcisMalformed);

  constexpr EnumRow continuity[] = {
      {"unset_continuity", 0}, {"position_continuous", 1}, {"slope_continuous", 2}, {"curvature_continuous", 3}};
  EXPECT_EQ(textOf(105, [&](AUXStreamOut& out) { out.writeEnum(2, continuity); }), "2 ");
  EXPECT_EQ(textOf(106, [&](AUXStreamOut& out) { out.writeEnum(2, continuity); }), "slope_continuous ");
  const struct
  {
    const char* word;
    int value;
  } words[] = {{"Slope_Continuous", 2}, {"2", 2}, {"0", 0}, {"02", -1}, {"4", -1}, {"-1", -1}, {"smooth", -1}};
  for (const auto& c : words) {
    std::int32_t parsed = -1;
    const int result = errorCodeOf([&] { parsed = parseEnumWord(continuity, c.word); });
    EXPECT_EQ(result, c.value < 0 ? kAcisMalformed : 0) << c.word;
    if (c.value >= 0)
      EXPECT_EQ(parsed, c.value) << c.word;
  }
  // A value the table lacks has no name: the search ends at the table's end.
  EXPECT_EQ(enumName(continuity, 7), nullptr);
  EXPECT_EQ(errorCodeOf([&] { textOf(700, [&](AUXStreamOut& out) { out.writeEnum(7, continuity); }); }),
            kAcisMalformed);
}

TEST(AcisStreamTest, MatricesAndTransformsReadBack)
{
  TransformValue transform;
  transform.matrix.assignAxes({10.5, -2.0, 3.25}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0});
  transform.scale = 2.5;
  transform.reflect = true;
  const std::string text = textOf(700, [&](AUXStreamOut& out) { out.writeTransform(transform); });
  EXPECT_EQ(text, "0 1 0 -1 0 0 0 0 1 10.5 -2 3.25 2.5 no_rotate reflect no_shear ");
  const std::string binary = binaryOf([&](AUXStreamOut& out) { out.writeTransform(transform); });
  for (int form = 0; form < 2; ++form) {
    TransformValue read;
    const auto reader = [&](AUXStreamIn& in) { read = in.readTransform(); };
    EXPECT_EQ(form == 0 ? readText(text, 700, reader) : readBinary(binary, reader), 0);
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column)
        EXPECT_EQ(read.matrix(row, column), transform.matrix(row, column));
    EXPECT_EQ(read.scale, 2.5);
    EXPECT_TRUE(read.reflect);
    EXPECT_FALSE(read.rotate);
  }
}

TEST(AcisStreamTest, KeptTokensReplayAsRead)
{
  // Words, strings, pointers, a nested subtype, and a long word with no buffer limit.
  const std::string longWord(300, 'w');
  const std::string sat = "a$b @3 x$y $7 { exactsur 1 { ref 0 } } " + longWord + " 1e+300 #";
  TokenList tokens;
  EXPECT_EQ(readText(sat, 700, [&](AUXStreamIn& in) { in.readUnknownData(tokens, false); }), 0);
  ASSERT_EQ(tokens.size(), 13u);
  EXPECT_EQ(tokens[2], (Token{"7", kTagPointer}));
  EXPECT_EQ(tokens[3], (Token{"{", kTagSubtypeStart}));
  EXPECT_EQ(tokens[4], (Token{"exactsur", kTagNameLast}));
  EXPECT_EQ(tokens[11].text, longWord);
  EXPECT_EQ(textOf(700, [&](AUXStreamOut& out) { out.writeTokenList(tokens); }), sat.substr(0, sat.size() - 1));
  // Before 700 "$" becomes "_" in strings and words.
  EXPECT_EQ(textOf(600, [&](AUXStreamOut& out) { out.writeTokenList({tokens[0], tokens[1]}); }), "a_b 3 x_y ");
  // Through SAB: words as text runs, the rest tagged; read back the same.
  const std::string binary = binaryOf([&](AUXStreamOut& out) { out.writeTokenList(tokens); });
  TokenList again;
  EXPECT_EQ(readBinary(binary, [&](AUXStreamIn& in) { in.readUnknownData(again, false); }), 0);
  EXPECT_EQ(textOf(700, [&](AUXStreamOut& out) { out.writeTokenList(again); }), sat.substr(0, sat.size() - 1));
  // A kept enumeration keeps its whole word.
  const std::string enumWord(40, 'e');
  EXPECT_EQ(textOf(700, [&](AUXStreamOut& out) { out.writeTokenList({{"3", kTagEnum}}); }), "3 ");
  EXPECT_EQ(textOf(105, [&](AUXStreamOut& out) { out.writeTokenList({{"3", kTagEnum}}); }), "3 ");
  EXPECT_EQ(errorCodeOf([&] { textOf(700, [&](AUXStreamOut& out) {
                                out.writeTokenList({{enumWord, 5}});
                              }); }),
            kAcisMalformed);
}

TEST(AcisStreamTest, SubtypeNestingIsCapped)
{
  std::string deep;
  for (int i = 0; i < 100; ++i)
    deep += "{ a ";
  TokenList tokens;
  EXPECT_EQ(readText(deep + "#", 700, [&](AUXStreamIn& in) { in.readUnknownData(tokens, false); }), kAcisMalformed);
  std::string binary;
  for (int i = 0; i < 100; ++i)
    binary += "\x0f\x0d\x01"
              "a";
  EXPECT_EQ(readBinary(binary + "\x11", [&](AUXStreamIn& in) { in.readUnknownData(tokens, false); }), kAcisMalformed);
}

// Nested text: the values of the rest of a SAB record go out as SAT text in tag-18 runs;
// a bracket between them is written binary in its place; the readers take every value
// of a run, kept tokens included.
TEST(AcisStreamTest, NestedTextCarriesValuesAsTextInSab)
{
  const auto write = [](AUXStreamOut& out) {
    out.writeLong(-1);
    EXPECT_EQ(out.isTextForm(), !out.isBinary());
    out.beginNestedText();
    EXPECT_TRUE(out.isTextForm());
    out.writeLong(5);
    out.writeDouble(0.5);
    out.writeVector({1, 0, 0});
    out.writeEntityRef(3);
    out.writeLogical(true, kReflectLogical);
    out.writeString("a b");
    out.writeSubtypeStart();
    out.writeLong(7);
  };
  std::string binary;
  AUXStreamOutBinaryOD out(binary, 700, 1e-7);
  write(out);
  out.writeRecordEnd();
  EXPECT_FALSE(out.isTextForm()) << "the record end ends nested text";
  const std::string first = "5 0.5 1 0 0 $3 reflect @3 a b ";
  EXPECT_EQ(binary, "\x04" + rawLong(-1) + "\x12" + rawLong(std::int32_t(first.size())) + first + "\x0f\x12" +
                        rawLong(2) + "7 \x11");
  EXPECT_EQ(textOf(700,
                   [&](AUXStreamOut& text) {
                     write(text);
                     text.writeRecordEnd();
                   }),
            "-1 " + first + "{ 7 #\r\n");
  EXPECT_EQ(readBinary(binary,
                       [](AUXStreamIn& in) {
                         EXPECT_EQ(in.readLong(), -1);
                         EXPECT_EQ(in.readLong(), 5);
                         EXPECT_EQ(in.readDouble(), 0.5);
                         EXPECT_EQ(in.readVector(), QvGeVector3d(1, 0, 0));
                         EXPECT_EQ(in.readPointer(), 3);
                         EXPECT_TRUE(in.readLogical(kReflectLogical));
                         EXPECT_EQ(in.readString(), "a b");
                         in.readSubtypeStart();
                         EXPECT_EQ(in.readLong(), 7);
                         in.readRecordEnd();
                       }),
            0);

  // Kept tokens replayed as nested text read back as strings, pointers and words.
  const std::string sat = "a @3 x y $7 { exactsur 1 } 2.5 ";
  TokenList tokens;
  EXPECT_EQ(readText(sat + "#", 700, [&](AUXStreamIn& in) { in.readUnknownData(tokens, false); }), 0);
  const std::string nested = binaryOf([&](AUXStreamOut& sab) {
    sab.beginNestedText();
    sab.writeTokenList(tokens);
  });
  TokenList again;
  EXPECT_EQ(readBinary(nested, [&](AUXStreamIn& in) { in.readUnknownData(again, false); }), 0);
  EXPECT_EQ(again[1], (Token{"x y", kTagString8}));
  EXPECT_EQ(again[2], (Token{"7", kTagPointer}));
  EXPECT_EQ(textOf(700, [&](AUXStreamOut& text) { text.writeTokenList(again); }), sat);
}
