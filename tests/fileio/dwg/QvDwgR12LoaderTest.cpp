#include "database/core/QvDbEntity.h"
#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbSymbolTableRecord.h"
#include "database/tables/QvDbVXTable.h"
#include "entities/QvDbViewport.h"
#include "entities/block/QvDbMInsertBlock.h"
#include "entities/text/JustifiedTexts.h"
#include "DwgLoadingTestSupport.h"
#include "DwgR12Fixture.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgR12Loader.h"
#include "geometry/QvGeExtents3d.h"
#include "runtime/QvError.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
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
  // Each entity as its class and the extents of what it draws, to three decimals.
  std::multiset<std::string> extents;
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
    if (const QvSmartPtr<QvDbEntity> entity = QvDbEntity::cast(object.get())) {
      QvGeExtents3d box;
      if (entity->geometricExtents(box) == eOk) {
        char text[160];
        std::snprintf(text, sizeof text, " %.3f %.3f %.3f %.3f %.3f %.3f", box.minPoint().x, box.minPoint().y,
                      box.minPoint().z, box.maxPoint().x, box.maxPoint().y, box.maxPoint().z);
        contents.extents.insert(className + text);
      }
    }
    // A layer with its colour, state and linetype.
    if (const QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::cast(object.get())) {
      const QvSmartPtr<QvDbSymbolTableRecord> linetype =
          QvDbSymbolTableRecord::cast(layer->linetypeObjectId().fetchObject(kForRead).get());
      QvString linetypeName = linetype ? linetype->getName() : QvString(u"none");
      linetypeName.toUpperInPlace();
      contents.records.insert("layer " + layer->getName().toUtf8() + " " + std::to_string(layer->colorIndex()) +
                              (layer->isOff() ? " off " : " on ") + linetypeName.toUtf8());
    }
  }
  return contents;
}


// A host that keeps the warnings it is given.
class WarningHost : public QvDbHostAppServices
{
public:
  void warningText(const QvString& text) const override { warnings.push_back(text.toUtf8()); }
  mutable std::vector<std::string> warnings;
};

// The record of the table by name, null without one.
QvSmartPtr<QvDbSymbolTableRecord> recordNamed(QvDbDatabase* drawing, QvDbObjectId QvDbDatabaseImpl::*table,
                                              const char16_t* name)
{
  const QvSmartPtr<QvDbSymbolTable> records = QvDbSymbolTable::cast((drawing->databaseImpl()->*table).fetchObject(kForRead).get());
  if (!records)
    return {};
  return QvDbSymbolTableRecord::cast(records->getAt(name).fetchObject(kForRead).get());
}


// The codes and texts of the extended data of the drawing's objects of the class, for
// the application, one line each.
std::vector<std::string> extendedDataOf(QvDbDatabase* drawing, const char16_t* className, const char16_t* application)
{
  std::vector<QvIdStub*> stubs;
  drawing->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) { stubs.push_back(stub); });
  std::vector<std::string> items;
  for (QvIdStub* stub : stubs) {
    const QvSmartPtr<QvDbObject> object = QvDbObjectId(stub).fetchObject(kForRead);
    if (!object || object->classOf()->className() != QvString(className))
      continue;
    for (QvSmartPtr<QvResBuf> item = object->getXData(application); item; item = item->next()) {
      const int code = item->restype();
      items.push_back(std::to_string(code) + " " +
                      (code == 1070 ? std::to_string(item->getInt16()) : item->getString().toUtf8()));
    }
  }
  return items;
}

class DwgR12LoaderTest : public DwgLoadingTest
{
protected:
  // The result code of reading the bytes, eOk when they load.
  // The drawing of the changed sample, its warnings kept by the host.
  QvSmartPtr<QvDbDatabase> readFixture(R12Fixture& fixture)
  {
    QvSmartPtr<QvDbDatabase> drawing = m_warningHost.makeDatabase(false, 0);
    drawing->readFromStream(
        QvFlatMemStream::makeStream(fixture.bytes.data(), std::uint32_t(fixture.bytes.size())).get(), false, nullptr,
        QvString());
    return drawing;
  }

