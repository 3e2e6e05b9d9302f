#include "DxfTestSupport.h"
#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"
#include "runtime/QvMemoryStream.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The 22 bytes in front of the first group; the last two are those of the first code.
const std::string kHeader = std::string("AutoCAD Binary DXF\r\n\x1a", 21) + '\0';

std::string code16(int code)
{
  return std::string{char(code & 0xFF), char(code >> 8 & 0xFF)};
}

std::string doubleBytes(double value)
{
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

class BinaryDxfFilerTest : public DxfFilerTest
{
protected:
  // A filer of two-byte codes over the groups, which follow the header.
  static FilerOnStream<QvDbBinaryDxfFilerImpl> reader(const std::string& groups, int version = kDwgR2007,
                                                      QvDbDatabase* database = nullptr)
  {
    QvSmartPtr<QvStreamBuf> stream = streamOf(kHeader + groups);
    stream->moveTo(std::int32_t(kHeader.size()), kSeekFromStart);
    return {controllerFor(stream.get(), version, database),
            QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(2)};
  }
  static FilerOnStream<QvDbBinaryDxfFilerImpl> writer(int version = kDwgR2007)
  {
    return {controllerFor(QvMemoryStream::makeStream().get(), version),
            QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(2)};
  }
};

TEST_F(BinaryDxfFilerTest, RecognisesTheSentinelAndTheCodeWidth)
{
  QvSmartPtr<QvStreamBuf> lower = streamOf(std::string("autocad binary dxf\r\n\x1a\0\0\0", 24));
  EXPECT_TRUE(QvDbBinaryDxfFilerImpl::isBinaryDxf(lower.get()));
  EXPECT_EQ(lower->position(), 0u);
  EXPECT_EQ(QvDbBinaryDxfFilerImpl::startOfGroups(lower.get()), 2);
  EXPECT_EQ(lower->position(), 22u);
  EXPECT_FALSE(QvDbBinaryDxfFilerImpl::isBinaryDxf(streamOf("  0\r\nSECTION\r\n").get()));

  // One-byte codes: 0 and "SECTION", then 255 escaping the code 1001.
  QvSmartPtr<QvStreamBuf> narrow = streamOf(kHeader + std::string("\0SECTION\0\xff\xe9\x03" "APP\0", 16));
  EXPECT_EQ(QvDbBinaryDxfFilerImpl::startOfGroups(narrow.get()), 1);
  FilerOnStream<QvDbBinaryDxfFilerImpl> filer(controllerFor(narrow.get(), kDwgR2007),
                                              QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(1));
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->readString(), QvString(u"SECTION"));
  EXPECT_EQ(filer->nextCode(), 1001);
  EXPECT_EQ(filer->readString(), QvString(u"APP"));
}

TEST_F(BinaryDxfFilerTest, DoublesThatAreNoNumbersReadAsZero)
{
  const double values[] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(), -0.0};
  std::string groups;
  for (double value : values)
    groups += code16(40) + doubleBytes(value);
  auto filer = reader(groups + code16(40) + doubleBytes(2.5));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    filer->nextCode();
    const double read = filer->readDouble();
    EXPECT_EQ(read, 0.0);
    EXPECT_FALSE(std::signbit(read));
  }
  filer->nextCode();
  EXPECT_EQ(filer->readDouble(), 2.5);
}

TEST_F(BinaryDxfFilerTest, ValuesAreReadOnlyAsTheirCodesType)
{
  auto filer = reader(code16(1003) + std::string("0\0", 2) + code16(70) + std::string("\x05\x00", 2) + code16(280) +
                      std::string("\xff\x00", 2) + code16(280) + std::string("\x07\x01", 2));
  EXPECT_EQ(filer->nextCode(), 1003);
  EXPECT_EQ(filer->readString(), QvString(u"0"));
  EXPECT_EQ(errorCodeOf([&] { filer->readHandle(); }), eInvalidResBuf);
  EXPECT_EQ(filer->nextCode(), 70);
  EXPECT_EQ(filer->readInt32(), 5);
  EXPECT_EQ(errorCodeOf([&] { filer->readDouble(); }), eInvalidResBuf);
  // An 8-bit group is two bytes: the low one is the value, whatever the high one holds.
  EXPECT_EQ(filer->nextCode(), 280);
  EXPECT_EQ(filer->readUInt8(), 255);
  EXPECT_EQ(filer->nextCode(), 280);
  EXPECT_EQ(filer->readInt8(), 7);
}

// Each group is decoded once; a group pushed back (as the look-ahead of atFieldsEnd
// does) gives the same value to every kind of read, texts made into strings only when read.
TEST_F(BinaryDxfFilerTest, GroupsPushedBackReadAsTheyWereDecoded)
{
  auto filer = reader(code16(100) + std::string("AcDbEntity\0", 11) + code16(8) + std::string("Wall\0", 5) +
                      code16(5) + std::string("1F\0", 3) + code16(10) + doubleBytes(1) + code16(20) + doubleBytes(2) +
                      code16(30) + doubleBytes(3) + code16(1) + std::string("\xC3\xA9t\xC3\xA9\0", 6) + code16(70) +
                      std::string("\x05\x00", 2) + code16(1005) + std::string("2A\0", 3) + code16(0) +
                      std::string("EOF\0", 4));
  const auto again = [&](int code) {
    EXPECT_EQ(filer->nextCode(), code);
    filer->pushBackItem();
    EXPECT_EQ(filer->atFieldsEnd(), code == 100 || code == 0);
    EXPECT_EQ(filer->nextCode(), code);
  };
  EXPECT_FALSE(filer->atSubclass(u"AcDbentity"));
  EXPECT_TRUE(filer->atSubclass(u"AcDbEntity"));
  again(8);
  EXPECT_EQ(filer->readString(), QvString(u"Wall"));
  again(5);
  EXPECT_EQ(filer->readHandle().value(), 0x1Fu);
  again(10);
  const QvGePoint3d point = filer->readPoint3d();
  EXPECT_EQ(point.x, 1.0);
  EXPECT_EQ(point.y, 2.0);
  EXPECT_EQ(point.z, 3.0);
  again(1);
  EXPECT_EQ(filer->readString(), QvString(u"\u00E9t\u00E9"));
  again(70);
  EXPECT_EQ(filer->readInt16(), 5);
  again(1005);
  EXPECT_EQ(filer->readHandle().value(), 0x2Au);
  again(0);
  EXPECT_EQ(filer->readString(), QvString(u"EOF"));
}

