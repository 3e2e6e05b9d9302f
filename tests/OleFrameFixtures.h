#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// OLE items made by the tests: a compound document holding one presentation stream, and
// the OLE block of a frame around it.

namespace olefixtures {

inline void putDword(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = std::uint8_t(value >> (8 * i));
}

inline void appendDword(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
  bytes.resize(bytes.size() + 4);
  putDword(bytes, bytes.size() - 4, value);
}

// A compound document of 512-byte sectors: the FAT in sector 0, the directory in sector
// 1 (the root and one stream), the stream from sector 2 on. The stream must be 4096
// bytes or more, so that it lives in sectors of its own.
inline std::vector<std::uint8_t> compoundDocument(const std::u16string& name, const std::vector<std::uint8_t>& stream)
{
  constexpr std::uint32_t kSector = 512;
  constexpr std::uint32_t kEnd = 0xFFFFFFFE;
  constexpr std::uint32_t kFree = 0xFFFFFFFF;
  const std::uint32_t dataSectors = std::uint32_t((stream.size() + kSector - 1) / kSector);
  std::vector<std::uint8_t> bytes(std::size_t(kSector) * (3 + dataSectors), 0);
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(bytes.data(), signature, 8);
  bytes[0x18] = 0x3E;
  bytes[0x1A] = 3;
  bytes[0x1C] = 0xFE;
  bytes[0x1D] = 0xFF;
  bytes[0x1E] = 9;
  bytes[0x20] = 6;
  putDword(bytes, 0x2C, 1);
  putDword(bytes, 0x30, 1);
  putDword(bytes, 0x38, 4096);
  putDword(bytes, 0x3C, kEnd);
  putDword(bytes, 0x44, kEnd);
  for (std::uint32_t i = 0; i < 109; ++i)
    putDword(bytes, 0x4C + 4 * i, i == 0 ? 0 : kFree);
  // The FAT.
  const std::size_t fat = kSector;
  for (std::uint32_t i = 0; i < kSector / 4; ++i)
    putDword(bytes, fat + 4 * i, kFree);
  putDword(bytes, fat, 0xFFFFFFFD);
  putDword(bytes, fat + 4, kEnd);
  for (std::uint32_t i = 0; i < dataSectors; ++i)
    putDword(bytes, fat + 4 * (2 + i), i + 1 == dataSectors ? kEnd : 3 + i);
  // The directory: the root, then the stream as its child.
  const auto entry = [&](std::size_t at, const std::u16string& entryName, std::uint8_t type, std::uint32_t child,
                         std::uint32_t start, std::uint32_t size) {
    for (std::size_t i = 0; i < entryName.size(); ++i) {
      bytes[at + 2 * i] = std::uint8_t(entryName[i]);
      bytes[at + 2 * i + 1] = std::uint8_t(entryName[i] >> 8);
    }
    bytes[at + 64] = std::uint8_t(2 * (entryName.size() + 1));
    bytes[at + 66] = type;
    putDword(bytes, at + 68, kFree);
    putDword(bytes, at + 72, kFree);
    putDword(bytes, at + 76, child);
    putDword(bytes, at + 116, start);
    putDword(bytes, at + 120, size);
  };
  const std::size_t directory = 2 * kSector;
  entry(directory, u"Root Entry", 5, 1, kEnd, 0);
  entry(directory + 128, name, 2, kFree, 2, std::uint32_t(stream.size()));
  std::memcpy(bytes.data() + 3 * kSector, stream.data(), stream.size());
  return bytes;
}

// A presentation stream of the clipboard format with its data, for a picture of the
// size in hundredths of a millimetre.
inline std::vector<std::uint8_t> presentation(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                              const std::vector<std::uint8_t>& data)
{
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t value : {0xFFFFFFFFu, format, 4u, 1u, 0xFFFFFFFFu, 0u, 0u, width, height,
                              std::uint32_t(data.size())})
    appendDword(bytes, value);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// A bottom-up DIB of 24-bit pixels of one colour (red, green, blue).
inline std::vector<std::uint8_t> solidDib(std::uint32_t width, std::uint32_t height, std::uint8_t red,
                                          std::uint8_t green, std::uint8_t blue)
{
  std::vector<std::uint8_t> bytes(40, 0);
  putDword(bytes, 0, 40);
  putDword(bytes, 4, width);
  putDword(bytes, 8, height);
  bytes[12] = 1;
  bytes[14] = 24;
  const std::uint32_t row = (width * 3 + 3) / 4 * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::vector<std::uint8_t> line(row, 0);
    for (std::uint32_t x = 0; x < width; ++x) {
      line[3 * x] = blue;
      line[3 * x + 1] = green;
      line[3 * x + 2] = red;
    }
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  return bytes;
}

// The OLE block of a frame in model space with the corners (upper left, upper right,
// lower right, lower left as x, y pairs), item number and compound document.
inline std::vector<std::uint8_t> oleBlock(const double corners[8], std::uint32_t itemNumber,
                                          const std::vector<std::uint8_t>& document)
{
  std::vector<std::uint8_t> bytes = {0x80, 0x55};
  for (int i = 0; i < 4; ++i)
    for (double value : {corners[2 * i], corners[2 * i + 1], 0.0}) {
      std::uint64_t bits;
      std::memcpy(&bits, &value, 8);
      appendDword(bytes, std::uint32_t(bits));
      appendDword(bytes, std::uint32_t(bits >> 32));
    }
  bytes.insert(bytes.end(), {0, 0, 0, 0});
  for (std::uint32_t value : {1u, 256u, itemNumber, 1u})
    appendDword(bytes, value);
  bytes.insert(bytes.end(), {0, 0});
  appendDword(bytes, 4);
  appendDword(bytes, std::uint32_t(document.size()));
  bytes.insert(bytes.end(), document.begin(), document.end());
  return bytes;
}

// The 310 groups of the bytes, 32 to a line, in upper-case hexadecimal.
inline std::string binaryGroups(const std::vector<std::uint8_t>& bytes)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    text += "310\n";
    for (std::size_t i = at; i < bytes.size() && i < at + 32; ++i) {
      text += digits[bytes[i] >> 4];
      text += digits[bytes[i] & 15];
    }
    text += "\n";
  }
  return text;
}

}