  QvStaticRxObject<WarningHost> m_warningHost;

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
    justifyTexts(dwg.get());
    const Contents fromDwg = contentsOf(dwg.get());
    const Contents fromDxf = contentsOf(dxf.get());
    EXPECT_EQ(fromDwg.classes, fromDxf.classes);
    EXPECT_EQ(fromDwg.records, fromDxf.records);
    EXPECT_FALSE(fromDwg.extents.empty());
    EXPECT_EQ(fromDwg.extents, fromDxf.extents);
    // The twins give reals to six decimals.
    EXPECT_NEAR(dwg->currentEXTMAX().x, dxf->currentEXTMAX().x, 1e-6);
    EXPECT_NEAR(dwg->currentEXTMAX().y, dxf->currentEXTMAX().y, 1e-6);
    EXPECT_NEAR(dwg->currentLIMMAX().x, dxf->currentLIMMAX().x, 1e-6);
    EXPECT_NEAR(dwg->currentLIMMAX().y, dxf->currentLIMMAX().y, 1e-6);
    for (const auto real : {&QvDbDatabase::currentTEXTSIZE, &QvDbDatabase::currentLTSCALE,
                            &QvDbDatabase::currentPDSIZE, &QvDbDatabase::currentFILLETRAD,
                            &QvDbDatabase::currentDIMASZ, &QvDbDatabase::currentDIMTXT,
                            &QvDbDatabase::currentDIMSCALE, &QvDbDatabase::currentDIMEXO})
      EXPECT_NEAR((dwg.get()->*real)(), (dxf.get()->*real)(), 1e-6);
    for (const auto number : {&QvDbDatabase::currentATTMODE, &QvDbDatabase::currentLUNITS,
                              &QvDbDatabase::currentLUPREC, &QvDbDatabase::currentAUNITS,
                              &QvDbDatabase::currentPDMODE})
      EXPECT_EQ((dwg.get()->*number)(), (dxf.get()->*number)());
    // Neither r11 file stores handles: both loaders number the same objects alike, the
    // DXF loader, which makes the standard records first, leaving 0x13 free as a new
    // drawing does.
    if (std::strncmp(sample, "r11", 3) == 0) {
      std::set<std::uint64_t> dwgHandlesPastTheGap;
      for (const std::uint64_t handle : fromDwg.handles)
        dwgHandlesPastTheGap.insert(handle < 0x13 ? handle : handle + 1);
      EXPECT_EQ(dwgHandlesPastTheGap, fromDxf.handles);
    }
  }
}

// The loader hands its numbers on as text: a decimal-comma locale changes none of them.
TEST_F(DwgR12LoaderTest, NumbersReadTheSameUnderADecimalCommaLocale)
{
  const QvSmartPtr<QvDbDatabase> plain = readSample("r11/entities-2d.dwg");
  QvSmartPtr<QvDbDatabase> german;
  {
    const NumericLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.isSet()) << "the German locale is missing";
    german = readSample("r11/entities-2d.dwg");
  }
  ASSERT_TRUE(plain && german);
  for (const auto corner : {&QvDbDatabase::currentEXTMIN, &QvDbDatabase::currentEXTMAX}) {
    EXPECT_EQ((german.get()->*corner)().x, (plain.get()->*corner)().x);
    EXPECT_EQ((german.get()->*corner)().y, (plain.get()->*corner)().y);
  }
  EXPECT_EQ(german->currentTEXTSIZE(), plain->currentTEXTSIZE());
  EXPECT_EQ(german->currentDIMASZ(), plain->currentDIMASZ());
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


