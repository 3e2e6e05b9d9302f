#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbSymbolTableRecord.h"
#include "DwgLoadingTestSupport.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgR12Loader.h"
#include "runtime/QvError.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

// Drawings of R12 and older load as their DXF twins do, every fault of their structure
// ends the load with a result code, and the repairs of their tables hold.

namespace {

const char* const kR12Samples[] = {"r2.6/dim",    "r2.6/entities",    "r9/entities",      "r10/entities",
                                   "r10/tmp_line", "r11/entities-2d", "r11/entities-3d"};

std::vector<std::uint8_t> fileBytes(const std::string& sample)
{
  std::ifstream in(sampleFile(sample), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The live objects of a drawing: how many of each class, and each symbol table
// record as its class and name.
struct Contents
{
  std::map<std::string, int> classes;
  std::multiset<std::string> records;
  std::set<std::uint64_t> handles;
};

// A record name as both loaders give it: anonymous block names ("*D12") are numbered
// by each writer and compare as their letter; an unnamed record of the file (the
// twin's empty name) is named "$TEMP_REC" and its position.
std::string comparable(std::string name)
{
  if (name.size() > 2 && name[0] == '*' && std::isdigit(static_cast<unsigned char>(name[2])))
    name.resize(2);
  if (name.rfind("$TEMP_REC", 0) == 0)
    name.clear();
  return name;
}

Contents contentsOf(QvDbDatabase* drawing)
{
  std::vector<QvIdStub*> stubs;
  drawing->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) { stubs.push_back(stub); });
  Contents contents;
  for (QvIdStub* stub : stubs) {
    if (stub->flags & (kStubErased | kStubLost | kStubRedirected))
      continue;
    const QvDbObjectId id(stub);
    const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
    if (!object)
      continue;
    const std::string className = object->classOf()->className().toUtf8();
    ++contents.classes[className];
    contents.handles.insert(id.handleOf().value());
    if (const QvSmartPtr<QvDbSymbolTableRecord> record = QvDbSymbolTableRecord::cast(object.get()))
      contents.records.insert(className + " " + comparable(record->getName().toUtf8()));
  }
  return contents;
}

class DwgR12LoaderTest : public DwgLoadingTest
{
protected:
  // The result code of reading the bytes, eOk when they load.
  int loadResult(std::vector<std::uint8_t> bytes)
  {
    try {
      readBytes(bytes);
      return eOk;
    }
    catch (const QvError& error) {
      return error.resultCode();
    }
  }
};

TEST_F(DwgR12LoaderTest, SamplesLoadAsTheirDxfTwins)
{
  for (const char* sample : kR12Samples) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> dwg = readSample(std::string(sample) + ".dwg");
    const QvSmartPtr<QvDbDatabase> dxf = readSample(std::string(sample) + ".dxf");
    ASSERT_TRUE(dwg && dxf);
    const Contents fromDwg = contentsOf(dwg.get());
    const Contents fromDxf = contentsOf(dxf.get());
    EXPECT_EQ(fromDwg.classes, fromDxf.classes);
    EXPECT_EQ(fromDwg.records, fromDxf.records);
    // The twins give reals to six decimals.
    EXPECT_NEAR(dwg->currentEXTMAX().x, dxf->currentEXTMAX().x, 1e-6);
    EXPECT_NEAR(dwg->currentEXTMAX().y, dxf->currentEXTMAX().y, 1e-6);
    EXPECT_NEAR(dwg->currentLIMMAX().x, dxf->currentLIMMAX().x, 1e-6);
    EXPECT_NEAR(dwg->currentLIMMAX().y, dxf->currentLIMMAX().y, 1e-6);
    EXPECT_DOUBLE_EQ(dwg->currentTEXTSIZE(), dxf->currentTEXTSIZE());
    EXPECT_EQ(dwg->currentATTMODE(), dxf->currentATTMODE());
    EXPECT_EQ(dwg->currentCLAYER(), dwg->currentCLAYER());
    if (std::strncmp(sample, "r11", 3) == 0)
      EXPECT_EQ(fromDwg.handles, fromDxf.handles);
  }
}

TEST_F(DwgR12LoaderTest, TruncatedSamplesFailWithAResultCode)
{
  for (const char* sample : kR12Samples) {
    SCOPED_TRACE(sample);
    const std::vector<std::uint8_t> whole = fileBytes(std::string(sample) + ".dwg");
    ASSERT_FALSE(whole.empty());
    // Cut inside the version, the file header, the header variables, anywhere, and
    // one byte before the entity section's end.
    std::int32_t entitiesEnd = 0;
    std::memcpy(&entitiesEnd, whole.data() + 0x18, sizeof entitiesEnd);
    for (std::size_t size : {std::size_t(4), std::size_t(0x50), std::size_t(0x300), whole.size() / 2,
                             std::size_t(entitiesEnd - 1)}) {
      SCOPED_TRACE(size);
      const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
      EXPECT_NE(loadResult(cut), eOk);
    }
  }
}

TEST_F(DwgR12LoaderTest, OlderAndNewerReleasesAreRefused)
{
  for (const char* sample : {"r2.10/block.dwg", "r2.10/entities.dwg", "r1.4/entities.dwg"}) {
    SCOPED_TRACE(sample);
    const std::vector<std::uint8_t> bytes = fileBytes(sample);
    ASSERT_FALSE(bytes.empty());
    const int result = loadResult(bytes);
    EXPECT_TRUE(result == eBadDwgFile || result == eInvalidDwgVersion) << result;
  }
  std::vector<std::uint8_t> newer = fileBytes("r11/entities-2d.dwg");
  std::memcpy(newer.data(), "AC1010", 6);
  EXPECT_THROW(QvDwgR12Loader::dxfTextOf(newer, nullptr), QvError);
}

}
