#include "database/core/QvDbAuditInfo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "entities/table/TableTestSupport.h"
#include "objects/aux/QvDbDictionaryVar.h"

#include <cmath>
#include <numbers>

// Where a table's cells lie, how it transforms, what it takes from its drawing, and its
// audit.

namespace {

void expectCorners(const std::vector<QvGePoint3d>& actual, std::initializer_list<QvGePoint3d> expected,
                   const char* what)
{
  ASSERT_EQ(actual.size(), expected.size()) << what;
  std::size_t i = 0;
  for (const QvGePoint3d& point : expected) {
    EXPECT_LE(actual[i].distance(point), 1e-9)
        << what << " corner " << i << ": (" << actual[i].x << " " << actual[i].y << " " << actual[i].z << ")";
    ++i;
  }
}

class TableUpkeepTest : public TableTest
{
protected:
  // The 2 x 2 table of widths 10 and 20, heights 5 and 7, margins 0.
  QvSmartPtr<QvDbTable> gridTable()
  {
    QvSmartPtr<QvDbTable> table = newTable(2, 2);
    table->putColumnWidthAt(0, 10.0);
    table->putColumnWidthAt(1, 20.0);
    table->putRowHeightAt(0, 5.0);
    table->putRowHeightAt(1, 7.0);
    table->putHorzMargin(0.0);
    table->putVertMargin(0.0);
    return table;
  }
};

}

TEST_F(TableUpkeepTest, CellCornersFollowTheFlowTheMarginsAndTheDirection)
{
  QvSmartPtr<QvDbTable> table = gridTable();
  expectCorners(table->cellCorners(1, 1, true), {{10, -5, 0}, {30, -5, 0}, {10, -12, 0}, {30, -12, 0}}, "down");
  EXPECT_LE(table->cellAnchorPoint(1, 1).distance({20, -8.5, 0}), 1e-9);
  table->putHorzMargin(1.0);
  table->putVertMargin(0.5);
  expectCorners(table->cellCorners(1, 1, false), {{11, -5.5, 0}, {29, -5.5, 0}, {11, -11.5, 0}, {29, -11.5, 0}},
                "inner");
  table->putCellAlignment(1, 1, 9);
  EXPECT_LE(table->cellAnchorPoint(1, 1).distance({29, -11.5, 0}), 1e-9);
  table->putCellAlignment(1, 1, 0);
  EXPECT_LE(table->cellAnchorPoint(1, 1).distance(QvGePoint3d::originPoint), 1e-9);

  table->putHorzMargin(0.0);
  table->putVertMargin(0.0);
  table->putFlowDirection(1);
  expectCorners(table->cellCorners(1, 1, true), {{10, 12, 0}, {30, 12, 0}, {10, 5, 0}, {30, 5, 0}}, "up");
  table->putFlowDirection(0);
  table->setPosition({100, 50, 0});
  table->putDirection({0, 1, 0});
  expectCorners(table->cellCorners(1, 1, true), {{105, 60, 0}, {105, 80, 0}, {112, 60, 0}, {112, 80, 0}},
                "turned");
  EXPECT_EQ(errorCodeOf([&] { table->cellCorners(2, 0, true); }), eInvalidInput);
}

TEST_F(TableUpkeepTest, ATransformScalesSizesMarginsAndTextHeights)
{
  QvSmartPtr<QvDbTable> table = gridTable();
  table->putHorzMargin(0.5);
  const double dataHeight = table->rowTypeTextHeight(kTableDataRow);
  table->putCellTextHeight(1, 0, 1.0);
  EXPECT_EQ(table->transformInPlace(QvGeMatrix4x4::scalingOf({2.0, 1.0, 1.0}, QvGePoint3d::originPoint)),
            eCannotScaleNonUniformly);
  EXPECT_EQ(widthsOf(table.get()), (std::vector<double>{10.0, 20.0}));

  const QvGeMatrix4x4 move = QvGeMatrix4x4::translationOf({3, 4, 0}) *
                             QvGeMatrix4x4::rotationOf(std::numbers::pi / 2, QvGeVector3d::zAxisVector,
                                                       QvGePoint3d::originPoint) *
                             QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint);
  ASSERT_EQ(table->transformInPlace(move), eOk);
  EXPECT_LE(table->position().distance({3, 4, 0}), 1e-9);
  EXPECT_LE((table->direction() - QvGeVector3d(0, 1, 0)).norm(), 1e-9);
  EXPECT_EQ(widthsOf(table.get()), (std::vector<double>{20.0, 40.0}));
  EXPECT_EQ(heightsOf(table.get()), (std::vector<double>{10.0, 14.0}));
  EXPECT_DOUBLE_EQ(table->horzMargin(), 1.0);
  EXPECT_DOUBLE_EQ(table->rowTypeTextHeight(kTableDataRow), 2.0 * dataHeight);
  EXPECT_DOUBLE_EQ(table->cellTextHeight(1, 0), 2.0);
  EXPECT_TRUE(table->tableImpl()->cellAt(1, 1)->cellOverrides.empty());
}

