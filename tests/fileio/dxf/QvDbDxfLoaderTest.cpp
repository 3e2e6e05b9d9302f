#include "../dwg/DwgLoadingTestSupport.h"
#include "../dwg/RecoverTestSupport.h"
#include "database/classes/QvProxyStuff.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/core/QvDbUnbuiltObject.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "DxfTestSupport.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/QvDbViewport.h"
#include "entities/block/QvDbMInsertBlock.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbDxfLoader.h"
#include "geometry/QvGeExtents3d.h"
#include "objects/aux/QvDbSummaryInfo.h"
#include "objects/values/QvDbDataTable.h"
#include "runtime/QvMemoryStream.h"
#include "views/QvDbLayout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using QvDbDxfLoaderTest = DwgLoadingTest;

const std::pair<const char*, QvDbObjectId QvDbDatabaseImpl::*> kTableIds[] = {
    {"LAYER", &QvDbDatabaseImpl::layerTableId},     {"LTYPE", &QvDbDatabaseImpl::linetypeTableId},
    {"STYLE", &QvDbDatabaseImpl::textStyleTableId}, {"BLOCK_RECORD", &QvDbDatabaseImpl::blockTableId},
    {"VIEW", &QvDbDatabaseImpl::viewTableId},       {"UCS", &QvDbDatabaseImpl::ucsTableId},
    {"VPORT", &QvDbDatabaseImpl::viewportTableId},  {"APPID", &QvDbDatabaseImpl::regAppTableId},
    {"DIMSTYLE", &QvDbDatabaseImpl::dimStyleTableId},
};

TEST_F(QvDbDxfLoaderTest, EverySampleOpens)
{
  for (const std::string& name : kDxfSamples) {
    SCOPED_TRACE(name);
    try {
      const QvSmartPtr<QvDbDatabase> drawing = readSample(name);
      ASSERT_TRUE(drawing);
      EXPECT_FALSE(drawing->modelSpaceRecordId().isNullId());
    }
    catch (const QvError& error) {
      ADD_FAILURE() << error.resultCode() << " " << error.messageText().toUtf8();
    }
  }
}

namespace {

// One drawing as the comparisons see it: header values, each table's record names with
// their flags, the root dictionary's keys and the count of objects of each built class.
struct DrawingSummary
{
  std::map<std::string, std::string> header;
  std::map<std::string, std::map<std::string, int>> tables;
  std::set<std::string> rootKeys;
  // Each layout's name with its tab position and the name of its block.
  std::set<std::string> layouts;
  std::map<std::string, int> classCounts;
};

std::string nameOf(const QvDbObjectId& id)
{
  return id.isNullId() ? std::string() : symbolTableRecordName(id).toUtf8();
}

std::string text(double value)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", value);
  return buffer;
}

std::string text(const QvGePoint3d& point)
{
  return text(point.x) + "," + text(point.y) + "," + text(point.z);
}

DrawingSummary summaryOf(QvDbDatabase* drawing)
{
  DrawingSummary summary;
  // Each class of the summary counts its objects, the classes not built yet none.
  auto& h = summary.header;
  h["LUNITS"] = std::to_string(drawing->currentLUNITS());
  h["LUPREC"] = std::to_string(drawing->currentLUPREC());
  h["AUNITS"] = std::to_string(drawing->currentAUNITS());
  h["ATTMODE"] = std::to_string(drawing->currentATTMODE());
  h["PDMODE"] = std::to_string(drawing->currentPDMODE());
  h["MEASUREMENT"] = std::to_string(drawing->currentMEASUREMENT());
  h["CELWEIGHT"] = std::to_string(drawing->currentCELWEIGHT());
  h["FILLMODE"] = std::to_string(drawing->currentFILLMODE());
  h["LTSCALE"] = text(drawing->currentLTSCALE());
  h["TEXTSIZE"] = text(drawing->currentTEXTSIZE());
  h["DIMSCALE"] = text(drawing->currentDIMSCALE());
  h["DIMASZ"] = text(drawing->currentDIMASZ());
  h["DIMTXT"] = text(drawing->currentDIMTXT());
  h["ANGBASE"] = text(drawing->currentANGBASE());
  h["INSBASE"] = text(drawing->currentINSBASE());
  h["UCSORG"] = text(drawing->currentUCSORG());
  h["UCSXDIR"] = text(QvGePoint3d::originPoint + drawing->currentUCSXDIR());
  h["UCSYDIR"] = text(QvGePoint3d::originPoint + drawing->currentUCSYDIR());
  h["ELEVATION"] = text(drawing->currentELEVATION());
  h["CLAYER"] = nameOf(drawing->currentCLAYER());
  h["CELTYPE"] = nameOf(drawing->currentCELTYPE());
  h["TEXTSTYLE"] = nameOf(drawing->currentTEXTSTYLE());
  h["DIMSTYLE"] = nameOf(drawing->currentDIMSTYLE());
  h["DWGCODEPAGE"] = std::to_string(drawing->currentDWGCODEPAGE());

  QvDbDatabaseImpl* data = drawing->databaseImpl();
  for (const auto& [name, table] : kTableIds) {
    auto& records = summary.tables[name];
    const QvSmartPtr<QvDbSymbolTable> opened((data->*table).openObjectOrThrow(kForRead));
    for (const QvDbObjectId& id : opened->recordIds()) {
      if (id.wasErased())
        continue;
      const QvSmartPtr<QvDbSymbolTableRecord> record(id.openObjectOrThrow(kForRead));
      std::string recordName = record->getName().toUtf8();
      // Anonymous block names are numbered anew by each writer, and a DWG file's
      // dimension blocks carry no number: they are compared through their dimensions.
      if (recordName.rfind("*D", 0) == 0)
        continue;
      if (recordName.size() > 2 && recordName[0] == '*' && std::isdigit(static_cast<unsigned char>(recordName.back())))
        recordName = recordName.substr(0, 2) + "#" + std::to_string(records.size());
      // The whole flags byte: the referenced bit that DXF never carries included.
      records[recordName] = record->recordImpl()->flagsByte();
    }
  }
  const QvSmartPtr<QvDbDictionary> root(data->namedObjectsDictionaryId.openObjectOrThrow(kForRead));
  for (const QvDbDictItem& entry : root->entries())
    if (!entry.id.isNullId())
      summary.rootKeys.insert(entry.name.toUtf8());
  const QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId(false).openObjectOrThrow(kForRead));
  for (const QvDbDictItem& entry : layouts->entries()) {
    if (entry.id.isNullId())
      continue;
    const QvSmartPtr<QvDbLayout> layout(entry.id.openObjectOrThrow(kForRead));
    std::string block = nameOf(layout->ownedBlockId());
    if (block.size() > 2 && block[0] == '*' && std::isdigit(static_cast<unsigned char>(block.back())))
      block = block.substr(0, 2);
    summary.layouts.insert(layout->getLayoutName().toUtf8() + "@" + std::to_string(layout->tabPosition()) + ":" + block);
  }
  // Entries through which writers carry data between their own releases come and go
  // between saves.
  for (const char* roundTrip : {"ACDBHEADERROUNDTRIPXREC", "ACDB_RECOMPOSE_DATA", "AcDsDecomposeData"})
    summary.rootKeys.erase(roundTrip);

  const std::uint64_t last = std::min<std::uint64_t>(data->handleTree().nextHandle().value(), 1u << 22);
  for (std::uint64_t handle = 1; handle < last; ++handle) {
    const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(handle));
    if (id.isNullId() || id.wasErased())
      continue;
    const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
    // Proxies of objects stored under the drawing's own classes, like stand-ins, are
    // left out: a DWG file keeps objects of those classes that DXF leaves out.
    const QvProxyStuff* kept = object ? keptProxyDataOf(object.get()) : nullptr;
    if (object && object->classOf()->constructorRoutine() && !(kept && kept->madeForClass))
      ++summary.classCounts[object->classOf()->className().toUtf8()];
  }
  return summary;
}

}

// The DWG and DXF forms of one drawing give the same drawing, as do the binary and text
// DXF forms, as far as the saves agree. The classes left out differ between the forms:
// a DWG file keeps the VX table, dictionaries, xrecords and the sun that DXF files leave out; the
// binary twin was saved apart (its variable dictionary differs).
TEST_F(QvDbDxfLoaderTest, TwinsGiveTheSameDrawing)
{
  const std::vector<std::string> dwgOnly = {"AcDbVXTable", "AcDbVXTableRecord", "AcDbDictionary", "AcDbXrecord",
                                            "AcDbBlockTableRecord", "AcDbSun"};
  const std::vector<std::string> savedApart = {"AcDbDictionary", "AcDbDictionaryVar", "AcDbXrecord"};
  const struct
  {
    const char* first;
    const char* second;
    const std::vector<std::string>& leftOut;
  } twins[] = {
      {"example_2000.dwg", "example_2000.dxf", dwgOnly},
      {"2000/entities-2d.dwg", "2000/entities-2d.dxf", dwgOnly},
      {"2000/PolyLine3D.dwg", "2000/PolyLine3D.dxf", dwgOnly},
      {"example_2000.dxf", "example_2000.dxfb", savedApart},
  };
  for (const auto& twin : twins) {
    SCOPED_TRACE(std::string(twin.first) + " ~ " + twin.second);
    const QvSmartPtr<QvDbDatabase> first = readSample(twin.first);
    const QvSmartPtr<QvDbDatabase> second = readSample(twin.second);
    // Both loaders record the release they read.
    EXPECT_EQ(first->fileVersionAsRead(), kDwgR2000);
    EXPECT_EQ(second->fileVersionAsRead(), kDwgR2000);
    DrawingSummary a = summaryOf(first.get());
    DrawingSummary b = summaryOf(second.get());
    for (const std::string& name : twin.leftOut) {
      a.classCounts.erase(name);
      b.classCounts.erase(name);
    }
    EXPECT_EQ(a.header, b.header);
    EXPECT_EQ(a.tables, b.tables);
    EXPECT_EQ(a.rootKeys, b.rootKeys);
    EXPECT_EQ(a.layouts, b.layouts);
    for (const auto& [name, count] : a.classCounts)
      EXPECT_EQ(count, b.classCounts[name]) << name;
    for (const auto& [name, count] : b.classCounts)
      EXPECT_EQ(count, a.classCounts[name]) << name;
  }
}