TEST_F(DwgR12LoaderTest, RepairsAndFaultsOfTheFile)
{
  const std::vector<std::uint8_t> sample = fileBytes("r11/entities-2d.dwg");
  ASSERT_FALSE(sample.empty());
  R12Fixture plain{sample};
  const int lines = contentsOf(readFixture(plain).get()).classes["AcDbLine"];
  ASSERT_GT(lines, 1);
  using Check = std::function<void(QvDbDatabase*, const std::vector<std::string>& warnings)>;
  const struct
  {
    const char* name;
    std::function<void(R12Fixture&)> change;
    Check check;
  } kCases[] = {
      {"a deleted record yields nothing", [](R12Fixture& f) { f.bytes[kFirstLine] = 0x81; f.sealRecord(kFirstLine); },
       [&](QvDbDatabase* d, auto&) { EXPECT_EQ(contentsOf(d).classes["AcDbLine"], lines - 1); }},
      {"a record no longer deleted yields its entity",
       [](R12Fixture& f) { f.bytes[kDeletedLine] = 0x01; f.sealRecord(kDeletedLine); },
       [&](QvDbDatabase* d, auto&) { EXPECT_EQ(contentsOf(d).classes["AcDbLine"], lines + 1); }},
      {"a jump with the sign bit continues in the extras",
       [](R12Fixture& f) {
         // The extras hold a copy of the entity list; the first record jumps there.
         const std::uint32_t start = std::uint32_t(f.long32(kEntitiesStartAt));
         const std::uint32_t end = std::uint32_t(f.long32(kEntitiesStartAt + 4));
         const std::uint32_t extras = std::uint32_t(f.bytes.size());
         f.bytes.insert(f.bytes.end(), f.bytes.begin() + start, f.bytes.begin() + end);
         f.put32(kExtrasStartAt, std::int32_t(extras));
         f.put32(kExtrasSizeAt, std::int32_t(end - start));
         f.sealHeader();
         f.bytes[start] = 18;
         f.put32(start + 4, std::int32_t(0x80000000u));
       },
       [&](QvDbDatabase* d, auto&) { EXPECT_EQ(contentsOf(d).classes["AcDbLine"], lines); }},
      {"a jump loop ends its list",
       [](R12Fixture& f) {
         const std::uint32_t start = std::uint32_t(f.long32(kEntitiesStartAt));
         f.bytes[start] = 18;
         f.put32(start + 4, std::int32_t(start));
       },
       [&](QvDbDatabase* d, auto&) {
         // As if the entity section were empty: the blocks keep their lines.
         R12Fixture empty{sample};
         empty.put32(kEntitiesStartAt + 4, empty.long32(kEntitiesStartAt));
         empty.sealHeader();
         EXPECT_EQ(contentsOf(d).classes["AcDbLine"], contentsOf(readFixture(empty).get()).classes["AcDbLine"]);
         EXPECT_LT(contentsOf(d).classes["AcDbLine"], lines);
       }},
      {"a duplicate layer name takes the record's position",
       [](R12Fixture& f) { f.putText(f.record(kLayerLocator, 1) + kNameAt, "0", 32); },
       [](QvDbDatabase* d, const std::vector<std::string>& warnings) {
         EXPECT_TRUE(recordNamed(d, &QvDbDatabaseImpl::layerTableId, u"0_1"));
         ASSERT_EQ(warnings.size(), 1u);
         EXPECT_NE(warnings[0].find("Duplicate record name \"0\""), std::string::npos) << warnings[0];
       }},
      {"an unnamed block is anonymous",
       [](R12Fixture& f) { f.putText(f.record(kBlockLocator, 0) + kNameAt, "", 32); },
       [](QvDbDatabase* d, auto&) {
         EXPECT_FALSE(recordNamed(d, &QvDbDatabaseImpl::blockTableId, u"BLOCK1"));
         EXPECT_TRUE(recordNamed(d, &QvDbDatabaseImpl::blockTableId, u"*U0"));
       }},
      {"an unnamed view record is named by its position",
       [](R12Fixture& f) {
         // One VIEW record of zeros, its name empty, appended to the file.
         const std::uint32_t at = std::uint32_t(f.bytes.size());
         f.bytes.resize(at + kViewRecordSize);
         f.put16(at + 33, -1);
         f.put16(kViewLocator, kViewRecordSize);
         f.put32(kViewLocator + 2, 1);
         f.put32(kViewLocator + 6, std::int32_t(at));
         f.sealHeader();
       },
       [](QvDbDatabase* d, auto&) { EXPECT_TRUE(recordNamed(d, &QvDbDatabaseImpl::viewTableId, u"$TEMP_REC0")); }},
      {"records nothing uses go when marked droppable or dependent on an external drawing",
       [](R12Fixture& f) {
         // Two VIEW records appended: one marked droppable, one dependent.
         const std::uint32_t at = std::uint32_t(f.bytes.size());
         f.bytes.resize(at + 2 * kViewRecordSize);
         f.bytes[at] = 0x80;
         f.putText(at + kNameAt, "DROPPED", 32);
         f.put16(at + kDependencyAt, -1);
         f.putText(at + kViewRecordSize + kNameAt, "XREF|VIEW", 32);
         f.put16(at + kViewRecordSize + kDependencyAt, 0);
         f.put16(kViewLocator, kViewRecordSize);
         f.put32(kViewLocator + 2, 2);
         f.put32(kViewLocator + 6, std::int32_t(at));
         f.put16(kVisretainAt, 0);
         f.sealHeader();
       },
       [](QvDbDatabase* d, auto&) {
         EXPECT_FALSE(recordNamed(d, &QvDbDatabaseImpl::viewTableId, u"DROPPED"));
         EXPECT_FALSE(recordNamed(d, &QvDbDatabaseImpl::viewTableId, u"XREF|VIEW"));
       }},
      {"a negative layer colour is an off layer",
       [](R12Fixture& f) { f.put16(f.record(kLayerLocator, 1) + kLayerColorAt, -3); },
       [](QvDbDatabase* d, auto&) {
         const QvSmartPtr<QvDbLayerTableRecord> layer =
             QvDbLayerTableRecord::cast(recordNamed(d, &QvDbDatabaseImpl::layerTableId, u"DEFPOINTS").get());
         ASSERT_TRUE(layer);
         EXPECT_TRUE(layer->isOff());
         EXPECT_EQ(layer->colorIndex(), 3);
       }},
      {"a layer that depends on an external drawing stays while in use",
       [](R12Fixture& f) {
         const std::uint32_t layer = f.record(kLayerLocator, 1);
         f.putText(layer + kNameAt, "XREF|DEFPOINTS", 32);
         f.put16(layer + kDependencyAt, 0);
         f.put16(kVisretainAt, 0);
         f.sealHeader();
       },
       [](QvDbDatabase* d, auto&) {
         const QvSmartPtr<QvDbSymbolTableRecord> layer =
             recordNamed(d, &QvDbDatabaseImpl::layerTableId, u"XREF|DEFPOINTS");
         ASSERT_TRUE(layer);
         EXPECT_TRUE(layer->isDependent());
         EXPECT_FALSE(d->currentVISRETAIN());
       }},
      {"a record running past its list's end is read, and ends the list",
       [](R12Fixture& f) {
         f.put32(kEntitiesStartAt + 4, std::int32_t(kFirstLine + 4));
         f.sealHeader();
       },
       [&](QvDbDatabase* d, auto&) {
         R12Fixture before{sample};
         before.put32(kEntitiesStartAt + 4, std::int32_t(kFirstLine));
         before.sealHeader();
         EXPECT_EQ(contentsOf(d).classes["AcDbLine"], contentsOf(readFixture(before).get()).classes["AcDbLine"] + 1);
       }},
      {"a layer colour outside 1..255 is 7, reported",
       [](R12Fixture& f) { f.put16(f.record(kLayerLocator, 1) + kLayerColorAt, 300); },
       [](QvDbDatabase* d, const std::vector<std::string>& warnings) {
         const QvSmartPtr<QvDbLayerTableRecord> layer =
             QvDbLayerTableRecord::cast(recordNamed(d, &QvDbDatabaseImpl::layerTableId, u"DEFPOINTS").get());
         ASSERT_TRUE(layer);
         EXPECT_EQ(layer->colorIndex(), 7);
         ASSERT_EQ(warnings.size(), 1u);
         EXPECT_EQ(warnings[0], "LAYER DEFPOINTS: Color index 300 - Set to 7");
       }},
      {"a droppable layer is of colour 7 without a report",
       [](R12Fixture& f) {
         const std::uint32_t layer = f.record(kLayerLocator, 1);
         f.bytes[layer] = 0x80;
         f.put16(layer + kLayerColorAt, 0);
       },
       [](QvDbDatabase*, const std::vector<std::string>& warnings) { EXPECT_TRUE(warnings.empty()); }},
      {"fifteen dashes are cut to twelve",
       [](R12Fixture& f) { f.bytes[f.record(kLinetypeLocator, 0) + kDashCountAt] = 15; },
       [](QvDbDatabase* d, auto&) {
         const QvSmartPtr<QvDbLinetypeTableRecord> linetype = QvDbLinetypeTableRecord::cast(
             recordNamed(d, &QvDbDatabaseImpl::linetypeTableId, u"CONTINUOUS").get());
         ASSERT_TRUE(linetype);
         EXPECT_EQ(linetype->numDashes(), 12);
       }},
  };
  for (const auto& kase : kCases) {
    SCOPED_TRACE(kase.name);
    R12Fixture fixture{sample};
    kase.change(fixture);
    m_warningHost.warnings.clear();
    QvSmartPtr<QvDbDatabase> drawing;
    try {
      drawing = readFixture(fixture);
    }
    catch (const QvError& error) {
      ADD_FAILURE() << error.messageText().toUtf8();
      continue;
    }
    kase.check(drawing.get(), m_warningHost.warnings);
  }
}


