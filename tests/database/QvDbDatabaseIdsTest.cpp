#include "DrawingTestSupport.h"
#include "QvTestSupport.h"

#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbFontTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "objects/styles/QvDbMlineStyle.h"

#include <gtest/gtest.h>

namespace {

using DatabaseIdsTest = DrawingTest;

void eraseObject(const QvDbObjectId& id)
{
  ASSERT_EQ(QvSmartPtr<QvDbObject>(id.openObjectOrThrow(kForWrite))->setErased(true), eOk);
}

// Erases the record the getter names, checks that the getter then finds none, adds a
// record of the same name and checks that the getter finds the new one.
template <class Record>
void expectLookedUpAgain(QvDbDatabase* database, QvDbObjectId (QvDbDatabase::*getter)() const,
                         const QvDbObjectId& tableId, const char16_t* name)
{
  SCOPED_TRACE(QvString(name).toUtf8());
  const QvDbObjectId old = (database->*getter)();
  ASSERT_FALSE(old.isNullId());
  eraseObject(old);
  EXPECT_TRUE((database->*getter)().isNullId());
  QvSmartPtr<Record> replacement = Record::makeObject();
  replacement->setName(name);
  const QvDbObjectId added = QvSmartPtr<QvDbSymbolTable>(tableId.openObjectOrThrow(kForWrite))->add(replacement.get());
  EXPECT_EQ((database->*getter)(), added);
  EXPECT_NE(added, old);
}

TEST_F(DatabaseIdsTest, CachedRecordsAreLookedUpAgainOnceErased)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  expectLookedUpAgain<QvDbLayerTableRecord>(database.get(), &QvDbDatabase::layerZeroId, database->layerTableId(),
                                            u"0");
  expectLookedUpAgain<QvDbLinetypeTableRecord>(database.get(), &QvDbDatabase::continuousLinetypeId,
                                               database->linetypeTableId(), u"Continuous");
  expectLookedUpAgain<QvDbRegAppTableRecord>(database.get(), &QvDbDatabase::regAppAcadId, database->regAppTableId(),
                                             u"ACAD");

  // The role linetypes come from the table's own ids, both at once.
  QvDbDatabaseImpl* data = database->databaseImpl();
  const QvSmartPtr<QvDbLinetypeTable> linetypes(database->linetypeTableId().openObjectOrThrow(kForRead));
  data->linetypeByLayerId = data->linetypeByBlockId = QvDbObjectId();
  EXPECT_EQ(database->byLayerLinetypeId(), linetypes->byLayerId());
  EXPECT_EQ(data->linetypeByBlockId, linetypes->byBlockId());
  data->linetypeByBlockId = QvDbObjectId();
  EXPECT_EQ(database->byBlockLinetypeId(), linetypes->byBlockId());
}

TEST_F(DatabaseIdsTest, ALiveCacheIsAnsweredWithoutAskingTheTable)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  const QvDbObjectId layerZero = database->layerZeroId();
  // A renamed layer "0" stays the cached one while it lives.
  QvSmartPtr<QvDbLayerTableRecord>(layerZero.openObjectOrThrow(kForWrite))->setName(u"Renamed");
  EXPECT_EQ(database->layerZeroId(), layerZero);
}

TEST_F(DatabaseIdsTest, TablesThatCannotBeOpenedOrAreOfAnotherClassFail)
{
  QvSmartPtr<QvDbDatabase> empty = makeDatabase(true);
  EXPECT_EQ(errorCodeOf([&] { empty->layerZeroId(); }), eNullObjectId);
  EXPECT_EQ(errorCodeOf([&] { empty->groupDictionaryId(); }), eNullObjectId);
  // The plot-style-name getter tolerates a missing named-objects dictionary.
  EXPECT_TRUE(empty->plotStyleNameDictionaryId().isNullId());

  QvSmartPtr<QvDbDatabase> database = newDrawing();
  QvDbDatabaseImpl* data = database->databaseImpl();
  database->layerZeroId();
  data->layerTableId = data->linetypeTableId;
  // A live cache is answered without opening the table.
  EXPECT_EQ(errorCodeOf([&] { database->layerZeroId(); }), eOk);
  data->layerZeroId = QvDbObjectId();
  EXPECT_EQ(errorCodeOf([&] { database->layerZeroId(); }), eNotThatKindOfClass);
  eraseObject(data->textStyleTableId);
  EXPECT_EQ(errorCodeOf([&] { database->firstTextStyleId(); }), eWasErased);
}