namespace {

// The point a text DXF header gives a variable: its 10, 20 and 30 groups.
QvGePoint3d headerPoint(std::string bytes, const std::string& variable)
{
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
  std::istringstream lines(bytes.substr(bytes.find("\n" + variable + "\n") + 1));
  std::string line;
  std::getline(lines, line);
  double xyz[3] = {0.0, 0.0, 0.0};
  for (double& value : xyz) {
    std::getline(lines, line);
    std::getline(lines, line);
    value = std::stod(line);
  }
  return QvGePoint3d(xyz[0], xyz[1], xyz[2]);
}

// A small R2000 drawing of this test: a LAYER table before the LTYPE table, a layer on a
// linetype defined later, a VPORT table without "*Active", no $SNAPUNIT, and two lines
// that claim the same handle, the second on a linetype the file never defines.
const std::string kSmallDrawing =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n100\n9\n$LUNITS\n70\n3\n0\nENDSEC\n"
    "0\nSECTION\n2\nTABLES\n"
    "0\nTABLE\n2\nVPORT\n5\n8\n100\nAcDbSymbolTable\n70\n0\n0\nENDTAB\n"
    "0\nTABLE\n2\nLAYER\n5\n2\n100\nAcDbSymbolTable\n70\n1\n"
    "0\nLAYER\n5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nWALLS\n70\n0\n62\n3\n6\nDASHED\n"
    "0\nENDTAB\n"
    "0\nTABLE\n2\nLTYPE\n5\n5\n100\nAcDbSymbolTable\n70\n1\n"
    "0\nLTYPE\n5\n11\n330\n5\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n2\nDASHED\n70\n0\n3\nDashed\n72\n65\n73\n0\n40\n0.0\n"
    "0\nENDTAB\n"
    "0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n5\n20\n100\nAcDbEntity\n8\nWALLS\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
    "0\nLINE\n5\n20\n100\nAcDbEntity\n8\nWALLS\n6\nNOSUCH\n100\nAcDbLine\n10\n1\n20\n1\n30\n0\n11\n2\n21\n2\n31\n0\n"
    "0\nENDSEC\n0\nEOF\n";

}

class QvDbDxfDamageTest : public DwgLoadingTest
{
protected:
  // Reads the bytes as a drawing of the host (the test's own by default), recovering
  // when an audit is given.
  QvSmartPtr<QvDbDatabase> read(const std::string& bytes, QvDbAuditInfo* audit = nullptr,
                                QvDbHostAppServices* host = nullptr)
  {
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
    stream->toStart();
    QvDbHostAppServices& services = host ? *host : m_host;
    QvSmartPtr<QvDbDatabase> drawing = services.makeDatabase(false, 0);
    drawing->readFromStream(stream.get(), false, audit, QvString());
    return drawing;
  }
  // The message of the error the read throws, empty when it throws none.
  std::string errorText(const std::string& bytes)
  {
    try {
      read(bytes);
    }
    catch (const QvError& error) {
      return error.messageText().toUtf8();
    }
    return std::string();
  }
};

TEST_F(QvDbDxfDamageTest, TruncatedCopiesFailWithAResultCodeOrRecover)
{
  for (const char* name : {"2007/Line.dxf", "example_r12.dxf", "example_2000.dxfb"}) {
    const std::string bytes = sampleBytes(name);
    const int cuts = bytes.size() > 500000 ? 8 : 40;
    for (int i = 1; i < cuts; ++i) {
      const std::string cut = bytes.substr(0, bytes.size() * std::size_t(i) / std::size_t(cuts));
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut.size()));
      const int code = errorCodeOf([&] { read(cut); });
      EXPECT_NE(code, eOk);
      CountingAudit audit;
      const int recovered = errorCodeOf([&] { read(cut, &audit); });
      if (recovered == eOk) {
        EXPECT_FALSE(audit.reports.empty());
      }
    }
  }
}

TEST_F(QvDbDxfDamageTest, DamagedGroupsFailNamingWhereTheyAre)
{
  const std::string text = sampleBytes("2007/Line.dxf");
  // A group code made into a word: the message names its line.
  const std::size_t layer = text.find("\n  8\r\n");
  ASSERT_NE(layer, std::string::npos);
  std::string badCode = text;
  badCode.replace(layer + 1, 3, " x8");
  const std::string message = errorText(badCode);
  EXPECT_NE(message.find("(line "), std::string::npos) << message;
  EXPECT_EQ(errorCodeOf([&] { read(badCode); }), eInvalidGroupCode);

  // A record name far longer than any the format has: the record is skipped with a
  // report, or the load fails.
  CountingAudit audit;
  const std::string longName = replaced(text, "\nLINE\r\n", "\n" + std::string(100000, 'L') + "\r\n");
  if (errorCodeOf([&] { read(longName, &audit); }) == eOk) {
    EXPECT_FALSE(audit.reports.empty());
  }

  // A binary file cut inside a group: the message names the group's offset.
  const std::string binary = sampleBytes("example_2018.dxfb");
  const std::string binaryMessage = errorText(binary.substr(0, binary.size() / 2));
  EXPECT_NE(binaryMessage.find("(offset "), std::string::npos) << binaryMessage;
}

TEST_F(QvDbDxfDamageTest, PolylinesNestedWithoutEndFailCleanly)
{
  std::string nested = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < 20000; ++i)
    nested += "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n";
  nested += "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
  EXPECT_EQ(errorCodeOf([&] { read(nested); }), eBadDxfSequence);
}

TEST_F(QvDbDxfDamageTest, SectionsOutOfOrderAndAMissingEof)
{
  const std::string text = sampleBytes("2007/Line.dxf");
  // The ENTITIES section moved in front of the TABLES section: the loader makes the
  // spaces the entities need, and the file's own block records then fail cleanly or load.
  const std::size_t tables = text.find("SECTION\r\n  2\r\nTABLES");
  const std::size_t entities = text.find("SECTION\r\n  2\r\nENTITIES");
  const std::size_t objects = text.find("SECTION\r\n  2\r\nOBJECTS");
  ASSERT_TRUE(tables != std::string::npos && entities != std::string::npos && objects != std::string::npos);
  const std::string reordered = text.substr(0, tables) + text.substr(entities, objects - entities) +
                                text.substr(tables, entities - tables) + text.substr(objects);
  CountingAudit reorderedAudit;
  if (errorCodeOf([&] { read(reordered, &reorderedAudit); }) == eOk) {
    EXPECT_FALSE(reorderedAudit.reports.empty());
  }

  const std::string withoutEof = text.substr(0, text.rfind("  0\r\nEOF"));
  EXPECT_EQ(errorCodeOf([&] { read(withoutEof); }), eEndOfFile);
  CountingAudit audit;
  EXPECT_EQ(errorCodeOf([&] { read(withoutEof, &audit); }), eOk);
  EXPECT_NE(std::find(audit.reports.begin(), audit.reports.end(), "Dxf file|File too short||"), audit.reports.end());
}

TEST_F(QvDbDxfDamageTest, NamesHandlesAndViewsSettleWhenTheFileIsRead)
{
  CountingAudit audit;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(kSmallDrawing, &audit); }), eOk);
  EXPECT_EQ(drawing->currentLUNITS(), 3);

  // The layer names a linetype of a table that follows it.
  const QvSmartPtr<QvDbLayerTableRecord> walls(
      symbolTableRecordId(drawing->databaseImpl()->layerTableId, u"WALLS").openObjectOrThrow(kForRead));
  EXPECT_EQ(symbolTableRecordName(walls->linetypeObjectId()).toUtf8(), "DASHED");

  // The second line's handle was taken: it gets a new one, and the audit says so.
  const QvDbObjectId first = drawing->idFromHandle(QvDbHandleValue(0x20));
  ASSERT_FALSE(first.isNullId());
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
  int lines = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step())
    ++lines;
  EXPECT_EQ(lines, 2);
  EXPECT_NE(std::find(audit.reports.begin(), audit.reports.end(), "LINE|(20)|Handle in use|New handle"),
            audit.reports.end());

  // The unknown linetype is reported and the line is drawn ByLayer.
  EXPECT_EQ(std::count_if(audit.reports.begin(), audit.reports.end(),
                          [](const std::string& report) {
                            return report.find("|Linetype name \"NOSUCH\"|Invalid|Set to default linetype \"ByLayer\"") !=
                                   std::string::npos;
                          }),
            1);

  // Without "*Active" and $SNAPUNIT the active viewport is made with the default spacing.
  const QvSmartPtr<QvDbViewportTable> viewports(drawing->databaseImpl()->viewportTableId.openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbViewportTableRecord> active(viewports->findActiveRecordId().openObjectOrThrow(kForRead));
  EXPECT_GT(active->snapSpacing().x, 0.0);

  // Without an audit record the same drawing loads as well.
  EXPECT_EQ(errorCodeOf([&] { read(kSmallDrawing); }), eOk);
}

