#pragma once
#include "DwgSamples.h"
#include "QvTestSupport.h"
#include "runtime/QvResult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The R13 to R2000 sample drawings, read here byte by byte, apart from the code under
// test: the file header with its section locators, and the header section where the
// first locator points.

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint32_t littleEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, int size)
{
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | bytes.at(offset + i);
  return value;
}

// The start and end sentinels of the header section.
inline const std::vector<std::uint8_t> kHeaderSentinel = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                                          0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
inline const std::vector<std::uint8_t> kHeaderEndSentinel = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                                             0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};

struct DwgSectionLocator
{
  std::uint8_t number = 0;
  std::uint32_t seeker = 0;
  std::uint32_t size = 0;
};

// The file header: the release text at 0, the code page (RS) at 0x13, the count of
// section locators (RL) at 0x15 and the locators from 0x19 (RC number, RL seeker, RL
// size), then the header's CRC (RS) and a 16-byte sentinel.
struct DwgSampleFile
{
  explicit DwgSampleFile(const std::string& name)
      : bytes(fileBytes(sampleFile(name)))
  {
    releaseText.assign(bytes.begin(), bytes.begin() + 6);
    codePage = int(littleEndianAt(bytes, 0x13, 2));
    const std::uint32_t count = littleEndianAt(bytes, 0x15, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = 0x19 + 9 * i;
      locators.push_back({bytes.at(at), littleEndianAt(bytes, at + 1, 4), littleEndianAt(bytes, at + 5, 4)});
    }
    fileHeaderCrcOffset = std::uint32_t(0x19 + 9 * count);
    headerSection = locators.at(0).seeker;
    headerDataSize = littleEndianAt(bytes, headerSection + 16, 4);
  }

  std::uint32_t headerDataStart() const { return headerSection + 20; }
  std::uint32_t headerDataEnd() const { return headerDataStart() + headerDataSize; }
  std::vector<std::uint8_t> bytesAt(std::size_t offset, std::size_t count) const
  {
    return std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + count);
  }

  std::vector<std::uint8_t> bytes;
  std::string releaseText;
  int codePage = 0;
  std::vector<DwgSectionLocator> locators;
  std::uint32_t fileHeaderCrcOffset = 0;
  // Where the header section's start sentinel lies.
  std::uint32_t headerSection = 0;
  std::uint32_t headerDataSize = 0;
};

// A crafted compressed stream: the output expected, or empty when the stream is an error.
struct DecompressionCase
{
  const char* what;
  std::vector<std::uint8_t> input;
  std::size_t room;
  std::string expected;
};

// Each case through the decompressor (input, size, output, room -> bytes written).
template <class Decompress>
void expectDecompressions(const std::vector<DecompressionCase>& cases, Decompress decompress)
{
  for (const DecompressionCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> out(c.room);
    std::size_t written = 0;
    const int code = errorCodeOf([&] { written = decompress(c.input.data(), c.input.size(), out.data(), out.size()); });
    if (c.expected.empty()) {
      EXPECT_EQ(code, eDwgNeedsRecovery);
      continue;
    }
    ASSERT_EQ(code, eOk);
    EXPECT_EQ(std::string(out.begin(), out.begin() + std::ptrdiff_t(written)), c.expected);
  }
}

inline const char* const kSampleDwgFiles[] = {"example_r13.dwg", "example_r14.dwg", "example_2000.dwg"};
