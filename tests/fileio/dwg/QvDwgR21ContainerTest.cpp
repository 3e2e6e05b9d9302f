#include "fileio/dwg/QvDwgR21Container.h"

#include "DwgFileTestSupport.h"
#include "DwgLoadingTestSupport.h"
#include "RecoverTestSupport.h"
#include "fileio/dwg/QvDwgR21FileSplitStream.h"
#include "runtime/QvError.h"
#include "runtime/QvFlatMemStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Crafted compressed streams: the output expected, or an error.
TEST(DwgR21DecompressTest, CraftedStreams)
{
  const std::string letters = "abcdefghijklmnopqrstuvwxyz012345";
  const std::vector<std::uint8_t> block(letters.begin(), letters.end());
  std::vector<std::uint8_t> run32 = {0x0F, 0x09};
  run32.insert(run32.end(), block.begin(), block.end());
  const std::vector<DecompressionCase> cases = {
      {"literal run of 8", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 16, "abcdefgh"},
      {"literal run of 9: its last byte first", {0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, 16, "iabcdefgh"},
      {"literal run of 32: its quarters backwards", run32, 32, "yz012345qrstuvwxijklmnopabcdefgh"},
      {"short copy", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x31, 0x00}, 16, "abcdefghghg"},
      {"copy then two literals", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x31, 0x02, 'x', 'y'}, 16, "abcdefghghgyx"},
      {"leading copy opcode with literals", {0x20, 0x00, 0x00, 0x03, 'a', 'b', 'c'}, 16, "cba"},
      {"offset before the start", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x3F, 0xF8}, 0x400, ""},
      {"copy past the output", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x31, 0x00}, 9, ""},
      {"literal past the input", {0x05, 'a', 'b'}, 64, ""},
      {"literal past the output", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 4, ""},
      {"copy bytes missing", {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x10, 0x00}, 64, ""},
      {"leading copy opcode without literals", {0x20, 0x00, 0x00, 0x00}, 16, ""},
      {"empty input", {}, 16, ""},
  };
  expectDecompressions(cases, &dwgR21Decompress);
}

// Bits of a recognisable pattern.
QvDwgBitBuffer patternBits(std::uint64_t count)
{
  QvDwgBitBuffer bits;
  bits.bitCount = count;
  for (std::uint64_t i = 0; i < (count + 7) / 8; ++i)
    bits.bytes.push_back(std::uint8_t(0xA5 ^ i));
  if (count % 8)
    bits.bytes.back() &= std::uint8_t(0xFF << (8 - count % 8));
  return bits;
}

// Appended after 13 data bits, a trailer splits back off where it began: one size word
// below 0x8000 bits, two from there on; merging gives the same bits as appending.
TEST(DwgR21StringTrailerTest, AppendedTrailersSplitBackAndMergeAlike)
{
  const QvDwgBitBuffer data = patternBits(13);
  for (const std::uint64_t count : {0ull, 1ull, 100ull, 0x7FFFull, 0x8000ull, 0x12345ull}) {
    SCOPED_TRACE(count);
    const QvDwgBitBuffer strings = patternBits(count);
    QvDwgStream out;
    out.writeBits(data);
    appendStringTrailer(out, strings);
    const std::uint64_t end = out.bitLength();
    const std::uint64_t sizeBits = count == 0 ? 0 : count < 0x8000 ? 16 : 32;
    EXPECT_EQ(end, 13 + count + sizeBits + 1);
    const QvDwgStringTrailer trailer = splitStringTrailer(out, 0, end);
    EXPECT_EQ(trailer.hasStrings, count != 0);
    EXPECT_EQ(trailer.stringStart, count ? 13 : end - 1);
    EXPECT_EQ(trailer.stringEnd, count ? 13 + count : end - 1);
    out.seekBits(13);
    out.setBitLength(13 + count);
    EXPECT_EQ(out.readRemainingBits().bytes, strings.bytes);
    out.setBitLength(end);
    out.seekBits(0);
    const QvDwgBitBuffer merged = mergeStringTrailer(data, strings);
    EXPECT_EQ(merged.bitCount, end);
    EXPECT_EQ(merged.bytes, out.readRemainingBits().bytes);
  }
}