// A file of only an ENTITIES section reads as R12 over the default drawing: the standard
// records are there, the current layer is the first layer, and the entity lands in model
// space with a new handle.
TEST_F(QvDbDxfDamageTest, EntitiesAloneReadAsR12WithTheStandardRecords)
{
  const std::string entitiesOnly =
      "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\nFF\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(entitiesOnly); }), eOk);
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  EXPECT_FALSE(symbolTableRecordId(data->layerTableId, u"0").isNullId());
  EXPECT_FALSE(symbolTableRecordId(data->textStyleTableId, u"Standard").isNullId());
  EXPECT_FALSE(symbolTableRecordId(data->linetypeTableId, u"Continuous").isNullId());
  EXPECT_FALSE(symbolTableRecordId(data->regAppTableId, u"ACAD").isNullId());
  EXPECT_EQ(nameOf(drawing->currentDIMSTYLE()), "Standard");
  EXPECT_EQ(nameOf(drawing->currentCLAYER()), "0");
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
  int lines = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
    // Without $HANDSEED the file's handles are not kept.
    EXPECT_NE(it->objectId().handleOf(), QvDbHandleValue(0xFF));
    ++lines;
  }
  EXPECT_EQ(lines, 1);
}

// A file without an active viewport of its own takes the view its header saved, in
// the place of the default one, whether or not it is recovered; one whose header saved
// no view gets the default one.
TEST_F(QvDbDxfDamageTest, TheHeadersViewMakesTheActiveViewportOfAFileWithoutOne)
{
  const auto file = [](const char* version, const char* view) {
    return std::string("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n") + version + "\n" + view +
           "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n10\n31\n0\n"
           "0\nENDSEC\n0\nEOF\n";
  };
  const char* const kSavedView =
      "9\n$VIEWCTR\n10\n5.0\n20\n7.0\n9\n$VIEWSIZE\n40\n12.5\n9\n$GRIDMODE\n70\n1\n"
      "9\n$GRIDUNIT\n10\n2.0\n20\n3.0\n9\n$SNAPMODE\n70\n1\n9\n$SNAPUNIT\n10\n0.5\n20\n0.25\n";
  const auto activeOf = [](QvDbDatabase* drawing) {
    const QvSmartPtr<QvDbViewportTable> viewports(
        drawing->databaseImpl()->viewportTableId.openObjectOrThrow(kForRead));
    return QvSmartPtr<QvDbViewportTableRecord>(viewports->findActiveRecordId().openObjectOrThrow(kForRead));
  };
  for (const char* version : {"AC1009", "AC1015"}) {
    for (const bool recovering : {false, true}) {
      SCOPED_TRACE(std::string(version) + (recovering ? " recovering" : " plain read"));
      CountingAudit audit;
      QvSmartPtr<QvDbDatabase> drawing;
      ASSERT_EQ(errorCodeOf([&] { drawing = read(file(version, kSavedView), recovering ? &audit : nullptr); }), eOk);
      const QvSmartPtr<QvDbViewportTableRecord> active = activeOf(drawing.get());
      EXPECT_TRUE(active->viewCenter().coincides(QvGePoint2d(5.0, 7.0)));
      EXPECT_DOUBLE_EQ(active->viewHeight(), 12.5);
      EXPECT_TRUE(active->gridShown());
      EXPECT_TRUE(active->gridSpacing().isEqualWithin(QvGeVector2d(2.0, 3.0)));
      EXPECT_TRUE(active->snapActive());
      EXPECT_TRUE(active->snapSpacing().isEqualWithin(QvGeVector2d(0.5, 0.25)));

      ASSERT_EQ(errorCodeOf([&] { drawing = read(file(version, ""), recovering ? &audit : nullptr); }), eOk);
      EXPECT_DOUBLE_EQ(activeOf(drawing.get())->viewHeight(), 9.0);
    }
  }
}

// An R12 INSERT that gives a column or a row count is a multiple insert, even of one
// place; one that gives neither is a plain block reference.
TEST_F(QvDbDxfDamageTest, AnR12InsertGivingACountIsAMultipleInsert)
{
  const std::pair<const char*, bool> cases[] = {
      {"", false}, {"70\n0\n", true}, {"71\n1\n", true}, {"70\n3\n71\n2\n", true},
  };
  for (const auto& [counts, multiple] : cases) {
    SCOPED_TRACE(counts);
    const std::string file = std::string("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n"
                                         "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                                         "0\nINSERT\n8\n0\n2\nB\n10\n1\n20\n2\n30\n0\n") +
                             counts + "0\nENDSEC\n0\nEOF\n";
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = read(file); }), eOk);
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator();
    ASSERT_FALSE(it->done());
    const QvSmartPtr<QvDbEntity> insert = it->entity(kForRead);
    EXPECT_EQ(bool(QvDbMInsertBlock::cast(insert.get())), multiple) << insert->classOf()->className().toUtf8();
  }
}

// A drawing tells which loader read it: the DXF loader, from text or binary files of
// every release, 1; the DWG loaders 0; a drawing never read -1.
TEST_F(QvDbDxfLoaderTest, TheDrawingTellsWhetherTheDxfLoaderReadIt)
{
  const std::pair<const char*, int> samples[] = {
      {"example_r12.dxf", 1},   {"r2.6/dim.dxf", 1},     {"example_2000.dxf", 1},
      {"example_2000.dxfb", 1}, {"example_2018.dxf", 1}, {"example_2018.dxfb", 1},
      {"example_2000.dwg", 0},  {"example_2007.dwg", 0}, {"r11/entities-2d.dwg", 0},
  };
  for (const auto& [name, kind] : samples) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readSample(name)->loadedFromDxf(), kind);
  }
  EXPECT_EQ(m_host.makeDatabase(true, 0)->loadedFromDxf(), -1);
}

// A DXF file cannot be relied on for the "Standard" text style: a drawing whose file
// lacks it gets one made, where a DWG drawing's first style would serve.
namespace {

// The groups each object of the drawing writes in text form, by handle.
std::map<std::uint64_t, std::string> writtenObjects(QvDbDatabase* drawing)
{
  std::map<std::uint64_t, std::string> written;
  for (const QvDbObjectId& id : loadedObjectIds<QvDbObject>(drawing)) {
    const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
    const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    const QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
    controller->setStream(stream.get());
    controller->setFileVersion(drawing->databaseImpl()->databaseVersion, 0);
    controller->setDatabase(drawing);
    const QvSmartPtr<QvDbDxfFiler> filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    filer->setController(controller.get());
    object->writeDxf(filer.get());
    filer->setController(nullptr);
    std::string bytes(stream->size(), '\0');
    stream->toStart();
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    written[id.handleOf().value()] = bytes;
  }
  return written;
}

} // namespace

// A file is read whole into one block and scanned there; a stream of pages is read piece
// by piece. Both give the same objects under the same handles, writing the same groups.
TEST_F(QvDbDxfDamageTest, DrawingsReadInPlaceAndInPiecesAreTheSame)
{
  for (const char* name :
       {"example_r12.dxf", "r11/entities-3d.dxf", "example_2000.dxf", "2007/Line.dxf", "example_2018.dxf"}) {
    SCOPED_TRACE(name);
    const std::map<std::uint64_t, std::string> inPlace = writtenObjects(readSample(name).get());
    const std::map<std::uint64_t, std::string> inPieces = writtenObjects(read(sampleBytes(name)).get());
    EXPECT_GT(inPlace.size(), 20u);
    EXPECT_TRUE(inPlace == inPieces);
  }
}

// Record names find their classes however often they come, also after a class record
// gives a name another class.
TEST_F(QvDbDxfLoaderTest, NamesTakeTheClassLastSetForThem)
{
  const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  stream->writeBlock("0\nEOF\n", 6);
  stream->toStart();
  const QvSmartPtr<QvDbFilerController> controller = QvDbFilerController::createLoader(stream.get(), false);
  const QvSmartPtr<QvDbDxfLoader> loader = QvDbDxfLoader::cast(controller.get());
  ASSERT_TRUE(loader);
  const QvString line = u"LINE";
  QvRxClass* lineClass = loader->findClassItemByDxfName(line);
  QvRxClass* circleClass = loader->findClassItemByDxfName(u"circle");
  ASSERT_TRUE(lineClass && circleClass && lineClass != circleClass);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(loader->findClassItemByDxfName(line), lineClass);
    EXPECT_EQ(loader->findClassItemByDxfName(u"Line"), lineClass);
  }
  EXPECT_EQ(loader->findClassItemByDxfName(u"NO_SUCH_RECORD"), nullptr);
  loader->setClassForDxfName(u"line", circleClass);
  EXPECT_EQ(loader->findClassItemByDxfName(line), circleClass);
}

TEST_F(QvDbDxfDamageTest, ADrawingWithoutTheStandardTextStyleGetsOne)
{
  const std::string bytes = replaced(sampleBytes("example_2000.dxf"), "AcDbTextStyleTableRecord\r\n  2\r\nStandard\r\n",
                                     "AcDbTextStyleTableRecord\r\n  2\r\nOwn\r\n");
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(bytes); }), eOk);
  const QvDbObjectId textStyles = drawing->databaseImpl()->textStyleTableId;
  EXPECT_FALSE(symbolTableRecordId(textStyles, u"Own").isNullId());
  const QvDbObjectId standard = symbolTableRecordId(textStyles, u"Standard");
  ASSERT_FALSE(standard.isNullId());
  EXPECT_EQ(drawing->databaseImpl()->standardTextStyleId, standard);
}

