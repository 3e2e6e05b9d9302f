#include "fileio/dwg/QvDwgCrc.h"

#include "DwgFileTestSupport.h"
#include "fileio/dwg/QvDwgStream.h"
#include "runtime/QvFlatMemStream.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The CRC of the format is the reflected 0xA001 CRC-16, whose published check value
// for "123456789" from 0 is 0xBB3D.
TEST(QvDwgCrcTest, MatchesThePublishedCheckValue)
{
  const std::string text = "123456789";
  EXPECT_EQ(dwgCrc8(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0xBB3D);
  EXPECT_EQ(dwgCrc8(kDwgSectionCrcSeed, nullptr, 0), kDwgSectionCrcSeed);
  // Runs chain wherever they are split, in blocks of eight bytes or not.
  const std::string longer = text + "abcdefghijklmnopqrstuvwxyz" + text;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(longer.data());
  const std::uint16_t whole = dwgCrc8(kDwgSectionCrcSeed, bytes, longer.size());
  std::uint16_t byByte = kDwgSectionCrcSeed;
  for (std::size_t i = 0; i < longer.size(); ++i)
    byByte = dwgCrc8(byByte, bytes + i, 1);
  EXPECT_EQ(byByte, whole);
  for (std::size_t split = 0; split <= longer.size(); ++split)
    EXPECT_EQ(dwgCrc8(dwgCrc8(kDwgSectionCrcSeed, bytes, split), bytes + split, longer.size() - split), whole) << split;
}

// Long runs (taken many bytes at a time) give what byte after byte gives, for every
// length up to several hundred bytes and any seed.
TEST(QvDwgCrcTest, LongRunsMatchByteSteps)
{
  std::vector<std::uint8_t> bytes(600);
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = std::uint8_t(state >> 16);
  }
  for (const std::uint16_t seed : {std::uint16_t(0), kDwgSectionCrcSeed, std::uint16_t(0xFFFF)}) {
    std::uint16_t byByte = seed;
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
      ASSERT_EQ(dwgCrc8(seed, bytes.data(), size), byByte) << "seed " << seed << " size " << size;
      if (size < bytes.size())
        byByte = dwgCrc8(byByte, bytes.data() + size, 1);
    }
  }
  // A run with its stored CRC after it (low byte first) runs on to 0.
  const std::uint16_t crc = dwgCrc8(kDwgSectionCrcSeed, bytes.data(), 500);
  bytes[500] = std::uint8_t(crc);
  bytes[501] = std::uint8_t(crc >> 8);
  EXPECT_EQ(dwgCrc8(kDwgSectionCrcSeed, bytes.data(), 502), 0);
}

// The page check of the 2004 format gives over a long run (across its 0x15B0-byte
// reductions) what it gives run on byte after byte, from any seed.
TEST(QvDwgCrcTest, PageChecksumOfLongRunsMatchesByteSteps)
{
  std::vector<std::uint8_t> bytes(12000);
  std::uint32_t state = 777;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = std::uint8_t(state >> 16 | 0xC0);
  }
  for (const std::uint32_t seed : {0u, 0x12345678u, 0xFFF0FFF0u}) {
    std::uint32_t byByte = seed;
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
      if (size < 100 || size % 997 == 0 || size == 0x15B0 || size == 0x15B0 + 16 || size == bytes.size())
        ASSERT_EQ(dwgPageChecksum(seed, bytes.data(), size), byByte) << "seed " << seed << " size " << size;
      if (size < bytes.size())
        byByte = dwgPageChecksum(byByte, bytes.data() + size, 1);
    }
  }
}

// The 2004 format's CRC-32 is the common one: "123456789" checks to 0xCBF43926, and runs
// chain, through the function and through a stream that passes the bytes written.
TEST(QvDwgCrcTest, Crc32MatchesThePublishedCheckValueAndChains)
{
  const std::string text = "123456789";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  EXPECT_EQ(dwgCrc32(0, bytes, text.size()), 0xCBF43926u);
  EXPECT_EQ(dwgCrc32(dwgCrc32(0, bytes, 4), bytes + 4, 5), 0xCBF43926u);
  std::vector<std::uint8_t> buffer(text.size());
  auto stream = QvStreamWithCrc32::wrap(QvFlatMemStream::makeStream(buffer.data(), std::uint32_t(buffer.size())).get());
  stream->writeByte(bytes[0]);
  stream->writeBlock(bytes + 1, std::uint32_t(text.size() - 1));
  EXPECT_EQ(stream->crc(), 0xCBF43926u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), text);
  EXPECT_EQ(queryCrc16Stream(stream.get()), nullptr);
}

