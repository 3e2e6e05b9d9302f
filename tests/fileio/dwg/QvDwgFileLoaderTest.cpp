#include "fileio/dwg/QvDwgFileLoader.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbPagingList.h"
#include "database/core/QvRxEvent.h"
#include "database/core/QvStubBTree.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/variables/QvDimensionFields.h"
#include "entities/table/QvDbTable.h"
#include "DwgFileTestSupport.h"
#include "DwgLoadingTestSupport.h"
#include "DwgPagedFileSupport.h"
#include "entities/text/QvDbMText.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "fileio/dwg/QvDwgR18Container.h"
#include "fileio/dwg/QvDwgR21FileSplitStream.h"
#include "fileio/dwg/QvDwgStream.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "runtime/QvAllocator.h"
#include "runtime/QvFlatMemStream.h"
#include "RecoverTestSupport.h"
#include "TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>

namespace {

// Loaded partially, each drawing keeps its loader; every id of its object map then
// reads its object when first opened, a stand-in for the classes not built yet, and
// every record is read to its end.
TEST_F(DwgLoadingTest, EveryHandleOfTheObjectMapResolves)
{
  std::vector<std::string> names = kR13ToR2000Samples;
  names.insert(names.end(), kR2004Samples.begin(), kR2004Samples.end());
  names.insert(names.end(), kR2007Samples.begin(), kR2007Samples.end());
  // The 2D polylines of R13 and R14 drawings stay: the host's replacement by lightweight
  // polylines would erase their vertices.
  m_host.setPLINETYPE(0);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = readSample(name, true); }), eOk);
    const auto* loader = dynamic_cast<QvDwgFileLoader*>(drawing->databaseImpl()->filerController());
    ASSERT_NE(loader, nullptr);
    ASSERT_FALSE(loader->objectMap().empty());
    std::size_t erased = 0;
    std::size_t tableStorage = 0;
    std::size_t roundTripStorage = 0;
    for (const QvDwgFileLoader::MapEntry& entry : loader->objectMap()) {
      QvSmartPtr<QvDbObject> object;
      EXPECT_EQ(errorCodeOf([&] { object = entry.id.fetchObject(kForRead, true); }), eOk);
      // Round-trip storage the read took back is erased.
      EXPECT_TRUE(object || entry.id.wasErased()) << std::hex << entry.id.handleOf().value();
      erased += object ? 0 : 1;
      // A table of a file before 2007 keeps a data table and an xrecord per cell, which
      // the read takes back and erases.
      if (const QvSmartPtr<QvDbTable> table = QvDbTable::cast(object.get()); table && loader->dwgVersion() <= kDwgR2004)
        tableStorage += table->numRows() * table->numColumns() + 1;
      // A page setup of a file of 2000 or older may keep its shaded-plot fields in a
      // round-trip xrecord, which the read takes back and erases with its dictionary.
      if (QvDbPlotSettings::cast(object.get()) && loader->dwgVersion() <= kDwgR2000)
        roundTripStorage += 2;
    }
    // R13 and R14 records file their full names in xrecords of their own extension
    // dictionaries, which the read takes back and erases with the dictionaries; their
    // header values come back from a store of some forty xrecords, erased as well.
    const std::size_t erasedShare = loader->dwgVersion() <= kDwgR14 ? 3 : 10;
    ASSERT_LE(tableStorage, erased);
    EXPECT_LT((erased - std::min(erased, tableStorage + roundTripStorage)) * erasedShare, loader->objectMap().size());
    // Every class read its record exactly, stand-ins included.
    for (const QvDbObjectId& id : loader->improperlyReadIds())
      ADD_FAILURE() << "improperly read: " << id.fetchObject(kForRead, true)->classOf()->className().toUtf8();
  }
}

// Notes the events the loaders raise, with the drawing each names.
class LoadEventLog : public QvRxEventReactor
{
public:
  void dwgFileOpened(QvDbDatabase* database, const QvString& fileName) override
  {
    events.push_back("opened " + std::filesystem::path(fileName.toUtf8()).filename().string());
    databases.push_back(database);
  }
  void initialDwgLoadComplete(QvDbDatabase* database) override
  {
    events.push_back("loaded");
    databases.push_back(database);
  }
  void partialLoadBegins(QvDbDatabase* database) override
  {
    events.push_back("partial");
    databases.push_back(database);
  }
  std::vector<std::string> events;
  std::vector<QvDbDatabase*> databases;
};

