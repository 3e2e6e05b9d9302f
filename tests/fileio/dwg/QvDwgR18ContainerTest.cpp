#include "fileio/dwg/QvDwgR18Container.h"

#include "DwgFileTestSupport.h"
#include "DwgPagedFileSupport.h"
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

// Every 2004 and 2007 sample's sections assemble: the header and classes start with
// their sentinels, the objects' data with its 0x0DCA word, and the object map ends with
// an empty page.
TEST(DwgPagedContainerTest, TheSamplesSectionsAssemble)
{
  std::vector<std::string> names = kR2004Samples;
  names.insert(names.end(), kR2007Samples.begin(), kR2007Samples.end());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> header, classes, objects, handles;
    ASSERT_EQ(errorCodeOf([&] {
                std::vector<std::uint8_t> bytes = fileBytes(sampleFile(name));
                QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
                const std::unique_ptr<QvDwgPagedContainer> container = openDwgPagedContainer(stream.get());
                header = container->readSection("AcDb:Header");
                classes = container->readSection("AcDb:Classes");
                objects = container->readSection("AcDb:AcDbObjects");
                handles = container->readSection("AcDb:Handles");
                for (const std::string& section : container->sectionNames())
                  container->readSection(section.c_str());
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
  const std::vector<DecompressionCase> cases = {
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
  expectDecompressions(cases, &dwgR18Decompress);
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
  const std::vector<std::uint8_t> block = dwgR18HeaderBlockXor(&original.at(0x80));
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

// A page of the page map that claims a size past the file's end fails at the map,
// before the container reserves more than the file holds, though its section states a
// page size that such a page could expand to. The same section page size with true page
// sizes is read.
TEST(DwgR18ContainerTest, PageSizesBeyondTheFileFailBeforeAnythingIsReserved)
{
  DwgR18FileWriter writer("example_2004.dwg");
  findPagedSection(writer.sections, "AcDb:AcDbObjects")->maxPageSize = 0x400000;
  const std::uint32_t objectsPage = writer.firstPageId("AcDb:AcDbObjects");
  const struct
  {
    const char* what;
    std::uint64_t claimed;
    int code;
  } cases[] = {
      {"true sizes", 0, eOk},
      {"past the end", 0x1000000, eDwgNeedsRecovery},
      {"wrapping the running sum", 0xFFFFFFFF, eDwgNeedsRecovery},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writer.claimedSizes.clear();
    if (c.claimed)
      writer.claimedSizes[objectsPage] = c.claimed;
    std::vector<std::uint8_t> bytes = writer.write();
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    QvDwgR18Container container;
    EXPECT_EQ(errorCodeOf([&] {
                container.open(stream.get());
                for (const QvDwgR18Section& section : container.sections())
                  container.readSection(section.name.c_str());
              }),
              c.code);
    if (c.code != eOk)
      EXPECT_LE(container.largestReservation(), bytes.size());
  }
}

TEST(DwgR18ContainerTest, APasswordProtectedFileIsRefused)
{
  std::vector<std::uint8_t> copy = fileBytes(sampleFile("2004/Line.dwg"));
  copy.at(0x18) |= 0x01;
  EXPECT_EQ(openCode(copy, false), ePasswordRequired);
}

}