TEST_F(DwgR12LoaderTest, ExtendedDataIsKeptByApplication)
{
  // The entity list starts with a jump into the extras, which hold a POINT with
  // extended data and then the rest of the list.
  R12Fixture fixture{fileBytes("r11/entities-2d.dwg")};
  const std::vector<std::uint8_t> items = {
      0x00, 3, 'a', 'b', 'c',  // 1000 before the first application: left out
      0x01, 0, 0,              // 1001 APPID record 0 (ACAD)
      0x00, 3, 'a', 'b', 'c',  // 1000 "abc"
      0x02, 0,                 // 1002 "{"
      0x46, 7, 0,              // 1070 7
      0x02, 2,                 // 1002 "}"
      0x00, 0,                 // 1000 ""
      0x03, 1, 0,              // 1003 LAYER record 1
      0x03, 99, 0,             // 1003 past the layers: none
  };
  std::vector<std::uint8_t> fields = {0x2, std::uint8_t(items.size()), 0};
  fields.insert(fields.end(), items.begin(), items.end());
  fields.resize(fields.size() + 3 * sizeof(double));
  const std::uint32_t point = fixture.putBeforeEntities(entityRecord(2, 0x40, fields), kFirstLine);
  fixture.sealRecord(point);
  // The layer only the extended data names is marked to be dropped: it stays.
  fixture.bytes[fixture.record(kLayerLocator, 1)] = 0x80;
  const QvSmartPtr<QvDbDatabase> drawing = readFixture(fixture);
  const std::vector<std::string> expected = {"1001 ACAD", "1000 abc", "1002 {",          "1070 7",
                                             "1002 }",    "1000 ",    "1003 DEFPOINTS", "1003 "};
  EXPECT_EQ(extendedDataOf(drawing.get(), u"AcDbPoint", u"ACAD"), expected);
  EXPECT_TRUE(recordNamed(drawing.get(), &QvDbDatabaseImpl::layerTableId, u"DEFPOINTS"));
}

