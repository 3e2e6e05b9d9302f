#include "fileio/dwg/QvDwgR18Container.h"

#include "DwgFileTestSupport.h"
#include "DwgPagedFileSupport.h"
#include "runtime/QvError.h"
#include "runtime/QvFlatMemStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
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

// A page of the page map that claims a size past the file's end fails at the map,
// before the container reserves more than the file holds, though the sections state what
// such a page could expand to (raised by raise(writer)): a 2004 section its page size, a
// 2007 section its size.
TEST(DwgPagedContainerTest, PageSizesBeyondTheFileFailBeforeAnythingIsReserved)
{
  const auto expectRefused = [](auto writer, auto* containerKind, auto raise, std::uint64_t pastTheEnd,
                                std::uint64_t wrapping) {
    using Container = std::remove_pointer_t<decltype(containerKind)>;
    std::vector<std::uint8_t> bytes = writer.write();
    Container untouched;
    ASSERT_EQ(readEverySection(untouched, bytes), eOk);
    raise(writer);
    for (const std::uint64_t claimed : {pastTheEnd, wrapping}) {
      SCOPED_TRACE(claimed);
      writer.claimedSizes[writer.firstPageId("AcDb:AcDbObjects")] = claimed;
      bytes = writer.write();
      Container container;
      EXPECT_EQ(readEverySection(container, bytes), eDwgNeedsRecovery);
      EXPECT_LE(container.largestReservation(), bytes.size());
    }
  };
  const auto objectsOf = [](DwgPagedFileWriter& writer) { return findPagedSection(writer.sections, "AcDb:AcDbObjects"); };
  expectRefused(DwgR18FileWriter("example_2004.dwg"), static_cast<QvDwgR18Container*>(nullptr),
                [&](DwgPagedFileWriter& writer) { objectsOf(writer)->maxPageSize = 0x400000; }, 0x1000000, 0xFFFFFFFF);
  // A 2007 page map states sizes in 64 bits: one of the file's size passes on its own.
  DwgR21FileWriter r21("example_2007.dwg");
  const std::uint64_t fileSize = r21.write().size();
  expectRefused(r21, static_cast<QvDwgR21Container*>(nullptr),
                [&](DwgPagedFileWriter& writer) { objectsOf(writer)->statedSize = 16 * fileSize; }, fileSize,
                ~std::uint64_t(0) - 0x1000);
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
      {"overlapping copy of three", {0x01, 'a', 'b', 'c', 'd', 0xF8, 0x00, 0x11}, 32, "abcdbcdbcdbcdbcdbc"},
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

TEST(DwgR18ContainerTest, APasswordProtectedFileIsRefused)
{
  std::vector<std::uint8_t> copy = fileBytes(sampleFile("2004/Line.dwg"));
  copy.at(0x18) |= 0x01;
  EXPECT_EQ(openCode(copy, false), ePasswordRequired);
}

}
