#include "database/classes/QvDbDwgClassMap.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbSymbolTableRecord.h"
#include "database/tables/QvRecordOrigin.h"
#include "database/text/QvCodePageNames.h"
#include "database/variables/QvSysVarDictionary.h"
#include "DwgLoadingTestSupport.h"
#include "DxfTwinSupport.h"
#include "objects/aux/QvDbDictionaryVar.h"
#include "objects/styles/QvDbMlineStyle.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "ZoneGuard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

// Each R13 to R2000 and 2007 sample with a DXF twin, read through the text DXF filer:
// its header values, the flags of its table records, its styles and variables field by
// field and its objects counted by class equal the twin's, where both can hold the same.

namespace {

// The samples with a DXF twin.
const char* const kTwinned[] = {
    "example_r13",      "example_r14",     "r14/Leader",      "sample_2000",      "example_2000",     "2000/Constraints",
    "2000/Leader",      "2000/PolyLine2D", "2000/PolyLine3D", "2000/entities-2d", "2000/entities-3d", "example_2007",
    "2007/Arc",         "2007/Constraints", "2007/ConstructionLine", "2007/Donut", "2007/Ellipse",    "2007/Helix",
    "2007/Leader",      "2007/Line",       "2007/Polygon",    "2007/Polyline",    "2007/RAY",         "2007/Text",
    "2007/circle",
};

// Twins saved apart from their drawings: objects made by the later save are not in the
// drawing. Every twin's writer adds dictionary variables of its own releases
// (XCLIPFRAME), which no drawing of these releases holds.
const std::set<std::string> kSavedApart = {"example_r13", "example_r14", "r14/Leader", "sample_2000"};

// Reads each sample and its twin and hands both on.
class DwgTwinTest : public DwgLoadingTest
{
protected:
  template <class Compare>
  void forEachTwin(Compare compare)
  {
    for (const char* name : kTwinned) {
      SCOPED_TRACE(name);
      const DxfTwin twin = readDxfTwin(sampleFile(std::string(name) + ".dxf"));
      QvSmartPtr<QvDbDatabase> drawing;
      ASSERT_EQ(errorCodeOf([&] { drawing = readSample(std::string(name) + ".dwg"); }), eOk);
      compare(std::string(name), twin, drawing.get());
    }
  }
};

// Header values a twin cannot share with its drawing: the local times, which its writer
// made in its own zone from the universal ones the drawing holds, and the times that
// its save stamped anew.
const std::set<std::string> kSavedTimes = {"TDCREATE", "TDUPDATE", "TDUUPDATE", "TDINDWG", "TDUSRTIMER"};

// The 2007 twins' writer gives values of its own: XCLIPFRAME, which it keeps as a
// dictionary variable, its default in the header; the interference visual styles that
// a drawing leaves null, its standard styles.
bool twinWriterGivesItsOwn(const std::string& sample, const std::string& variable, QvDbDatabase* drawing)
{
  if (sample.find("2007") == std::string::npos)
    return false;
  const QvDbHeaderVariables& header = drawing->databaseImpl()->header();
  return variable == "XCLIPFRAME" || (variable == "INTERFEREOBJVS" && header.INTERFEREOBJVS.isNullId()) ||
         (variable == "INTERFEREVPVS" && header.INTERFEREVPVS.isNullId());
}

std::string upper(std::string text)
{
  for (char& c : text)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// R13 and R14 keep record names in capitals without spaces, of at most 31 characters:
// their twins give that form of the full names that the drawings take back.
constexpr std::size_t kShortNameLength = 31;

std::string shortenedName(std::string name)
{
  name = upper(name);
  std::replace(name.begin(), name.end(), ' ', '_');
  if (name.size() > kShortNameLength)
    name.resize(kShortNameLength);
  return name;
}

std::string hexOf(std::uint64_t value)
{
  std::ostringstream out;
  out << std::uppercase << std::hex << value;
  return out.str();
}

// A value as both sides can give it: numbers, texts in capitals, points by coordinate.
struct Value
{
  std::vector<double> numbers;
  std::vector<std::string> texts;
};

// Ids add the name of the record or style they name, which DXF gives in their place.
Value valueOf(const QvResBuf* item, QvDbDatabase* database = nullptr)
{
  Value value;
  const int type = groupCodeValueType(item->restype());
  switch (type) {
  case kDxfReal:
  case kDxfAngle:
    value.numbers = {item->getDouble()};
    break;
  case kDxfBool:
    value.numbers = {double(item->getBool())};
    break;
  case kDxfInt8:
  case kDxfInt16:
  case kDxfInt32:
    value.numbers = {double(item->getInt32())};
    break;
  case kDxfPoint: {
    const QvGePoint3d& point = item->getPoint();
    value.numbers = {point.x, point.y, point.z};
    break;
  }
  case kDxfColor:
    value.numbers = {double(item->getColor().colorIndex())};
    break;
  default:
    if (isReferenceValueType(type)) {
      value.texts = {hexOf(item->getHandle().value())};
      if (database) {
        const QvDbObjectId id = item->getObjectId(database);
        value.texts.push_back(hexOf(id.handleOf().value()));
        value.texts.push_back(upper(recordNameFromId(id).toUtf8()));
        if (const QvSmartPtr<QvDbMlineStyle> style = QvDbMlineStyle::cast(id.fetchObject(kForRead).get()))
          value.texts.push_back(upper(style->styleName().toUtf8()));
      }
    }
    else
      value.texts = {upper(item->getString().toUtf8())};
    break;
  }
  return value;
}


std::vector<double> toVector(const QvGePoint3d& point)
{
  return {point.x, point.y, point.z};
}

bool matches(const Value& loaded, const Value& twin)
{
  if (!twin.texts.empty())
    return std::find(loaded.texts.begin(), loaded.texts.end(), twin.texts.front()) != loaded.texts.end();
  if (loaded.numbers.empty() || twin.numbers.empty())
    return false;
  // A 2D variable against a 3D group: the coordinates both have. A drawing may hold a
  // value in single precision (2000/PolyLine2D's DIMALTF) where its twin has the double.
  for (std::size_t i = 0; i < std::min(loaded.numbers.size(), twin.numbers.size()); ++i) {
    const double a = loaded.numbers[i];
    const double b = twin.numbers[i];
    if (std::fabs(a - b) > 1e-9 * std::max(1.0, std::fabs(b)) && a != double(float(b)))
      return false;
  }
  return true;
}

std::string shown(const Value& value)
{
  std::ostringstream out;
  out.precision(17);
  for (const double number : value.numbers)
    out << number << ' ';
  for (const std::string& text : value.texts)
    out << text << ' ';
  return out.str();
}

TEST_F(DwgTwinTest, HeaderVariablesEqualTheTwins)
{
  forEachTwin([&](const std::string& name, const DxfTwin& twin, QvDbDatabase* drawing) {
    int compared = 0;
    for (const auto& [variable, items] : twin.header) {
      if (items.empty() || kSavedTimes.count(variable) || twinWriterGivesItsOwn(name, variable, drawing))
        continue;
      QvSmartPtr<QvResBuf> loaded;
      if (errorCodeOf([&] { loaded = getSysVar(drawing, QvString::fromUtf8(variable)); }) != eOk || !loaded)
        continue;
      ++compared;
      Value expected = valueOf(items.front().get());
      if (variable == "DWGCODEPAGE")
        expected = Value{{double(codePageFromName(items.front()->getString()))}, {}};
      Value actual = valueOf(loaded.get(), drawing);
      if (twin.header.at("ACADVER").front()->getString().toUtf8() <= std::string("AC1014"))
        std::transform(actual.texts.begin(), actual.texts.end(), actual.texts.begin(), shortenedName);
      EXPECT_TRUE(matches(actual, expected)) << variable << ": " << shown(actual) << "/ twin " << shown(expected);
    }
    // R13 and R14 twins carry fewer variables.
    EXPECT_GT(compared, 120);
  });
}


// R13 and R14 headers keep local times. example_r14 is example_2000 saved in R14 form:
// read in the zone the drawing was made in, its creation time is the local and the
// universal one that example_2000's twin gives.
TEST_F(DwgTwinTest, R14CreationTimesAreLocal)
{
  const DxfTwin twin = readDxfTwin(sampleFile("example_2000.dxf"));
  const ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = readSample("example_r14.dwg"); }), eOk);
  for (const char* variable : {"TDCREATE", "TDUCREATE"}) {
    SCOPED_TRACE(variable);
    const Value expected = valueOf(twin.header.at(variable).front().get());
    const Value actual = valueOf(getSysVar(drawing.get(), QvString::fromUtf8(variable)).get());
    EXPECT_TRUE(matches(actual, expected)) << shown(actual) << "/ twin " << shown(expected);
  }
}