// In a file whose linetype table holds no records, an entity's linetype index names the
// drawing's own record at that stored index: 0 is Continuous, 32766 ByBlock.
TEST_F(DwgR12LoaderTest, LinetypeIndexesOfATableWithoutRecordsNameTheDrawingsOwn)
{
  R12Fixture fixture{fileBytes("r11/entities-2d.dwg")};
  fixture.put32(kLinetypeLocator + 2, 0);
  // Two points, each with its linetype index and three coordinates.
  const std::vector<std::int16_t> indexes = {0, 0x7FFE};
  std::vector<std::uint8_t> records;
  for (const std::int16_t index : indexes) {
    std::vector<std::uint8_t> fields = {std::uint8_t(index & 0xFF), std::uint8_t(index >> 8)};
    fields.resize(fields.size() + 3 * sizeof(double));
    const std::vector<std::uint8_t> record = entityRecord(2, 0x2, fields);
    records.insert(records.end(), record.begin(), record.end());
  }
  const std::uint32_t first = fixture.putBeforeEntities(records, kFirstLine);
  fixture.sealRecord(first);
  fixture.sealRecord(first + std::uint32_t(records.size() / 2));
  const QvSmartPtr<QvDbDatabase> drawing = readFixture(fixture);
  std::vector<std::string> linetypes;
  const QvSmartPtr<QvDbBlockTableRecord> model(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = model->makeEntityIterator(); !it->done() && linetypes.size() < 2; it->step())
    linetypes.push_back(symbolTableRecordName(it->entity(kForRead)->getLinetypeId()).toUtf8());
  EXPECT_EQ(linetypes, (std::vector<std::string>{"Continuous", "ByBlock"}));
}

