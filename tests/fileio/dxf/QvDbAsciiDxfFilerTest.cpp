#include "database/core/QvCmColor.h"
#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDbHostAppServices.h"
#include "DxfTestSupport.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbDxfWriter.h"
#include "runtime/QvMemoryStream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

// Keeps the warnings the database hands to its host.
class WarningRecorder : public QvDbHostAppServices
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  void warningText(const QvString& text) const override { warnings.push_back(text); }
  mutable std::vector<QvString> warnings;
};

class AsciiDxfFilerTest : public DxfFilerTest
{
protected:
  static FilerOnStream<QvDbAsciiDxfFilerImpl> writer(int version = kDwgR2007)
  {
    return {controllerFor(QvMemoryStream::makeStream().get(), version),
            QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject()};
  }
  static std::string written(const FilerOnStream<QvDbAsciiDxfFilerImpl>& filer)
  {
    return bytesOf(filer.controller->stream());
  }
};

// How the reader meets the file's bytes: through the reads of a paged memory stream, in
// place in the one block of a file read whole, or there with its groups scanned ahead on
// a second thread.
enum class StreamKind
{
  Paged,
  InPlace,
  Scanned,
};

class AsciiDxfReadingTest : public AsciiDxfFilerTest, public testing::WithParamInterface<StreamKind>
{
protected:
  void SetUp() override
  {
    AsciiDxfFilerTest::SetUp();
    setDxfScanMinimum(GetParam() == StreamKind::Scanned ? 0 : std::numeric_limits<std::uint32_t>::max());
  }
  void TearDown() override
  {
    setDxfScanMinimum(m_scanBefore);
    AsciiDxfFilerTest::TearDown();
  }
  FilerOnStream<QvDbAsciiDxfFilerImpl> reader(const std::string& text, int version = kDwgR2007,
                                              QvDbDatabase* database = nullptr) const
  {
    const QvSmartPtr<QvStreamBuf> stream = GetParam() == StreamKind::Paged ? streamOf(text) : inPlaceStreamOf(text);
    return {controllerFor(stream.get(), version, database), QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject()};
  }

private:
  std::uint32_t m_scanBefore = dxfScanMinimum();
};

INSTANTIATE_TEST_SUITE_P(Streams, AsciiDxfReadingTest,
                         testing::Values(StreamKind::Paged, StreamKind::InPlace, StreamKind::Scanned),
                         [](const testing::TestParamInfo<StreamKind>& info) {
                           return info.param == StreamKind::Paged     ? "Paged"
                                  : info.param == StreamKind::InPlace ? "InPlace"
                                                                      : "Scanned";
                         });

TEST_P(AsciiDxfReadingTest, ReadsCodeLinesWithBlanksAndAnyLineEnd)
{
  struct Case
  {
    const char* text;
    int code;
    double value;
  };
  const Case cases[] = {
      {"  10\r\n1.5\r\n", 10, 1.5},
      {"\t10\n1.5\n", 10, 1.5},
      {"10 \t\n2\n", 10, 2.0},
      {"40\n\r7\n", 40, 7.0},
      {"999\ncomment\n41\n  -2.5e1 rest\n", 41, -25.0},
  };
  for (const Case& entry : cases) {
    auto filer = reader(entry.text);
    EXPECT_EQ(filer->nextCode(), entry.code) << entry.text;
    EXPECT_EQ(filer->readDouble(), entry.value) << entry.text;
  }
}