// The extents a drawing keeps are the ones its file's header gives, in either form.
TEST_F(QvDbDxfLoaderTest, ExtentsAreTheFilesOwn)
{
  for (const char* name : {"2000/entities-2d.dxf", "sample_2000.dxf", "example_2000.dxf", "example_r12.dxf",
                           "example_r14.dxf", "example_2018.dxf", "2000/entities-2d.dwg"}) {
    SCOPED_TRACE(name);
    std::string twin = name;
    twin.replace(twin.rfind('.'), std::string::npos, ".dxf");
    const std::string header = sampleBytes(twin);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(name);
    const struct
    {
      QvGePoint3d loaded;
      const char* variable;
    } extents[] = {{drawing->currentEXTMIN(), "$EXTMIN"}, {drawing->currentEXTMAX(), "$EXTMAX"}};
    for (const auto& extent : extents) {
      const QvGePoint3d expected = headerPoint(header, extent.variable);
      EXPECT_NEAR(extent.loaded.x, expected.x, 1e-9 * std::max(1.0, std::fabs(expected.x))) << extent.variable;
      EXPECT_NEAR(extent.loaded.y, expected.y, 1e-9 * std::max(1.0, std::fabs(expected.y))) << extent.variable;
      EXPECT_NEAR(extent.loaded.z, expected.z, 1e-9 * std::max(1.0, std::fabs(expected.z))) << extent.variable;
    }
  }
}

// 2007/Line.dxf with its line, and a copy of it, on a layer the file never defines and
// in a colour of a colour book: the layer is made once, at the end of the load, and
// holds both lines; the colour keeps its book entry in the colour dictionary.
TEST_F(QvDbDxfDamageTest, NamedLayersAndColourBooksSettleWhenTheFileIsRead)
{
  const std::string text = sampleBytes("2007/Line.dxf");
  const std::size_t start = text.find("  0\r\nLINE\r\n");
  const std::size_t end = text.find("  0\r\nENDSEC\r\n", start);
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos);
  const std::string line = replaced(text.substr(start, end - start), "  8\r\n0\r\n100\r\n",
                                    "  8\r\nGhost\r\n 62\r\n     5\r\n420\r\n  1193046\r\n430\r\nNOTES$Blue Hour\r\n100\r\n");
  const std::string drawingBytes = text.substr(0, start) + line + replaced(line, "1CA", "1CB") + text.substr(end);

  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(drawingBytes); }), eOk);
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  const QvDbObjectId ghost = symbolTableRecordId(data->layerTableId, u"Ghost");
  ASSERT_FALSE(ghost.isNullId());
  const QvSmartPtr<QvDbSymbolTable> layers(data->layerTableId.openObjectOrThrow(kForRead));
  EXPECT_EQ(layers->recordIds().length(), 2u);

  const QvSmartPtr<QvDbDictionary> colors(drawing->colorDictionaryId(false).openObjectOrThrow(kForRead));
  const QvDbObjectId book = colors->getAt(u"NOTES$Blue Hour");
  ASSERT_FALSE(book.isNullId());
  for (const char* handle : {"1CA", "1CB"}) {
    SCOPED_TRACE(handle);
    const QvSmartPtr<QvDbEntity> entity(
        drawing->idFromHandle(QvDbHandleValue(std::stoull(handle, nullptr, 16))).openObjectOrThrow(kForRead));
    EXPECT_EQ(entity->entityImpl()->layerId, ghost);
    EXPECT_EQ(entity->entityImpl()->colorObjectId, book);
    const QvCmColor color = entity->fullColor();
    EXPECT_EQ(color.colorName().toUtf8(), "Blue Hour");
    EXPECT_EQ(color.bookName().toUtf8(), "NOTES");
    EXPECT_EQ((std::array<int, 3>{color.red(), color.green(), color.blue()}), (std::array<int, 3>{0x12, 0x34, 0x56}));
  }
}

// 2007/Line.dxf with its active viewport keeping a UCS turned 30 degrees, raised to
// elevation 2.5 and followed by the view, where the header keeps the world UCS: the
// viewport's UCS becomes the drawing's, and the view looks down on it in plan.
TEST_F(QvDbDxfDamageTest, TheActiveViewportsUcsBecomesTheDrawings)
{
  const double c = std::sqrt(3.0) / 2.0;
  const std::string turned = replaced(
      replaced(sampleBytes("2007/Line.dxf"),
               " 71\r\n     0\r\n 72\r\n  1000\r\n", " 71\r\n     8\r\n 72\r\n  1000\r\n"),
      "110\r\n0.0\r\n120\r\n0.0\r\n130\r\n0.0\r\n111\r\n1.0\r\n121\r\n0.0\r\n131\r\n0.0\r\n112\r\n0.0\r\n122\r\n1.0\r\n"
      "132\r\n0.0\r\n 79\r\n     0\r\n146\r\n0.0\r\n",
      "110\r\n10.0\r\n120\r\n20.0\r\n130\r\n5.0\r\n111\r\n" + text(c) + "\r\n121\r\n0.5\r\n131\r\n0.0\r\n112\r\n-0.5\r\n122\r\n" +
          text(c) + "\r\n132\r\n0.0\r\n 79\r\n     0\r\n146\r\n2.5\r\n");
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(turned); }), eOk);
  EXPECT_EQ(text(drawing->currentUCSORG()), "10,20,5");
  EXPECT_EQ(text(QvGePoint3d::originPoint + drawing->currentUCSXDIR()), text(QvGePoint3d(c, 0.5, 0.0)));
  EXPECT_EQ(text(QvGePoint3d::originPoint + drawing->currentUCSYDIR()), text(QvGePoint3d(-0.5, c, 0.0)));
  EXPECT_EQ(drawing->currentELEVATION(), 2.5);

  const QvSmartPtr<QvDbViewportTable> viewports(drawing->databaseImpl()->viewportTableId.openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbViewportTableRecord> active(viewports->findActiveRecordId().openObjectOrThrow(kForRead));
  EXPECT_EQ(text(QvGePoint3d::originPoint + active->viewDirection()), "0,0,1");
  EXPECT_NEAR(active->twistAngle(), 2.0 * std::acos(-1.0) * 11.0 / 12.0, 1e-9);

  // The untouched file keeps the world UCS its header and viewport agree on, as does
  // the turned one while a paper layout is current.
  const std::string paperCurrent = replaced(turned, "$TILEMODE\r\n 70\r\n     1\r\n", "$TILEMODE\r\n 70\r\n     0\r\n");
  for (const std::string& bytes : {sampleBytes("2007/Line.dxf"), paperCurrent}) {
    const QvSmartPtr<QvDbDatabase> world = read(bytes);
    EXPECT_EQ(text(world->currentUCSORG()), "0,0,0");
    EXPECT_EQ(text(QvGePoint3d::originPoint + world->currentUCSXDIR()), "1,0,0");
    EXPECT_EQ(world->currentELEVATION(), 0.0);
  }
}

// The R1.4 interchange file is no group file ("EXTENTS,1" lines of comma-separated
// values): its first line is no group code, and the read fails with that result.
TEST_F(QvDbDxfDamageTest, TheR14InterchangeFormatFailsCleanly)
{
  const std::string interchange = sampleBytes("r1.4/entities.dxf");
  ASSERT_EQ(interchange.rfind("EXTENTS,1", 0), 0u);
  EXPECT_EQ(errorCodeOf([&] { read(interchange); }), eInvalidGroupCode);
  CountingAudit audit;
  EXPECT_EQ(errorCodeOf([&] { read(interchange, &audit); }), eInvalidGroupCode);
}

namespace {

// The entities a DXF file's sections list, counted from its groups: the records of its
// ENTITIES section, in paper space when their group 67 is not 0, and those between each
// BLOCK and ENDBLK of its BLOCKS section. Vertices, attributes and sequence ends belong
// to the record before them; REPEAT and ENDREP of R2 files only mark records to repeat.
struct EntityCounts
{
  int modelSpace = 0;
  int paperSpace = 0;
  int blocks = 0;
  bool operator==(const EntityCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const EntityCounts& counts)
{
  return out << counts.modelSpace << " in model space, " << counts.paperSpace << " in paper space, " << counts.blocks
             << " in blocks";
}

EntityCounts listedEntities(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  stream->toStart();
  const QvSmartPtr<QvDbDxfLoader> loader(kQvNoCheck, QvDbFilerController::createLoader(stream.get(), false).get());
  QvDbDxfFiler* filer = loader->filer();
  const std::set<std::string> notEntities = {"VERTEX", "ATTRIB", "SEQEND", "REPEAT", "ENDREP"};
  EntityCounts counts;
  std::string section;
  bool inBlock = false;
  // The record being read is an entity of the ENTITIES section, counted in model space.
  bool inModelSpace = false;
  for (;;) {
    const int code = filer->nextCode();
    if (code == 67 && inModelSpace && filer->readInt16() != 0) {
      --counts.modelSpace;
      ++counts.paperSpace;
      inModelSpace = false;
    }
    if (code != 0)
      continue;
    inModelSpace = false;
    const std::string record = filer->readString().toUtf8();
    if (record == "EOF")
      return counts;
    if (record == "SECTION") {
      filer->nextCode();
      section = filer->readString().toUtf8();
    }
    else if (record == "ENDSEC") {
      section.clear();
    }
    else if (section == "BLOCKS" && (record == "BLOCK" || record == "ENDBLK")) {
      inBlock = record == "BLOCK";
    }
    else if (notEntities.count(record) == 0) {
      if (section == "ENTITIES") {
        ++counts.modelSpace;
        inModelSpace = true;
      }
      else if (section == "BLOCKS" && inBlock) {
        ++counts.blocks;
      }
    }
  }
}

int entityCount(const QvDbObjectId& blockId)
{
  // The block that stood for a hatch of an older release goes once the hatch is back,
  // and keeps what the file listed in it.
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForRead, true));
  int count = 0;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
    ++count;
  return count;
}

