#include "fileio/dwg/QvFlatFiler.h"

#include "runtime/QvFlatMemStream.h"
#include "runtime/QvRuntimeFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Filer = QvStaticRxObject<QvFlatFiler>;

void attach(QvFlatFiler& filer, std::vector<std::uint8_t>& bytes)
{
  filer.setStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get());
}

// The byte layout written by hand: little-endian integers and reals, a handle most
// significant byte first, a text with its 16-bit length.
TEST(QvFlatFilerTest, ReadsTheUntaggedLayout)
{
  std::vector<std::uint8_t> bytes = {
      0x01,                                           // bool
      0xFE,                                           // int8 -2
      0x34, 0x12,                                     // int16 0x1234
      0x78, 0x56, 0x34, 0x12,                         // int32 0x12345678
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F, // 1.5
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x7F, // infinity reads as 0.0
      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // subnormal reads as 0.0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2A, // handle 0x12A
      0x03, 0x00, 'A', 'b', 'c',                      // text
  };
  Filer filer;
  attach(filer, bytes);
  EXPECT_TRUE(filer.readBool());
  EXPECT_EQ(filer.readInt8(), -2);
  EXPECT_EQ(filer.readInt16(), 0x1234);
  EXPECT_EQ(filer.readInt32Raw(), 0x12345678);
  EXPECT_EQ(filer.readDouble8(), 1.5);
  EXPECT_EQ(filer.readDouble(), 0.0);
  EXPECT_EQ(filer.readDouble(), 0.0);
  EXPECT_EQ(filer.readHandle().value(), 0x12Au);
  EXPECT_EQ(filer.readString(), QvString(u"Abc"));
  EXPECT_EQ(filer.tellBits(), std::int64_t(bytes.size()) * 8);
  EXPECT_EQ(errorCodeOf([&] { filer.readUInt8(); }), eEndOfFile);
}

TEST(QvFlatFilerTest, WrittenValuesReadBack)
{
  std::vector<std::uint8_t> bytes(128);
  Filer writer;
  attach(writer, bytes);
  writer.writeInt32Raw(-7);
  writer.writePoint3d(QvGePoint3d(1, -2, 3.25));
  writer.writeHandle(QvDbHandleValue(0x1F2E3D4C5B6A7988u));
  writer.writeString(QvString(u"Standard"));
  writer.writeScale3d(QvGeScaleFactors(2, 3, 4));
  Filer reader;
  attach(reader, bytes);
  EXPECT_EQ(reader.readInt32(), -7);
  const QvGePoint3d point = reader.readPoint3d();
  EXPECT_EQ(point.x, 1.0);
  EXPECT_EQ(point.y, -2.0);
  EXPECT_EQ(point.z, 3.25);
  EXPECT_EQ(reader.readHandle().value(), 0x1F2E3D4C5B6A7988u);
  EXPECT_EQ(reader.readString(), QvString(u"Standard"));
  const QvGeScaleFactors scale = reader.readScale3d();
  EXPECT_EQ(scale.sz, 4.0);
  EXPECT_EQ(reader.tellBits(), writer.tellBits());
}

TEST(QvFlatFilerTest, DamagedTextsAndMissingStreamsFail)
{
  const struct
  {
    std::vector<std::uint8_t> bytes;
    int code;
  } cases[] = {
      {{0xFF, 0xFF, 'x'}, eDwgObjectImproperlyRead},
      {{0x10, 0x00, 'x', 'y'}, eEndOfFile},
      {{0x05}, eEndOfFile},
  };
  for (auto c : cases) {
    Filer filer;
    attach(filer, c.bytes);
    EXPECT_EQ(errorCodeOf([&] { filer.readString(); }), c.code);
  }
  Filer empty;
  EXPECT_EQ(errorCodeOf([&] { empty.readInt32(); }), eNullObjectPointer);
}

}