// Lines are read in pieces: a line and its end may fall anywhere across them, and a
// two-character end split between two pieces is still one end.
TEST_P(AsciiDxfReadingTest, LinesOfAnyLengthEndAsTheirLineEndsSay)
{
  for (const char* lineEnd : {"\r\n", "\n\r", "\n", "\r"}) {
    for (std::size_t length = 115; length <= 270; ++length) {
      const std::string value(length, 'A');
      const std::string text = std::string("1") + lineEnd + value + lineEnd + "40" + lineEnd + "2.5" + lineEnd;
      auto filer = reader(text);
      SCOPED_TRACE(testing::Message() << length << " " << int(lineEnd[0]) << " " << std::strlen(lineEnd));
      ASSERT_EQ(filer->nextCode(), 1);
      EXPECT_EQ(filer->readString().toUtf8(), value);
      ASSERT_EQ(filer->nextCode(), 40);
      EXPECT_EQ(filer->readDouble(), 2.5);
      EXPECT_EQ(filer.controller->stream()->position(), text.size());
    }
  }
  // A code line as long as it may be, its end right behind the longest line taken.
  for (const char* lineEnd : {"\r\n", "\n\r"}) {
    const std::string text = std::string(254, ' ') + "40" + lineEnd + "2.5" + lineEnd;
    auto filer = reader(text);
    ASSERT_EQ(filer->nextCode(), 40) << int(lineEnd[0]);
    EXPECT_EQ(filer->readDouble(), 2.5) << int(lineEnd[0]);
    EXPECT_EQ(filer.controller->stream()->position(), text.size());
  }
  // Two equal characters are two line ends: the empty line between them is a value.
  auto filer = reader("1\r\rtext\n");
  EXPECT_EQ(filer->nextCode(), 1);
  EXPECT_TRUE(filer->readString().isEmpty());
}

// Characters below CR other than the line ends stay in the value wherever they stand,
// also where lines are scanned eight bytes at a time.
TEST_P(AsciiDxfReadingTest, ControlCharactersInsideValuesEndNoLine)
{
  for (const char control : {'\t', '\v', '\f', '\x01'}) {
    for (std::size_t at = 0; at < 20; ++at) {
      std::string value(20, 'x');
      value[at] = control;
      const std::string text = "1\n" + value + "\r\n40\n2.5\n";
      auto filer = reader(text);
      SCOPED_TRACE(testing::Message() << int(control) << " at " << at);
      ASSERT_EQ(filer->nextCode(), 1);
      EXPECT_EQ(filer->readString().toUtf8(), value);
      ASSERT_EQ(filer->nextCode(), 40);
      EXPECT_EQ(filer->readDouble(), 2.5);
    }
  }
}

TEST_P(AsciiDxfReadingTest, RefusesCodeLinesThatAreNoNumbers)
{
  EXPECT_EQ(errorCodeOf([&] { reader("-1\nX\n")->nextCode(); }), eInvalidGroupCode);
  EXPECT_EQ(errorCodeOf([&] { reader("   \nX\n")->nextCode(); }), eInvalidGroupCode);
  // CR CR ends two lines: the value of group 0 is empty and "SECTION" comes as a code.
  auto filer = reader("0\r\rSECTION\r\n");
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->readString(), QvString());
  EXPECT_EQ(errorCodeOf([&] { filer->nextCode(); }), eInvalidGroupCode);
  // A code line without its value line is a truncated file.
  EXPECT_EQ(errorCodeOf([&] { reader("0\r\n")->nextCode(); }), eEndOfFile);
}

// The description of the error that the action throws, empty when it throws none.
template <class Action>
std::string errorTextOf(Action action)
{
  try {
    action();
  }
  catch (const QvError& error) {
    return error.messageText().toUtf8();
  }
  return std::string();
}