// What a loaded drawing holds in model space, in the current paper space and in every
// other block.
EntityCounts heldEntities(QvDbDatabase* drawing)
{
  const QvDbObjectId modelSpace = drawing->modelSpaceRecordId();
  const QvDbObjectId paperSpace = drawing->paperSpaceRecordId();
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
  EntityCounts counts;
  for (const QvDbObjectId& id : blocks->recordIds())
    (id == modelSpace ? counts.modelSpace : id == paperSpace ? counts.paperSpace : counts.blocks) += entityCount(id);
  return counts;
}

}

// Every shared DXF, text and binary, holds after loading the entities its sections list,
// in the spaces and blocks that list them.
TEST_F(QvDbDxfLoaderTest, EveryDxfHoldsTheEntitiesItsSectionsList)
{
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sampleFile("r12").parent_path())) {
    const std::string extension = entry.path().extension().string();
    // The R1.4 interchange format has no groups to count.
    if ((extension == ".dxf" || extension == ".dxfb") && entry.path().parent_path().filename() != "r1.4")
      paths.push_back(entry.path());
  }
  ASSERT_GE(paths.size(), 60u);
  for (const std::filesystem::path& path : paths) {
    SCOPED_TRACE(path.string());
    const EntityCounts listed = listedEntities(path);
    EXPECT_GT(listed.modelSpace + listed.paperSpace + listed.blocks, 0);
    const QvSmartPtr<QvDbDatabase> drawing = m_host.readFile(QvString::fromUtf8(path.string()), kShareDenyWrite, false, QvString());
    EXPECT_EQ(heldEntities(drawing.get()), listed);
  }
}

// The R14 drawing whose model-space record is written as an anonymous block, its true
// name only in its extended data: the entities of its ENTITIES section land in model
// space, which measures as the drawing, and the block table holds the file's sixteen
// block records, none made for the anonymous name of the model space's BLOCK.
TEST_F(QvDbDxfLoaderTest, AnAnonymousModelSpaceRecordHoldsTheEntities)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSample("example_r14.dxf");
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
  EXPECT_EQ(blocks->recordIds().length(), 16u);
  const EntityCounts listed = listedEntities(sampleFile("example_r14.dxf"));
  EXPECT_GT(listed.modelSpace, 60);
  EXPECT_EQ(entityCount(drawing->modelSpaceRecordId()), listed.modelSpace);
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
  QvGeExtents3d extents;
  ASSERT_EQ(modelSpace->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.isValidExtents());
  EXPECT_GT(extents.maxPoint().x, extents.minPoint().x);
}

// The same R14 drawing without the extended data that names its stand-in record: the
// entities still land in model space, the record stays an empty block and the audit
// names it once.
TEST_F(QvDbDxfDamageTest, EntitiesNamingAnOwnerThatIsNoSpaceLandInTheirSpace)
{
  const std::string unnamed = replaced(sampleBytes("example_r14.dxf"),
                                       "*U\r\n1001\r\nACDBDYNAMICBLOCKTRUENAME2\r\n1000\r\n*MODEL_SPACE\r\n", "*U\r\n");
  CountingAudit audit;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(unnamed, &audit); }), eOk);
  EXPECT_EQ(entityCount(drawing->modelSpaceRecordId()), listedEntities(sampleFile("example_r14.dxf")).modelSpace);
  EXPECT_EQ(entityCount(drawing->idFromHandle(QvDbHandleValue(0x1F))), 0);
  EXPECT_EQ(std::count(audit.reports.begin(), audit.reports.end(), "ENTITIES|(1F)|Owner is no space|*Model_Space"), 1);
}

namespace {

// Header numbers beyond their variable's range or type are reported and keep the
// default, checked before they are converted: 300 for a byte of range 0 to 15, a real
// far beyond a 16-bit variable, and one that a view value cannot hold.
TEST_F(QvDbDxfDamageTest, HeaderNumbersBeyondTheirTypeKeepTheDefault)
{
  const std::string bytes =
      replaced(kSmallDrawing, "9\n$LUNITS\n70\n3\n",
               "9\n$LUNITS\n40\n1e300\n9\n$DIMALTTZ\n70\n300\n9\n$LUPREC\n40\n-1e19\n9\n$SNAPMODE\n40\n1e300\n");
  ReportKeeper audit;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(bytes, &audit); }), eOk);
  EXPECT_TRUE(audit.holds("Database header: System Variable \"LUNITS\" | Not 1..5 | Ignored")) << audit.all();
  EXPECT_TRUE(audit.holds("Database header: System Variable \"DIMALTTZ\" | Not 0..15 | Ignored")) << audit.all();
  EXPECT_TRUE(audit.holds("Database header: System Variable \"LUPREC\" | Not 0..8 | Ignored")) << audit.all();
  EXPECT_TRUE(audit.holds("Database header: System Variable \"SNAPMODE\" | Invalid | Ignored")) << audit.all();
  const QvSmartPtr<QvDbDatabase> fresh = m_host.makeDatabase(true, 0);
  EXPECT_EQ(drawing->currentLUNITS(), fresh->currentLUNITS());
  EXPECT_EQ(drawing->currentDIMALTTZ(), fresh->currentDIMALTTZ());
  EXPECT_EQ(drawing->currentLUPREC(), fresh->currentLUPREC());
}

// Some dimension flags are true by their low byte alone, the others by any bit.
TEST_F(QvDbDxfDamageTest, HeaderDimensionFlagsReadTheirLowByte)
{
  const std::string bytes = replaced(kSmallDrawing, "9\n$LUNITS\n70\n3\n",
                                     "9\n$DIMTOL\n70\n256\n9\n$DIMSAH\n70\n257\n9\n$DIMASO\n70\n256\n");
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(bytes); }), eOk);
  EXPECT_FALSE(drawing->currentDIMTOL());
  EXPECT_TRUE(drawing->currentDIMSAH());
  EXPECT_TRUE(drawing->currentDIMASO());
}

// Keeps the warnings a drawing gives its host.
class WarningHost : public QvDbHostAppServices
{
public:
  void warningText(const QvString& text) const override { warnings.push_back(text.toUtf8()); }
  mutable std::vector<std::string> warnings;
};

// A header variable that is unknown or whose value is rejected keeps the drawing's
// value: a recovery reports it under "Database header", a plain read warns the host.
// Dates that are no number or lie past the calendar, and a handle seed under a group
// that is no handle's, are rejected so.
TEST_F(QvDbDxfDamageTest, RejectedHeaderVariablesAreReportedUnderTheDatabaseHeader)
{
  const struct
  {
    const char* variable;
    const char* reported;
    const char* warning;
  } cases[] = {
      {"9\n$lunits\n70\n7\n", "System Variable \"LUNITS\" | Not 1..5 | Ignored", "System Variable \"LUNITS\" - Invalid"},
      {"9\n$FACETRES\n40\n20\n", "System Variable \"FACETRES\" | Not 0.01..10 | Ignored",
       "System Variable \"FACETRES\" - Invalid"},
      {"9\n $CLAYER\n8\n0\n", "Unknown System Variable  $CLAYER | Invalid | Ignored",
       "Unknown System Variable  $CLAYER"},
      {"9\n$CeColor\n62\n257\n", "System Variable \"$CeColor\" | Not 0..256 | Ignored",
       "System Variable \"$CeColor\" = Not 257 - Invalid"},
      {"9\n$TDUSRTIMER\n40\nnan\n", "System Variable \"TDUSRTIMER\" | Invalid | Ignored",
       "System Variable \"TDUSRTIMER\" - Invalid"},
      {"9\n$TDCREATE\n40\n1e19\n", "System Variable \"TDCREATE\" | Invalid | Ignored",
       "System Variable \"TDCREATE\" - Invalid"},
      {"9\n$HANDSEED\n102\nE53\n", "System Variable \"HANDSEED\" | Invalid | Ignored",
       "System Variable \"HANDSEED\" - Invalid"},
  };
  // The header's findings among the texts.
  const auto headerTexts = [](const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(found),
                 [](const std::string& text) { return text.starts_with("Database header"); });
    return found;
  };
  ReportKeeper clean;
  read(kSmallDrawing, &clean);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    const std::string bytes = replaced(kSmallDrawing, "9\n$LUNITS\n70\n3\n", c.variable);
    ReportKeeper audit;
    ASSERT_EQ(errorCodeOf([&] { read(bytes, &audit); }), eOk);
    std::vector<std::string> reported = headerTexts(clean.lines);
    reported.insert(reported.begin(), std::string("Database header: ") + c.reported);
    EXPECT_EQ(headerTexts(audit.lines), reported);
    EXPECT_EQ(audit.errorsFound(), clean.errorsFound() + 1);
    EXPECT_EQ(audit.errorsFixed(), clean.errorsFixed() + 1);

    QvStaticRxObject<WarningHost> host;
    const QvSmartPtr<QvDbDatabase> drawing = read(bytes, nullptr, &host);
    EXPECT_EQ(headerTexts(host.warnings), std::vector<std::string>{std::string("Database header: ") + c.warning});
    EXPECT_EQ(drawing->currentLUNITS(), m_host.makeDatabase(true, 0)->currentLUNITS());
  }
}