// The loaded object of a twin record, by the handle the record gives (105 for dimension
// styles, whose group 5 names an arrowhead).
QvSmartPtr<QvDbObject> loadedObjectOf(QvDbDatabase* drawing, const DxfTwinRecord& record)
{
  const std::string handle = record.type == "DIMSTYLE" ? record.text(105) : record.text(5);
  if (handle.empty())
    return nullptr;
  return drawing->idFromHandle(std::stoull(handle, nullptr, 16), false).fetchObject(kForRead);
}

void expectSame(const Value& actual, const QvResBuf* twinItem, const std::string& what)
{
  const Value expected = valueOf(twinItem);
  EXPECT_TRUE(matches(actual, expected)) << what << ": " << shown(actual) << "/ twin " << shown(expected);
}

// The dimension variables a style's record gives, by group code; the R13 and R14 block
// names (5 to 7) become blocks and are left to the tables' comparison.
void compareDimStyle(const QvDbObject* object, const DxfTwinRecord& record)
{
  const QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::cast(object);
  ASSERT_TRUE(style);
  const QvDimensionInfo& dims = style->dimensionVariables();
  for (const QvSmartPtr<QvResBuf>& item : record.items) {
    const int code = item->restype();
    if (code < 40 || code == 100 || code == 102 || code == 105 || code == 330)
      continue;
    const QvSmartPtr<QvResBuf> loaded = dims.valueByDxfCode(code);
    if (!loaded)
      continue;
    expectSame(valueOf(loaded.get()), item.get(), "group " + std::to_string(code));
  }
}