TEST_F(DwgLoadingTest, TheLoaderRaisesItsEvents)
{
  const QvSmartPtr<LoadEventLog> log = QvRxObjectImpl<LoadEventLog>::createObject();
  rxEventInstance()->addEventReactor(log.get());
  const QvSmartPtr<QvDbDatabase> full = readSample("sample_2000.dwg");
  EXPECT_EQ(log->events, (std::vector<std::string>{"opened sample_2000.dwg", "loaded"}));
  EXPECT_EQ(log->databases, (std::vector<QvDbDatabase*>{full.get(), full.get()}));
  log->events.clear();
  // Loaded partially, the drawing's objects are not all read: no completion event.
  const QvSmartPtr<QvDbDatabase> partial = readSample("sample_2000.dwg", true);
  EXPECT_EQ(log->events, (std::vector<std::string>{"partial", "opened sample_2000.dwg"}));
  log->events.clear();
  // A drawing read from memory has no file name to tell.
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("sample_2000.dwg"));
  EXPECT_TRUE(readBytes(bytes));
  EXPECT_EQ(log->events, (std::vector<std::string>{"opened ", "loaded"}));
  rxEventInstance()->removeEventReactor(log.get());
}


// A host whose page controller unloads closed objects, or pages objects out.
class TestPageController : public QvDbPageController
{
public:
  std::uint32_t pagingMode() const override { return mode; }
  void setDatabase(QvDbDatabase* database) override { told = database; }
  std::uint32_t mode = kUnloadClosedObjects;
  QvDbDatabase* told = nullptr;
};

class PagingHost : public QvDbHostAppServices
{
public:
  QvSmartPtr<QvDbPageController> pageController() const override { return controller; }
  QvSmartPtr<TestPageController> controller = QvRxObjectImpl<TestPageController>::createObject();
};

// A new drawing's contents begin with the host's page controller: a paging one keeps
// its list from then on.
TEST_F(DwgLoadingTest, ANewDrawingAttachesTheHostsPageController)
{
  QvStaticRxObject<PagingHost> host;
  host.controller->mode = QvDbPageController::kPageObjectsOut;
  const QvSmartPtr<QvDbDatabase> drawing = host.makeDatabase(true, 0);
  EXPECT_EQ(host.controller->told, drawing.get());
  EXPECT_NE(drawing->databaseImpl()->pagingList(), nullptr);
}

// Read on demand, the objects first opened after the load join the host's paging list
// with their file offsets as they are read; closing one again makes it the most recent.
TEST_F(DwgLoadingTest, ObjectsReadOnDemandJoinTheHostsPagingList)
{
  QvStaticRxObject<PagingHost> host;
  const QvSmartPtr<QvDbDatabase> drawing = host.readFile(samplePath("sample_2000.dwg"), kShareDenyWrite, true, QvString());
  EXPECT_EQ(host.controller->told, drawing.get());
  QvDbPagingList* ring = drawing->databaseImpl()->pagingList();
  ASSERT_NE(ring, nullptr);
  const auto* loader = dynamic_cast<QvDwgFileLoader*>(drawing->databaseImpl()->filerController());
  ASSERT_NE(loader, nullptr);
  std::vector<QvDwgFileLoader::MapEntry> waiting;
  for (const QvDwgFileLoader::MapEntry& entry : loader->objectMap())
    if (waiting.size() < 3 && (entry.id.stub()->flags & kStubInFile))
      waiting.push_back(entry);
  ASSERT_EQ(waiting.size(), 3u);
  for (const QvDwgFileLoader::MapEntry& entry : waiting)
    ASSERT_NE(entry.id.fetchObject(kForRead), nullptr);
  ASSERT_NE(waiting[0].id.fetchObject(kForRead), nullptr);

  std::vector<QvDbObjectId> order;
  for (QvDbObjectId id = ring->leastRecent(); id != drawing->objectImpl()->objectId(); id = ring->moreRecentThan(id))
    order.push_back(id);
  EXPECT_EQ(order, (std::vector<QvDbObjectId>{waiting[1].id, waiting[2].id, waiting[0].id}));
  for (const QvDwgFileLoader::MapEntry& entry : waiting)
    EXPECT_EQ(ring->fileOffsetOf(entry.id), entry.address);
}
}