// The origins of the paper-space orthographic UCSs are kept, as a DWG file's header
// keeps them.
TEST_F(QvDbDxfDamageTest, HeaderPaperOrthographicOriginsAreKept)
{
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] {
              drawing = read(replaced(kSmallDrawing, "9\n$LUNITS\n70\n3\n",
                                      "9\n$PUCSORGTOP\n10\n1\n20\n2\n30\n3\n9\n$PUCSORGBACK\n10\n4\n20\n5\n30\n6\n"));
            }),
            eOk);
  const QvDbHeaderVariables& header = drawing->databaseImpl()->header();
  EXPECT_EQ(text(header.PUCSORGTOP), "1,2,3");
  EXPECT_EQ(text(header.PUCSORGBACK), "4,5,6");
}

// Settings of the host and of older releases are known and passed over, points whole;
// a variable of a release newer than the system knows is passed over unreported.
TEST_F(QvDbDxfDamageTest, DroppedAndNewerReleaseVariablesAreNotReported)
{
  const std::string variables = "9\n$DRAGMODE\n70\n2\n9\n$AXISUNIT\n10\n0.5\n20\n0.5\n9\n$NEWERSTYLE\n70\n1\n";
  const struct
  {
    const char* release;
    std::vector<std::string> warnings;
  } cases[] = {
      {"AC1015", {"Database header: Unknown System Variable $NEWERSTYLE"}},
      {"AC1027", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.release);
    const std::string bytes =
        replaced(replaced(kSmallDrawing, "9\n$LUNITS\n70\n3\n", variables), "AC1015", c.release);
    QvStaticRxObject<WarningHost> host;
    ASSERT_EQ(errorCodeOf([&] { read(bytes, nullptr, &host); }), eOk);
    std::vector<std::string> header;
    for (const std::string& text : host.warnings)
      if (text.starts_with("Database header"))
        header.push_back(text);
    EXPECT_EQ(header, c.warnings);
  }
}

// The drawing properties of the header come into the drawing's properties; a custom
// value takes the tag before it, one before any tag an empty key.
TEST_F(QvDbDxfDamageTest, HeaderDrawingPropertiesBecomeTheDrawings)
{
  const std::string bytes = replaced(
      kSmallDrawing, "9\n$LUNITS\n70\n3\n",
      "9\n$LUNITS\n70\n3\n9\n$CUSTOMPROPERTY\n1\nloose\n9\n$TITLE\n1\nPlan\n9\n$SUBJECT\n1\nGround floor\n"
      "9\n$AUTHOR\n1\nDrafter\n9\n$KEYWORDS\n1\nwalls\n9\n$COMMENTS\n1\nChecked\n"
      "9\n$CUSTOMPROPERTYTAG\n1\nSheet\n9\n$CUSTOMPROPERTY\n1\nA1\n9\n$CUSTOMPROPERTY\n1\nA2\n"
      "9\n$CUSTOMPROPERTYTAG\n1\nJob\n9\n$CUSTOMPROPERTY\n1\n42\n");
  ReportKeeper audit;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(bytes, &audit); }), eOk);
  EXPECT_FALSE(audit.holds("Unknown variable")) << audit.all();
  const QvSmartPtr<QvDbDatabaseSummaryInfo> info = getDatabaseSummaryInfo(drawing.get());
  EXPECT_EQ(info->title().toUtf8(), "Plan");
  EXPECT_EQ(info->subject().toUtf8(), "Ground floor");
  EXPECT_EQ(info->author().toUtf8(), "Drafter");
  EXPECT_EQ(info->keywords().toUtf8(), "walls");
  EXPECT_EQ(info->comments().toUtf8(), "Checked");
  std::vector<std::string> custom;
  for (int i = 0; i < info->customCount(); ++i) {
    QvString key;
    QvString value;
    info->customAt(i, key, value);
    custom.push_back(key.toUtf8() + "=" + value.toUtf8());
  }
  EXPECT_EQ(custom, (std::vector<std::string>{"=loose", "Sheet=A1", "Sheet=A2", "Job=42"}));
}

// The header's orthographic UCS references name records of the UCS table that follows:
// they resolve once the file is read; names the file leaves empty give none.
TEST_F(QvDbDxfDamageTest, HeaderOrthographicUcsReferencesNameTheirRecords)
{
  auto ucsRecord = [](const std::string& handle, const std::string& name) {
    return "  0\r\nUCS\r\n  5\r\n" + handle +
           "\r\n330\r\n7\r\n100\r\nAcDbSymbolTableRecord\r\n100\r\nAcDbUCSTableRecord\r\n  2\r\n" + name +
           "\r\n 70\r\n     0\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n 30\r\n0.0\r\n 11\r\n1.0\r\n 21\r\n0.0\r\n 31\r\n0.0\r\n"
           " 12\r\n0.0\r\n 22\r\n0.0\r\n 32\r\n1.0\r\n 79\r\n     0\r\n146\r\n0.0\r\n";
  };
  const std::string table = "UCS\r\n  5\r\n7\r\n330\r\n0\r\n100\r\nAcDbSymbolTable\r\n 70\r\n";
  const std::string bytes =
      replaced(replaced(replaced(sampleBytes("2007/Line.dxf"), table + "     0\r\n",
                                 table + "     2\r\n" + ucsRecord("2B5", "FRONTREF") + ucsRecord("2B6", "SIDEREF")),
                        "$UCSORTHOREF\r\n  2\r\n\r\n", "$UCSORTHOREF\r\n  2\r\nFRONTREF\r\n"),
               "$PUCSORTHOREF\r\n  2\r\n\r\n", "$PUCSORTHOREF\r\n  2\r\nSIDEREF\r\n");
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(bytes); }), eOk);
  EXPECT_EQ(nameOf(drawing->databaseImpl()->ucsOrthoRefId), "FRONTREF");
  EXPECT_EQ(nameOf(drawing->databaseImpl()->paperUcsOrthoRefId), "SIDEREF");

  const QvSmartPtr<QvDbDatabase> plain = read(sampleBytes("2007/Line.dxf"));
  EXPECT_TRUE(plain->databaseImpl()->ucsOrthoRefId.isNullId());
  EXPECT_TRUE(plain->databaseImpl()->paperUcsOrthoRefId.isNullId());
}

std::string stampText(const QvDbDate& stamp)
{
  return std::to_string(stamp.julianDay()) + " " + std::to_string(stamp.milliseconds());
}

// The dates, the maintenance version and the combined dimension variables of older
// headers reach the drawing, none of them reported as unknown.
TEST_F(QvDbDxfDamageTest, OlderHeaderVariablesReachTheDrawing)
{
  using Look = std::string (*)(QvDbDatabase*);
  const Look fit = [](QvDbDatabase* d) {
    return std::to_string(d->currentDIMATFIT()) + " " + std::to_string(d->currentDIMTMOVE());
  };
  const Look unit = [](QvDbDatabase* d) {
    return std::to_string(d->currentDIMLUNIT()) + " " + std::to_string(d->currentDIMFRAC());
  };
  const Look colors = [](QvDbDatabase* d) {
    return std::to_string(d->currentCECOLOR().colorIndex()) + " " + std::to_string(d->currentINTERFERECOLOR().colorIndex());
  };
  const Look created = [](QvDbDatabase* d) { return stampText(d->currentTDCREATE()); };
  const Look createdUniversal = [](QvDbDatabase* d) { return stampText(d->currentTDUCREATE()); };
  const Look updated = [](QvDbDatabase* d) { return stampText(d->currentTDUPDATE()); };
  // The version held is the one the drawing is converted to when the file is older.
  const Look maintenance = [](QvDbDatabase* d) {
    int read = 0, second = 0;
    d->fileVersionAsRead(&read);
    d->secondFileVersion(&second);
    return std::to_string(read) + " " + std::to_string(second);
  };
  const struct
  {
    const char* variables;
    Look look;
    const char* expected;
    const char* report = nullptr;
  } cases[] = {
      {"9\n$DIMFIT\n70\n2\n", fit, "2 0"},
      {"9\n$DIMFIT\n70\n4\n", fit, "3 1"},
      {"9\n$DIMFIT\n70\n5\n", fit, "3 2"},
      {"9\n$DIMFIT\n70\n9\n", fit, "3 0"},
      {"9\n$DIMUNIT\n70\n3\n", unit, "3 0"},
      {"9\n$DIMUNIT\n70\n6\n", unit, "4 2"},
      {"9\n$DIMUNIT\n70\n7\n", unit, "5 2"},
      {"9\n$DIMUNIT\n70\n8\n", unit, "6 0"},
      {"9\n$DIMUNIT\n70\n0\n", unit, "2 2"},
      // Local dates read back as they were given; one before the first day leaves none.
      {"9\n$TDCREATE\n40\n2454762.5\n", created, "2454762 43200000"},
      {"9\n$TDUPDATE\n40\n2458288.25\n", updated, "2458288 21600000"},
      {"9\n$TDCREATE\n40\n-1\n", createdUniversal, "0 0"},
      {"9\n$TDCREATE\n40\n2454762.5\n9\n$TDUCREATE\n40\n2454000.25\n", createdUniversal, "2454000 21600000"},
      {"9\n$ACADMAINTVER\n70\n105\n", maintenance, "105 105"},
      // Colour indices outside 0 to 256 keep the colour; only the current one is reported.
      {"9\n$CECOLOR\n62\n0\n9\n$INTERFERECOLOR\n62\n5\n", colors, "0 5"},
      {"9\n$CECOLOR\n62\n257\n9\n$INTERFERECOLOR\n62\n-1\n", colors, "256 256", "$CECOLOR"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.variables);
    ReportKeeper audit;
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = read(replaced(kSmallDrawing, "9\n$LUNITS\n70\n3\n", row.variables), &audit); }),
              eOk);
    EXPECT_EQ(std::count_if(audit.lines.begin(), audit.lines.end(),
                            [](const std::string& line) { return line.find('$') != std::string::npos; }),
              row.report ? 1 : 0)
        << audit.all();
    if (row.report)
      EXPECT_TRUE(audit.holds(row.report)) << audit.all();
    EXPECT_EQ(row.look(drawing.get()), row.expected);
  }

  // R12 and R14 files keep the dates they were made and saved on.
  const struct
  {
    const char* name;
    double created;
    double updated;
  } samples[] = {
      {"example_r12.dxf", 2454762.899421296, 2458288.4659606479},
      {"example_r14.dxf", 2454762.941087963, 2458713.415743576},
  };
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.name);
    const QvSmartPtr<QvDbDatabase> drawing = read(sampleBytes(sample.name));
    EXPECT_NEAR(drawing->currentTDCREATE().asJulianDate(), sample.created, 1e-7);
    EXPECT_NEAR(drawing->currentTDUPDATE().asJulianDate(), sample.updated, 1e-7);
  }
  // A file of the current release keeps its maintenance version as the one held.
  int held = 0;
  read(sampleBytes("2007/Line.dxf"))->fileVersion(&held);
  EXPECT_EQ(held, 50);
}

