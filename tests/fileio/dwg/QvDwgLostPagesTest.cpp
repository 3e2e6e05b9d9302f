#include "database/core/QvDbEntity.h"
#include "DwgFileTestSupport.h"
#include "DwgPagedFileSupport.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgR18Container.h"
#include "runtime/QvFlatMemStream.h"
#include "TempFolder.h"
#include "viewer/DrawingRecovery.h"
#include "views/LayoutOnBitmapSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint64_t kHeaderBlock = 0x80;
constexpr std::size_t kHeaderBlockSize = 0x6C;

// The 2004 file cut at the address of a page, its page map and repeated header block
// moved to the new end: the pages listed from there on are lost with the file's end.
std::vector<std::uint8_t> cutPagesFrom(const std::vector<std::uint8_t>& file, std::uint64_t cut)
{
  std::vector<std::uint8_t> block = dwgR18HeaderBlockXor(&file.at(kHeaderBlock));
  const std::uint64_t pageMap = littleEndianAt(block, 0x54, 4) + 0x100;
  std::vector<std::uint8_t> bytes(file.begin(), file.begin() + std::ptrdiff_t(cut));
  bytes.insert(bytes.end(), file.begin() + std::ptrdiff_t(pageMap), file.end() - kHeaderBlockSize);
  putLittleEndian(block, 0x34, bytes.size(), 8);
  putLittleEndian(block, 0x54, cut - 0x100, 8);
  putLittleEndian(block, 0x68, 0, 4);
  putLittleEndian(block, 0x68, dwgCrc32(0, block.data(), block.size()), 4);
  const std::vector<std::uint8_t> stored = dwgR18HeaderBlockXor(block.data());
  std::copy(stored.begin(), stored.end(), bytes.begin() + kHeaderBlock);
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  return bytes;
}

// The file written by the writer with the page map's entry for the page at the address
// under an id no section names: the page map no longer lists that page.
std::vector<std::uint8_t> unlisted(std::vector<std::uint8_t> bytes, std::uint64_t address)
{
  const std::vector<std::uint8_t> block = dwgR18HeaderBlockXor(&bytes.at(kHeaderBlock));
  const std::size_t pageMap = littleEndianAt(block, 0x54, 4) + 0x100;
  const std::size_t compressedSize = littleEndianAt(bytes, pageMap + 8, 4);
  // The data follows the literal run's length: a 0, zeros, then a byte that is not.
  std::size_t data = pageMap + 21;
  while (bytes.at(data) == 0)
    ++data;
  ++data;
  std::uint64_t where = 0x100;
  for (std::size_t entry = data; where <= address; entry += 8) {
    if (where == address)
      putLittleEndian(bytes, entry, 0x10000, 4);
    where += littleEndianAt(bytes, entry + 4, 4);
  }
  putLittleEndian(bytes, pageMap + 16, 0, 4);
  const std::uint32_t seed = dwgPageChecksum(0, &bytes.at(pageMap), 20);
  putLittleEndian(bytes, pageMap + 16, dwgPageChecksum(seed, &bytes.at(pageMap + 20), compressedSize), 4);
  return bytes;
}

// The parts of the objects' section (offset from, to) held by pages whose bytes in the
// file meet the range of file addresses.
std::vector<std::pair<std::uint64_t, std::uint64_t>> objectsIn(std::vector<std::uint8_t>& file, std::uint64_t from,
                                                               std::uint64_t to)
{
  QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(file.data(), std::uint32_t(file.size()));
  QvDwgR18Container container;
  container.open(stream.get());
  const QvDwgR18Section& objects = *container.section("AcDb:AcDbObjects");
  std::vector<std::pair<std::uint64_t, std::uint64_t>> parts;
  for (const QvDwgR18SectionPage& entry : objects.pages) {
    const QvDwgR18Container::PageSpan& page = container.page(entry.pageId);
    if (page.address < to && page.address + page.size > from)
      parts.emplace_back(entry.start, entry.start + objects.maxPageSize);
  }
  return parts;
}

class DwgLostPagesTest : public LayoutOnBitmapTest
{
};