// A damaged code line fails with the number of its line: a letter or a sign before the
// digits; blanks around the number are fine.
TEST_P(AsciiDxfReadingTest, DamagedCodeLinesFailNamingTheLine)
{
  struct Case
  {
    std::string codeLine;
    int result;
  };
  const Case cases[] = {
      {"x8", eInvalidGroupCode},
      {"+8", eInvalidGroupCode},
      {" 32767 ", eOk},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.codeLine);
    // Lines 1 to 4 are a comment and a group; the code line is line 5.
    auto filer = reader("999\nnote\n0\nSECTION\n" + entry.codeLine + "\nvalue\n0\nEOF\n");
    EXPECT_EQ(filer->nextCode(), 0);
    int code = -1;
    const std::string text = errorTextOf([&] { code = filer->nextCode(); });
    if (entry.result == eOk) {
      EXPECT_EQ(code, 32767);
      EXPECT_EQ(filer->nextCode(), 0);
      continue;
    }
    EXPECT_EQ(errorCodeOf([&] { reader(entry.codeLine + "\nvalue\n")->nextCode(); }), entry.result);
    EXPECT_NE(text.find("(line 5)"), std::string::npos) << text;
  }
}

// A code line is read up to 256 characters; the rest of that line is the group's value
// line, and the lines after it keep their numbers in errors.
TEST_P(AsciiDxfReadingTest, ACodeLinePastItsLimitIsCutAndItsRestIsTheValue)
{
  const std::string padded = "10" + std::string(254, ' ') + "1.5";
  auto filer = reader("0\nSECTION\n" + padded + "\n20\n2.5\n" + std::string(300, '1') + "\n7\nseven\nx8\nvalue\n");
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->nextCode(), 10);
  EXPECT_EQ(filer->readString().toUtf8(), "1.5");
  EXPECT_EQ(filer->nextCode(), 20);
  EXPECT_EQ(filer->readDouble(), 2.5);
  // The low 16 bits of the first 256 digits; the other 44 are the value.
  EXPECT_EQ(filer->nextCode(), 29127);
  EXPECT_EQ(filer->readString().toUtf8(), std::string(44, '1'));
  EXPECT_EQ(filer->nextCode(), 7);
  const std::string text = errorTextOf([&] { filer->nextCode(); });
  EXPECT_NE(text.find("(line 9)"), std::string::npos) << text;
}

// Groups read again after a seek back (as records are after a look ahead) come as they
// came the first time, with the same line numbers in errors; a stream of other bytes at
// the same offsets gives its own groups.
TEST_P(AsciiDxfReadingTest, GroupsReadAgainAfterASeekAreTheSame)
{
  const auto groupsUpToError = [](QvDbAsciiDxfFilerImpl* filer) {
    std::string groups;
    try {
      for (;;) {
        const int code = filer->nextCode();
        groups += std::to_string(code) + "=" + filer->readString().toUtf8() + ";";
      }
    }
    catch (const QvError& error) {
      groups += error.messageText().toUtf8();
    }
    return groups;
  };
  const std::string text = "0\nLINE\n5\n1F\n999\nnote\n330\n1A\n100\nAcDbEntity\n10\n1.5\nx8\nvalue\n";
  auto filer = reader(text);
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->nextCode(), 5);
  const std::int32_t afterHandle = filer->tell();
  const std::string first = groupsUpToError(filer.filer.get());
  EXPECT_EQ(first.substr(0, 29), "330=1A;100=AcDbEntity;10=1.5;");
  EXPECT_NE(first.find("(line 13)"), std::string::npos) << first;
  filer->seek(0, kSeekFromStart);
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->readString(), QvString(u"LINE"));
  EXPECT_EQ(filer->nextCode(), 5);
  EXPECT_EQ(groupsUpToError(filer.filer.get()), first);
  filer->seek(afterHandle, kSeekFromStart);
  EXPECT_EQ(groupsUpToError(filer.filer.get()), first);

  const auto changed = [](std::string bytes) {
    bytes.replace(bytes.find("1A"), 2, "2B");
    bytes.replace(bytes.find("1.5"), 3, "2.5");
    return bytes;
  };
  const QvSmartPtr<QvStreamBuf> other =
      GetParam() == StreamKind::Paged ? streamOf(changed(text)) : inPlaceStreamOf(changed(text));
  filer.controller->setStream(other.get());
  filer->seek(afterHandle, kSeekFromStart);
  EXPECT_EQ(groupsUpToError(filer.filer.get()), changed(first));
}

