#include "database/dictionaries/QvDbDictionary.h"
#include "database/DxfGroupsSupport.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DwgFileTestSupport.h"
#include "DwgLoadingTestSupport.h"

#include <algorithm>
#include <cctype>
#include <set>

// Each R13 to 2007 sample with a DXF twin: the tables' record names and the keys of the
// named-objects dictionary equal those the twin lists, read from its group lines. The
// twins were written by other programs: names of anonymous blocks are numbered anew,
// R13 and R14 twins give names in capitals and cut long registered-application names,
// and some root entries of the drawing are left out of the twins; the comparison
// leaves those differences aside.

namespace {

// Whether the twin lists the same block records, registered applications and root
// entries: the R13, R14 and sample_2000 twins were saved apart from their drawings.
const struct
{
  const char* name;
  bool sameSave;
} kTwinnedSamples[] = {
    {"example_r13", false},     {"example_r14", false},     {"example_2000", true},
    {"sample_2000", false},     {"r14/Leader", false},      {"2000/Constraints", true},
    {"2000/Leader", true},      {"2000/PolyLine2D", true},  {"2000/PolyLine3D", true},
    {"2000/entities-2d", true}, {"2000/entities-3d", true}, {"example_2004", true},
    {"2004/Constraints", true}, {"2004/Leader", true},      {"example_2007", true},     {"2007/Arc", true},
    {"2007/Constraints", true}, {"2007/ConstructionLine", true}, {"2007/Donut", true}, {"2007/Ellipse", true},
    {"2007/Helix", true},       {"2007/Leader", true},      {"2007/Line", true},        {"2007/Polygon", true},
    {"2007/Polyline", true},    {"2007/RAY", true},         {"2007/Text", true},        {"2007/circle", true},
};

// The DXF record type of each table's records and the database's table id.
const struct
{
  const char* recordType;
  QvDbObjectId QvDbDatabaseImpl::*table;
} kTables[] = {
    {"LAYER", &QvDbDatabaseImpl::layerTableId},       {"LTYPE", &QvDbDatabaseImpl::linetypeTableId},
    {"STYLE", &QvDbDatabaseImpl::textStyleTableId},   {"BLOCK_RECORD", &QvDbDatabaseImpl::blockTableId},
    {"VIEW", &QvDbDatabaseImpl::viewTableId},         {"UCS", &QvDbDatabaseImpl::ucsTableId},
    {"VPORT", &QvDbDatabaseImpl::viewportTableId},    {"APPID", &QvDbDatabaseImpl::regAppTableId},
    {"DIMSTYLE", &QvDbDatabaseImpl::dimStyleTableId},
};

// The name as both sides can give it: in capitals; anonymous block names ("*D12") are
// renumbered by writers and compare as their letter.
std::string comparable(std::string name)
{
  for (char& c : name)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  if (name.size() > 2 && name[0] == '*' && std::isdigit(static_cast<unsigned char>(name.back())) &&
      name.rfind("*PAPER_SPACE", 0) != 0)
    name.resize(2);
  return name;
}

std::set<std::string> twinNames(const std::vector<FileRecord>& records, const std::string& type)
{
  std::set<std::string> names;
  bool inTables = false;
  for (const FileRecord& record : records) {
    if (record.type == "SECTION")
      inTables = record.text(2) == "TABLES" || record.text(2) == "BLOCKS" ? record.text(2) == "TABLES" : false;
    else if (inTables && record.type == type)
      names.insert(comparable(record.text(2)));
  }
  // Files of 2004 and older name the light layer without its star, which it takes back.
  if (type == "LAYER" && names.erase(comparable("ADSK_SYSTEM_LIGHTS")))
    names.insert(comparable("*ADSK_SYSTEM_LIGHTS"));
  return names;
}

// R13 and R14 keep record names without spaces, of at most 31 characters, and file the
// full names, which the drawing takes back; their twins give the short form.
constexpr std::size_t kTwinShortNameLength = 31;

std::set<std::string> loadedNames(const QvDbObjectId& tableId, bool shortForm)
{
  std::set<std::string> names;
  QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : table->recordIds()) {
    if (id.wasErased())
      continue;
    std::string name = symbolTableRecordName(id).toUtf8();
    if (shortForm) {
      std::replace(name.begin(), name.end(), ' ', '_');
      name.resize(std::min(name.size(), kTwinShortNameLength));
    }
    names.insert(comparable(name));
  }
  return names;
}

// The keys of the first DICTIONARY of the OBJECTS section: the named-objects dictionary.
std::set<std::string> twinRootKeys(const std::vector<FileRecord>& records)
{
  bool inObjects = false;
  for (const FileRecord& record : records) {
    if (record.type == "SECTION")
      inObjects = record.text(2) == "OBJECTS";
    else if (inObjects && record.type == "DICTIONARY") {
      std::set<std::string> keys;
      for (const Group* key : record.all(3))
        keys.insert(key->value);
      return keys;
    }
  }
  return {};
}

TEST_F(DwgLoadingTest, TablesAndRootDictionaryEqualTheDxfTwins)
{
  for (const auto& sample : kTwinnedSamples) {
    const std::string base = sample.name;
    SCOPED_TRACE(base);
    const std::filesystem::path twinPath = sampleFile(std::string(base) + ".dxf");
    ASSERT_FALSE(twinPath.empty()) << "missing twin of " << base;
    const std::vector<std::uint8_t> twinBytes = fileBytes(twinPath);
    const std::vector<FileRecord> twin = recordsOf(std::string(twinBytes.begin(), twinBytes.end()));
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = readSample(std::string(base) + ".dwg"); }), eOk);
    QvDbDatabaseImpl* data = drawing->databaseImpl();
    for (const auto& table : kTables) {
      SCOPED_TRACE(table.recordType);
      const bool shortForm = base.find("r13") != std::string::npos || base.find("r14") != std::string::npos;
      std::set<std::string> loaded = loadedNames(data->*table.table, shortForm);
      std::set<std::string> expected = twinNames(twin, table.recordType);
      if (std::string(table.recordType) == "BLOCK_RECORD") {
        // Unreferenced anonymous dimension blocks do not survive the load.
        loaded.erase("*D");
        expected.erase("*D");
      }
      const std::string type = table.recordType;
      if (sample.sameSave || (type != "BLOCK_RECORD" && type != "APPID"))
        EXPECT_EQ(loaded, expected);
    }
    if (!sample.sameSave)
      continue;
    std::set<std::string> keys;
    QvSmartPtr<QvDbDictionary> root(data->namedObjectsDictionaryId.openObjectOrThrow(kForRead));
    for (const QvDbDictItem& entry : root->entries()) {
      if (!entry.id.isNullId())
        keys.insert(entry.name.toUtf8());
    }
    // Entries through which writers carry data between their own releases come and go
    // between a drawing and its DXF form; the read takes the drawing properties of 2000
    // and older out of theirs.
    std::set<std::string> expected = twinRootKeys(twin);
    for (const char* roundTrip :
         {"ACDBHEADERROUNDTRIPXREC", "ACDB_RECOMPOSE_DATA", "AcDsDecomposeData", "DWGPROPS"}) {
      keys.erase(roundTrip);
      expected.erase(roundTrip);
    }
    EXPECT_EQ(keys, expected);
  }
}

}