// A 2004 drawing whose maps survive while pages of its objects are lost, to a run of
// zeros over the file's middle, to a cut that leaves later pages past the file's end or
// to a page map that no longer lists a page,
// opens as the window opens it: the audit names the pages lost, every object whose page
// survived stands as it was, and the drawing draws.
TEST_F(DwgLostPagesTest, A2004DrawingKeepsTheObjectsOfItsSurvivingPages)
{
  TempFolder folder;
  const QvSmartPtr<QvDbDatabase> intact = read("example_2004.dwg");
  DwgR18FileWriter writer("example_2004.dwg");
  // The objects' pages written last, so that a cut takes only them.
  std::stable_partition(writer.sections.begin(), writer.sections.end(),
                        [](const DwgPagedSection& s) { return s.name != "AcDb:AcDbObjects"; });
  const std::vector<std::uint8_t> records = findPagedSection(writer.sections, "AcDb:AcDbObjects")->content;
  const std::vector<DwgMapEntry> map = objectMapAt(findPagedSection(writer.sections, "AcDb:Handles")->content, 0);
  std::vector<std::uint8_t> rewritten = writer.write();
  std::vector<std::uint8_t> original = writer.original;
  std::vector<std::uint8_t> zeroed = original;
  std::fill(zeroed.begin() + 100000, zeroed.begin() + 150000, 0);
  // The address of the objects' page in the file written.
  const auto objectsPage = [&](std::size_t index) {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(rewritten.data(), std::uint32_t(rewritten.size()));
    QvDwgR18Container container;
    container.open(stream.get());
    return container.page(container.section("AcDb:AcDbObjects")->pages.at(index).pageId).address;
  };
  // The objects' tenth page and those after it.
  const std::uint64_t cut = objectsPage(9);
  const std::uint64_t fifth = objectsPage(4);
  const struct
  {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lost;
  } cases[] = {
      {"zeroed", zeroed, objectsIn(original, 100000, 150000)},
      {"cut", cutPagesFrom(rewritten, cut), objectsIn(rewritten, cut, rewritten.size())},
      {"unlisted", unlisted(rewritten, fifth), objectsIn(rewritten, fifth, fifth + 1)},
  };
  std::size_t intactEntities = 0;
  for (const DwgMapEntry& entry : map)
    intactEntities += QvDbEntity::cast(intact->idFromHandle(entry.handle).fetchObject(kForRead).get()) ? 1 : 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.lost.empty());
    RecoveryReport report;
    const std::string path = folder.write(std::string(c.name) + ".dwg", std::string(c.bytes.begin(), c.bytes.end()));
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] {
                drawing = openOrRecoverDrawing(*host, QvString::fromUtf8(path), false, kShareDenyWrite, report);
              }),
              eOk);
    EXPECT_TRUE(report.recovered);
    std::string findings;
    for (const QvString& line : report.findings)
      findings += line.toUtf8() + "\n";
    EXPECT_NE(findings.find("AcDb:AcDbObjects address "), std::string::npos) << findings;

    std::size_t kept = 0;
    std::size_t entities = 0;
    for (const DwgMapEntry& entry : map) {
      const QvSmartPtr<QvDbObject> was = intact->idFromHandle(entry.handle).fetchObject(kForRead);
      const QvSmartPtr<QvDbObject> now = drawing->idFromHandle(entry.handle).fetchObject(kForRead);
      const DwgObjectRecordBits record(records, entry.address);
      const std::uint64_t end = entry.address + record.sizeBytes + record.bits.size() / 8 + 2;
      const bool pageLost = std::any_of(c.lost.begin(), c.lost.end(),
                                        [&](const auto& part) { return entry.address < part.second && end > part.first; });
      if (was && !pageLost) {
        ASSERT_NE(now, nullptr) << std::hex << entry.handle;
        ++kept;
      }
      if (now && was && !now->isErased()) {
        EXPECT_EQ(now->classOf()->className().toUtf8(), was->classOf()->className().toUtf8()) << std::hex << entry.handle;
        entities += QvDbEntity::cast(now.get()) ? 1 : 0;
      }
    }
    EXPECT_GT(kept, map.size() / 2);
    EXPECT_GE(entities * 10, intactEntities * 7) << entities << " of " << intactEntities;

    const std::unique_ptr<LayoutOnBitmap> shown = showCurrentLayout(drawing.get(), 160, 120);
    shown->helper->updateViews();
    int lit = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x)
        lit += GetPixel(shown->bitmap->dibSection().dc(), x, y) != 0 ? 1 : 0;
    EXPECT_GT(lit, 0);
  }
}

} // namespace