TEST(QvDwgCrcTest, MatchesTheCrcsOfRealFiles)
{
  // The file header's CRC runs from 0 over everything before it and is then mixed with
  // a constant of the number of section locators.
  const std::map<std::size_t, std::uint16_t> mixByLocatorCount = {{3, 0xA598}, {4, 0x8101}, {5, 0x3CC4}, {6, 0x8461}};
  for (const char* name : kSampleDwgFiles) {
    SCOPED_TRACE(name);
    const DwgSampleFile file(name);
    const std::uint16_t stored = std::uint16_t(littleEndianAt(file.bytes, file.fileHeaderCrcOffset, 2));
    const std::uint16_t crc = dwgCrc8(0, file.bytes.data(), file.fileHeaderCrcOffset);
    EXPECT_EQ(crc ^ mixByLocatorCount.at(file.locators.size()), stored);

    // The header section: its size and data, checked through the bit stream...
    QvDwgStream stream;
    stream.attachBuffer(file.bytes.data(), std::uint32_t(file.bytes.size()));
    stream.seekBits(std::uint64_t(file.headerDataEnd()) * 8);
    EXPECT_NO_THROW(stream.checkCrc(kDwgSectionCrcSeed, file.headerSection + 16));

    // ...and through a CRC stream, which runs on over the stored CRC to 0.
    std::vector<std::uint8_t> section = file.bytesAt(file.headerSection + 16, file.headerDataSize + 6);
    auto crcStream = QvStreamWithCrc16::wrap(
        QvFlatMemStream::makeStream(section.data(), std::uint32_t(section.size())).get());
    crcStream->setCrc(kDwgSectionCrcSeed);
    std::vector<std::uint8_t> copy(section.size());
    crcStream->readBlock(copy.data(), std::uint32_t(copy.size()));
    EXPECT_NO_THROW(crcStream->checkZero());
    EXPECT_EQ(queryCrc16Stream(crcStream.get()), crcStream.get());

    // A changed byte of the data fails both checks.
    std::vector<std::uint8_t> damaged = file.bytes;
    damaged[file.headerDataStart() + 7] ^= 0x10;
    QvDwgStream damagedStream;
    damagedStream.attachBuffer(damaged.data(), std::uint32_t(damaged.size()));
    damagedStream.seekBits(std::uint64_t(file.headerDataEnd()) * 8);
    EXPECT_EQ(errorCodeOf([&] { damagedStream.checkCrc(kDwgSectionCrcSeed, file.headerSection + 16); }),
              eDwgCrcDoesNotMatch);
    section[11] ^= 0x10;
    auto damagedCrcStream = QvStreamWithCrc16::wrap(
        QvFlatMemStream::makeStream(section.data(), std::uint32_t(section.size())).get());
    damagedCrcStream->setCrc(kDwgSectionCrcSeed);
    damagedCrcStream->readBlock(copy.data(), std::uint32_t(copy.size()));
    EXPECT_EQ(errorCodeOf([&] { damagedCrcStream->checkZero(); }), eDwgCrcDoesNotMatch);
  }
}

TEST(QvDwgCrcTest, WrittenCrcReadsBack)
{
  QvDwgStream stream;
  stream.writeRawLong(7);
  stream.writeBitShort(1000);
  stream.writeCrc(kDwgSectionCrcSeed, 0);
  EXPECT_EQ(stream.bitLength() % 8, 0u);
  stream.seekBits(0);
  stream.readRawLong();
  stream.readBitShort();
  EXPECT_NO_THROW(stream.checkCrc(kDwgSectionCrcSeed, 0));
  EXPECT_TRUE(stream.isExhausted());
  EXPECT_EQ(queryCrc16Stream(QvFlatMemStream::makeStream(nullptr, 0).get()), nullptr);
}

}