void compareMlineStyle(const QvDbObject* object, const DxfTwinRecord& record)
{
  const QvSmartPtr<QvDbMlineStyle> style = QvDbMlineStyle::cast(object);
  ASSERT_TRUE(style);
  const QvDbMlineStyleImpl* d = style->mlineStyleImpl();
  expectSame(Value{{}, {upper(d->name.toUtf8())}}, record.find(2), "name");
  expectSame(Value{{double(d->flags)}, {}}, record.find(70), "flags");
  expectSame(Value{{d->startAngle}, {}}, record.find(51), "start angle");
  expectSame(Value{{d->endAngle}, {}}, record.find(52), "end angle");
  std::vector<double> offsets;
  for (const QvSmartPtr<QvResBuf>& item : record.items)
    if (item->restype() == 49)
      offsets.push_back(item->getDouble());
  ASSERT_EQ(d->elements.length(), offsets.size());
  for (std::uint32_t i = 0; i < d->elements.length(); ++i)
    EXPECT_EQ(d->elements[i].offset, offsets[i]);
}

void compareVariable(const QvDbObject* object, const DxfTwinRecord& record)
{
  const QvSmartPtr<QvDbDictionaryVar> variable = QvDbDictionaryVar::cast(object);
  ASSERT_TRUE(variable);
  expectSame(Value{{double(variable->schema())}, {}}, record.find(280), "schema");
  expectSame(Value{{}, {upper(variable->value().toUtf8())}}, record.find(1), "value");
}

void compareDefaultDictionary(const QvDbObject* object, const DxfTwinRecord& record)
{
  const QvSmartPtr<QvDbDictionaryWithDefault> dictionary = QvDbDictionaryWithDefault::cast(object);
  ASSERT_TRUE(dictionary);
  expectSame(Value{{}, {hexOf(dictionary->defaultEntryId().handleOf().value())}}, record.find(340), "default");
}

// Objects whose file forms the twins check field by field.
const struct
{
  const char* type;
  void (*compare)(const QvDbObject*, const DxfTwinRecord&);
} kComparedRecords[] = {
    {"DIMSTYLE", &compareDimStyle},
    {"MLINESTYLE", &compareMlineStyle},
    {"DICTIONARYVAR", &compareVariable},
    {"ACDBDICTIONARYWDFLT", &compareDefaultDictionary},
};