// The locator at a record's end never points before the record's own data.
TEST(DwgR21StringTrailerTest, LocatorsOutsideTheDataFail)
{
  const auto withTrailer = [](std::uint64_t dataBits, std::uint16_t lowWord, const std::uint16_t* highWord) {
    QvDwgStream out;
    out.writeBits(patternBits(dataBits));
    if (highWord)
      out.writeRawShort(*highWord);
    out.writeRawShort(lowWord);
    out.writeBit(true);
    return out;
  };
  const std::uint16_t high = 1;
  const QvDwgStream tooLong = withTrailer(100, 101, nullptr);
  EXPECT_EQ(errorCodeOf([&] { splitStringTrailer(tooLong, 0, tooLong.bitLength()); }), eDwgNeedsRecovery);
  const QvDwgStream twoWordsTooLong = withTrailer(100, 0x8000, &high);
  EXPECT_EQ(errorCodeOf([&] { splitStringTrailer(twoWordsTooLong, 0, twoWordsTooLong.bitLength()); }), eDwgNeedsRecovery);
  // The strings fit the record but begin before what has been read of it.
  const QvDwgStream fits = withTrailer(100, 60, nullptr);
  EXPECT_EQ(splitStringTrailer(fits, 40, fits.bitLength()).stringStart, 40u);
  EXPECT_EQ(errorCodeOf([&] { splitStringTrailer(fits, 41, fits.bitLength()); }), eDwgNeedsRecovery);
  // A set flag without room for its size word, and an end past the bits.
  const QvDwgStream flagOnly = withTrailer(0, 0, nullptr);
  EXPECT_EQ(errorCodeOf([&] { splitStringTrailer(flagOnly, 10, flagOnly.bitLength()); }), eDwgNeedsRecovery);
  EXPECT_EQ(errorCodeOf([&] { splitStringTrailer(fits, 0, fits.buffer().size() * 8 + 1); }), eDwgNeedsRecovery);
}

// Where the parts of a 2007 file lie: the maps, the first pages of the header and
// objects sections, and the codewords of the latter.
struct R21Places
{
  std::uint64_t pageMap = 0;
  std::uint64_t sectionMap = 0;
  std::uint64_t headerPage = 0;
  std::uint64_t objectsPage = 0;
  std::size_t objectsCodewords = 0;
};

R21Places r21Places(std::vector<std::uint8_t> bytes)
{
  QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
  QvDwgR21Container container;
  container.open(stream.get());
  R21Places places;
  places.pageMap = container.pageMapAddress();
  places.sectionMap = container.sectionMapAddress();
  places.headerPage = container.page(container.section("AcDb:Header")->pages.at(0).pageId).address;
  const QvDwgR21SectionPage& objects = container.section("AcDb:AcDbObjects")->pages.at(0);
  places.objectsPage = container.page(objects.pageId).address;
  places.objectsCodewords = ((objects.compressedSize + 7) / 8 * 8 + 250) / 251;
  return places;
}