namespace {

// A copy of a sample drawing, changed by the test, read from memory.
class DamagedDrawingTest : public DwgLoadingTest
{
protected:
  void SetUp() override
  {
    const std::filesystem::path path = sampleFile("sample_2000.dwg");
    ASSERT_FALSE(path.empty()) << "missing sample sample_2000.dwg";
    original = fileBytes(path);
    ASSERT_GT(original.size(), 0x80u);
  }
  // The result code of reading the bytes in full, with the audit record when given.
  int readCode(std::vector<std::uint8_t> bytes, QvDbAuditInfo* audit = nullptr)
  {
    return errorCodeOf([&] {
      QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(false, 0);
      drawing->readFromStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(), false,
                              audit, QvString());
    });
  }
  std::uint32_t at(std::size_t offset) const { return littleEndianAt(original, offset, 4); }
  std::vector<std::uint8_t> flipped(std::size_t offset) const
  {
    std::vector<std::uint8_t> copy = original;
    copy.at(offset) ^= 0x5A;
    return copy;
  }

  std::vector<std::uint8_t> original;
};

TEST_F(DamagedDrawingTest, TruncatedCopiesFailWithAResultCode)
{
  ASSERT_EQ(readCode(original), eOk);
  const std::size_t points[] = {0, 3, 6, 12, 0x19, 0x40, 0x60, 0x61, 0x100, 0x200};
  std::vector<std::size_t> lengths(std::begin(points), std::end(points));
  for (std::size_t step = 1; step < 24; ++step)
    lengths.push_back(original.size() * step / 24);
  lengths.push_back(original.size() - 1);
  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> cut(original.begin(), original.begin() + std::ptrdiff_t(length));
    EXPECT_NE(readCode(cut), eOk);
  }
}

TEST_F(DamagedDrawingTest, AFlippedByteFailsItsCheckValue)
{
  // The file header's locators begin at 0x19: header, classes, object map.
  const std::uint32_t classes = at(0x19 + 9 + 1);
  const std::uint32_t map = at(0x19 + 18 + 1);
  const std::uint32_t firstObject = map + 4;
  const struct
  {
    const char* where;
    std::size_t offset;
    int code;
  } cases[] = {
      {"code page", 0x13, eDwgCrcDoesNotMatch},
      {"locator address", 0x19 + 1, eDwgCrcDoesNotMatch},
      {"locator size", 0x19 + 9 + 5, eDwgCrcDoesNotMatch},
      {"class record", classes + 24, eDwgCrcDoesNotMatch},
      {"class sentinel", classes + 3, eDwgNeedsRecovery},
      {"map page entry", map + 6, eDwgCrcDoesNotMatch},
      {"map page size", map, eDwgNeedsRecovery},
      {"release name", 4, eInvalidDwgVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(readCode(flipped(c.offset)), c.code);
  }
  // An object's record: the map's first entry gives its address.
  std::vector<std::uint8_t> entries(original.begin() + firstObject - 2, original.begin() + firstObject + 8);
  QvDwgStream page;
  page.attachBuffer(entries.data() + 2, 8);
  page.readModularChar();
  const std::int32_t objectAddress = page.readSignedModularChar();
  EXPECT_EQ(readCode(flipped(std::size_t(objectAddress) + 6)), eDwgCrcDoesNotMatch);
}

// Keeps every line an audit reports.
struct RecordingAudit : QvDbAuditInfo
{
  void printError(const QvString& name, const QvString& value, const QvString&, const QvString&) override
  {
    errors.push_back(name.toUtf8() + ": " + value.toUtf8());
  }
  void printInfo(const QvString& text) override { infos.push_back(text.toUtf8()); }
  std::vector<std::string> errors;
  std::vector<std::string> infos;
};

TEST_F(DamagedDrawingTest, AnAuditedReadIsAuditedAndAFailedOneReported)
{
  RecordingAudit audit;
  EXPECT_EQ(readCode(original, &audit), eOk);
  ASSERT_GE(audit.infos.size(), 2u);
  EXPECT_EQ(audit.infos.front(), "Recover dwg file.");
  EXPECT_NE(std::find(audit.infos.begin(), audit.infos.end(), "Audit recovered database."), audit.infos.end());
  // With an audit record the drawing is recovered: the damage is reported, not fatal.
  RecordingAudit recovered;
  EXPECT_EQ(readCode(flipped(0x13), &recovered), eOk);
  ASSERT_FALSE(recovered.errors.empty());
  EXPECT_EQ(recovered.errors.front(), "Dwg file: CRC does not match in Sections");
  RecordingAudit failed;
  EXPECT_EQ(readCode(std::vector<std::uint8_t>(original.begin(), original.begin() + 20), &failed), eRecoveryFailed);
  ASSERT_FALSE(failed.errors.empty());
  EXPECT_EQ(failed.errors.back(), "Dwg file: Recovery failed: the file ends inside its file header (at byte 20)");
}

TEST_F(DamagedDrawingTest, AFailedPageChecksumOfA2004DrawingIsAudited)
{
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("2004/Line.dwg"));
  std::uint64_t headerPage = 0;
  {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    QvDwgR18Container container;
    container.open(stream.get());
    headerPage = container.page(container.section("AcDb:Header")->pages.at(0).pageId).address;
  }
  bytes.at(headerPage + 40) ^= 0x5A;
  RecordingAudit audit;
  // The page is read all the same and reported; the header it holds then fails.
  EXPECT_EQ(readCode(bytes, &audit), eDwgNeedsRecovery);
  ASSERT_EQ(audit.errors.size(), 2u);
  char address[16];
  std::snprintf(address, sizeof address, "%08X", unsigned(headerPage));
  EXPECT_EQ(audit.errors.front(), std::string("Dwg file: CRC does not match in AcDb:Header address ") + address);
  EXPECT_EQ(audit.errors.back(), "Dwg file: Dwg file needs recovery: the section AcDb:Header is damaged (at byte " +
                                     std::to_string(headerPage) + ")");
}

