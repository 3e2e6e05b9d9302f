#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/table/TableTestSupport.h"
#include "entities/text/QvDbAttributeDefinition.h"

#include <functional>

// The levels a table's look falls through: cell, table per row type, style; each level
// stores only what differs from the one above.

namespace {

QvCmColor cmColorOfIndex(std::int16_t index)
{
  QvCmColor color;
  color.setColorIndex(index);
  return color;
}

std::vector<std::int32_t> tableKeys(const QvDbTable* table)
{
  std::vector<std::int32_t> keys;
  table->tableOverrideKeys(keys);
  return keys;
}

}

TEST_F(TableTest, TableValuesEqualToTheStylesAreNotStored)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 2);
  const double margin = m_style->horzMargin();
  table->putHorzMargin(margin + 1.0);
  EXPECT_EQ(tableKeys(table.get()), (std::vector<std::int32_t>{4}));
  EXPECT_DOUBLE_EQ(table->horzMargin(), margin + 1.0);
  table->putHorzMargin(margin + 5e-11);
  EXPECT_TRUE(tableKeys(table.get()).empty());

  table->putRowTypeAlignment(9, kTableTitleRow | kTableDataRow);
  EXPECT_EQ(tableKeys(table.get()), (std::vector<std::int32_t>{15, 17}));
  EXPECT_EQ(table->rowTypeAlignment(kTableDataRow), 9);
  EXPECT_EQ(table->rowTypeAlignment(kTableHeaderRow), m_style->rowTypeAlignment(kTableHeaderRow));
  EXPECT_EQ(errorCodeOf([&] { table->putRowTypeAlignment(1, 8); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { table->putRowTypeAlignment(10, 1); }), eInvalidInput);
  table->putRowTypeAlignment(1, 0);
  EXPECT_EQ(tableKeys(table.get()), (std::vector<std::int32_t>{15, 17}));

  table->putRowTypeTextHeight(2.0, kTableDataRow);
  EXPECT_DOUBLE_EQ(table->rowTypeTextHeight(3), m_style->rowTypeTextHeight(3));
  EXPECT_EQ(errorCodeOf([&] { table->putRowTypeTextHeight(0.0, 1); }), eInvalidInput);

  // Grid line 64 has no index of its own and reads the top line's key.
  table->putGridLineweight(50, kGridTop, kTableDataRow);
  EXPECT_EQ(table->gridLineweight(64, kTableDataRow), 50);
  table->clearOverrides(3);
  EXPECT_EQ(tableKeys(table.get()).size(), 4u);
  table->clearOverrides(0);
  EXPECT_TRUE(tableKeys(table.get()).empty());
}

// Data types and formats come from files only: their setters check write access and
// store nothing.
TEST_F(TableTest, DataTypesAndFormatsAreNotSetHere)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 2);
  table->putDataType(2, 1);
  table->putRowTypeDataType(2, 1, kTableDataRow);
  table->putFormat(u"%lu2");
  table->putRowTypeFormat(u"%lu2", kTableTitleRow);
  EXPECT_TRUE(tableKeys(table.get()).empty());
  const QvDbObjectId id = table->selfId();
  table = nullptr;
  table = QvSmartPtr<QvDbTable>(id.openObjectOrThrow(kForRead));
  const std::function<void()> setters[] = {
      [&] { table->putDataType(2, 1); },
      [&] { table->putRowTypeDataType(2, 1, kTableDataRow); },
      [&] { table->putFormat(u"%lu2"); },
      [&] { table->putRowTypeFormat(u"%lu2", kTableDataRow); },
  };
  for (const auto& setter : setters)
    EXPECT_EQ(errorCodeOf(setter), eNotOpenForWrite);
}

TEST_F(TableTest, HeaderSuppressionIsAMarkerOfDifference)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 2);
  table->putHeaderSuppressed(false);
  EXPECT_TRUE(tableKeys(table.get()).empty());
  table->putHeaderSuppressed(true);
  EXPECT_EQ(tableKeys(table.get()), (std::vector<std::int32_t>{2}));
  EXPECT_TRUE(table->headerSuppressed());
  m_style->putHeaderSuppressed(true);
  EXPECT_FALSE(table->headerSuppressed());
}

TEST_F(TableTest, TheTypeOfARowFollowsTheSuppressions)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 1);
  const struct
  {
    bool title, header;
    std::uint32_t row0, row1;
  } cases[] = {
      {false, false, kTableTitleRow, kTableHeaderRow},
      {false, true, kTableTitleRow, kTableDataRow},
      {true, false, kTableHeaderRow, kTableDataRow},
      {true, true, kTableDataRow, kTableDataRow},
  };
  for (const auto& c : cases) {
    table->putTitleSuppressed(c.title);
    table->putHeaderSuppressed(c.header);
    EXPECT_EQ(table->rowTypeOf(0), c.row0) << c.title << c.header;
    EXPECT_EQ(table->rowTypeOf(1), c.row1) << c.title << c.header;
    EXPECT_EQ(table->rowTypeOf(2), std::uint32_t(kTableDataRow));
  }
}

TEST_F(TableTest, GridLinesHiddenByTheTableStoreTheirVisibility)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 2);
  table->putGridHidden(true, kGridInsideVertical, kTableDataRow);
  QvTableVariant stored;
  ASSERT_TRUE(table->tableImpl()->getTableOverride(qvtablekey::kGridVisible + 6 * 2 + 4, stored));
  EXPECT_FALSE(stored.readBool());
  EXPECT_TRUE(table->gridHidden(kGridInsideVertical, kTableDataRow));
  EXPECT_TRUE(table->cellEdgeHidden(2, 1, kCellEdgeLeft));
  EXPECT_FALSE(table->cellEdgeHidden(2, 0, kCellEdgeLeft));
}

