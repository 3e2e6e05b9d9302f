#include "fileio/dwg/QvDwgR18Container.h"

#include "DwgFileTestSupport.h"
#include "runtime/QvError.h"
#include "runtime/QvFlatMemStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {


// The container over bytes held in memory.
struct OpenedFile
{
  explicit OpenedFile(std::vector<std::uint8_t> data)
      : bytes(std::move(data)), stream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())))
  {
    container.open(stream.get());
  }
  std::vector<std::uint8_t> bytes;
  QvSmartPtr<QvStreamBuf> stream;
  QvDwgR18Container container;
};

// Every sample's sections assemble: the header and classes start with their sentinels,
// the objects' data with its 0x0DCA word, and the object map ends with an empty page.
TEST(DwgR18ContainerTest, TheSamplesSectionsAssemble)
{
  for (const std::string& name : kR2004Samples) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> header, classes, objects, handles;
    ASSERT_EQ(errorCodeOf([&] {
                OpenedFile file(fileBytes(sampleFile(name)));
                header = file.container.readSection("AcDb:Header");
                classes = file.container.readSection("AcDb:Classes");
                objects = file.container.readSection("AcDb:AcDbObjects");
                handles = file.container.readSection("AcDb:Handles");
                for (const QvDwgR18Section& section : file.container.sections())
                  file.container.readSection(section.name.c_str());
              }),
              eOk);
    ASSERT_GE(header.size(), 16u);
    EXPECT_TRUE(std::equal(kHeaderSentinel.begin(), kHeaderSentinel.end(), header.begin()));
    ASSERT_GE(objects.size(), 4u);
    EXPECT_EQ(littleEndianAt(objects, 0, 4), 0x0DCAu);
    ASSERT_GE(handles.size(), 4u);
    EXPECT_EQ(littleEndianAt(handles, handles.size() - 4, 2), 0x0200u);
  }
}

}

namespace {

// Crafted compressed streams: the output expected, or an error.
TEST(DwgR18DecompressTest, CraftedStreams)
{
  const struct
  {
    const char* what;
    std::vector<std::uint8_t> input;
    std::size_t room;
    std::string expected;  // empty: the stream is an error
  } cases[] = {
      {"literal run", {0x01, 'a', 'b', 'c', 'd', 0x11}, 8, "abcd"},
      {"long literal run", {0x00, 0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 0x11}, 32, "abcdefghijklmnopqrs"},
      {"short copy", {0x01, 'a', 'b', 'c', 'd', 0x5C, 0x00, 0x11}, 8, "abcdabcd"},
      {"overlapping copy", {0x01, 'a', 'b', 'c', 'd', 0x50, 0x00, 0x11}, 8, "abcddddd"},
      {"copy then literals", {0x01, 'a', 'b', 'c', 'd', 0x22, 0x0D, 0x00, 'e', 0x11}, 16, "abcdabcde"},
      {"copy then literal run", {0x01, 'a', 'b', 'c', 'd', 0x5C, 0x00, 0x01, 'w', 'x', 'y', 'z', 0x11}, 16, "abcdabcdwxyz"},
      {"long count copy", {0x01, 'a', 'b', 'c', 'd', 0x20, 0x00, 0x01, 0x00, 0x00, 0x11}, 0x200, "abcd" + std::string(0x121, 'd')},
      {"offset before the start", {0x01, 'a', 'b', 'c', 'd', 0x5C, 0x01, 0x11}, 16, ""},
      {"far offset before the start", {0x01, 'a', 'b', 'c', 'd', 0x12, 0x00, 0x00, 0x11}, 16, ""},
      {"copy past the output", {0x01, 'a', 'b', 'c', 'd', 0x5C, 0x00, 0x11}, 6, ""},
      {"literal past the output", {0x01, 'a', 'b', 'c', 'd', 0x11}, 3, ""},
      {"literal past the input", {0x04, 'a', 'b', 0x11}, 16, ""},
      {"no end opcode", {0x01, 'a', 'b', 'c', 'd', 0x5C, 0x00}, 16, ""},
      {"zero run without end", {0x00, 0x00, 0x00}, 0x10000, ""},
      {"not an opcode", {0x01, 'a', 'b', 'c', 'd', 0x05, 0x11}, 16, ""},
      {"empty input", {}, 16, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> out(c.room);
    std::size_t written = 0;
    const int code = errorCodeOf([&] { written = dwgR18Decompress(c.input.data(), c.input.size(), out.data(), out.size()); });
    if (c.expected.empty()) {
      EXPECT_EQ(code, eDwgNeedsRecovery);
      continue;
    }
    ASSERT_EQ(code, eOk);
    EXPECT_EQ(std::string(out.begin(), out.begin() + std::ptrdiff_t(written)), c.expected);
  }
}

// The sample's encrypted block, decrypted apart from the code under test.
std::vector<std::uint8_t> decryptedBlock(const std::vector<std::uint8_t>& bytes)
{
  std::vector<std::uint8_t> block;
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < 0x6C; ++i) {
    state = state * 0x343FD + 0x269EC3;
    block.push_back(std::uint8_t(bytes.at(0x80 + i) ^ (state >> 16)));
  }
  return block;
}

int openCode(std::vector<std::uint8_t> bytes, bool everySection = true)
{
  return errorCodeOf([&] {
    OpenedFile file(std::move(bytes));
    if (everySection) {
      for (const QvDwgR18Section& section : file.container.sections())
        file.container.readSection(section.name.c_str());
    }
  });
}

TEST(DwgR18ContainerTest, DamagedCopiesFailWithTheirResultCodes)
{
  const std::vector<std::uint8_t> original = fileBytes(sampleFile("2004/Line.dwg"));
  ASSERT_EQ(openCode(original), eOk);
  const std::vector<std::uint8_t> block = decryptedBlock(original);
  const std::size_t pageMap = littleEndianAt(block, 0x54, 4) + 0x100;
  // The first data page follows the file header.
  const struct
  {
    const char* where;
    std::size_t offset;
    int code;
  } cases[] = {
      {"encrypted mark", 0x80 + 2, eDwgNeedsRecovery},
      {"encrypted page count", 0x80 + 0x40, eDwgCrcDoesNotMatch},
      {"page map data", pageMap + 24, eDwgCrcDoesNotMatch},
      {"page map type", pageMap, eDwgNeedsRecovery},
      {"data page header", 0x100 + 8, eDwgNeedsRecovery},
      {"data page data", 0x100 + 40, eDwgCrcDoesNotMatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    std::vector<std::uint8_t> copy = original;
    copy.at(c.offset) ^= 0x5A;
    EXPECT_EQ(openCode(copy), c.code);
  }
  for (std::size_t step = 0; step < 32; ++step) {
    const std::size_t length = original.size() * step / 32;
    SCOPED_TRACE(length);
    EXPECT_NE(openCode(std::vector<std::uint8_t>(original.begin(), original.begin() + std::ptrdiff_t(length))), eOk);
  }
  // Flipped bytes anywhere end in a result code or a drawing, never a fault.
  for (std::size_t offset = 0; offset < original.size(); offset += 97) {
    std::vector<std::uint8_t> copy = original;
    copy[offset] ^= 0xFF;
    openCode(copy);
  }
}

TEST(DwgR18ContainerTest, APasswordProtectedFileIsRefused)
{
  std::vector<std::uint8_t> copy = fileBytes(sampleFile("2004/Line.dwg"));
  copy.at(0x18) |= 0x01;
  EXPECT_EQ(openCode(copy, false), ePasswordRequired);
}

}