// A VX record names the paper-space viewport of its entity offset and keeps it.
TEST_F(DwgR12LoaderTest, ViewportRecordsLinkToTheirViewports)
{
  R12Fixture fixture{fileBytes("r11/entities-2d.dwg")};
  // A paper-space VIEWPORT: extended flags 0x4 and a space short of 1, centre, width,
  // height and viewport number 2.
  std::vector<std::uint8_t> fields = {0x4, 1, 0};
  const double sheet[] = {5.0, 4.0, 0.0, 6.0, 3.0};
  const std::uint8_t* values = reinterpret_cast<const std::uint8_t*>(sheet);
  fields.insert(fields.end(), values, values + sizeof sheet);
  fields.insert(fields.end(), {2, 0});
  const std::uint32_t viewport = fixture.putBeforeEntities(entityRecord(24, 0x40, fields), kFirstLine);
  fixture.sealRecord(viewport);
  // One VX record that belongs to it, appended with its locator.
  constexpr std::int16_t kVxRecordSize = 41;
  const std::uint32_t vx = std::uint32_t(fixture.bytes.size());
  fixture.bytes.resize(vx + kVxRecordSize);
  fixture.put16(vx + 33, -1);
  fixture.put32(vx + 35, std::int32_t(viewport));
  fixture.put16(vx + 39, 2);
  fixture.put16(kVxLocator, kVxRecordSize);
  fixture.put32(kVxLocator + 2, 1);
  fixture.put32(kVxLocator + 6, std::int32_t(vx));
  // The header names viewport 2 the current one.
  fixture.put16(kCurrentViewportAt, 2);
  fixture.sealHeader();
  const QvSmartPtr<QvDbDatabase> drawing = readFixture(fixture);
  const QvSmartPtr<QvDbSymbolTable> records =
      QvDbSymbolTable::cast(drawing->databaseImpl()->vxTableId.fetchObject(kForRead).get());
  ASSERT_TRUE(records);
  const QvArray<QvDbObjectId> ids = records->recordIds();
  ASSERT_EQ(ids.length(), 1u);
  const QvSmartPtr<QvDbVXTableRecord> record = QvDbVXTableRecord::cast(ids[0].fetchObject(kForRead).get());
  ASSERT_TRUE(record);
  const QvSmartPtr<QvDbViewport> linked = QvDbViewport::cast(record->viewportId().fetchObject(kForRead).get());
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->objectImpl()->ownerId(), drawing->paperSpaceRecordId());
  EXPECT_EQ(linked->paperWidth(), 6.0);
  EXPECT_TRUE(record->getName().isEmpty());
  EXPECT_TRUE(linked->isSwitchedOn());
  EXPECT_EQ(drawing->databaseImpl()->vxHeaderId, ids[0]);
}

// Files of two releases count a maintenance number below 160 as 160.
TEST_F(DwgR12LoaderTest, MaintenanceNumbersBelow160OfTwoReleasesReadAs160)
{
  const struct
  {
    const char* sample;
    std::int16_t maintenance;
    int read;
  } kCases[] = {
      {"r10/entities.dwg", 100, 160},
      {"r10/entities.dwg", 158, 160},
      {"r9/entities.dwg", 100, 100},
      {"r11/entities-2d.dwg", 205, 205},
  };
  for (const auto& kase : kCases) {
    SCOPED_TRACE(std::string(kase.sample) + " " + std::to_string(kase.maintenance));
    R12Fixture fixture{fileBytes(kase.sample)};
    fixture.put16(kMaintenanceAt, kase.maintenance);
    int maintenance = 0;
    readFixture(fixture)->fileVersionAsRead(&maintenance);
    EXPECT_EQ(maintenance, kase.read);
  }
}