TEST_F(DatabaseIdsTest, MissingDictionariesAreMadeOnlyWhenAskedFor)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabaseWithTables();
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  const std::uint32_t entries = named->entryCount();
  using Getter = QvDbObjectId (QvDbDatabase::*)(bool) const;
  const struct
  {
    Getter getter;
    const char16_t* key;
  } dictionaries[] = {
      {&QvDbDatabase::layoutDictionaryId, u"ACAD_LAYOUT"},
      {&QvDbDatabase::plotSettingsDictionaryId, u"ACAD_PLOTSETTINGS"},
      {&QvDbDatabase::colorDictionaryId, u"ACAD_COLOR"},
      {&QvDbDatabase::materialDictionaryId, u"ACAD_MATERIAL"},
      {&QvDbDatabase::visualStyleDictionaryId, u"ACAD_VISUALSTYLE"},
      {&QvDbDatabase::tableStyleDictionaryId, u"ACAD_TABLESTYLE"},
      {&QvDbDatabase::mlineStyleDictionaryId, u"ACAD_MLINESTYLE"},
      {&QvDbDatabase::plotStyleNameDictionaryId, u"ACAD_PLOTSTYLENAME"},
  };
  for (const auto& dictionary : dictionaries)
    EXPECT_TRUE((database.get()->*dictionary.getter)(false).isNullId());
  EXPECT_TRUE(database->byLayerMaterialId().isNullId());
  EXPECT_TRUE(database->globalMaterialId().isNullId());
  EXPECT_TRUE(database->sectionManagerId().isNullId());
  EXPECT_EQ(named->entryCount(), entries);

  for (const auto& dictionary : dictionaries) {
    SCOPED_TRACE(QvString(dictionary.key).toUtf8());
    const QvDbObjectId made = (database.get()->*dictionary.getter)(true);
    ASSERT_FALSE(made.isNullId());
    EXPECT_EQ(named->findEntryId(dictionary.key), made);
    EXPECT_EQ((database.get()->*dictionary.getter)(true), made);
  }
  EXPECT_EQ(named->entryCount(), entries + std::size(dictionaries));
  EXPECT_EQ(database->groupDictionaryId(false), named->findEntryId(u"ACAD_GROUP"));

  const QvSmartPtr<QvDbDictionary> mlineStyles(database->mlineStyleDictionaryId().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbMlineStyle> standard(mlineStyles->openEntry(u"Standard", kForRead));
  EXPECT_EQ(standard->elementCount(), 2);
  EXPECT_EQ(standard->elementAt(0).linetypeId, database->byLayerLinetypeId());
  const QvSmartPtr<QvDbDictionaryWithDefault> plotStyles(
      database->plotStyleNameDictionaryId().openObjectOrThrow(kForRead));
  EXPECT_EQ(plotStyles->defaultEntryId(), plotStyles->findEntryId(u"Normal"));
  EXPECT_TRUE(QvDbPlaceHolder::cast(plotStyles->openEntry(u"Normal", kForRead).get()));
}