TEST_F(BinaryDxfFilerTest, PointsWithoutZLeaveTheNextGroup)
{
  auto filer = reader(code16(10) + doubleBytes(1) + code16(20) + doubleBytes(2) + code16(0) + std::string("EOF\0", 4));
  EXPECT_EQ(filer->nextCode(), 10);
  const QvGePoint3d point = filer->readPoint3d();
  EXPECT_EQ(point.x, 1.0);
  EXPECT_EQ(point.y, 2.0);
  EXPECT_EQ(point.z, 0.0);
  const std::int32_t before = filer->tell();
  EXPECT_TRUE(filer->atObjectEnd());
  EXPECT_EQ(filer->tell(), before);
  EXPECT_EQ(filer->nextCode(), 0);
}

TEST_F(BinaryDxfFilerTest, SixtyFourBitGroupsAreSteppedOver)
{
  auto filer = reader(code16(160) + std::string(8, '\x01') + code16(0) + std::string("EOF\0", 4));
  EXPECT_EQ(filer->nextCode(), 160);
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->readString(), QvString(u"EOF"));
}

// Group 101 of newer files marks an embedded object and carries a text; the groups
// after it read in step.
TEST_F(BinaryDxfFilerTest, EmbeddedObjectMarkersCarryAText)
{
  auto filer = reader(code16(0) + std::string("MTEXT\0", 6) + code16(101) + std::string("Embedded Object\0", 16) +
                      code16(70) + std::string("\x01\x00", 2) + code16(10) + doubleBytes(1) + code16(20) +
                      doubleBytes(2) + code16(0) + std::string("EOF\0", 4));
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->nextCode(), 101);
  EXPECT_EQ(filer->readString(), QvString(u"Embedded Object"));
  EXPECT_EQ(filer->nextCode(), 70);
  EXPECT_EQ(filer->readInt16(), 1);
  EXPECT_EQ(filer->nextCode(), 10);
  EXPECT_EQ(filer->readPoint3d().y, 2.0);
  EXPECT_EQ(filer->nextCode(), 0);
  EXPECT_EQ(filer->readString(), QvString(u"EOF"));
}

// A filer that can no longer find the next group fails instead of reading on: at a code
// without a value type, and where the stream ends inside a group or before "EOF".
TEST_F(BinaryDxfFilerTest, GroupsThatLoseStepFail)
{
  for (const int code : {-1, 85, 103, 999, 1006, 1072, 5011, 32767}) {
    auto filer = reader(code16(0) + std::string("LINE\0", 5) + code16(code) + std::string(8, '\0') + code16(0) +
                        std::string("EOF\0", 4));
    EXPECT_EQ(filer->nextCode(), 0);
    EXPECT_EQ(errorCodeOf([&] { filer->nextCode(); }), eInvalidGroupCode) << code;
  }

  const std::string groups = code16(0) + std::string("LINE\0", 5) + code16(70) + std::string("\x01\x00", 2) +
                             code16(90) + std::string(4, '\x01') + code16(10) + doubleBytes(1) + code16(20) +
                             doubleBytes(2) + code16(30) + doubleBytes(3) + code16(290) + std::string(1, '\x01') +
                             code16(310) + std::string("\x02\xAB\xCD", 3) + code16(0) + std::string("EOF\0", 4);
  const auto readToEnd = [](FilerOnStream<QvDbBinaryDxfFilerImpl> filer) {
    while (filer->nextCode() != 0 || filer->readString() != QvString(u"EOF")) {
    }
  };
  EXPECT_EQ(errorCodeOf([&] { readToEnd(reader(groups)); }), eOk);
  for (std::size_t size = 0; size < groups.size(); ++size)
    EXPECT_EQ(errorCodeOf([&] { readToEnd(reader(groups.substr(0, size))); }), eEndOfFile) << size;
}

TEST_F(BinaryDxfFilerTest, WritesCodesByVersionAndChunksInPieces)
{
  auto r12 = writer(kDwgR12);
  r12->writeString(1001, u"A");
  r12->writeInt16(70, 1);
  EXPECT_EQ(bytesOf(r12.controller->stream()), std::string("\xff\xe9\x03" "A\0" "\x46\x01\x00", 8));

  auto filer = writer();
  filer->writeBinaryChunk(310, nullptr, 0);
  EXPECT_EQ(filer.controller->stream()->size(), 0u);
  const std::vector<std::uint8_t> bytes(128, 0x11);
  filer->writeBinaryChunk(310, bytes.data(), 128);
  const std::string written = bytesOf(filer.controller->stream());
  ASSERT_EQ(written.size(), 2u + 1 + 127 + 2 + 1 + 1);
  EXPECT_EQ(std::uint8_t(written[2]), 127);
  EXPECT_EQ(std::uint8_t(written[2 + 1 + 127 + 2]), 1);
}

}