// Every coded part of a 2007 file is mended from its parity; damage past that shows in
// the structure, in the expansion and in the checks of the sections' contents and the
// records (the format's own checks are not verified).
TEST_F(DwgLoadingTest, Damaged2007CopiesAreMendedOrFailWithAResultCode)
{
  // The result code of loading the bytes in full, sections' checks included.
  const auto loadCode = [&](std::vector<std::uint8_t> bytes) { return errorCodeOf([&] { readBytes(bytes); }); };
  const std::vector<std::uint8_t> original = fileBytes(sampleFile("2007/Line.dwg"));
  const R21Places places = r21Places(original);
  const std::uint64_t pageMap = places.pageMap;
  const std::uint64_t sectionMap = places.sectionMap;
  const std::uint64_t headerPage = places.headerPage;
  const std::uint64_t objectsPage = places.objectsPage;
  ASSERT_EQ(loadCode(original), eOk);
  // Byte 24 of the header block's data (de-interleaved from three codewords) is the
  // compressed fields' length; the maps and pages begin with their first opcode. A run
  // of changed bytes as long as the damage changes every codeword of the part more
  // often than its parity mends (8 bytes of a map's codeword, 2 of a data page's; none
  // of these parts has more than 32 codewords).
  const struct
  {
    const char* where;
    std::size_t offset;
    std::size_t pastParity;
  } cases[] = {
      {"file header block", 0x80 + 24 * 3, 9 * 3},
      {"page map", pageMap, 9 * 32},
      {"section map", sectionMap, 9 * 32},
      {"header data page", headerPage + 40, 3 * 32},
      {"objects data page", objectsPage + 1000, 3 * 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    std::vector<std::uint8_t> copy = original;
    copy.at(c.offset) ^= 0x5A;
    EXPECT_EQ(loadCode(copy), eOk);
    for (std::size_t i = 0; i < c.pastParity; ++i)
      copy.at(c.offset + i) ^= 0xA5;
    EXPECT_NE(loadCode(copy), eOk);
  }
  std::vector<std::uint8_t> protectedCopy = original;
  protectedCopy.at(0x18) |= 0x01;
  EXPECT_EQ(loadCode(protectedCopy), ePasswordRequired);
  for (std::size_t step = 0; step < 16; ++step) {
    const std::size_t length = original.size() * step / 16;
    SCOPED_TRACE(length);
    EXPECT_NE(loadCode(std::vector<std::uint8_t>(original.begin(), original.begin() + std::ptrdiff_t(length))), eOk);
  }
}

// One flipped bit, or two changed bytes of one codeword, in a data page or in the section
// map: the parity mends them, the drawing reads with every entity of the original, and a
// recovering read reports the page mended.
TEST_F(DwgLoadingTest, FlipsInA2007DrawingAreMendedFromTheParity)
{
  const std::vector<std::uint8_t> original = fileBytes(sampleFile("example_2007.dwg"));
  const R21Places places = r21Places(original);
  const std::uint64_t sectionMap = places.sectionMap;
  const std::uint64_t objectsPage = places.objectsPage;
  const std::size_t objectsCodewords = places.objectsCodewords;
  std::vector<std::uint8_t> intactBytes = original;
  const std::map<std::string, std::uint32_t> intact = entityCounts(readBytes(intactBytes).get());
  ASSERT_FALSE(intact.empty());
  const auto addressText = [](std::uint64_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", unsigned(address));
    return std::string(text);
  };
  // Byte j of codeword i of a page of n codewords lies at i + j x n.
  const struct
  {
    const char* what;
    std::vector<std::size_t> offsets;
    std::uint8_t flip;
    std::string mended;
  } cases[] = {
      {"a bit of a data page", {objectsPage + 300}, 0x10, "AcDb:AcDbObjects address " + addressText(objectsPage)},
      {"two bytes of a data page's codeword",
       {objectsPage + 7, objectsPage + 7 + objectsCodewords},
       0xFF,
       "AcDb:AcDbObjects address " + addressText(objectsPage)},
      {"a bit of the section map", {sectionMap + 5}, 0x01, "Section map address " + addressText(sectionMap)},
      {"two bytes of the section map", {sectionMap, sectionMap + 1}, 0x77,
       "Section map address " + addressText(sectionMap)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = original;
    for (std::size_t at : c.offsets)
      bytes.at(at) ^= c.flip;
    EXPECT_EQ(entityCounts(readBytes(bytes).get()), intact);
    ReportKeeper report;
    const QvSmartPtr<QvDbDatabase> recovered = m_host.recoverDrawingStream(
        QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(), &report, QvString());
    EXPECT_TRUE(report.holds("Dwg file: " + c.mended + " |  | Mended from parity")) << report.all();
    EXPECT_EQ(entityCounts(recovered.get()), intact);
  }
}

}

// A data page of the objects damaged past what its parity mends (40 bytes of one of its
// codewords zeroed): the plain read refuses the drawing, a recovering read reports the
// page lost and keeps every object the other pages hold, each as the original has it.
TEST_F(DwgLoadingTest, A2007DataPagePastItsParityIsLostToRecovery)
{
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2007.dwg"));
  const QvSmartPtr<QvDbDatabase> intact = readBytes(bytes);
  std::uint64_t lostPage = 0;
  {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    QvDwgR21Container container;
    container.open(stream.get());
    const std::vector<QvDwgR21SectionPage>& pages = container.section("AcDb:AcDbObjects")->pages;
    ASSERT_GT(pages.size(), 2u);
    const QvDwgR21SectionPage& entry = pages.at(pages.size() / 2);
    lostPage = container.page(entry.pageId).address;
    // Byte j of codeword i of a page of n codewords lies at i + j x n.
    const std::size_t codewords = ((entry.compressedSize + 7) / 8 * 8 + 250) / 251;
    for (std::size_t j = 0; j < 40; ++j)
      bytes.at(lostPage + 1 + j * codewords) = 0;
  }
  EXPECT_NE(errorCodeOf([&] { readBytes(bytes); }), eOk);

  ReportKeeper report;
  const QvSmartPtr<QvDbDatabase> recovered = m_host.recoverDrawingStream(
      QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(), &report, QvString());
  ASSERT_NE(recovered, nullptr);
  char address[16];
  std::snprintf(address, sizeof address, "%08X", unsigned(lostPage));
  EXPECT_TRUE(report.holds(std::string("Dwg file: AcDb:AcDbObjects address ") + address + " |  | Skip")) << report.all();
  std::size_t objects = 0;
  std::size_t kept = 0;
  intact->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) {
    const QvSmartPtr<QvDbObject> was = QvDbObjectId(stub).fetchObject(kForRead);
    if (!was)
      return;
    ++objects;
    const QvSmartPtr<QvDbObject> now = recovered->idFromHandle(stub->handle).fetchObject(kForRead);
    if (!now || now->isErased())
      return;
    ++kept;
    EXPECT_EQ(now->classOf()->className().toUtf8(), was->classOf()->className().toUtf8()) << std::hex << stub->handle;
  });
  EXPECT_LT(kept, objects);
  EXPECT_GT(kept * 10, objects * 6) << kept << " of " << objects;
}