TEST_F(DwgTwinTest, StylesAndVariablesEqualTheirTwinRecords)
{
  forEachTwin([&](const std::string& name, const DxfTwin& twin, QvDbDatabase* drawing) {
    std::set<std::string> compared;
    for (const DxfTwinRecord& record : twin.records) {
      for (const auto& kind : kComparedRecords) {
        if (record.type != kind.type || record.section == "HEADER")
          continue;
        SCOPED_TRACE(record.type + " " + record.text(record.type == "DIMSTYLE" ? 105 : 5));
        const QvSmartPtr<QvDbObject> object = loadedObjectOf(drawing, record);
        if (!object && (kSavedApart.count(name) || record.type == "DICTIONARYVAR"))
          continue;
        ASSERT_TRUE(object);
        kind.compare(object.get(), record);
        compared.insert(record.type);
      }
    }
    EXPECT_TRUE(compared.count("DIMSTYLE") && compared.count("MLINESTYLE"));
    if (name == "example_2000")
      EXPECT_EQ(compared.size(), std::size(kComparedRecords));
  });
}


// The tables whose records' flags the twins give, with the database's table ids.
const struct
{
  const char* type;
  QvDbObjectId QvDbDatabaseImpl::*table;
} kFlaggedTables[] = {
    {"LAYER", &QvDbDatabaseImpl::layerTableId}, {"LTYPE", &QvDbDatabaseImpl::linetypeTableId},
    {"STYLE", &QvDbDatabaseImpl::textStyleTableId}, {"VIEW", &QvDbDatabaseImpl::viewTableId},
    {"UCS", &QvDbDatabaseImpl::ucsTableId}, {"VPORT", &QvDbDatabaseImpl::viewportTableId},
    {"APPID", &QvDbDatabaseImpl::regAppTableId}, {"DIMSTYLE", &QvDbDatabaseImpl::dimStyleTableId},
};

// The records' flags (group 70) by name in capitals, the first record of a name; the
// referenced bit (64) is left out, as DXF writers leave it.
std::map<std::string, int> loadedFlags(const QvDbObjectId& tableId)
{
  std::map<std::string, int> flags;
  const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : table->recordIds()) {
    const QvSmartPtr<QvDbSymbolTableRecord> record(id.fetchObject(kForRead));
    if (record)
      flags.emplace(upper(record->recordImpl()->getName().toUtf8()), record->recordImpl()->flagsByte() & ~64);
  }
  return flags;
}

TEST_F(DwgTwinTest, RecordFlagsEqualTheTwins)
{
  forEachTwin([&](const std::string& name, const DxfTwin& twin, QvDbDatabase* drawing) {
    int compared = 0;
    for (const auto& table : kFlaggedTables) {
      SCOPED_TRACE(table.type);
      const std::map<std::string, int> loaded = loadedFlags(drawing->databaseImpl()->*table.table);
      std::set<std::string> seen;
      for (const DxfTwinRecord& record : twin.records) {
        std::string recordName = upper(record.text(2));
        if (record.section != "TABLES" || record.type != table.type || !seen.insert(recordName).second)
          continue;
        // Files of 2004 and older keep the light layer frozen and locked without its star;
        // it is thawed, unlocked and starred again.
        int unfiled = 64;
        if (std::string(table.type) == "LAYER" && recordName == "ADSK_SYSTEM_LIGHTS") {
          recordName = "*" + recordName;
          unfiled |= kLayerFrozen | kLayerLocked;
        }
        const auto found = loaded.find(recordName);
        // Twins saved apart cut long application names.
        if (found == loaded.end() && kSavedApart.count(name))
          continue;
        ASSERT_NE(found, loaded.end()) << recordName;
        EXPECT_EQ(found->second, record.find(70)->getInt32() & ~unfiled) << recordName;
        ++compared;
      }
    }
    EXPECT_GT(compared, 8);
  });
}


// The DXF names of the classes built so far, whose objects the counts compare.
std::set<std::string> builtDxfNames()
{
  std::set<std::string> names;
  for (auto it = classDictionary()->makeIterator(); !it->atEnd(); it->advance()) {
    const QvSmartPtr<QvRxClass> descriptor(kQvNoCheck, it->currentObject().get());
    if (descriptor && descriptor->constructorRoutine() && !descriptor->dxfClassName().isEmpty())
      names.insert(upper(descriptor->dxfClassName().toUtf8()));
  }
  return names;
}