// A value line may be 4 MiB long; a longer one fails rather than taking the memory.
TEST_P(AsciiDxfReadingTest, ValueLinesHaveALengthCap)
{
  const std::size_t kCap = std::size_t(4) << 20;
  auto longest = reader("1\n" + std::string(kCap, 'a') + "\n0\nEOF\n");
  EXPECT_EQ(longest->nextCode(), 1);
  EXPECT_EQ(longest->readString().length(), int(kCap));
  EXPECT_EQ(longest->nextCode(), 0);
  auto tooLong = reader("0\nSECTION\n1\n" + std::string(kCap + 1, 'a') + "\n");
  tooLong->nextCode();
  try {
    tooLong->nextCode();
    ADD_FAILURE() << "no error for a line past the cap";
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eStringTooLong);
    EXPECT_NE(error.messageText().toUtf8().find("(line 4)"), std::string::npos);
  }
}

TEST_P(AsciiDxfReadingTest, CaretEscapesSurviveReadingAndWriting)
{
  auto filer = reader("1\n^J^ x\n");
  filer->nextCode();
  EXPECT_EQ(filer->readString(), QvString(u"\n^x"));
  auto output = writer();
  output->writeString(1, u"\n^x");
  EXPECT_EQ(written(output), "  1\r\n^J^ x\r\n");
}

// Before the 2007 format texts are in the drawing's code page, as the reader takes them
// back; a caret keeps its escape.
TEST_P(AsciiDxfReadingTest, TextsAreInTheDrawingsCodePage)
{
  constexpr int kAnsi1251 = 29;
  const QvSmartPtr<QvDbDatabase> drawing = makeDatabase();
  drawing->databaseImpl()->header().DWGCODEPAGE = kAnsi1251;
  const QvString text(u"\u0416a^b");
  FilerOnStream<QvDbAsciiDxfFilerImpl> output{controllerFor(QvMemoryStream::makeStream().get(), kDwgR2000, drawing.get()),
                                              QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject()};
  output->writeItem(newResBufString(1, text).get());
  auto source = reader("1\n\xC6" "a^ b\n", kDwgR2000, drawing.get());
  output->copyItem(source.filer.get());
  EXPECT_EQ(written(output), "  1\r\n\xC6" "a^ b\r\n  1\r\n\xC6" "a^ b\r\n");
  auto input = reader(written(output), kDwgR2000, drawing.get());
  EXPECT_EQ(input->readItem()->getString(), text);
}

