#include "database/core/QvDbPropertyUtils.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "FilingTestSupport.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The DWG form's linetype indexes of ByBlock and ByLayer.
constexpr std::uint16_t kByBlockIndex = 32766;
constexpr std::uint16_t kByLayerIndex = 32767;

using QvDbLinetypeTableTest = FilingTest;

// Fills a table's record list with new ids until it holds the given number.
void fillRecordList(QvDbDatabase* database, QvDbSymbolTable* table, std::uint32_t length)
{
  for (std::uint64_t handle = 0x10000; table->tableImpl()->items().length() < length; ++handle)
    table->tableImpl()->appendRecord(database->idFromHandle(QvDbHandleValue(handle), true));
}

}

TEST_F(QvDbLinetypeTableTest, EveryRecordHasAnIndexThatLeadsBackToIt)
{
  const QvSmartPtr<QvDbDatabase> database = makeFilingDatabase();
  QvSmartPtr<QvDbLinetypeTable> table = open<QvDbLinetypeTable>(database->databaseImpl()->linetypeTableId, kForRead);
  QvSmartPtr<QvDbLinetypeTable> copy = copyThroughFiler(table.get());
  for (const QvDbLinetypeTable* each : {table.get(), copy.get()}) {
    ASSERT_EQ(each->recordIds().length(), 4u);
    for (const QvDbObjectId& id : each->recordIds())
      EXPECT_EQ(each->recordIdAt(each->indexOfRecord(id)), id) << recordNameFromId(id).toUtf8();
    EXPECT_EQ(each->indexOfRecord(table->byBlockId()), kByBlockIndex);
    EXPECT_EQ(each->indexOfRecord(table->byLayerId()), kByLayerIndex);
    EXPECT_EQ(each->indexOfRecord(table->getAt(u"Continuous")), 0);
    EXPECT_EQ(each->indexOfRecord(table->getAt(u"Dashed")), 1);
    EXPECT_EQ(errorCodeOf([&] { each->recordIdAt(2); }), eInvalidIndex);
    EXPECT_EQ(errorCodeOf([&] { each->indexOfRecord(each->selfId()); }), eInvalidKey);
  }

  // The property helpers name records by the same indexes.
  const QvDbObjectId fallback = table->getAt(u"Continuous");
  EXPECT_EQ(linetypeIdAt(database.get(), kByLayerIndex, fallback), table->byLayerId());
  EXPECT_EQ(linetypeIdAt(database.get(), 2, fallback), fallback);
  EXPECT_EQ(linetypeIndexOf(database.get(), table->byBlockId()), std::int16_t(kByBlockIndex));
}

TEST_F(QvDbLinetypeTableTest, AnIndexNamesOneRecordOnly)
{
  const QvSmartPtr<QvDbDatabase> database = makeFilingDatabase();
  QvSmartPtr<QvDbLinetypeTable> empty = QvDbLinetypeTable::makeObject();
  database->addObject(empty.get());
  EXPECT_EQ(errorCodeOf([&] { empty->recordIdAt(kByLayerIndex); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { empty->indexOfRecord(QvDbObjectId()); }), eInvalidKey);

  // A listed record at the place of ByBlock's index cannot have that index.
  QvSmartPtr<QvDbLinetypeTable> table = open<QvDbLinetypeTable>(database->databaseImpl()->linetypeTableId, kForWrite);
  fillRecordList(database.get(), table.get(), kByBlockIndex + 1);
  const QvDbObjectId shadowed = table->tableImpl()->items()[kByBlockIndex];
  EXPECT_EQ(errorCodeOf([&] { table->indexOfRecord(shadowed); }), eOutOfRange);
  EXPECT_EQ(table->recordIdAt(kByBlockIndex), table->byBlockId());

  // Nor can a record past the 16-bit indexes of any table.
  QvSmartPtr<QvDbSymbolTable> apps = open<QvDbSymbolTable>(database->databaseImpl()->regAppTableId, kForWrite);
  fillRecordList(database.get(), apps.get(), std::numeric_limits<std::uint16_t>::max() + 2u);
  EXPECT_EQ(errorCodeOf([&] { apps->indexOfRecord(apps->tableImpl()->items().last()); }), eOutOfRange);
}