TEST_F(DwgLoadingTest, LoadersAreChosenByTheFirstBytes)
{
  TempFolder folder;
  const struct
  {
    const char* bytes;
    int code;
  } cases[] = {
      {"AC1032", eInvalidDwgVersion}, {"AC1027", eInvalidDwgVersion}, {"AC1024", eInvalidDwgVersion},
      {"AC1009", eEndOfFile},         {"AC1018", eEndOfFile},         {"AC1021", eEndOfFile},
      {"  0\nSECTION\n", eInvalidGroupCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path = folder.write("drawing.dwg", std::string(c.bytes) + std::string(64, '\0'));
    EXPECT_EQ(errorCodeOf([&] { m_host.readFile(QvString::fromUtf8(path), kShareDenyWrite, false, QvString()); }),
              c.code);
  }
  // The real newer drawings of the samples are refused the same way.
  for (const char* name : {"2010", "2013", "2018"}) {
    for (const auto& entry : std::filesystem::directory_iterator(sampleFile(name))) {
      if (entry.path().extension() != ".dwg")
        continue;
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(errorCodeOf([&] { m_host.readFile(QvString::fromUtf8(entry.path().string()), kShareDenyWrite, false, QvString()); }),
                eInvalidDwgVersion);
    }
  }
}

}

