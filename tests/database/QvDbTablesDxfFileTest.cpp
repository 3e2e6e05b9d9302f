#include "database/core/QvDbFilerController.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "DxfGroupsSupport.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "FilingTestSupport.h"
#include "QvTestSupport.h"
#include "runtime/QvMemoryStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

// The data files are the TABLES section of the sample drawings example_2000.dxf and
// example_r12.dxf, their BLOCK and ENDBLK records and (for 2000) their DICTIONARY
// objects, under a header that keeps only $ACADVER. The expected values come from a
// reading of the group lines that is independent of the filers.

namespace {

std::string fileBytes(const char* name)
{
  std::ifstream file(testDataFile(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class QvDbTablesDxfFileTest : public FilingTest
{
protected:
  void TearDown() override
  {
    if (database)
      database->databaseImpl()->setFilerController(nullptr);
    filer = nullptr;
    controller = nullptr;
    database = nullptr;
    FilingTest::TearDown();
  }

  // Opens the file through a text filer over an empty database of the file's version.
  void openFile(const char* name, int version)
  {
    openBytes(fileBytes(name), version);
    file = recordsOf(bytes);
  }
  // Opens the text through a text filer, without reading its records for the tests.
  void openBytes(std::string text, int version)
  {
    bytes = std::move(text);
    database = makeDatabase(true);
    database->databaseImpl()->undoFilerToRecord();
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
    stream->toStart();
    controller = QvRxObjectImpl<QvDbFilerController>::createObject();
    controller->setStream(stream.get());
    controller->setFileVersion(version, 0);
    controller->setDatabase(database.get());
    // While the controller is attached the database is being read: blocks make no
    // markers of their own on close.
    database->databaseImpl()->setFilerController(controller.get());
    filer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    filer->setController(controller.get());
  }

  // The value of the next group 0, the groups before it passed over.
  std::string nextObjectType()
  {
    while (filer->nextCode() != 0) {
    }
    return filer->readString().toUtf8();
  }
  void skipSectionHeaderTo(const std::string& section)
  {
    while (nextObjectType() != "SECTION" || (filer->nextCode(), filer->readString().toUtf8()) != section) {
    }
  }
  // The handle of the object whose group 0 was just read: its group 5, or the next one.
  QvDbHandleValue objectHandle()
  {
    const int code = filer->nextCode();
    const QvDbHandleValue handle = code == 5 ? filer->readHandle() : database->handseed();
    filer->pushBackItem();
    return handle;
  }
  // Every object of the classes built here joins the database under its handle before
  // anything is read, as a loader places the objects that references name ahead.
  void placeObjects(const std::map<std::string, QvSmartPtr<QvDbObject> (*)()>& factories)
  {
    for (const FileRecord& record : file) {
      const std::string kind = record.type == "TABLE" ? "TABLE " + record.text(2) : record.type;
      const auto made = factories.find(kind);
      if (made == factories.end() || !record.find(5))
        continue;
      QvSmartPtr<QvDbObject> object = made->second();
      database->addObject(object.get(), QvDbObjectId(), QvDbHandleValue::fromText(wide(record.text(5)).text()));
    }
  }
  // Reads the object of the next group 5 (a new one of the class when the file has no
  // handles) and leaves it open for write.
  template <class T>
  QvSmartPtr<T> readObject(QvSmartPtr<QvDbObject> (*make)())
  {
    const QvDbObjectId placed = database->idFromHandle(objectHandle());
    QvSmartPtr<T> object;
    if (placed.isNullId()) {
      object = QvSmartPtr<T>(make().get());
      database->addObject(object.get());
    }
    else {
      object = QvSmartPtr<T>(placed.openObjectOrThrow(kForWrite));
    }
    EXPECT_EQ(object->readDxf(filer.get()), eOk);
    return object;
  }

  // Reads the TABLES section: each table, and each record of the kinds built here, added
  // to its table. Answers the records read, in file order, with their file records.
  std::vector<std::pair<QvDbObjectId, const FileRecord*>> readTables()
  {
    placeObjects(objectFactories());
    QvDbDatabaseImpl* data = database->databaseImpl();
    const std::map<std::string, QvDbObjectId*> tableIds = {
        {"VPORT", &data->viewportTableId}, {"LTYPE", &data->linetypeTableId}, {"LAYER", &data->layerTableId},
        {"STYLE", &data->textStyleTableId}, {"VIEW", &data->viewTableId},    {"UCS", &data->ucsTableId},
        {"APPID", &data->regAppTableId},    {"BLOCK_RECORD", &data->blockTableId},
        {"DIMSTYLE", &data->dimStyleTableId},
    };

    std::vector<std::pair<QvDbObjectId, const FileRecord*>> read;
    auto fileRecord = file.begin();
    auto advanceTo = [&](const std::string& type) {
      while (fileRecord != file.end() && fileRecord->type != type)
        ++fileRecord;
    };
    skipSectionHeaderTo("TABLES");
    advanceTo("TABLE");
    QvDbObjectId tableId;
    for (std::string type = nextObjectType(); type != "ENDSEC"; type = nextObjectType()) {
      advanceTo(type);
      const FileRecord* current = &*fileRecord++;
      if (type == "TABLE") {
        filer->nextCode();
        const std::string name = filer->readString().toUtf8();
        const auto made = objectFactories().find("TABLE " + name);
        tableId = QvDbObjectId();
        if (made == objectFactories().end())
          continue;
        QvSmartPtr<QvDbSymbolTable> table = readObject<QvDbSymbolTable>(made->second);
        tableId = *tableIds.at(name) = table->selfId();
        continue;
      }
      const auto made = objectFactories().find(type);
      if (made == objectFactories().end() || tableId.isNullId())
        continue;
      QvSmartPtr<QvDbSymbolTableRecord> record = readObject<QvDbSymbolTableRecord>(made->second);
      open<QvDbSymbolTable>(tableId, kForWrite)->add(record.get());
      read.emplace_back(record->selfId(), current);
    }
    return read;
  }

  // Reads every object of the kinds built here into a new object of its class, until
  // the end of the file or the first error thrown: that error's code, else eOk. Blocks
  // are passed over: they need the block records placed, which this reading does not do.
  int readEveryObject()
  {
    return errorCodeOf([&] {
      for (std::string type = nextObjectType(); type != "EOF"; type = nextObjectType()) {
        const auto made = objectFactories().find(type);
        if (made == objectFactories().end() || type == "BLOCK" || type == "ENDBLK")
          continue;
        QvSmartPtr<QvDbObject> object = made->second();
        database->addObject(object.get());
        object->readDxf(filer.get());
      }
    });
  }

  using Factory = QvSmartPtr<QvDbObject> (*)();
  template <class T>
  static QvSmartPtr<QvDbObject> make()
  {
    return T::makeObject();
  }
  static const std::map<std::string, Factory>& objectFactories()
  {
    static const std::map<std::string, Factory> factories = {
        {"TABLE VPORT", &make<QvDbViewportTable>},
        {"TABLE LTYPE", &make<QvDbLinetypeTable>},
        {"TABLE LAYER", &make<QvDbLayerTable>},
        {"TABLE STYLE", &make<QvDbTextStyleTable>},
        {"TABLE VIEW", &make<QvDbViewTable>},
        {"TABLE UCS", &make<QvDbUCSTable>},
        {"TABLE APPID", &make<QvDbRegAppTable>},
        {"TABLE BLOCK_RECORD", &make<QvDbBlockTable>},
        {"TABLE DIMSTYLE", &make<QvDbDimStyleTable>},
        {"VPORT", &make<QvDbViewportTableRecord>},
        {"LTYPE", &make<QvDbLinetypeTableRecord>},
        {"LAYER", &make<QvDbLayerTableRecord>},
        {"STYLE", &make<QvDbTextStyleTableRecord>},
        {"VIEW", &make<QvDbViewTableRecord>},
        {"UCS", &make<QvDbUCSTableRecord>},
        {"APPID", &make<QvDbRegAppTableRecord>},
        {"BLOCK_RECORD", &make<QvDbBlockTableRecord>},
        {"DIMSTYLE", &make<QvDbDimStyleTableRecord>},
        {"BLOCK", &make<QvDbBlockBegin>},
        {"ENDBLK", &make<QvDbBlockEnd>},
        {"DICTIONARY", &make<QvDbDictionary>},
    };
    return factories;
  }

  std::string bytes;
  std::vector<FileRecord> file;
  QvSmartPtr<QvDbDatabase> database;
  QvSmartPtr<QvDbFilerController> controller;
  QvSmartPtr<QvDbAsciiDxfFilerImpl> filer;
};

// Compares a record with the groups of its file record.
void expectRecordAsFiled(const QvDbObjectId& id, const FileRecord& expected)
{
  QvSmartPtr<QvDbSymbolTableRecord> record(id.openObjectOrThrow(kForRead));
  const std::string context = expected.type + " " + expected.text(2);
  EXPECT_EQ(record->getName(), wide(expected.text(2))) << context;
  if (expected.type != "BLOCK_RECORD") {
    EXPECT_EQ(record->recordImpl()->flagsByte() & ~kRecordReferenced, expected.integer(70)) << context;
  }

  if (const QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::cast(record.get())) {
    EXPECT_EQ(layer->colorIndex(), std::abs(expected.integer(62))) << context;
    EXPECT_EQ(layer->isOff(), expected.integer(62) < 0) << context;
    EXPECT_TRUE(namesEqualNoCase(recordNameFromId(layer->linetypeObjectId()), wide(expected.text(6)).text())) << context;
    if (expected.find(370)) {
      EXPECT_EQ(layer->lineWeight(), expected.integer(370)) << context;
    }
    // "Defpoints" never plots, whatever the file says.
    const bool plots = !expected.find(290) || expected.integer(290) != 0;
    EXPECT_EQ(layer->isPlottable(), plots && !namesEqualNoCase(wide(expected.text(2)), u"Defpoints")) << context;
  }
  else if (const QvSmartPtr<QvDbLinetypeTableRecord> linetype = QvDbLinetypeTableRecord::cast(record.get())) {
    EXPECT_EQ(linetype->description(), wide(expected.text(3))) << context;
    EXPECT_EQ(linetype->numDashes(), expected.integer(73)) << context;
    EXPECT_TRUE(near(linetype->patternLength(), expected.real(40))) << context;
    const auto lengths = expected.all(49);
    for (std::size_t i = 0; i < lengths.size() && int(i) < linetype->numDashes(); ++i)
      EXPECT_TRUE(near(linetype->dashLengthAt(int(i)), std::stod(lengths[i]->value))) << context;
  }
  else if (const QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::cast(record.get())) {
    EXPECT_TRUE(near(style->textSize(), expected.real(40))) << context;
    EXPECT_TRUE(near(style->xScale(), expected.real(41))) << context;
    EXPECT_TRUE(near(style->obliquingAngle(), expected.real(50) * M_PI / 180.0)) << context;
    EXPECT_EQ(style->isBackwards(), (expected.integer(71) & 2) != 0) << context;
    EXPECT_TRUE(near(style->priorSize(), expected.real(42))) << context;
    EXPECT_EQ(style->fontFileName(), wide(expected.text(3))) << context;
    EXPECT_EQ(style->bigFontFileName(), wide(expected.text(4))) << context;
    EXPECT_EQ(style->holdsShapeFile(), (expected.integer(70) & 1) != 0) << context;
  }
  else if (const QvSmartPtr<QvDbViewportTableRecord> vport = QvDbViewportTableRecord::cast(record.get())) {
    EXPECT_TRUE(near(vport->screenUpperRight().x, expected.real(11))) << context;
    EXPECT_TRUE(near(vport->viewCenter().x, expected.real(12))) << context;
    EXPECT_TRUE(near(vport->viewCenter().y, expected.real(22))) << context;
    EXPECT_TRUE(near(vport->viewHeight(), expected.real(40))) << context;
    EXPECT_TRUE(near(vport->viewWidth(), expected.real(41) * expected.real(40))) << context;
    EXPECT_TRUE(near(vport->cameraLens(), expected.real(42))) << context;
    EXPECT_EQ(vport->vportImpl()->viewModeFlags, expected.integer(71) ^ 16) << context;
    EXPECT_EQ(vport->circleSides(), expected.integer(72)) << context;
    EXPECT_EQ(vport->fastZoom(), expected.integer(73) != 0) << context;
    EXPECT_EQ(vport->vportImpl()->ucsIconFlags, expected.integer(74)) << context;
    EXPECT_EQ(vport->snapActive(), expected.integer(75) != 0) << context;
    EXPECT_EQ(vport->gridShown(), expected.integer(76) != 0) << context;
    EXPECT_TRUE(near(vport->gridSpacing().x, expected.real(15))) << context;
  }
  else if (const QvSmartPtr<QvDbDimStyleTableRecord> dimStyle = QvDbDimStyleTableRecord::cast(record.get())) {
    // A variable a file leaves out holds its imperial default.
    const QvDimensionInfo& dims = dimStyle->dimensionVariables();
    const QvDimensionInfo imperial;
    const auto expectedReal = [&](int code, double QvDimensionInfo::*field) {
      return expected.find(code) ? expected.real(code) : imperial.*field;
    };
    for (const auto& [code, field] : {std::pair{40, &QvDimensionInfo::DIMSCALE}, {41, &QvDimensionInfo::DIMASZ},
                                      {42, &QvDimensionInfo::DIMEXO}, {43, &QvDimensionInfo::DIMDLI},
                                      {140, &QvDimensionInfo::DIMTXT}, {143, &QvDimensionInfo::DIMALTF},
                                      {147, &QvDimensionInfo::DIMGAP}})
      EXPECT_TRUE(near(dims.*field, expectedReal(code, field))) << context << " " << code;
    const auto integers = [](const QvDimensionInfo& d) {
      return std::vector<int>{d.DIMTIH, d.DIMTAD, d.DIMZIN, d.DIMALTD, d.DIMTOFL, d.DIMDEC, d.DIMDSEP, d.DIMTOLJ, d.DIMTZIN};
    };
    const int integerCodes[] = {73, 77, 78, 171, 172, 271, 278, 283, 284};
    for (std::size_t i = 0; i < std::size(integerCodes); ++i) {
      const int code = integerCodes[i];
      EXPECT_EQ(integers(dims)[i], expected.find(code) ? expected.integer(code) : integers(imperial)[i])
          << context << " " << code;
    }
    if (expected.find(340)) {
      EXPECT_EQ(dims.DIMTXSTY.handleOf().toText(), wide(expected.text(340))) << context;
    }
  }
  else if (const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(record.get())) {
    if (expected.find(340)) {
      EXPECT_EQ(block->linkedLayoutId().handleOf().toText(), wide(expected.text(340))) << context;
    }
  }
}

}

TEST_F(QvDbTablesDxfFileTest, TablesOf2000ReadAsTheFileHoldsThem)
{
  openFile("example_2000_tables.dxf", kDwgR2000);
  const auto read = readTables();
  std::map<std::string, int> counts;
  for (const auto& [id, expected] : read) {
    ++counts[expected->type];
    expectRecordAsFiled(id, *expected);
  }
  EXPECT_EQ(counts["LAYER"], 5);
  EXPECT_EQ(counts["LTYPE"], 3);
  EXPECT_EQ(counts["BLOCK_RECORD"], 16);
  EXPECT_EQ(counts["APPID"], 9);
  EXPECT_EQ(counts["DIMSTYLE"], 1);

  // The names are found whatever their letter case, and the special records are kept apart.
  QvDbDatabaseImpl* data = database->databaseImpl();
  QvSmartPtr<QvDbBlockTable> blocks = open<QvDbBlockTable>(data->blockTableId, kForRead);
  EXPECT_EQ(recordNameFromId(blocks->modelSpaceId()), QvString(kModelSpaceName));
  EXPECT_EQ(recordNameFromId(blocks->paperSpaceId()), QvString(kPaperSpaceName));
  EXPECT_EQ(recordNameFromId(open<QvDbLinetypeTable>(data->linetypeTableId, kForRead)->byLayerId()), QvString(u"ByLayer"));
  for (const auto& [id, expected] : read) {
    QvString upper = wide(expected->text(2));
    upper.toUpperInPlace();
    const QvDbObjectId tableId = QvSmartPtr<QvDbObject>(id.openObjectOrThrow(kForRead))->ownerIdChecked();
    if (expected->type != "VPORT") {
      EXPECT_EQ(open<QvDbSymbolTable>(tableId, kForRead)->getAt(upper), id) << expected->text(2);
    }
  }
  EXPECT_FALSE(open<QvDbViewportTable>(data->viewportTableId, kForRead)->findActiveRecordId().isNullId());
}

TEST_F(QvDbTablesDxfFileTest, BlocksOf2000FindTheirRecordsAndCarryTheirHeader)
{
  openFile("example_2000_tables.dxf", kDwgR2000);
  readTables();
  skipSectionHeaderTo("BLOCKS");
  int blocks = 0;
  for (auto expectedAt = file.begin(); expectedAt != file.end(); ++expectedAt) {
    const FileRecord& expected = *expectedAt;
    if (expected.type != "BLOCK")
      continue;
    ++blocks;
    const std::string type = nextObjectType();
    ASSERT_EQ(type, "BLOCK");
    QvSmartPtr<QvDbBlockBegin> begin = readObject<QvDbBlockBegin>(&make<QvDbBlockBegin>);
    QvSmartPtr<QvDbBlockTableRecord> record(begin->ownerIdChecked().openObjectOrThrow(kForRead));
    const std::string context = expected.text(2);
    EXPECT_EQ(record->getName(), wide(expected.text(2))) << context;
    // "Has attribute definitions" follows the entities appended, not the BLOCK.
    EXPECT_EQ(record->recordImpl()->flagsByte() & 0x1D, expected.integer(70) & 0x1D) << context;
    EXPECT_TRUE(near(record->origin().x, expected.real(10)) && near(record->origin().y, expected.real(20)) &&
                near(record->origin().z, expected.real(30)))
        << context;
    EXPECT_EQ(record->xrefPathName(), wide(expected.text(1))) << context;
    EXPECT_EQ(begin->selfId().handleOf().toText(), wide(expected.text(5))) << context;
    ASSERT_EQ(nextObjectType(), "ENDBLK");
    QvSmartPtr<QvDbBlockEnd> end = readObject<QvDbBlockEnd>(&make<QvDbBlockEnd>);
    // The block record that group 330 names owns the end, also where group 67 flags a
    // paper layout's block.
    ASSERT_NE(expectedAt + 1, file.end()) << context;
    const FileRecord& endRecord = *(expectedAt + 1);
    ASSERT_EQ(endRecord.type, "ENDBLK") << context;
    EXPECT_EQ(end->ownerIdChecked().handleOf().toText(), wide(endRecord.text(330))) << context;
    EXPECT_EQ(end->ownerIdChecked(), begin->ownerIdChecked()) << context;
  }
  EXPECT_EQ(blocks, 16);
  EXPECT_EQ(nextObjectType(), "ENDSEC");
}

TEST_F(QvDbTablesDxfFileTest, DictionariesOf2000KeepTheirEntriesInFileOrder)
{
  openFile("example_2000_tables.dxf", kDwgR2000);
  readTables();
  skipSectionHeaderTo("OBJECTS");
  int dictionaries = 0;
  for (const FileRecord& expected : file) {
    if (expected.type != "DICTIONARY")
      continue;
    ++dictionaries;
    ASSERT_EQ(nextObjectType(), "DICTIONARY");
    QvSmartPtr<QvDbDictionary> dictionary = readObject<QvDbDictionary>(&make<QvDbDictionary>);
    const auto names = expected.all(3);
    std::vector<const Group*> ids;
    for (const Group& group : expected.groups) {
      if (group.code == 350 || group.code == 360)
        ids.push_back(&group);
    }
    const std::string context = expected.text(5);
    ASSERT_EQ(dictionary->entries().length(), names.size()) << context;
    EXPECT_EQ(dictionary->treatsAsHard(), expected.integer(280) != 0) << context;
    if (expected.find(281)) {
      EXPECT_EQ(dictionary->cloningMergeStyle(), expected.integer(281)) << context;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      const QvDbDictItem& item = dictionary->entries()[std::uint32_t(i)];
      EXPECT_EQ(item.name, wide(names[i]->value)) << context;
      EXPECT_EQ(item.id.handleOf().toText(), wide(ids[i]->value)) << context;
      QvString lower = item.name;
      lower.toLowerInPlace();
      EXPECT_EQ(dictionary->findEntryId(lower), item.id) << context;
    }
  }
  EXPECT_EQ(dictionaries, 72);
}

TEST_F(QvDbTablesDxfFileTest, TablesAndBlocksOfR12ReadAsTheFileHoldsThem)
{
  openFile("example_r12_tables.dxf", kDwgR12);
  const auto read = readTables();
  for (const auto& [id, expected] : read)
    expectRecordAsFiled(id, *expected);
  EXPECT_GE(read.size(), 5u);

  // An R12 file has no block records: each BLOCK makes its own.
  QvDbDatabaseImpl* data = database->databaseImpl();
  data->blockTableId = database->addObject(QvDbBlockTable::makeObject().get());
  skipSectionHeaderTo("BLOCKS");
  int blocks = 0;
  for (const FileRecord& expected : file) {
    if (expected.type != "BLOCK")
      continue;
    ++blocks;
    ASSERT_EQ(nextObjectType(), "BLOCK");
    QvSmartPtr<QvDbBlockBegin> begin = QvDbBlockBegin::makeObject();
    database->addObject(begin.get());
    ASSERT_EQ(begin->readDxf(filer.get()), eOk) << expected.text(2);
    QvSmartPtr<QvDbBlockTableRecord> record(begin->ownerIdChecked().openObjectOrThrow(kForRead));
    EXPECT_EQ(record->getName(), wide(expected.text(2)));
    // R12 blocks take every flag but "has attribute definitions", which the entities decide.
    EXPECT_EQ(record->recordImpl()->flagsByte() & 0x7D, expected.integer(70) & 0x7D) << expected.text(2);
    EXPECT_TRUE(near(record->origin().x, expected.real(10)) && near(record->origin().y, expected.real(20)));
    ASSERT_EQ(nextObjectType(), "ENDBLK");
  }
  EXPECT_EQ(blocks, 40);
  QvSmartPtr<QvDbBlockTable> table = open<QvDbBlockTable>(data->blockTableId, kForRead);
  EXPECT_EQ(recordNameFromId(table->modelSpaceId()), QvString(u"$MODEL_SPACE"));
  EXPECT_EQ(recordNameFromId(table->paperSpaceId()), QvString(u"$PAPER_SPACE"));
}

// Damaged files (characters changed into digits, signs, blanks and line ends; files cut
// short) end in the reader's errors or read through, within the data: the whole file
// reads through, a file cut short ends in eEndOfFile.
TEST_F(QvDbTablesDxfFileTest, DamagedFilesFailCleanly)
{
  const std::string original = fileBytes("example_2000_tables.dxf");
  const auto readBytes = [this](const std::string& bytes) {
    openBytes(bytes, kDwgR2000);
    const int result = readEveryObject();
    TearDown();
    SetUp();
    return result;
  };
  EXPECT_EQ(readBytes(original), eOk);
  static const char kDamage[] = "0123456789-.eE \n";
  const std::set<int> kDamageErrors = {eOk, eEndOfFile, eInvalidGroupCode, eOutOfRange};
  std::uint32_t seed = 2026;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int round = 0; round < 60; ++round) {
    std::string damaged = original;
    for (int change = 0; change < 6; ++change)
      damaged[next() % damaged.size()] = kDamage[next() % (sizeof kDamage - 1)];
    if (round % 3 == 0)
      damaged.resize(next() % damaged.size());
    EXPECT_EQ(kDamageErrors.count(readBytes(damaged)), 1u) << round;
  }
  // Cut before its last group, "0" and "EOF".
  for (int round = 0; round < 8; ++round) {
    const std::size_t size = next() % (original.size() - 10);
    EXPECT_EQ(readBytes(original.substr(0, size)), eEndOfFile) << size;
  }
}
