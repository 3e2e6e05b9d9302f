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
      : DwgSampleFile(fileBytes(sampleFile(name)))
  {
  }
  explicit DwgSampleFile(std::vector<std::uint8_t> fileBytes)
      : bytes(std::move(fileBytes))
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

// ---- Object records of R13 to R2000 files ----

// One entry of the object map: an object's handle and where its record starts.
struct DwgMapEntry
{
  std::uint64_t handle = 0;
  std::uint32_t address = 0;
};

// A modular char from the byte at the offset, which moves past it: 7 bits a byte, low
// groups first, the high bit set on every byte but the last; a signed one keeps its sign
// in bit 6 of the last byte.
inline std::int64_t modularCharAt(const std::vector<std::uint8_t>& bytes, std::size_t& offset, bool isSigned)
{
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = bytes.at(offset++);
    if (byte & 0x80) {
      value |= std::uint64_t(byte & 0x7F) << shift;
      continue;
    }
    if (isSigned) {
      value |= std::uint64_t(byte & 0x3F) << shift;
      return (byte & 0x40) ? -std::int64_t(value) : std::int64_t(value);
    }
    return std::int64_t(value | std::uint64_t(byte) << shift);
  }
}

// An object map from the offset of the bytes: pages of a big-endian size, the pairs of
// handle and address steps of the page, and a CRC, up to a page of size 2 or the end.
inline std::vector<DwgMapEntry> objectMapAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  std::vector<DwgMapEntry> entries;
  while (at + 2 <= bytes.size()) {
    const std::size_t pageSize = std::size_t(bytes.at(at)) << 8 | bytes.at(at + 1);
    if (pageSize <= 2)
      return entries;
    const std::size_t pageEnd = at + pageSize;
    std::size_t offset = at + 2;
    std::uint64_t handle = 0;
    std::int64_t address = 0;
    while (offset < pageEnd) {
      handle += std::uint64_t(modularCharAt(bytes, offset, false));
      address += modularCharAt(bytes, offset, true);
      entries.push_back({handle, std::uint32_t(address)});
    }
    at = pageEnd + 2;
  }
  return entries;
}

// The object map of the file (the third locator).
inline std::vector<DwgMapEntry> objectMapOf(const DwgSampleFile& file)
{
  return objectMapAt(file.bytes, file.locators.at(2).seeker);
}

// Where the record of the object with the handle starts; 0 when the map lacks it.
inline std::uint32_t objectAddress(const DwgSampleFile& file, std::uint64_t handle)
{
  for (const DwgMapEntry& entry : objectMapOf(file))
    if (entry.handle == handle)
      return entry.address;
  return 0;
}

// An object's record as bits, most significant first in each byte: the size (MS, 2 or
// 4 bytes) before them and the CRC after them stay where they are.
struct DwgObjectRecordBits
{
  DwgObjectRecordBits(const std::vector<std::uint8_t>& fileBytes, std::uint32_t recordAddress)
      : address(recordAddress)
  {
    const std::uint32_t low = littleEndianAt(fileBytes, address, 2);
    sizeBytes = (low & 0x8000) ? 4 : 2;
    std::uint32_t size = low & 0x7FFF;
    if (sizeBytes == 4)
      size |= (littleEndianAt(fileBytes, address + 2, 2) & 0x7FFF) << 15;
    for (std::uint32_t i = 0; i < size; ++i)
      for (int bit = 7; bit >= 0; --bit)
        bits.push_back((fileBytes.at(address + sizeBytes + i) >> bit & 1) != 0);
  }