namespace {

// Through the host as the program opens files: a 2004 or 2007 drawing protected by a
// password is refused with its result, a damaged one fails with a result code.
TEST_F(DwgLoadingTest, Damaged2004And2007DrawingsAreRefusedCleanly)
{
  TempFolder folder;
  const auto codeOf = [&](const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder.write("drawing.dwg", std::string(bytes.begin(), bytes.end()));
    return errorCodeOf([&] { m_host.readFile(QvString::fromUtf8(path), kShareDenyWrite, false, QvString()); });
  };
  for (const char* sample : {"2004/Leader.dwg", "2007/Leader.dwg"}) {
    SCOPED_TRACE(sample);
    const std::vector<std::uint8_t> original = fileBytes(sampleFile(sample));
    ASSERT_EQ(codeOf(original), eOk);
    std::vector<std::uint8_t> protectedCopy = original;
    protectedCopy.at(0x18) |= 0x01;
    EXPECT_EQ(codeOf(protectedCopy), ePasswordRequired);
    for (std::size_t step = 1; step < 16; ++step) {
      SCOPED_TRACE(step);
      EXPECT_NE(codeOf(std::vector<std::uint8_t>(original.begin(), original.begin() + std::ptrdiff_t(original.size() * step / 16))), eOk);
    }
    // Flipped bytes all over the file (some in padding or sections not read): a drawing
    // or a result code, never a fault.
    const std::size_t stride = std::string(sample).rfind("2004", 0) == 0 ? 251 : original.size() / 40;
    for (std::size_t offset = 0x100; offset < original.size(); offset += stride) {
      std::vector<std::uint8_t> copy = original;
      copy[offset] ^= 0x5A;
      codeOf(copy);
    }
  }
}

// example_r13 and example_r14 are one drawing saved in both releases: R13 keeps each
// dictionary's hard-owner flag in its "ACAD" extended data, which the read takes back,
// R14 in the record itself.
TEST_F(DwgLoadingTest, R13DictionariesTakeTheirHardOwnerFlagBack)
{
  const QvSmartPtr<QvDbDatabase> r13 = readSample("example_r13.dwg");
  const QvSmartPtr<QvDbDatabase> r14 = readSample("example_r14.dwg");
  std::vector<QvIdStub*> stubs;
  r13->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) { stubs.push_back(stub); });
  int compared = 0;
  int hard = 0;
  for (QvIdStub* stub : stubs) {
    const QvSmartPtr<QvDbDictionary> dictionary(kQvNoCheck, QvDbObjectId(stub).fetchObject(kForRead).get());
    if (!dictionary)
      continue;
    SCOPED_TRACE(stub->handle.value());
    EXPECT_FALSE(dictionary->objectImpl()->hasXDataText(u"ACAD", u"TREAT_AS_HARD"));
    const QvSmartPtr<QvDbDictionary> twin(kQvNoCheck, r14->idFromHandle(stub->handle, false).fetchObject(kForRead).get());
    if (!twin)
      continue;
    EXPECT_EQ(dictionary->dictionaryImpl()->treatAsHard, twin->dictionaryImpl()->treatAsHard);
    hard += twin->dictionaryImpl()->treatAsHard ? 1 : 0;
    ++compared;
  }
  EXPECT_GT(compared, 20);
  EXPECT_GT(hard, 0);
}

}

namespace {

// The texts of 2007 drawings are UTF-16, in the string part of each record: a dimension
// block of example_2007 holds an MText with the text of its twin's group 1, the degree
// sign in the escaped form that both files store.
TEST_F(DwgLoadingTest, TextsOf2007DrawingsAreWide)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSample("example_2007.dwg");
  const QvSmartPtr<QvDbMText> text =
      QvDbMText::cast(drawing->idFromHandle(QvDbHandleValue(0x44C)).openObjectOrThrow(kForRead).get());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->classOf()->dxfClassName().toUtf8(), "MTEXT");
  EXPECT_EQ(symbolTableRecordName(text->getLayerId()).toUtf8(), "Tavolo 3");
  EXPECT_EQ(text->contents().toUtf8(), "108\\U+00B0");
}

}

namespace {

// The objects of a drawing that are not erased, by class name.
std::map<std::string, std::uint32_t> objectCounts(QvDbDatabase* drawing)
{
  std::map<std::string, std::uint32_t> counts;
  for (const QvDbClassCount& entry : objectCountsByClass(drawing))
    counts[entry.objectClass->className().toUtf8()] += entry.count;
  return counts;
}

// The preamble of a classes section (its data from byte 20 of the framed section, 24 in
// the 2007 format) names the highest class number in a bit short: its code, then a byte
// or a short.
void claimMoreClasses(std::vector<std::uint8_t>& framed, std::size_t dataStart, std::uint32_t extra)
{
  const std::size_t preamble = dataStart * 8;
  const std::uint32_t code = bitsAt(framed, preamble, 2);
  ASSERT_TRUE(code == 0 || code == 1);
  if (code == 1) {
    const std::uint32_t highest = bitsAt(framed, preamble + 2, 8) + extra;
    ASSERT_LT(highest, 0x100u);
    putBits(framed, preamble + 2, highest, 8);
  }
  else {
    const std::uint32_t low = bitsAt(framed, preamble + 2, 8);
    const std::uint32_t highest = (low | bitsAt(framed, preamble + 10, 8) << 8) + extra;
    putBits(framed, preamble + 2, highest & 0xFF, 8);
    putBits(framed, preamble + 10, highest >> 8, 8);
  }
  refreshFramedSectionCrc(framed);
}

// Some writers name a highest class number beyond the records they write: the records
// there are read, and the drawing opens with every object of the untouched sample.
TEST_F(DwgLoadingTest, AClassesPreambleClaimingMoreClassesIsNoDamage)
{
  const auto expectOpens = [&](auto writer, const std::string& sample, std::size_t dataStart) {
    SCOPED_TRACE(sample);
    std::vector<std::uint8_t> original = fileBytes(sampleFile(sample));
    const std::map<std::string, std::uint32_t> expected = objectCounts(readBytes(original).get());
    std::vector<std::uint8_t> rewritten = writer.write();
    ASSERT_EQ(objectCounts(readBytes(rewritten).get()), expected);
    claimMoreClasses(findPagedSection(writer.sections, "AcDb:Classes")->content, dataStart, 40);
    std::vector<std::uint8_t> claiming = writer.write();
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = readBytes(claiming); }), eOk);
    EXPECT_EQ(objectCounts(drawing.get()), expected);
  };
  expectOpens(DwgR18FileWriter("example_2004.dwg"), "example_2004.dwg", 20);
  expectOpens(DwgR21FileWriter("example_2007.dwg"), "example_2007.dwg", 24);
}