// A transformed copy moves as the table itself would; the table stays as it was.
TEST_F(TableUpkeepTest, ATransformedCopyMovesAsTheTableWould)
{
  QvSmartPtr<QvDbTable> table = gridTable();
  QvSmartPtr<QvDbEntity> copy;
  EXPECT_EQ(table->transformedCopy(QvGeMatrix4x4::scalingOf({2.0, 1.0, 1.0}, QvGePoint3d::originPoint), copy),
            eCannotScaleNonUniformly);
  EXPECT_FALSE(copy);

  const QvGeMatrix4x4 move = QvGeMatrix4x4::translationOf({3, 4, 0}) *
                             QvGeMatrix4x4::rotationOf(std::numbers::pi / 2, QvGeVector3d::zAxisVector,
                                                       QvGePoint3d::originPoint) *
                             QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint);
  ASSERT_EQ(table->transformedCopy(move, copy), eOk);
  const QvSmartPtr<QvDbTable> moved = QvDbTable::cast(copy.get());
  ASSERT_TRUE(moved);
  EXPECT_LE(moved->position().distance({3, 4, 0}), 1e-9);
  EXPECT_LE((moved->direction() - QvGeVector3d(0, 1, 0)).norm(), 1e-9);
  EXPECT_EQ(widthsOf(moved.get()), (std::vector<double>{20.0, 40.0}));
  EXPECT_EQ(widthsOf(table.get()), (std::vector<double>{10.0, 20.0}));
  EXPECT_LE((table->direction() - QvGeVector3d(1, 0, 0)).norm(), 1e-9);
}

TEST_F(TableUpkeepTest, ANewTableTakesTheDrawingsCurrentStyle)
{
  QvSmartPtr<QvDbTable> table = QvDbTable::makeObject();
  ASSERT_EQ(table->setPropertiesFromDatabase(m_database.get()), eOk);
  const QvSmartPtr<QvDbDictionary> styles(m_database->tableStyleDictionaryId().openObjectOrThrow(kForRead).get());
  EXPECT_EQ(table->styleId(), styles->getAt(u"Standard"));
  EXPECT_FALSE(table->styleId().isNullId());
  const QvSmartPtr<QvDbDictionaryVar> variable = m_database->dictionaryVariable(u"CTABLESTYLE", kForRead);
  ASSERT_TRUE(variable);
  EXPECT_EQ(variable->value().toUtf8(), "Standard");
}

TEST_F(TableUpkeepTest, AChangedTableIsRebuiltWhenClosed)
{
  QvSmartPtr<QvDbTable> table = newTable(2, 2);
  const QvDbObjectId id = table->selfId();
  EXPECT_TRUE(table->blockTableRecord().isNullId());
  table->close();
  table = QvDbTable::cast(id.openObjectOrThrow(kForRead).get());
  ASSERT_FALSE(table->blockTableRecord().isNullId());
}

TEST_F(TableUpkeepTest, TheAuditRepairsALostStyleAndSpansOutsideTheGrid)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 3);
  ASSERT_EQ(table->rebuildBlock(true), eOk);
  m_style->setErased(true);
  table->tableImpl()->cellAt(0, 0)->mergedWidth = 0;
  table->tableImpl()->cellAt(1, 1)->mergedHeight = 7;

  QvDbAuditInfo check;
  table->tableImpl()->audit(&check);
  EXPECT_EQ(check.errorsFound(), 3);
  EXPECT_EQ(check.errorsFixed(), 0);

  QvDbAuditInfo repair;
  repair.setRepairsErrors(true);
  table->tableImpl()->audit(&repair);
  EXPECT_EQ(repair.errorsFixed(), 3);
  const QvSmartPtr<QvDbDictionary> styles(m_database->tableStyleDictionaryId().openObjectOrThrow(kForRead).get());
  EXPECT_EQ(table->styleId(), styles->getAt(u"Standard"));
  EXPECT_EQ(table->tableImpl()->cellAt(0, 0)->mergedWidth, 1);
  EXPECT_EQ(table->tableImpl()->cellAt(1, 1)->mergedHeight, 2);

  QvDbAuditInfo again;
  table->tableImpl()->audit(&again);
  EXPECT_EQ(again.errorsFound(), 0);
}