TEST_F(TableTest, CellsFallBackToTheirRowType)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 2);
  const std::int32_t dataAlignment = table->rowTypeAlignment(kTableDataRow);
  table->putCellAlignment(2, 1, 7);
  EXPECT_EQ(table->cellAlignment(2, 1), 7);
  table->putCellAlignment(2, 1, dataAlignment);
  EXPECT_TRUE(table->tableImpl()->cellAt(2, 1)->cellOverrides.empty());
  EXPECT_EQ(table->cellAlignment(9, 9), dataAlignment);
  EXPECT_EQ(errorCodeOf([&] { table->putCellAlignment(9, 9, 1); }), eInvalidInput);

  table->putCellType(2, 0, 2);
  EXPECT_TRUE(table->cellBlockAutoScale(2, 0));
  EXPECT_EQ(errorCodeOf([&] { table->putCellTextHeight(2, 0, 1.0); }), eInvalidInput);
  EXPECT_DOUBLE_EQ(table->cellTextHeight(2, 0), table->rowTypeTextHeight(kTableDataRow));

  EXPECT_EQ(table->cellEdgeLineweight(9, 9, kCellEdgeTop), -2);
  EXPECT_FALSE(table->cellEdgeHidden(9, 9, kCellEdgeTop));
  EXPECT_EQ(errorCodeOf([&] { table->putCellTextQuarterTurns(1, 1, 4); }), eInvalidInput);
  table->tableImpl()->cellAt(1, 1)->rotation = -3.141592653589793;
  EXPECT_EQ(table->cellTextQuarterTurns(1, 1), 2);
  table->tableImpl()->cellAt(1, 1)->rotation = 0.1;
  EXPECT_EQ(table->cellTextQuarterTurns(1, 1), -1);
}

TEST_F(TableTest, AnEdgeOverrideIsSharedWithTheNeighbour)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 2);
  const QvCmColor red = cmColorOfIndex(1);
  table->putCellEdgeColor(1, 0, kCellEdgeBottom, red);
  const QvTableCell* above = table->tableImpl()->cellAt(1, 0);
  const QvTableCell* below = table->tableImpl()->cellAt(2, 0);
  QvTableVariant stored;
  EXPECT_TRUE(QvDbTableImpl::getOverride(above->cellOverrides, 138, stored));
  EXPECT_EQ(below->edgeFlags & kCellEdgeTop, std::int32_t(kCellEdgeTop));
  EXPECT_EQ(below->virtualEdgeFlags & kCellEdgeTop, kCellEdgeTop);
  EXPECT_EQ(table->cellEdgeColor(2, 0, kCellEdgeTop), red);
  std::vector<std::int32_t> keys;
  ASSERT_TRUE(table->cellOverrideKeys(2, 0, keys));
  EXPECT_EQ(keys, (std::vector<std::int32_t>{136}));

  // Set through the lower cell, the shared edge goes to its holder.
  const QvCmColor blue = cmColorOfIndex(5);
  table->putCellEdgeColor(2, 0, kCellEdgeTop, blue);
  EXPECT_EQ(table->cellEdgeColor(1, 0, kCellEdgeBottom), blue);
  EXPECT_TRUE(below->cellOverrides.empty());
}

TEST_F(TableTest, ABlockCellTakesTheAttributesOfItsBlock)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 2);
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"TAG");
  const QvDbObjectId blockId =
      QvSmartPtr<QvDbBlockTable>(m_database->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
  QvSmartPtr<QvDbAttributeDefinition> definition = QvDbAttributeDefinition::instantiate();
  const QvDbObjectId definitionId = block->appendEntity(definition.get());

  EXPECT_EQ(errorCodeOf([&] { table->putCellBlock(1, 1, blockId, true); }), eInvalidInput);
  table->putCellText(1, 1, u"was text");
  table->putCellType(1, 1, 2);
  table->putCellBlock(1, 1, blockId, false);
  table->putCellBlock(1, 1, blockId, false);
  // A block cell and a cell beyond the grid have no text.
  EXPECT_EQ(table->cellText(1, 1).toUtf8(), "");
  EXPECT_EQ(table->cellText(7, 0).toUtf8(), "");
  EXPECT_EQ(table->tableImpl()->cellAt(1, 1)->attributeValues.size(), 2u);
  table->putCellAttributeText(1, 1, definitionId, u"A1");
  EXPECT_EQ(table->cellAttributeText(1, 1, definitionId).toUtf8(), "A1");
  EXPECT_EQ(errorCodeOf([&] { table->cellAttributeText(1, 1, blockId); }), eInvalidInput);

  table->putCellType(1, 1, 1);
  EXPECT_TRUE(table->cellBlockId(1, 1).isNullId());
  EXPECT_EQ(table->tableImpl()->cellAt(1, 1)->attributeValues.size(), 2u);
  EXPECT_DOUBLE_EQ(table->cellBlockRotation(1, 1), 1.0);

  table->mergeRange(0, 0, 0, 1);
  table->putCellText(0, 1, u"hidden");
  EXPECT_EQ(table->cellText(0, 1).toUtf8(), "");
}