TEST_F(DwgR12LoaderTest, CodePagesOutsideTheTableAreIgnored)
{
  R12Fixture plain{fileBytes("r11/entities-2d.dwg")};
  const int unchanged = readFixture(plain)->databaseImpl()->header().DWGCODEPAGE;
  ASSERT_NE(unchanged, 29);
  for (std::int16_t codePage : {0, 45, 29}) {
    SCOPED_TRACE(codePage);
    R12Fixture fixture{fileBytes("r11/entities-2d.dwg")};
    fixture.put16(kCodePageAt, codePage);
    fixture.sealHeader();
    EXPECT_EQ(readFixture(fixture)->databaseImpl()->header().DWGCODEPAGE, codePage == 29 ? 29 : unchanged);
  }
}

// The creation and update dates, the editing time and the four spare reals and names come
// from the header; layer "0" plots with the default plot style name.
TEST_F(DwgR12LoaderTest, HeaderDatesAndLayerZeroPlotStyle)
{
  R12Fixture fixture{fileBytes("r11/entities-2d.dwg")};
  constexpr std::uint32_t kCreatedAt = 0x31F;
  constexpr std::uint32_t kUpdatedAt = 0x327;
  constexpr std::uint32_t kSpareRealsAt = 0x53F;
  constexpr std::uint32_t kSpareNamesAt = 0x55F;
  fixture.put32(kCreatedAt, 2451545);
  fixture.put32(kCreatedAt + 4, 43200000);
  fixture.put32(kUpdatedAt, 2459000);
  fixture.put32(kUpdatedAt + 4, 3600000);
  fixture.put32(kUpdatedAt + 8, 3);  // TDINDWG, a duration
  fixture.put32(kUpdatedAt + 12, 1000);
  const double spareReals[] = {2.5, -1.0, 0.0, 7.25};
  const char* const spareNames[] = {"cm", "", "SPARE", "x"};
  for (std::uint32_t i = 0; i < 4; ++i) {
    std::memcpy(fixture.bytes.data() + kSpareRealsAt + 8 * i, &spareReals[i], sizeof(double));
    fixture.putText(kSpareNamesAt + 32 * i, spareNames[i], 32);
  }
  fixture.sealHeader();
  const QvSmartPtr<QvDbDatabase> drawing = readFixture(fixture);
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(drawing->databaseImpl()->reservedReals[i], spareReals[i]) << i;
    EXPECT_EQ(drawing->databaseImpl()->reservedTexts[i].toUtf8(), spareNames[i]) << i;
  }
  EXPECT_EQ(drawing->currentTDCREATE().julianDay(), 2451545u);
  EXPECT_EQ(drawing->currentTDCREATE().milliseconds(), 43200000u);
  EXPECT_EQ(drawing->currentTDUPDATE().julianDay(), 2459000u);
  EXPECT_EQ(drawing->currentTDUPDATE().milliseconds(), 3600000u);
  EXPECT_EQ(drawing->databaseImpl()->header().TDINDWG.julianDay(), 3u);
  EXPECT_EQ(drawing->databaseImpl()->header().TDINDWG.milliseconds(), 1000u);

  const QvSmartPtr<QvDbLayerTableRecord> layerZero =
      QvDbLayerTableRecord::cast(recordNamed(drawing.get(), &QvDbDatabaseImpl::layerTableId, u"0").get());
  ASSERT_TRUE(layerZero);
  const QvSmartPtr<QvDbDictionaryWithDefault> plotStyles =
      QvDbDictionaryWithDefault::cast(drawing->plotStyleNameDictionaryId(false).fetchObject(kForRead).get());
  ASSERT_TRUE(plotStyles);
  EXPECT_FALSE(layerZero->plotStyleNameId().isNullId());
  EXPECT_EQ(layerZero->plotStyleNameId(), plotStyles->defaultEntryId());
}

