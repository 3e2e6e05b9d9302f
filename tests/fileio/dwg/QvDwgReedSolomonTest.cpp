#include "fileio/dwg/QvDwgReedSolomon.h"

#include "DwgFileTestSupport.h"
#include "ReedSolomonEncoder.h"
#include "fileio/dwg/QvDwgR21Container.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using Codeword = std::array<std::uint8_t, 255>;

const QvDwgReedSolomonCode& codeOf(std::size_t parityBytes)
{
  return parityBytes == 16 ? kDwgSystemPageCode : kDwgDataPageCode;
}

// The codewords of a sample's page of n codewords at the address, stored interleaved.
std::vector<Codeword> sampleCodewords(const char* sample, std::size_t address, std::size_t n)
{
  const std::vector<std::uint8_t> bytes = fileBytes(sampleFile(sample));
  std::vector<Codeword> codewords(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < 255; ++j)
      codewords[i][j] = bytes.at(address + i + j * n);
  return codewords;
}

// The header block of example_2007.dwg at 0x80 (three codewords of the maps' code), the
// AcDb:Header data page of 2007/Line.dwg at 0xF780 (three of the data pages' code).
std::vector<Codeword> sampleHeaderBlock()
{
  return sampleCodewords("example_2007.dwg", 0x80, 3);
}
std::vector<Codeword> sampleDataPage()
{
  return sampleCodewords("2007/Line.dwg", 0xF780, 3);
}

// A codeword of the encoder for data of a fixed seed.
Codeword encodedCodeword(std::size_t parityBytes, unsigned seed)
{
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data(255 - parityBytes);
  for (std::uint8_t& byte : data)
    byte = std::uint8_t(random());
  return rsEncode(data.data(), parityBytes, rsFieldOf(parityBytes));
}

// The encoder's generator is the format's (its coefficients as the header block's
// codewords were checked with), and gives the samples' parity for their data; the
// samples' codewords are intact.
TEST(DwgReedSolomonTest, TheSampleCodewordsAreIntact)
{
  EXPECT_EQ(rsGenerator(16, 0x169), (std::vector<std::uint8_t>{0x6a, 0xe3, 0x63, 0x1f, 0xa1, 0x24, 0x9e, 0x44, 0x13,
                                                               0x1e, 0x2f, 0xfc, 0xfd, 0xce, 0xa9, 0xdb, 0x01}));
  for (const std::size_t parityBytes : {16u, 4u}) {
    for (Codeword codeword : parityBytes == 16 ? sampleHeaderBlock() : sampleDataPage()) {
      SCOPED_TRACE(parityBytes);
      const Codeword original = codeword;
      const QvDwgCodewordMend mend = dwgMendCodeword(codeword.data(), codeOf(parityBytes));
      EXPECT_EQ(mend.mendedBytes, 0u);
      EXPECT_FALSE(mend.beyondRepair);
      EXPECT_EQ(codeword, original);
      EXPECT_EQ(rsEncode(original.data(), parityBytes, rsFieldOf(parityBytes)), original);
    }
  }
}

// Damage up to half the parity bytes is mended, in data and parity alike; more is left
// as it is (or, for the small code, may become another codeword), never taken for the
// original.
TEST(DwgReedSolomonTest, ErrorPatternsAreMendedWithinTheParity)
{
  const struct
  {
    const char* what;
    std::size_t parityBytes;
    std::vector<std::size_t> positions;
    std::uint8_t flip;
    bool mendable;
  } cases[] = {
      {"one bit of the first data byte", 4, {0}, 0x01, true},
      {"one bit of the last parity byte", 4, {254}, 0x80, true},
      {"a whole byte", 4, {100}, 0xFF, true},
      {"two bytes", 4, {7, 180}, 0x5A, true},
      {"the last data byte and the first parity byte", 4, {250, 251}, 0x33, true},
      {"three bytes", 4, {1, 2, 3}, 0x5A, false},
      {"five bytes", 4, {10, 60, 110, 160, 210}, 0xA5, false},
      {"one byte of a map codeword", 16, {17}, 0x04, true},
      {"two bytes", 16, {0, 254}, 0xFF, true},
      {"eight bytes", 16, {3, 30, 60, 90, 120, 150, 238, 240}, 0x5A, true},
      {"eight bytes in a row", 16, {100, 101, 102, 103, 104, 105, 106, 107}, 0x01, true},
      {"nine bytes", 16, {3, 30, 60, 90, 120, 150, 180, 238, 240}, 0x5A, false},
      {"sixteen bytes", 16, {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240}, 0x77, false},
  };
  for (const auto& c : cases) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.what) + ", parity " + std::to_string(c.parityBytes) + ", seed " +
                   std::to_string(seed));
      const Codeword original = seed != 1             ? encodedCodeword(c.parityBytes, seed)
                                : c.parityBytes == 16 ? sampleHeaderBlock()[0]
                                                      : sampleDataPage()[0];
      Codeword damaged = original;
      for (std::size_t at : c.positions)
        damaged[at] ^= c.flip;
      Codeword mended = damaged;
      const QvDwgCodewordMend mend = dwgMendCodeword(mended.data(), codeOf(c.parityBytes));
      if (c.mendable) {
        EXPECT_FALSE(mend.beyondRepair);
        EXPECT_EQ(mend.mendedBytes, c.positions.size());
        EXPECT_EQ(mended, original);
        continue;
      }
      EXPECT_NE(mended, original);
      if (mend.beyondRepair)
        EXPECT_EQ(mended, damaged);
      else
        EXPECT_EQ(rsEncode(mended.data(), c.parityBytes, rsFieldOf(c.parityBytes)), mended);
      if (c.parityBytes == 16)
        EXPECT_TRUE(mend.beyondRepair);
    }
  }
}

// Byte j of codeword i lies at i + j x n: each codeword is mended before its data bytes
// are taken; the parity bytes are not part of the data.
TEST(DwgReedSolomonTest, DeinterleavingMendsEachCodeword)
{
  std::vector<std::uint8_t> data(3 * 251);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = std::uint8_t(i * 7);
  std::vector<std::uint8_t> stored(3 * 255);
  for (std::size_t i = 0; i < 3; ++i) {
    const Codeword codeword = rsEncode(&data[i * 251], 4, 0x11D);
    for (std::size_t j = 0; j < 255; ++j)
      stored[i + j * 3] = codeword[j];
  }
  QvDwgCodewordMend mended;
  EXPECT_EQ(dwgDeinterleave(stored.data(), stored.size(), 3, kDwgDataPageCode, &mended), data);
  EXPECT_EQ(mended.mendedBytes, 0u);
  // Two bytes of the first codeword, one of the last.
  stored[0 + 5 * 3] ^= 0x10;
  stored[0 + 252 * 3] ^= 0xFF;
  stored[2 + 0 * 3] ^= 0x01;
  EXPECT_EQ(dwgDeinterleave(stored.data(), stored.size(), 3, kDwgDataPageCode, &mended), data);
  EXPECT_EQ(mended.mendedBytes, 3u);
  EXPECT_FALSE(mended.beyondRepair);
  EXPECT_EQ(errorCodeOf([&] { dwgDeinterleave(stored.data(), stored.size() - 1, 3, kDwgDataPageCode); }),
            eDwgNeedsRecovery);
}

} // namespace