// The classes section with the maintenance number of every record set to 329, which a
// BL holds in 32 bits where the samples' numbers take 8: each record after the first
// moves on, and the bit size of the 2007 form, which finds its texts, grows as well.
void raiseClassMaintenance(std::vector<std::uint8_t>& framed, std::size_t dataStart, bool wideTexts)
{
  const std::size_t size = littleEndianAt(framed, 16, 4);
  const std::uint64_t dataEnd = (20 + std::uint64_t(size)) * 8;
  QvDwgStream in;
  in.attachBuffer(framed.data(), std::uint32_t(framed.size()));
  in.setBitLength(dataEnd);
  in.seekBits(dataStart * 8);
  const int highest = in.readBitShort();
  in.readRawChar();
  in.readRawChar();
  in.readBit();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> maintenance;
  for (int record = highest - 499; record > 0; --record) {
    in.readBitShort();
    in.readBitShort();
    for (int text = 0; !wideTexts && text < 3; ++text) {
      for (int length = in.readBitShort(); length > 0; --length)
        in.readRawChar();
    }
    in.readBit();
    in.readBitShort();
    in.readBitLong();
    in.readBitLong();
    const std::uint64_t start = in.tellBits();
    in.readBitLong();
    maintenance.emplace_back(start, in.tellBits());
    in.readBitLong();
    in.readBitLong();
  }
  QvDwgStream out;
  std::uint64_t from = 0;
  const auto copyUpTo = [&](std::uint64_t to) {
    for (in.seekBits(from); in.tellBits() < to;)
      out.writeBit(in.readBit());
  };
  for (const auto& [start, end] : maintenance) {
    copyUpTo(start);
    out.writeBitLong(329);
    from = end;
  }
  copyUpTo(dataEnd);
  const std::uint64_t grown = out.tellBits() - dataEnd;
  out.padToByteBoundary();
  std::vector<std::uint8_t> rewritten = out.buffer();
  rewritten.resize(out.bitLength() / 8);
  putLittleEndian(rewritten, 16, rewritten.size() - 20, 4);
  if (wideTexts)
    putLittleEndian(rewritten, 20, littleEndianAt(framed, 20, 4) + grown, 4);
  // The check, then the end sentinel and what follows it as they were.
  rewritten.resize(rewritten.size() + 2);
  rewritten.insert(rewritten.end(), framed.begin() + 22 + std::ptrdiff_t(size), framed.end());
  framed = std::move(rewritten);
  refreshFramedSectionCrc(framed);
}