// Counts a drawing and its twin cannot share: the round-trip dictionaries and xrecords
// that each save writes its own way; the anonymous blocks of dimensions, which are
// erased on loading while the dimensions, stand-ins, do not name them; the VX table,
// which DXF does not carry.
const std::set<std::string> kUncountedTypes = {"DICTIONARY", "XRECORD", "BLOCK_RECORD", "VX_TABLE_RECORD"};

// The variables that a read of a 2000 drawing takes out of its variable dictionary.
const std::set<std::string> kHeaderTakenVariables = {"DBCSTATE",    "INTERSECTIONCOLOR", "INTERSECTIONDISPLAY",
                                                     "HALOGAP",     "OBSCOLOR",          "OBSLTYPE",
                                                     "PROJECTNAME", "SORTENTS",          "XCLIPFRAME"};

TEST_F(DwgTwinTest, ObjectCountsEqualTheTwins)
{
  const std::set<std::string> built = builtDxfNames();
  ASSERT_TRUE(built.count("LAYER") && built.count("MLINESTYLE"));
  forEachTwin([&](const std::string& name, const DxfTwin& twin, QvDbDatabase* drawing) {
    if (kSavedApart.count(name))
      return;
    std::map<std::string, std::uint32_t> expected;
    for (const DxfTwinRecord& record : twin.records)
      if (record.section != "HEADER" && record.section != "CLASSES" && built.count(record.type))
        ++expected[record.type];
    // The VX table, which files keep up to the 2000 format; their variables of later
    // releases are taken into the header and leave the variable dictionary.
    if (drawing->databaseImpl()->fileVersionRead() <= kDwgR2000) {
      ++expected["TABLE"];
      for (const DxfTwinRecord& record : twin.records)
        if (record.type == "DICTIONARY")
          for (const QvSmartPtr<QvResBuf>& item : record.items)
            if (item->restype() == 3 && kHeaderTakenVariables.count(item->getString().toUtf8()))
              --expected["DICTIONARYVAR"];
    }
    std::map<std::string, std::uint32_t> loaded;
    for (const QvDbClassCount& entry : objectCountsByClass(drawing)) {
      const std::string type = upper(entry.objectClass->dxfClassName().toUtf8());
      if (built.count(type))
        loaded[type] += entry.count;
    }
    for (const std::string& type : kUncountedTypes) {
      expected.erase(type);
      loaded.erase(type);
    }
    // DXF files of 2000 leave the drawing's sun out.
    if (drawing->databaseImpl()->fileVersionRead() <= kDwgR2000) {
      EXPECT_LE(loaded["SUN"], 1u) << name;
      loaded.erase("SUN");
      expected.erase("SUN");
    }
    EXPECT_EQ(loaded, expected);
  });
}


// A drawing's classes are those its file lists, in the file's order, which its twin's
// CLASSES section repeats. Objects added to a drawing note their classes there, but
// never the database module's fixed classes: a new drawing lists none of them.
TEST_F(DwgTwinTest, ClassesEqualTheFilesClasses)
{
  forEachTwin([&](const std::string& name, const DxfTwin& twin, QvDbDatabase* drawing) {
    if (kSavedApart.count(name))
      return;
    std::vector<std::string> expected;
    for (const DxfTwinRecord& record : twin.records)
      if (record.section == "CLASSES")
        expected.push_back(record.text(2));
    std::vector<std::string> loaded;
    const QvRxClassesDictionaryImpl& classes = drawing->databaseImpl()->classes();
    for (std::uint32_t i = 0; i < classes.count(); ++i) {
      // The 2007 twins' writer leaves out the classes its own release builds in.
      const std::string className = classes.nameAt(i).toUtf8();
      const bool builtInByWriter = className == "AcDbPlaceHolder" || className == "AcDbLayout";
      if (!(builtInByWriter && name.find("2007") != std::string::npos))
        loaded.push_back(className);
    }
    EXPECT_EQ(loaded, expected);
  });
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  const QvRxClassesDictionaryImpl& classes = drawing->databaseImpl()->classes();
  for (std::uint32_t i = 0; i < classes.count(); ++i) {
    const QvSmartPtr<QvRxClass> entry(kQvNoCheck, classes.itemAt(i).get());
    EXPECT_FALSE(databaseModule()->holds(entry.get())) << classes.nameAt(i).toUtf8();
  }
}