// The groups of a text DXF, each a code and its value line.
struct TextGroup
{
  int code;
  std::string value;
};

std::vector<TextGroup> groupsOf(const std::string& text)
{
  std::vector<TextGroup> groups;
  std::istringstream lines(text);
  std::string code;
  std::string value;
  while (std::getline(lines, code) && std::getline(lines, value)) {
    if (!value.empty() && value.back() == '\r')
      value.pop_back();
    groups.push_back(TextGroup{std::stoi(code), value});
  }
  return groups;
}

std::string textOf(const std::vector<TextGroup>& groups)
{
  std::string text;
  for (const TextGroup& group : groups)
    text += std::to_string(group.code) + "\n" + group.value + "\n";
  return text;
}

// The text with each entity record (of the ENTITIES section and inside blocks, BLOCK and
// ENDBLK aside) given, name first, to the rewrite, with whether a class record of the
// file declares its name.
std::string rewriteEntities(const std::string& text,
                            const std::function<void(std::vector<TextGroup>&, bool declared)>& rewrite)
{
  const std::vector<TextGroup> groups = groupsOf(text);
  std::vector<TextGroup> out;
  std::set<std::string> declared;
  std::string section;
  for (std::size_t i = 0; i < groups.size();) {
    std::size_t end = i + 1;
    while (end < groups.size() && groups[end].code != 0)
      ++end;
    std::vector<TextGroup> record(groups.begin() + std::ptrdiff_t(i), groups.begin() + std::ptrdiff_t(end));
    const std::string& name = record.front().value;
    if (name == "SECTION" && record.size() > 1)
      section = record[1].value;
    if (name == "CLASS" && record.size() > 1)
      declared.insert(record[1].value);
    const bool entity = (section == "ENTITIES" || section == "BLOCKS") && name != "SECTION" && name != "ENDSEC" &&
                        name != "BLOCK" && name != "ENDBLK";
    if (entity)
      rewrite(record, declared.count(name) != 0);
    out.insert(out.end(), record.begin(), record.end());
    i = end;
  }
  return textOf(out);
}

// The ways other writers bend the format. An entity of a class the file declares keeps
// its markers: its kind is not clear from its name (a class not built reads as a proxy
// from them).
void dropMarkers(std::vector<TextGroup>& record, bool declared)
{
  if (!declared)
    std::erase_if(record, [](const TextGroup& group) { return group.code == 100; });
}

// A rewrite that leaves the marker out of each record of the name, as one-edit copies
// of a file have it.
std::function<void(std::vector<TextGroup>&, bool)> dropMarker(std::string name, std::string marker)
{
  return [name, marker](std::vector<TextGroup>& record, bool) {
    if (record.front().value == name)
      std::erase_if(record, [&](const TextGroup& group) { return group.code == 100 && group.value == marker; });
  };
}

// Runs of coordinate groups of distinct codes, such as 10 20 30 11 21 31, written X
// first: 10 11 20 21 30 31.
void mixCoordinates(std::vector<TextGroup>& record, bool)
{
  const auto isCoordinate = [](const TextGroup& group) { return group.code >= 10 && group.code < 40; };
  for (auto run = record.begin(); run != record.end();) {
    run = std::find_if(run, record.end(), isCoordinate);
    const auto end = std::find_if_not(run, record.end(), isCoordinate);
    std::set<int> codes;
    for (auto it = run; it != end; ++it)
      codes.insert(it->code);
    if (codes.size() == std::size_t(end - run))
      std::stable_sort(run, end, [](const TextGroup& a, const TextGroup& b) { return a.code / 10 < b.code / 10; });
    run = end;
  }
}

// A vertex's flags without the bit of a 3D polyline's vertex.
void dropVertexFlag(std::vector<TextGroup>& record, bool)
{
  if (record.front().value != "VERTEX")
    return;
  for (TextGroup& group : record)
    if (group.code == 70)
      group.value = std::to_string(std::stoi(group.value) & ~32);
}

std::string text(const QvGeExtents3d& extents)
{
  return extents.isValidExtents() ? text(extents.minPoint()) + "/" + text(extents.maxPoint()) : "none";
}

// Each entity of each block as its class, layer and extents, which it takes from its
// drawing.
std::multiset<std::string> entitySignatures(QvDbDatabase* drawing)
{
  std::multiset<std::string> signatures;
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : blocks->recordIds()) {
    const QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForRead, true));
    for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
      const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
      QvGeExtents3d extents;
      entity->geometricExtents(extents);
      signatures.insert(entity->classOf()->className().toUtf8() + " " + nameOf(entity->getLayerId()) + " " +
                        text(extents));
    }
  }
  return signatures;
}

} // namespace

// Copies of samples rewritten as other writers write: entities without subclass
// markers, coordinates of two points interleaved, vertices of 3D polylines without their
// flag. Each loads the entities of the untouched copy, in the same places.
TEST_F(QvDbDxfDamageTest, DxfOfOtherWritersLoadsTheSameEntities)
{
  // An R11 drawing whose polyline is made 3D, its vertices carrying the flag.
  const std::string r11 = replaced(sampleBytes("r11/entities-3d.dxf"), "POLYLINE\r\n  8\r\n0\r\n 66\r\n     1\r\n",
                                   "POLYLINE\r\n  8\r\n0\r\n 66\r\n     1\r\n 70\r\n     8\r\n");
  const std::string r11With3dVertices = rewriteEntities(r11, [](std::vector<TextGroup>& record, bool) {
    if (record.front().value == "VERTEX")
      record.push_back(TextGroup{70, "32"});
  });
  struct Case
  {
    const char* name;
    std::string bytes;
    std::function<void(std::vector<TextGroup>&, bool)> rewrite;
  };
  const Case cases[] = {
      {"example_2000.dxf", sampleBytes("example_2000.dxf"), dropMarkers},
      {"example_2000.dxf", sampleBytes("example_2000.dxf"), mixCoordinates},
      {"example_2000.dxf", sampleBytes("example_2000.dxf"), dropVertexFlag},
      {"example_2013.dxf", sampleBytes("example_2013.dxf"), dropMarker("REGION", "AcDbModelerGeometry")},
      {"example_2013.dxf", sampleBytes("example_2013.dxf"), dropMarker("3DSOLID", "AcDbModelerGeometry")},
      {"example_2013.dxf", sampleBytes("example_2013.dxf"), dropMarker("3DSOLID", "AcDb3dSolid")},
      {"2018/Leader.dxf", sampleBytes("2018/Leader.dxf"), dropMarker("MULTILEADER", "AcDbMLeader")},
      {"2000/PolyLine3D.dxf", sampleBytes("2000/PolyLine3D.dxf"), dropMarkers},
      {"2000/PolyLine3D.dxf", sampleBytes("2000/PolyLine3D.dxf"), dropVertexFlag},
      {"example_r12.dxf", sampleBytes("example_r12.dxf"), mixCoordinates},
      {"example_r12.dxf", sampleBytes("example_r12.dxf"), dropVertexFlag},
      {"r12/Leader.dxf", sampleBytes("r12/Leader.dxf"), mixCoordinates},
      {"r11/entities-3d.dxf", r11With3dVertices, mixCoordinates},
      {"r11/entities-3d.dxf", r11With3dVertices, dropVertexFlag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::multiset<std::string> expected = entitySignatures(read(c.bytes).get());
    const std::string bent = rewriteEntities(c.bytes, c.rewrite);
    ASSERT_NE(bent, textOf(groupsOf(c.bytes)));
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = read(bent); }), eOk);
    const std::multiset<std::string> loaded = entitySignatures(drawing.get());
    std::vector<std::string> differing;
    std::set_symmetric_difference(loaded.begin(), loaded.end(), expected.begin(), expected.end(),
                                  std::back_inserter(differing));
    EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);
  }
}

