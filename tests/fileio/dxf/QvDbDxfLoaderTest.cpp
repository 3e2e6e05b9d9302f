#include "../dwg/DwgLoadingTestSupport.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbSymbolTable.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// Every DXF drawing of the shared samples, text and binary, R1.4 to 2018.
const std::vector<std::string> kDxfSamples = {
    "r2.6/dim.dxf", "r2.6/entities.dxf", "r2.10/block.dxf", "r2.10/entities.dxf",
    "r9/entities.dxf", "r10/entities.dxf", "r10/tmp_line.dxf", "r11/Constraints_12.dxf", "r11/entities-2d.dxf",
    "r11/entities-3d.dxf", "r12/Constraints.dxf", "r12/Leader.dxf", "example_r12.dxf", "r13/v.dxf",
    "example_r13.dxf", "r14/Leader.dxf", "example_r14.dxf", "sample_r14.dxf", "2000/Constraints.dxf",
    "2000/Leader.dxf", "2000/PolyLine2D.dxf", "2000/PolyLine3D.dxf", "2000/entities-2d.dxf", "2000/entities-3d.dxf",
    "example_2000.dxf", "example_2000.dxfb", "sample_2000.dxf", "2004/Constraints.dxf", "2004/Leader.dxf",
    "example_2004.dxf", "sample_2004.dxf", "2007/Arc.dxf", "2007/Constraints.dxf", "2007/ConstructionLine.dxf",
    "2007/Donut.dxf", "2007/Ellipse.dxf", "2007/Helix.dxf", "2007/Leader.dxf", "2007/Line.dxf",
    "2007/Polygon.dxf", "2007/Polyline.dxf", "2007/RAY.dxf", "2007/Text.dxf", "2007/circle.dxf",
    "example_2007.dxf", "sample_2007.dxf", "2010/Constraints.dxf", "2010/Leader.dxf", "example_2010.dxf",
    "sample_2010.dxf", "2013/Constraints.dxf", "2013/Leader.dxf", "example_2013.dxf", "sample_2013.dxf",
    "2018/Constraints.dxf", "2018/Leader.dxf", "2018/LiveSection1.dxf", "example_2018.dxf", "example_2018.dxfb",
    "sample_2018.dxf",
};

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
      // Anonymous block names are numbered anew by each writer; the DWG loader drops
      // the dimension blocks that no dimension references while dimensions are not built.
      if (recordName.size() > 2 && recordName[0] == '*' && std::isdigit(static_cast<unsigned char>(recordName.back())))
        recordName = recordName.substr(0, 2) + "#" + std::to_string(records.size());
      if (recordName.rfind("*D#", 0) == 0)
        continue;
      // The referenced bit is the loader's, not the file's. A shape file's style is
      // flagged 4 by the DWG reader and 1 in its DXF twin: styles compare by name.
      records[recordName] = name == std::string("STYLE") ? 0 : record->recordImpl()->flagsByte() & 0x0F;
    }
  }
  const QvSmartPtr<QvDbDictionary> root(data->namedObjectsDictionaryId.openObjectOrThrow(kForRead));
  for (const QvDbDictItem& entry : root->entries())
    if (!entry.id.isNullId())
      summary.rootKeys.insert(entry.name.toUtf8());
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
    if (object && object->classOf()->constructorRoutine())
      ++summary.classCounts[object->classOf()->className().toUtf8()];
  }
  return summary;
}

}

// The DWG and DXF forms of one drawing give the same drawing, as do the binary and text
// DXF forms, as far as the saves agree. The classes left out differ between the forms:
// a DWG file keeps the VX table, dictionaries and xrecords that DXF files leave out; the binary
// twin was saved apart (its variable dictionary differs); the DXF loader keeps one
// layout fewer (see the closing note of the load issue).
TEST_F(QvDbDxfLoaderTest, TwinsGiveTheSameDrawing)
{
  const std::vector<std::string> dwgOnly = {"AcDbVXTable", "AcDbVXTableRecord", "AcDbDictionary", "AcDbXrecord",
                                            "AcDbBlockTableRecord", "AcDbLayout"};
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
    DrawingSummary a = summaryOf(readSample(twin.first).get());
    DrawingSummary b = summaryOf(readSample(twin.second).get());
    for (const std::string& name : twin.leftOut) {
      a.classCounts.erase(name);
      b.classCounts.erase(name);
    }
    EXPECT_EQ(a.header, b.header);
    EXPECT_EQ(a.tables, b.tables);
    EXPECT_EQ(a.rootKeys, b.rootKeys);
    for (const auto& [name, count] : a.classCounts)
      EXPECT_EQ(count, b.classCounts[name]) << name;
    for (const auto& [name, count] : b.classCounts)
      EXPECT_EQ(count, a.classCounts[name]) << name;
  }
}
