#include "fileio/dwg/QvDwgR21Container.h"

#include "DwgFileTestSupport.h"
#include "DwgLoadingTestSupport.h"
#include "fileio/dwg/QvDwgR21FileSplitStream.h"
#include "runtime/QvError.h"
#include "runtime/QvFlatMemStream.h"

#include <gtest/gtest.h>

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

// Byte j of codeword i lies at i + j x n; the parity bytes past k are dropped.
TEST(DwgR21DecompressTest, DeinterleavingKeepsTheDataBytesOfEachCodeword)
{
  std::vector<std::uint8_t> stored(2 * 255);
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 255; ++j)
      stored[i + j * 2] = std::uint8_t(i * 0x80 + j);
  EXPECT_EQ(dwgDeinterleave(stored.data(), stored.size(), 2, 3), (std::vector<std::uint8_t>{0, 1, 2, 0x80, 0x81, 0x82}));
  EXPECT_EQ(errorCodeOf([&] { dwgDeinterleave(stored.data(), stored.size() - 1, 2, 3); }), eDwgNeedsRecovery);
  EXPECT_EQ(errorCodeOf([&] { dwgDeinterleave(stored.data(), stored.size(), 2, 256); }), eDwgNeedsRecovery);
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

// The 2007 checks are not verified: damage shows in the structure, in the expansion and
// in the checks of the sections' contents and the records.
TEST_F(DwgLoadingTest, Damaged2007CopiesFailWithAResultCode)
{
  // The result code of loading the bytes in full, sections' checks included.
  const auto loadCode = [&](std::vector<std::uint8_t> bytes) { return errorCodeOf([&] { readBytes(bytes); }); };
  const std::vector<std::uint8_t> original = fileBytes(sampleFile("2007/Line.dwg"));
  std::uint64_t pageMap = 0;
  std::uint64_t sectionMap = 0;
  std::uint64_t headerPage = 0;
  std::uint64_t objectsPage = 0;
  {
    std::vector<std::uint8_t> bytes = original;
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    QvDwgR21Container container;
    container.open(stream.get());
    pageMap = container.pageMapAddress();
    sectionMap = container.sectionMapAddress();
    headerPage = container.page(container.section("AcDb:Header")->pages.at(0).pageId).address;
    objectsPage = container.page(container.section("AcDb:AcDbObjects")->pages.at(0).pageId).address;
  }
  ASSERT_EQ(loadCode(original), eOk);
  // Byte 24 of the header block's data (de-interleaved from three codewords) is the
  // compressed fields' length; the maps and pages begin with their first opcode.
  const struct
  {
    const char* where;
    std::size_t offset;
  } cases[] = {
      {"file header block", 0x80 + 24 * 3},
      {"page map", pageMap},
      {"section map", sectionMap},
      {"header data page", headerPage + 40},
      {"objects data page", objectsPage + 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    std::vector<std::uint8_t> copy = original;
    copy.at(c.offset) ^= 0x5A;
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

}