TEST_P(AsciiDxfReadingTest, AnglesAreDegreesInTheFile)
{
  auto r12 = reader("50\n450\n", kDwgR12);
  r12->nextCode();
  EXPECT_DOUBLE_EQ(r12->readAngle(), std::numbers::pi / 2);
  auto r2007 = reader("50\n450\n");
  r2007->nextCode();
  EXPECT_DOUBLE_EQ(r2007->readAngle(), 5 * std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(r2007->readDouble(), 5 * std::numbers::pi / 2);
  auto plain = reader("40\n90\n");
  plain->nextCode();
  EXPECT_EQ(plain->readDouble(), 90.0);
}

TEST_P(AsciiDxfReadingTest, HandlesAreHexadecimalWithOtherCharactersAsZero)
{
  for (const char* text : {"5\n1f\n", "5\n1F\n"}) {
    auto filer = reader(text);
    filer->nextCode();
    EXPECT_EQ(filer->readHandle().value(), 31u);
  }
  auto blank = reader("5\n1F \n");
  blank->nextCode();
  EXPECT_EQ(blank->readHandle().value(), 496u);
  auto null = reader("330\n0\n");
  null->nextCode();
  EXPECT_TRUE(null->readObjectId().isNullId());
}

TEST_P(AsciiDxfReadingTest, PointsTakeTheirCoordinateGroupsAndLeaveTheRest)
{
  auto filer = reader("10\n1\n20\n2\n0\nLINE\n");
  filer->nextCode();
  const QvGePoint3d point = filer->readPoint3d();
  EXPECT_EQ(point.x, 1.0);
  EXPECT_EQ(point.y, 2.0);
  EXPECT_EQ(point.z, 0.0);
  EXPECT_TRUE(filer->atObjectEnd());
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->readString(), QvString(u"LINE"));

  // A coordinate found later leaves the group before it as it was, number and all.
  auto later = reader("10\n1\n40\n7.5\n20\n2\n30\n3\n0\nEOF\n");
  later->nextCode();
  const QvGePoint3d found = later->readPoint3d();
  EXPECT_EQ(found.x, 1.0);
  EXPECT_EQ(found.y, 2.0);
  EXPECT_EQ(found.z, 3.0);
  EXPECT_EQ(later->nextCode(), 40);
  EXPECT_EQ(later->readDouble(), 7.5);

  auto flat = reader("10\n1\n20\n2\n30\n3\n0\nEOF\n");
  flat->nextCode();
  const QvGePoint2d point2d = flat->readPoint2d();
  EXPECT_EQ(point2d.y, 2.0);
  EXPECT_EQ(flat->nextCode(), 0);

  auto scale = reader("41\n2\n0\nEOF\n");
  scale->nextCode();
  const QvGeScaleFactors factors = scale->readScale3d();
  EXPECT_EQ(factors.sx, 2.0);
  EXPECT_EQ(factors.sy, 1.0);
  EXPECT_EQ(factors.sz, 1.0);
}

TEST_P(AsciiDxfReadingTest, AtSubclassConsumesOnlyAnExactMarker)
{
  auto filer = reader("100\nAcDbentity\n100\nAcDbEntity\n8\n0\n");
  EXPECT_FALSE(filer->atSubclass(u"AcDbEntity"));
  EXPECT_TRUE(filer->atFieldsEnd());
  EXPECT_EQ(filer->nextCode(), 100);
  EXPECT_TRUE(filer->atSubclass(u"AcDbEntity"));
  EXPECT_FALSE(filer->atFieldsEnd());
  EXPECT_EQ(filer->nextCode(), 8);
  // Markers that are no plain text compare as the texts they decode to.
  for (const int version : {kDwgR2007, kDwgR2000}) {
    auto escaped = reader(version > kDwgR2004 ? "100\nAcDb\xC3\xA9^I\n8\n0\n" : "100\nAcDb\xE9^I\n8\n0\n", version);
    EXPECT_FALSE(escaped->atSubclass(u"AcDb\u00E9^I"));
    EXPECT_TRUE(escaped->atSubclass(u"AcDb\u00E9\t"));
    EXPECT_EQ(escaped->nextCode(), 8);
  }
}