// Later releases write class records whose maintenance number needs more than a byte:
// the records after it read in step, plainly and with recovery, and the drawing opens
// with every class and object of the untouched sample.
TEST_F(DwgLoadingTest, ClassRecordsOfLaterReleasesReadInStep)
{
  const auto expectOpens = [&](auto writer, const std::string& sample, std::size_t dataStart, bool recovers) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> original = readSample(sample);
    const std::map<std::string, std::uint32_t> expected = objectCounts(original.get());
    const std::uint32_t classes = original->databaseImpl()->classes().count();
    raiseClassMaintenance(findPagedSection(writer.sections, "AcDb:Classes")->content, dataStart, dataStart == 24);
    std::vector<std::uint8_t> bytes = writer.write();
    QvSmartPtr<QvDbDatabase> drawing;
    EXPECT_EQ(errorCodeOf([&] { drawing = readBytes(bytes); }), eOk);
    if (drawing) {
      EXPECT_EQ(drawing->databaseImpl()->classes().count(), classes);
      EXPECT_EQ(objectCounts(drawing.get()), expected);
    }
    if (!recovers)
      return;
    ReportKeeper report;
    report.setRepairsErrors(true);
    QvSmartPtr<QvDbDatabase> recovered = m_host.makeDatabase(false, 0);
    ASSERT_EQ(errorCodeOf([&] {
                recovered->readFromStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(),
                                          false, &report, QvString());
              }),
              eOk);
    EXPECT_EQ(recovered->databaseImpl()->classes().count(), classes);
    EXPECT_EQ(objectCounts(recovered.get()), expected) << report.all();
  };
  expectOpens(DwgR18FileWriter("example_2004.dwg"), "example_2004.dwg", 20, true);
  expectOpens(DwgR21FileWriter("example_2007.dwg"), "example_2007.dwg", 24, false);
}

// A security section as a drawing saved with security settings holds it: three words,
// the provider's id and name, the algorithm, the key length, the encrypted test data.
std::vector<std::uint8_t> securitySection(const std::string& provider)
{
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t word : {0x0Cu, 0u, 0xDDBAADDu, 1u, std::uint32_t(provider.size() + 1)})
    appendLittleEndian(bytes, word, 4);
  bytes.insert(bytes.end(), provider.begin(), provider.end());
  bytes.push_back(0);
  for (std::uint32_t word : {0x6801u, 40u, 16u})
    appendLittleEndian(bytes, word, 4);
  bytes.resize(bytes.size() + 16, 0xA5);
  return bytes;
}

// A drawing with a security section opens and keeps its record unless the security
// flags say its data is encrypted; encrypted properties refuse only the properties.
TEST_F(DwgLoadingTest, OnlyADrawingWhoseDataIsEncryptedIsRefused)
{
  DwgR18FileWriter r18("2004/Line.dwg");
  DwgR21FileWriter r21("2007/Line.dwg");
  for (DwgPagedFileWriter* writer : {static_cast<DwgPagedFileWriter*>(&r18), static_cast<DwgPagedFileWriter*>(&r21)})
    writer->sections.push_back({"AcDb:Security", securitySection("Test Cryptographic Provider"), 0x400, 1,
                                std::uint32_t(writer->sections.size())});
  const struct
  {
    std::uint32_t flags;
    int code;
    int propertiesCode;
  } cases[] = {
      {0x00, eOk, eOk},
      {0x02, eOk, ePasswordRequired},
      {0x01, ePasswordRequired, ePasswordRequired},
      {0x03, ePasswordRequired, ePasswordRequired},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    r18.securityFlags = r21.securityFlags = c.flags;
    for (std::vector<std::uint8_t> bytes : {r18.write(), r21.write()}) {
      QvSmartPtr<QvDbDatabase> drawing;
      ASSERT_EQ(errorCodeOf([&] { drawing = readBytes(bytes); }), c.code);
      const QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
      EXPECT_EQ(errorCodeOf([&] { readDwgSummaryInfo(stream.get()); }), c.propertiesCode);
      if (c.code != eOk)
        continue;
      EXPECT_FALSE(objectCounts(drawing.get()).empty());
      const QvDbSecurityRecord& record = drawing->securityRecord();
      EXPECT_EQ(record.firstWord, std::int32_t(c.flags));
      EXPECT_EQ(record.secondWord, 1);
      EXPECT_EQ(record.secondText.toUtf8(), "Test Cryptographic Provider");
      EXPECT_EQ(record.thirdWord, 0x6801);
      EXPECT_EQ(record.fourthWord, 40);
    }
  }
}