// A block's origin is the base point its twin's BLOCK gives (group 10).
TEST_F(DwgTwinTest, BlockOriginsEqualTheTwins)
{
  forEachTwin([&](const std::string& name, const DxfTwin& twin, QvDbDatabase* drawing) {
    const QvSmartPtr<QvDbSymbolTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
    int compared = 0;
    for (const DxfTwinRecord& record : twin.records) {
      if (record.type != "BLOCK" || record.text(2).empty() || record.text(2)[0] == '*')
        continue;
      const QvDbObjectId id = blocks->getAt(QvString::fromUtf8(record.text(2)));
      const QvSmartPtr<QvDbSymbolTableRecord> block(id.fetchObject(kForRead));
      if (!block && kSavedApart.count(name))
        continue;
      ASSERT_TRUE(block) << record.text(2);
      expectSame(Value{toVector(recordOriginPoint(block->recordImpl())), {}}, record.find(10), record.text(2));
      ++compared;
    }
    if (name == "example_2000")
      EXPECT_GT(compared, 1);
  });
}

}

namespace {

// R13 and R14 keep record names in capitals of at most 31 characters and file the full
// names for newer releases in the records' round-trip xrecords. The drawings saved again
// in the 2000 format give the names the records take back.
const struct
{
  const char* drawing;
  const char* newerTwin;
  int mixedCaseNames;
} kSavedAgain[] = {
    {"example_r13", "example_2000", 8},
    {"example_r14", "example_2000", 8},
    {"r14/Leader", "2000/Leader", 4},
};

// The loaded records of the tables by name in capitals; none keeps its long names.
std::map<std::string, std::string> loadedNamesByCapitals(QvDbDatabase* drawing, const QvDbObjectId& tableId)
{
  std::map<std::string, std::string> loaded;
  const QvSmartPtr<QvDbSymbolTable> records(tableId.openObjectOrThrow(kForRead));
  for (const QvDbObjectId& id : records->recordIds()) {
    const QvSmartPtr<QvDbSymbolTableRecord> record(id.fetchObject(kForRead));
    if (!record)
      continue;
    const std::string name = record->recordImpl()->getName().toUtf8();
    loaded.emplace(upper(name), name);
    const QvRoundTripXrecord kept(record.get());
    EXPECT_EQ(kept.findGroup(u"EXTNAMES"), kept.items().size()) << name;
  }
  return loaded;
}

TEST_F(DwgTwinTest, R14RecordsTakeBackTheirFullNames)
{
  for (const auto& sample : kSavedAgain) {
    SCOPED_TRACE(sample.drawing);
    const DxfTwin twin = readDxfTwin(sampleFile(std::string(sample.newerTwin) + ".dxf"));
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = readSample(std::string(sample.drawing) + ".dwg"); }), eOk);
    int renamed = 0;
    for (const auto& table : kFlaggedTables) {
      SCOPED_TRACE(table.type);
      const std::map<std::string, std::string> loaded =
          loadedNamesByCapitals(drawing.get(), drawing->databaseImpl()->*table.table);
      for (const DxfTwinRecord& record : twin.records) {
        if (record.section != "TABLES" || record.type != table.type)
          continue;
        const std::string name = record.text(2);
        const auto found = loaded.find(shortenedName(name));
        const auto full = loaded.find(upper(name));
        if (found == loaded.end() && full == loaded.end())
          continue;
        EXPECT_EQ((full != loaded.end() ? full : found)->second, name);
        renamed += name != upper(name);
      }
    }
    EXPECT_GE(renamed, sample.mixedCaseNames);
  }

  // A layer takes back that it does not plot, blocks their names.
  QvSmartPtr<QvDbDatabase> drawing;
  ASSERT_EQ(errorCodeOf([&] { drawing = readSample("example_r14.dwg"); }), eOk);
  const QvSmartPtr<QvDbSymbolTable> layers(drawing->databaseImpl()->layerTableId.openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbLayerTableRecord> defpoints(layers->getAt(u"Defpoints").fetchObject(kForRead));
  ASSERT_TRUE(defpoints);
  EXPECT_FALSE(defpoints->layerImpl()->plotFlag);
  const QvSmartPtr<QvDbSymbolTable> blocks(drawing->databaseImpl()->blockTableId.openObjectOrThrow(kForRead));
  EXPECT_FALSE(blocks->getAt(u"bloko").isNullId());
  EXPECT_EQ(recordNameFromId(modelSpaceRecordId(drawing.get())), QvString(u"*Model_Space"));
}

}