// Numbers never fail: a value too wide for its read keeps the low bits of the width, and
// a code line is read as far as its digits go, keeping the low 16 bits of the code.
TEST_P(AsciiDxfReadingTest, NumbersKeepTheLowBitsOfTheirWidth)
{
  struct Case
  {
    std::string codeLine;
    std::string value;
    int code;
    int int8;
    int uint8;
    int int16;
    int uint16;
    std::int32_t int32;
    std::uint32_t uint32;
    bool boolean;
  };
  const std::string padded = std::string(60, '0') + "12345678901234567890";
  const Case cases[] = {
      {"70", "70000", 70, 112, 112, 4464, 4464, 70000, 70000, true},
      {"90", "12345678901234567890", 90, -46, 210, 2770, 2770, -350287150, 3944680146u, true},
      {"90", padded, 90, -46, 210, 2770, 2770, -350287150, 3944680146u, true},
      {"90", "-99999999999999999999", 90, 1, 1, 1, 1, -1661992959, 2632974337u, true},
      {"90", "-9223372036854775807", 90, 1, 1, 1, 1, 1, 1, true},
      {"90", "4294967296", 90, 0, 0, 0, 0, 0, 0, false},
      {"70", "65535", 70, -1, 255, -1, 65535, 65535, 65535, true},
      {"8x", "-1", 8, -1, 255, -1, 65535, -1, 4294967295u, true},
      {"10abc", "-1", 10, -1, 255, -1, 65535, -1, 4294967295u, true},
      {"8 8", "-1", 8, -1, 255, -1, 65535, -1, 4294967295u, true},
      {"65536", "-1", 0, -1, 255, -1, 65535, -1, 4294967295u, true},
      {"32768", "-1", -32768, -1, 255, -1, 65535, -1, 4294967295u, true},
      {"40000", "-1", -25536, -1, 255, -1, 65535, -1, 4294967295u, true},
      {"99999999999999999999", "-1", -1, -1, 255, -1, 65535, -1, 4294967295u, true},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.codeLine + " " + entry.value);
    auto filer = reader(entry.codeLine + "\n" + entry.value + "\n0\nEOF\n");
    EXPECT_EQ(filer->nextCode(), entry.code);
    EXPECT_EQ(filer->readInt8(), entry.int8);
    EXPECT_EQ(filer->readUInt8(), entry.uint8);
    EXPECT_EQ(filer->readInt16(), entry.int16);
    EXPECT_EQ(filer->readUInt16(), entry.uint16);
    EXPECT_EQ(filer->readInt32(), entry.int32);
    EXPECT_EQ(filer->readUInt32(), entry.uint32);
    EXPECT_EQ(filer->readBool(), entry.boolean);
    EXPECT_EQ(filer->nextCode(), 0);
  }
}

TEST_P(AsciiDxfReadingTest, BinaryChunksAreHexadecimalLinesOf127Bytes)
{
  auto filer = reader("310\nABC\n");
  filer->nextCode();
  QvBinaryData data;
  filer->readBinaryChunk(data);
  EXPECT_EQ(data, (QvBinaryData{0x0A, 0xBC}));

  auto output = writer();
  const std::vector<std::uint8_t> bytes(300, 0x5A);
  output->writeBinaryChunk(310, bytes.data(), std::uint32_t(bytes.size()));
  output->writeBinaryChunk(310, nullptr, 0);
  auto hex = [](int bytesCount) {
    std::string text;
    for (int i = 0; i < bytesCount; ++i)
      text += "5A";
    return text;
  };
  EXPECT_EQ(written(output), "310\r\n" + hex(127) + "\r\n310\r\n" + hex(127) + "\r\n310\r\n" + hex(46) +
                                 "\r\n310\r\n\r\n");
}