namespace {

// A data table of this test for the OBJECTS section of a 2010 drawing: columns of
// strings, points, booleans, vectors, soft-pointer ids and of a kind that has no form,
// two rows each.
std::string dataTableRecord(const std::string& rows)
{
  return "  0\r\nDATATABLE\r\n  5\r\nFFF01\r\n330\r\nC\r\n100\r\nAcDbDataTable\r\n 70\r\n     2\r\n 90\r\n     6\r\n"
         " 91\r\n" +
         rows +
         "\r\n  1\r\nkinds\r\n"
         " 92\r\n3\r\n  2\r\nName\r\n  3\r\nfirst\r\n  3\r\nsecond\r\n"
         " 92\r\n4\r\n  2\r\nWhere\r\n 10\r\n1.0\r\n 20\r\n2.0\r\n 30\r\n3.0\r\n 10\r\n4.0\r\n 20\r\n5.0\r\n "
         "30\r\n6.0\r\n"
         " 92\r\n10\r\n  2\r\nShown\r\n 71\r\n1\r\n 71\r\n0\r\n"
         " 92\r\n11\r\n  2\r\nAlong\r\n 11\r\n0.0\r\n 21\r\n1.0\r\n 31\r\n0.0\r\n 11\r\n1.0\r\n 21\r\n0.0\r\n "
         "31\r\n0.0\r\n"
         " 92\r\n9\r\n  2\r\nLayer\r\n330\r\n10\r\n330\r\n0\r\n"
         " 92\r\n12\r\n  2\r\nUnknown\r\n";
}

std::string withDataTable(const std::string& rows, const std::string& text = sampleBytes("example_2010.dxf"))
{
  const std::size_t end = text.rfind("  0\r\nENDSEC\r\n");
  return text.substr(0, end) + dataTableRecord(rows) + text.substr(end);
}

} // namespace

// A data table of every cell kind loads with its cells, a kind without a form leaving
// its cells empty, and keeps them through its DWG form.
TEST_F(QvDbDxfDamageTest, DataTablesHoldCellsOfEveryKind)
{
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(withDataTable("2")); }), eOk);
  const QvSmartPtr<QvDbDataTable> table(drawing->idFromHandle(QvDbHandleValue(0xFFF01)).openObjectOrThrow(kForRead));
  ASSERT_EQ(table->numColumns(), 6u);
  ASSERT_EQ(table->numRows(), 2u);
  const auto check = [&](const QvDbDataTable* read) {
    EXPECT_EQ(read->cellAt(1, 0)->getString().toUtf8(), "second");
    EXPECT_EQ(text(read->cellAt(1, 1)->getPoint()), "4,5,6");
    EXPECT_TRUE(read->cellAt(0, 2)->getBool());
    EXPECT_FALSE(read->cellAt(1, 2)->getBool());
    EXPECT_EQ(text(QvGePoint3d::originPoint + read->cellAt(0, 3)->getVector()), "0,1,0");
    EXPECT_EQ(read->cellAt(0, 4)->kind(), QvDbDataCell::kSoftPointerId);
    EXPECT_EQ(read->cellAt(0, 4)->getObjectId(), drawing->idFromHandle(QvDbHandleValue(0x10)));
    EXPECT_EQ(read->cellAt(1, 5)->kind(), QvDbDataCell::kUnknown);
  };
  check(table.get());
  QvDbDwgCopyFiler filer(drawing.get());
  table->writeDwgData(&filer);
  filer.rewind();
  QvSmartPtr<QvDbDataTable> copy = QvDbDataTable::makeObject();
  ASSERT_EQ(copy->readDwgData(&filer), eOk);
  check(copy.get());

  // Columns of more cells than the table counts keep them all.
  QvSmartPtr<QvDbDatabase> counted;
  ASSERT_EQ(errorCodeOf([&] { counted = read(withDataTable("1")); }), eOk);
  const QvSmartPtr<QvDbDataTable> longer(counted->idFromHandle(QvDbHandleValue(0xFFF01)).openObjectOrThrow(kForRead));
  EXPECT_EQ(longer->numRows(), 2u);
  EXPECT_EQ(longer->cellAt(1, 0)->getString().toUtf8(), "second");
}

// A record whose class cannot read its own groups (a data table of fewer than no rows,
// a hatch edge of no kind, a proxy naming a class number the file lacks, which its
// class refuses without throwing) stays as a stand-in of its class with every group, the
// load's audit names it once, and the drawing opens and measures.
TEST_F(QvDbDxfDamageTest, ARecordItsClassCannotReadIsKeptAsRead)
{
  struct Case
  {
    std::string bytes;
    QvDbHandleValue handle;
    const char* className;
  };
  const Case cases[] = {
      {withDataTable("-1"), QvDbHandleValue(0xFFF01), "AcDbDataTable"},
      {replaced(sampleBytes("example_2000.dxf"), " 72\r\n     1\r\n 10\r\n1403.271282119223",
                " 72\r\n     9\r\n 10\r\n1403.271282119223"),
       QvDbHandleValue(0x24F), "AcDbHatch"},
      {replaced(sampleBytes("example_2000.dxf"), "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n",
                "  0\r\nACAD_PROXY_ENTITY\r\n  5\r\nFFF02\r\n330\r\n1F\r\n100\r\nAcDbEntity\r\n  8\r\n0\r\n"
                "100\r\nAcDbProxyEntity\r\n 90\r\n498\r\n 91\r\n999\r\n 71\r\n0\r\n 95\r\n0\r\n"
                " 92\r\n0\r\n 93\r\n0\r\n 94\r\n0\r\n 96\r\n0\r\n 97\r\n0\r\n 70\r\n0\r\n"
                "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n"),
       QvDbHandleValue(0xFFF02), "AcDbProxyEntity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    CountingAudit audit;
    for (QvDbAuditInfo* info : {static_cast<QvDbAuditInfo*>(nullptr), static_cast<QvDbAuditInfo*>(&audit)}) {
      QvSmartPtr<QvDbDatabase> drawing;
      ASSERT_EQ(errorCodeOf([&] { drawing = read(c.bytes, info); }), eOk);
      const QvSmartPtr<QvDbObject> object = drawing->idFromHandle(c.handle).openObjectOrThrow(kForRead);
      EXPECT_EQ(object->classOf()->className().toUtf8(), c.className);
      const QvDbUnbuiltData* kept = unbuiltDataOf(object.get());
      ASSERT_NE(kept, nullptr);
      EXPECT_GT(kept->dxfGroups.size(), 10u);
      const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
      QvGeExtents3d extents;
      EXPECT_EQ(modelSpace->geometricExtents(extents), eOk);
    }
    EXPECT_EQ(
        std::count_if(audit.reports.begin(), audit.reports.end(),
                      [&](const std::string& report) { return report.find("Kept as read") != std::string::npos; }),
        1);
  }
}

// The view an R12 viewport keeps in its extended data is checked as its own fields are:
// a direction of no length, a twist of many turns and a height below zero are repaired
// and reported.
TEST_F(QvDbDxfDamageTest, AViewportsViewInExtendedDataIsChecked)
{
  const std::string view = "1010\n0.0\n1020\n0.0\n1030\n1.0\n1040\n0.0\n1040\n228.4221935424804997\n";
  const std::string bad = "1010\n0.0\n1020\n0.0\n1030\n0.0\n1040\n1e300\n1040\n-5.0\n";
  CountingAudit audit;
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = read(replaced(sampleBytes("example_r12.dxf"), view, bad), &audit); }), eOk);
  const QvSmartPtr<QvDbViewport> viewport(drawing->idFromHandle(QvDbHandleValue(0x88)).openObjectOrThrow(kForRead));
  EXPECT_EQ(text(QvGePoint3d::originPoint + viewport->viewingDirection()), "0,0,1");
  EXPECT_LE(std::fabs(viewport->twistAngle()), 2.0 * std::numbers::pi);
  EXPECT_EQ(viewport->modelViewHeight(), 1.0);
  for (const char* name : {"ViewDirection", "TwistAngle", "ViewHeight"})
    EXPECT_EQ(std::count_if(audit.reports.begin(), audit.reports.end(),
                            [&](const std::string& report) { return report.find(name) != std::string::npos; }),
              1)
        << name;
}

// Copies of a drawing bent in every way above, with a data table, damaged further at
// places of its entities and objects (a value made empty, a word, out of range or not a
// number; a group left out or given twice): each loads or fails with a result code, and
// what loads measures through its drawing.
TEST_F(QvDbDxfDamageTest, MutatedCopiesOfTheBentDrawingLoadOrFailCleanly)
{
  std::string bent = withDataTable("2", sampleBytes("2000/entities-3d.dxf"));
  for (void (*rewrite)(std::vector<TextGroup>&, bool) : {dropMarkers, mixCoordinates, dropVertexFlag})
    bent = rewriteEntities(bent, rewrite);
  std::vector<TextGroup> groups = groupsOf(bent);
  std::size_t first = 0;
  while (first < groups.size() && groups[first].value != "ENTITIES")
    ++first;
  ASSERT_LT(first, groups.size());
  const char* values[] = {"", "x", "-1", "99999999999", "1e308", "nan", "12"};
  std::uint32_t seed = 63;
  for (int i = 0; i < 60; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t at = first + 1 + (seed >> 8) % (groups.size() - first - 2);
    std::vector<TextGroup> mutated = groups;
    switch (i % 3) {
    case 0:
      mutated[at].value = values[(seed >> 4) % std::size(values)];
      break;
    case 1:
      mutated.erase(mutated.begin() + std::ptrdiff_t(at));
      break;
    default:
      mutated.insert(mutated.begin() + std::ptrdiff_t(at), mutated[at]);
      break;
    }
    SCOPED_TRACE("mutation " + std::to_string(i) + " at group " + std::to_string(at));
    CountingAudit audit;
    for (QvDbAuditInfo* info : {static_cast<QvDbAuditInfo*>(nullptr), static_cast<QvDbAuditInfo*>(&audit)}) {
      QvSmartPtr<QvDbDatabase> drawing;
      if (errorCodeOf([&] { drawing = read(textOf(mutated), info); }) == eOk)
        entitySignatures(drawing.get());
    }
  }
}