// An INSERT with any of the array fields is a multiple insert, even of one place; a zero
// scale becomes 1 and is reported.
TEST_F(DwgR12LoaderTest, InsertsWithArrayFieldsAreMultipleInserts)
{
  R12Fixture fixture{fileBytes("r11/entities-2d.dwg")};
  std::vector<std::uint8_t> fields = {0, 0};  // BLOCK record 0
  const double values[] = {1.0, 2.0, 0.0};    // insertion X, Y, X scale
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(values);
  fields.insert(fields.end(), bytes, bytes + sizeof values);
  fields.insert(fields.end(), {0, 0});  // column count 0
  std::vector<std::uint8_t> record = entityRecord(14, 0, fields);
  record[6] = 0x11;  // opts: X scale and column count
  const std::uint32_t insert = fixture.putBeforeEntities(record, kFirstLine);
  fixture.sealRecord(insert);
  m_warningHost.warnings.clear();
  const QvSmartPtr<QvDbDatabase> drawing = readFixture(fixture);
  std::vector<QvIdStub*> stubs;
  drawing->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) { stubs.push_back(stub); });
  int arrays = 0;
  for (QvIdStub* stub : stubs) {
    const QvSmartPtr<QvDbMInsertBlock> array = QvDbMInsertBlock::cast(QvDbObjectId(stub).fetchObject(kForRead).get());
    if (!array)
      continue;
    ++arrays;
    EXPECT_EQ(array->columnCount(), 1);
    EXPECT_EQ(array->rowCount(), 1);
    EXPECT_EQ(array->scaleFactors().sx, 1.0);
  }
  EXPECT_EQ(arrays, 1);
  ASSERT_EQ(m_warningHost.warnings.size(), 1u);
  EXPECT_NE(m_warningHost.warnings[0].find("Scale has zero component"), std::string::npos)
      << m_warningHost.warnings[0];
}

TEST_F(DwgR12LoaderTest, DamagedStructureStopsTheLoadWithAResultCode)
{
  const std::vector<std::uint8_t> sample = fileBytes("r11/entities-2d.dwg");
  const struct
  {
    const char* name;
    std::function<void(R12Fixture&)> change;
    int result;
  } kCases[] = {
      {"a header check value that does not match", [](R12Fixture& f) { f.put16(kCodePageAt, 3); },
       eDwgCrcDoesNotMatch},
      {"a record check value that does not match", [](R12Fixture& f) { f.bytes[kFirstLine + 10] ^= 0x40; },
       eDwgCrcDoesNotMatch},
      {"a file header of zeros", [](R12Fixture& f) { std::fill(f.bytes.begin() + 6, f.bytes.begin() + 0x5E, 0); },
       eDwgNeedsRecovery},
      {"a record length past the file's end",
       [](R12Fixture& f) {
         f.put16(kFirstLine + 2, 0x7FFF);
       },
       eEndOfFile},
      {"a record length shorter than its framing",
       [](R12Fixture& f) {
         f.put16(kFirstLine + 2, 2);
       },
       eInvalidInput},
      {"a table record count past the file",
       [](R12Fixture& f) {
         f.put32(kLayerLocator + 2, 1000000);
         f.sealHeader();
       },
       eInvalidInput},
      {"a table record size smaller than its name",
       [](R12Fixture& f) {
         f.put16(kLayerLocator, 10);
         f.sealHeader();
       },
       eInvalidInput},
      {"a table record size smaller than its fields",
       [](R12Fixture& f) {
         f.put16(kLayerLocator, 36);
         f.sealHeader();
       },
       eEndOfFile},
      {"a layer index past the layers",
       [](R12Fixture& f) {
         f.put16(kFirstLine + 4, 7);
         f.sealRecord(kFirstLine);
       },
       eInvalidIndex},
  };
  for (const auto& kase : kCases) {
    SCOPED_TRACE(kase.name);
    R12Fixture fixture{sample};
    kase.change(fixture);
    EXPECT_EQ(loadResult(fixture.bytes), kase.result);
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
  // The loader of these releases refuses a newer one that reaches it.
  std::vector<std::uint8_t> newer = fileBytes("r11/entities-2d.dwg");
  std::memcpy(newer.data(), "AC1010", 6);
  const QvSmartPtr<QvDwgR12Loader> loader = QvDwgR12Loader::cast(QvDwgR12Loader::classDescriptor()->instantiate().get());
  ASSERT_TRUE(loader);
  loader->setStream(QvFlatMemStream::makeStream(newer.data(), std::uint32_t(newer.size())).get());
  const QvSmartPtr<QvDbDatabase> drawing = m_warningHost.makeDatabase(false, 0);
  try {
    loader->attachDatabase(drawing.get(), nullptr);
    ADD_FAILURE() << "AC1010 was read";
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eBadDwgFile);
  }
}

}