TEST_F(AsciiDxfFilerTest, FormatsNumbersAsTheFileFormatDoes)
{
  struct Case
  {
    double value;
    int precision;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case doubles[] = {
      {1.5, -1, "1.5"},         {2.0, -1, "2.0"},
      {0.1, -1, "0.1"},         {-3.25, -1, "-3.25"},
      {12345.5, -1, "12345.5"}, {1e-20, -1, "0.0"},
      {-0.0, -1, "0.0"},        {nan, -1, "0.0"},
      {2.0004, 3, "2.0"},       {0.0004, 3, "0.0"},
      {123456789.125, -1, "123456789.125"}, {1.2345e16, -1, "1.234500000000000E+16"},
  };
  auto filer = writer();
  for (const Case& entry : doubles)
    EXPECT_EQ(filer->formatDouble(entry.value, entry.precision), entry.text) << entry.value;
  EXPECT_EQ(QvDbAsciiDxfFilerImpl::formatVectorComponent(0.5), "0.5");
  EXPECT_EQ(QvDbAsciiDxfFilerImpl::formatVectorComponent(1.0), "1.0");
  EXPECT_EQ(QvDbAsciiDxfFilerImpl::formatVectorComponent(123.25), "123.25");
  EXPECT_EQ(QvDbAsciiDxfFilerImpl::formatVectorComponent(1e-5), "1.000000000000000E-5");

  filer->writeUInt32(90, 0xFFFFFFFFu);
  filer->writeInt16(70, -3);
  filer->writeHandle(5, QvDbHandleValue(0x2AF));
  filer->writeAngle(50, std::numbers::pi);
  filer->writeDouble(51, std::numbers::pi / 2);
  filer->writePoint3d(1011, QvGePoint3d(1, 2, 3));
  EXPECT_EQ(written(filer), " 90\r\n       -1\r\n 70\r\n    -3\r\n  5\r\n2AF\r\n 50\r\n180.0\r\n 51\r\n90.0\r\n"
                            "1011\r\n1.0\r\n1021\r\n2.0\r\n1031\r\n3.0\r\n");
}

TEST_P(AsciiDxfReadingTest, ColourGroupsByVersion)
{
  WarningRecorder host;
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  database->databaseImpl()->setHostServices(&host);
  auto outOfTable = reader("62\n300\n0\nEOF\n", kDwgR2007, database.get());
  QvCmColor color;
  color.setColorIndex(3);
  color.readDxfColor(outOfTable.filer.get());
  EXPECT_TRUE(color.isByLayer());
  ASSERT_EQ(host.warnings.size(), 1u);
  EXPECT_EQ(host.warnings[0], QvString(u"Color index 300"));

  auto trueColor = reader("62\n5\n420\n65280\n430\nUNNAMED$Leaf\n0\nEOF\n");
  QvCmColor read;
  read.readDxfColor(trueColor.filer.get());
  EXPECT_EQ(read.colorWord(), 0xC200FF00u);
  EXPECT_EQ(read.colorName(), QvString(u"Leaf"));

  for (int version : {kDwgR2000, kDwgR2004}) {
    auto output = writer(version);
    read.writeDxfColor(output.filer.get());
    const std::string expected = version == kDwgR2004 ? " 62\r\n     3\r\n420\r\n    65280\r\n430\r\nUNNAMED$Leaf\r\n"
                                                      : " 62\r\n     3\r\n";
    EXPECT_EQ(written(output), expected) << version;
  }
}

TEST_F(AsciiDxfFilerTest, OwnedReferencesJoinTheWritersList)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId owned = database->idFromHandle(0x40, true);
  const QvDbObjectId pointed = database->idFromHandle(0x41, true);
  QvSmartPtr<QvDbDxfWriter> dxfWriter = QvRxObjectImpl<QvDbDxfWriter>::createObject();
  dxfWriter->setStream(QvMemoryStream::makeStream().get());
  auto filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  filer->setController(dxfWriter.get());
  filer->writeObjectId(360, owned);
  filer->writeObjectId(340, pointed);
  filer->writeObjectId(350, QvDbObjectId());
  ASSERT_EQ(dxfWriter->objectsToWrite().length(), 1u);
  EXPECT_EQ(dxfWriter->objectsToWrite()[0], owned);
}

TEST_P(AsciiDxfReadingTest, OwnerReferencesMakeTheObjectBeingReadTheirOwner)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase();
  const QvDbObjectId reading = database->idFromHandle(0xA, true);
  auto filer = reader("360\n2B\n340\n2C\n", kDwgR2007, database.get());
  filer.controller->setCurrentObjectId(reading);
  filer->nextCode();
  const QvDbObjectId owned = filer->readObjectId();
  filer->nextCode();
  const QvDbObjectId pointed = filer->readObjectId();
  EXPECT_EQ(owned.handleOf().value(), 0x2Bu);
  EXPECT_EQ(owned.stub()->ownerId, reading);
  EXPECT_TRUE(pointed.stub()->ownerId.isNullId());
}

}