// An allocation that fails anywhere in a read ends the read with eOutOfMemory at the
// host's open, never the program; the next read of the same file succeeds.
TEST_F(DwgLoadingTest, AFailedAllocationEndsTheReadWithAResultCode)
{
  const QvString path = samplePath("2004/Line.dwg");
  int failed = 0;
  for (const int count : {0, 10, 100, 1000, 5000, 20000}) {
    SCOPED_TRACE(count);
    failAllocationAfter(count);
    const int code = errorCodeOf([&] { m_host.readFile(path, kShareDenyWrite, false, QvString()); });
    failAllocationAfter(-1);
    EXPECT_TRUE(code == eOutOfMemory || code == eOk) << code;
    failed += code == eOutOfMemory;
  }
  EXPECT_GT(failed, 0);
  EXPECT_EQ(errorCodeOf([&] { readSample("2004/Line.dwg"); }), eOk);
  // Objects read when first opened fail alike.
  const QvSmartPtr<QvDbDatabase> partial = readSample("2004/Line.dwg", true);
  const auto* loader = dynamic_cast<QvDwgFileLoader*>(partial->databaseImpl()->filerController());
  ASSERT_NE(loader, nullptr);
  failed = 0;
  for (const QvDwgFileLoader::MapEntry& entry : loader->objectMap()) {
    failAllocationAfter(2);
    const int code = errorCodeOf([&] { entry.id.fetchObject(kForRead, true); });
    failAllocationAfter(-1);
    EXPECT_TRUE(code == eOutOfMemory || code == eOk) << code;
    failed += code == eOutOfMemory;
  }
  EXPECT_GT(failed, 0);
}

}

namespace {

// The dimension reals of the header section, in its order, for the version.
struct DimensionReals
{
  int version() const { return fileVersion; }
  void real(const double& value) { values.push_back(value); }
  template <class T> void boolean(const T&) {}
  template <class T> void int16(const T&) {}
  template <class T> void int16As(const T&) {}
  template <class T> void color(const T&) {}
  template <class T> void string(const T&) {}

  int fileVersion = 0;
  std::vector<double> values;
};

std::vector<double> dimensionReals(QvDbDatabase* drawing)
{
  DimensionReals reals{drawing->fileVersionAsRead()};
  QvString arrowNames[3];
  fileDimensionValues(reals, std::as_const(*drawing->databaseImpl()), arrowNames);
  return reals.values;
}

// Whether the data between the bits holds the raw double (RD: its bytes low first) at
// any bit.
bool holdsRawDouble(const std::vector<std::uint8_t>& bytes, std::size_t fromBit, std::size_t toBit, double value)
{
  std::vector<std::uint8_t> raw(sizeof value);
  std::memcpy(raw.data(), &value, sizeof value);
  for (std::size_t bit = fromBit; bit + 64 <= toBit; ++bit) {
    if (bitsAt(bytes, bit, 32) == bitsAt(raw, 0, 32) && bitsAt(bytes, bit + 32, 32) == bitsAt(raw, 32, 32))
      return true;
  }
  return false;
}

// A load keeps the dimension reals its header section stores, to the bit: those the
// loader's read of the file's structure alone gives. 2000/PolyLine2D's header section
// holds DIMALTF in single precision (the raw bits of 25.4f widened, not those of 25.4,
// which its DXF twin gives): the drawing keeps that value.
TEST_F(DwgLoadingTest, DimensionRealsStayAsTheHeaderSectionStoresThem)
{
  std::vector<std::string> names = kR13ToR2000Samples;
  names.insert(names.end(), kR2004Samples.begin(), kR2004Samples.end());
  names.insert(names.end(), kR2007Samples.begin(), kR2007Samples.end());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> bytes = fileBytes(sampleFile(name));
    const QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    QvSmartPtr<QvDbDatabase> header = m_host.makeDatabase(false, 0);
    const QvSmartPtr<QvDbFilerController> loader = QvDbFilerController::createLoader(stream.get(), false);
    loader->attachDatabase(header.get(), nullptr);
    EXPECT_EQ(dimensionReals(readSample(name).get()), dimensionReals(header.get()));
  }
  const DwgSampleFile file("2000/PolyLine2D.dwg");
  const double single = double(25.4f);
  EXPECT_TRUE(holdsRawDouble(file.bytes, file.headerDataStart() * 8, file.headerDataEnd() * 8, single));
  EXPECT_FALSE(holdsRawDouble(file.bytes, file.headerDataStart() * 8, file.headerDataEnd() * 8, 25.4));
  EXPECT_EQ(readSample("2000/PolyLine2D.dwg")->databaseImpl()->DIMALTF, single);
}

} // namespace