TEST_F(DatabaseIdsTest, MaterialsComeFromTheMaterialDictionaryAllThreeAtOnce)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  QvSmartPtr<QvDbDictionary> materials(database->materialDictionaryId().openObjectOrThrow(kForWrite));
  QvDbObjectId made[3];
  const char16_t* names[] = {u"ByLayer", u"ByBlock", u"Global"};
  for (int i = 0; i < 3; ++i)
    made[i] = materials->putEntry(names[i], QvDbPlaceHolder::makeObject().get());
  materials = nullptr;
  EXPECT_EQ(database->byBlockMaterialId(), made[1]);
  EXPECT_EQ(database->databaseImpl()->materialByLayerId, made[0]);
  EXPECT_EQ(database->databaseImpl()->materialGlobalId, made[2]);
  EXPECT_EQ(database->byLayerMaterialId(), made[0]);
  EXPECT_EQ(database->globalMaterialId(), made[2]);
}

TEST_F(DatabaseIdsTest, LookupsAndAdditionsOfStandardRecords)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  EXPECT_TRUE(database->registerApplicationName(u"QVTEST"));
  EXPECT_FALSE(database->registerApplicationName(u"qvtest"));
  EXPECT_FALSE(database->registerApplicationName(u"ACAD"));

  // The first text style in table order, which a rename does not move.
  QvSmartPtr<QvDbTextStyleTableRecord> zeta = QvDbTextStyleTableRecord::makeObject();
  zeta->setName(u"Zeta");
  QvSmartPtr<QvDbTextStyleTable>(database->textStyleTableId().openObjectOrThrow(kForWrite))->add(zeta.get());
  const QvDbObjectId standard = database->currentTEXTSTYLE();
  QvSmartPtr<QvDbTextStyleTableRecord>(standard.openObjectOrThrow(kForWrite))->setName(u"Zzz");
  EXPECT_EQ(database->firstTextStyleId(), standard);
  eraseObject(standard);
  EXPECT_EQ(database->firstTextStyleId(), zeta->objectImpl()->objectId());
  EXPECT_EQ(database->firstDimStyleId(), database->currentDIMSTYLE());

  const std::uint32_t objects = database->approximateObjectCount();
  EXPECT_TRUE(database->defpointsLayerId(false).isNullId());
  EXPECT_EQ(database->approximateObjectCount(), objects);
  const QvDbObjectId defpoints = database->defpointsLayerId(true);
  ASSERT_FALSE(defpoints.isNullId());
  EXPECT_EQ(QvSmartPtr<QvDbLayerTableRecord>(defpoints.openObjectOrThrow(kForRead))->getName(),
            QvString(u"Defpoints"));
  EXPECT_EQ(database->defpointsLayerId(false), defpoints);
  EXPECT_EQ(database->defpointsLayerId(true), defpoints);
}

TEST_F(DatabaseIdsTest, TheFontTableIsMadeOnceWhenMissing)
{
  QvSmartPtr<QvDbDatabase> database = makeDatabase(true);
  QvDbObjectId first;
  {
    QvSmartPtr<QvDbFontTable> table = database->fontTable();
    first = table->objectImpl()->objectId();
    EXPECT_TRUE(table->canWrite());
  }
  EXPECT_EQ(database->databaseImpl()->fontTableId, first);
  EXPECT_EQ(database->fontTable()->objectImpl()->objectId(), first);
}

// The "*U" block is made once and kept while it lives; an erased one is replaced.
TEST_F(DatabaseIdsTest, TheAnonymousBlockIsMadeAgainOnlyAfterItIsErased)
{
  QvSmartPtr<QvDbDatabase> database = newDrawing();
  const QvDbObjectId first = database->anonymousBlockId();
  ASSERT_FALSE(first.isNullId());
  {
    const QvSmartPtr<QvDbBlockTableRecord> block(first.openObjectOrThrow(kForRead));
    EXPECT_EQ(block->objectImpl()->ownerId(), database->blockTableId());
    EXPECT_EQ(block->getName().firstChars(2), QvString(u"*U"));
  }
  EXPECT_EQ(database->anonymousBlockId(), first);
  eraseObject(first);
  const QvDbObjectId second = database->anonymousBlockId();
  EXPECT_FALSE(second.isNullId());
  EXPECT_NE(second, first);
  EXPECT_FALSE(second.wasErased());
}

}