  std::uint32_t valueAt(std::size_t position, int count) const
  {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
      value = value << 1 | (bits.at(position + std::size_t(i)) ? 1 : 0);
    return value;
  }
  void setValueAt(std::size_t position, int count, std::uint32_t value)
  {
    for (int i = 0; i < count; ++i)
      bits.at(position + std::size_t(i)) = (value >> (count - 1 - i) & 1) != 0;
  }
  // Where the type (BS) ends: two bits of code, then 16, 8 or no bits.
  std::size_t typeEnd() const
  {
    const std::uint32_t code = valueAt(0, 2);
    return code == 0 ? 18 : code == 1 ? 10 : 2;
  }
  // The object's type number.
  std::uint32_t type() const
  {
    const std::uint32_t code = valueAt(0, 2);
    if (code == 0)
      return valueAt(2, 8) | valueAt(10, 8) << 8;
    return code == 1 ? valueAt(2, 8) : code == 2 ? 0 : 256;
  }
  // From R2000 a raw long after the type: the bits of the data before the handles.
  std::uint32_t dataBits() const
  {
    const std::size_t at = typeEnd();
    return valueAt(at, 8) | valueAt(at + 8, 8) << 8 | valueAt(at + 16, 8) << 16 | valueAt(at + 24, 8) << 24;
  }
  void setDataBits(std::uint32_t count)
  {
    const std::size_t at = typeEnd();
    for (int i = 0; i < 4; ++i)
      setValueAt(at + std::size_t(8 * i), 8, count >> (8 * i) & 0xFF);
  }
  // The data of an R2000 record made shorter by the bits before its end: the handles
  // follow at once, and zero bits fill the record to its size.
  void cutDataEnd(std::uint32_t count)
  {
    const std::uint32_t end = dataBits();
    bits.erase(bits.begin() + std::ptrdiff_t(end - count), bits.begin() + std::ptrdiff_t(end));
    bits.insert(bits.end(), count, false);
    setDataBits(end - count);
  }
  // Into the file's bytes, with the record's CRC (seeded 0xC0C1 over the size and the
  // data, low byte first) computed again.
  template <class Crc>
  void writeInto(std::vector<std::uint8_t>& fileBytes, Crc crc) const
  {
    const std::size_t dataStart = address + sizeBytes;
    for (std::size_t i = 0; i < bits.size() / 8; ++i)
      fileBytes.at(dataStart + i) = std::uint8_t(valueAt(8 * i, 8));
    const std::size_t crcAt = dataStart + bits.size() / 8;
    const std::uint16_t check = crc(std::uint16_t(0xC0C1), fileBytes.data() + address, crcAt - address);
    fileBytes.at(crcAt) = std::uint8_t(check);
    fileBytes.at(crcAt + 1) = std::uint8_t(check >> 8);
  }

  std::uint32_t address = 0;
  std::uint32_t sizeBytes = 2;
  std::vector<bool> bits;
};

// Steps over the bit-coded fields of a record, from a bit on: each step answers the
// value it passed (a BD's two-bit code, a BS's value).
struct DwgBitCursor
{
  std::uint32_t take(int count)
  {
    const std::uint32_t value = record.valueAt(at, count);
    at += std::size_t(count);
    return value;
  }
  // BS: a 16-bit (low byte first), an 8-bit or no value after its code.
  std::uint32_t shortValue()
  {
    const std::uint32_t code = take(2);
    if (code == 0) {
      const std::uint32_t low = take(8);
      return low | take(8) << 8;
    }
    return code == 1 ? take(8) : code == 2 ? 0 : 256;
  }
  // BL: a 32-bit, an 8-bit or no value after its code.
  void longValue()
  {
    const std::uint32_t code = take(2);
    at += code == 0 ? 32 : code == 1 ? 8 : 0;
  }
  // BD: a whole double only after the code 0.
  std::uint32_t doubleValue()
  {
    const std::uint32_t code = take(2);
    at += code == 0 ? 64 : 0;
    return code;
  }
  // H: a code and a count of bytes in four bits each, then the bytes.
  void handle()
  {
    take(4);
    at += 8 * std::size_t(take(4));
  }
  // TV before the 2007 format: a BS count of bytes, then the bytes.
  void text() { at += 8 * std::size_t(shortValue()); }
  // The object part of an R2000 record after its data size: its handle, the extended
  // data (sizes with an application handle and the bytes, up to a size 0) and the
  // reactor count.
  void objectPart()
  {
    at = record.typeEnd() + 32;
    handle();
    for (std::uint32_t size = shortValue(); size != 0; size = shortValue()) {
      handle();
      at += 8 * std::size_t(size);
    }
    longValue();
  }

  const DwgObjectRecordBits& record;
  std::size_t at = 0;
};
