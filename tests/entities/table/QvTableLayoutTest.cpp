#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbLine.h"
#include "entities/table/QvTableLayout.h"
#include "entities/text/QvDbMText.h"

#include <array>
#include <cmath>
#include <tuple>
#include <vector>

// The grid geometry of a table without the table: contents placed and measured in their
// cells, rows and columns grown to them, and the pieces of the table's block.

namespace {

void expectPoint(const QvGePoint3d& actual, const QvGePoint3d& expected, const char* what)
{
  EXPECT_LE(actual.distance(expected), 1e-9)
      << what << ": (" << actual.x << " " << actual.y << " " << actual.z << ") instead of (" << expected.x << " "
      << expected.y << " " << expected.z << ")";
}

// A content grid of single cells, the listed ones owning a range (row, column, rows,
// columns) and the cells under them covered.
QvTableContentGrid gridOf(std::size_t rows, std::size_t columns,
                          std::initializer_list<std::array<std::uint32_t, 4>> ranges = {})
{
  QvTableContentGrid grid(rows, std::vector<QvTableCellContent>(columns));
  for (auto& row : grid) {
    for (QvTableCellContent& record : row)
      record.rowSpan = record.columnSpan = 1;
  }
  for (const auto& [r, c, height, width] : ranges) {
    for (std::uint32_t i = r; i < r + height; ++i) {
      for (std::uint32_t j = c; j < c + width; ++j)
        grid[i][j].rowSpan = grid[i][j].columnSpan = 0;
    }
    grid[r][c].rowSpan = height;
    grid[r][c].columnSpan = width;
  }
  return grid;
}

using TableLayoutTest = EntityTest;

}

TEST(TableLayout, SpansStayInsideTheGrid)
{
  const struct
  {
    std::int64_t span;
    std::uint32_t first, count, expected;
  } cases[] = {{1, 0, 3, 1}, {3, 0, 3, 3}, {0, 1, 3, 1}, {-4, 1, 3, 1}, {5, 1, 3, 2}, {0x7FFFFFFF, 2, 3, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(spanInsideGrid(c.span, c.first, c.count), c.expected) << c.span << " from " << c.first;
}

TEST(TableLayout, TextContentSitsByItsAlignmentAndQuarterTurns)
{
  const QvTableCellRoom down{3.0, 1.0, 0.1, 0.2, false};
  const QvTableCellRoom up{3.0, 1.0, 0.1, 0.2, true};
  const struct
  {
    int alignment, quarterTurns;
    QvTableCellRoom room;
    QvGePoint3d expected;
  } cases[] = {
      {5, 0, {3.0, 1.0, 0.0, 0.0, false}, {1.5, -0.5, 0.0}},
      {1, 0, down, {0.1, -0.2, 0.0}},
      {9, 0, down, {2.9, -0.8, 0.0}},
      {9, 0, up, {2.9, 0.2, 0.0}},
      {1, 1, down, {0.1, -0.8, 0.0}},
      {3, 1, down, {0.1, -0.2, 0.0}},
      {1, 2, down, {2.9, -0.8, 0.0}},
      {7, 3, up, {0.1, 0.8, 0.0}},
      {0, 0, down, {0.0, 0.0, 0.0}},
  };
  for (const auto& c : cases) {
    const QvGeVector3d offset = textCellOffset(c.alignment, c.quarterTurns, c.room);
    expectPoint(QvGePoint3d::originPoint + offset, c.expected, "text offset");
  }
}

TEST(TableLayout, AnEmptyTextCellNeedsOneLineOfItsHeight)
{
  for (const auto& [turns, width, height] : {std::tuple{0, 0.3, 0.36}, {1, 0.36, 0.3}, {2, 0.3, 0.36}, {3, 0.36, 0.3}}) {
    QvTableTextCell cell;
    cell.textHeight = 0.18;
    cell.quarterTurns = turns;
    QvTableCellContent record;
    measureTextCell(cell, {2.0, 1.0, 0.06, 0.06, false}, nullptr, record);
    EXPECT_FALSE(record.hasEntity);
    EXPECT_NEAR(record.neededWidth, width, 1e-12) << turns;
    EXPECT_NEAR(record.neededHeight, height, 1e-12) << turns;
  }
}

TEST_F(TableLayoutTest, ATextCellWrapsToItsRoomAndAsksForItsHeight)
{
  QvTableTextCell cell;
  cell.text = u"one two three four five six seven eight nine ten";
  cell.textHeight = 1.0;
  cell.alignment = 5;
  QvTableCellContent record;
  measureTextCell(cell, {8.0, 2.0, 0.5, 0.25, false}, m_database.get(), record);
  ASSERT_TRUE(record.hasEntity);
  const QvSmartPtr<QvDbMText> text = QvDbMText::cast(record.entity.get());
  ASSERT_NE(text, nullptr);
  EXPECT_DOUBLE_EQ(text->width(), 7.0);
  EXPECT_EQ(text->attachment(), 5);
  EXPECT_GT(text->actualHeight(), 2.0);
  EXPECT_DOUBLE_EQ(record.neededHeight, 0.5 + text->actualHeight());
  EXPECT_DOUBLE_EQ(record.neededWidth, 2.0);
  expectPoint(QvGePoint3d::originPoint + record.offset, {4.0, -1.0, 0.0}, "middle centre");
}

TEST_F(TableLayoutTest, AnAutofittedBlockScalesToItsCellAndAsksForNoRoom)
{
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(u"BAR");
  const QvDbObjectId blockId =
      QvSmartPtr<QvDbBlockTable>(m_database->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
  QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
  line->putStartPoint({0.0, 0.0, 0.0});
  line->putEndPoint({3.6, 0.4, 0.0});
  block->appendEntity(line.get());

  QvTableBlockCell cell;
  cell.blockId = blockId;
  cell.isAutofit = true;
  cell.alignment = 1;
  QvTableCellContent record;
  measureBlockCell(cell, {2.0, 1.0, 0.1, 0.1, false}, m_database.get(), record);
  ASSERT_TRUE(record.hasEntity);
  EXPECT_DOUBLE_EQ(record.contentScale, 0.5);
  EXPECT_EQ(record.neededWidth, 0.0);
  EXPECT_EQ(record.neededHeight, 0.0);
  // Top left: (hm - box min x, -box max y - vm) of the box scaled by 0.5.
  expectPoint(QvGePoint3d::originPoint + record.offset, {0.1, -0.3, 0.0}, "top left");

  cell.isAutofit = false;
  cell.blockScale = 2.0;
  measureBlockCell(cell, {2.0, 1.0, 0.1, 0.1, false}, m_database.get(), record);
  EXPECT_DOUBLE_EQ(record.neededWidth, 0.2 + 7.2);
  EXPECT_DOUBLE_EQ(record.neededHeight, 0.2 + 0.8);
}

TEST(TableLayout, RowsAndColumnsGrowToTheirContents)
{
  QvTableContentGrid grid = gridOf(3, 2, {{0, 1, 2, 1}});
  grid[0][1].neededHeight = 1.0;
  grid[2][0].neededHeight = 0.5;
  grid[2][1].neededWidth = 4.0;
  std::vector<double> heights{0.3, 0.3, 0.3}, widths{2.0, 3.0};
  EXPECT_TRUE(fitGridToContents(grid, heights, widths));
  EXPECT_NEAR(heights[0], 0.5, 1e-12);
  EXPECT_NEAR(heights[1], 0.5, 1e-12);
  EXPECT_NEAR(heights[2], 0.5, 1e-12);
  EXPECT_EQ(widths, (std::vector<double>{2.0, 4.0}));
  EXPECT_FALSE(fitGridToContents(grid, heights, widths));
}

TEST(TableLayout, TheGridPlanDrawsEverySegmentOnce)
{
  const QvGeVector3d xd(1.0, 0.0, 0.0), down(0.0, -1.0, 0.0);
  const std::vector<double> heights{1.0, 2.0}, widths{3.0, 4.0};

  const QvTableGridPlan plain = planTableGrid(gridOf(2, 2), heights, widths, xd, down);
  EXPECT_EQ(plain.cells.size(), 4u);
  ASSERT_EQ(plain.lines.size(), 12u);
  int byEdge[9] = {};
  for (const QvTableGridPlan::Line& line : plain.lines)
    ++byEdge[line.edge];
  EXPECT_EQ(byEdge[1], 4);
  EXPECT_EQ(byEdge[8], 4);
  EXPECT_EQ(byEdge[2], 2);
  EXPECT_EQ(byEdge[4], 2);
  expectPoint(plain.lines[9].from, {7.0, -1.0, 0.0}, "second row's right edge");
  expectPoint(plain.lines[10].from, {0.0, -3.0, 0.0}, "first bottom segment");
  expectPoint(plain.lines[11].to, {7.0, -3.0, 0.0}, "last bottom segment");

  const QvTableGridPlan merged = planTableGrid(gridOf(2, 2, {{0, 0, 1, 2}}), heights, widths, xd, down);
  ASSERT_EQ(merged.cells.size(), 3u);
  EXPECT_EQ(merged.cells[0].across.x, 7.0);
  EXPECT_EQ(merged.lines.size(), 11u);
  EXPECT_EQ(merged.lines[0].edge, 1);
  EXPECT_EQ(merged.lines[1].edge, 1);
  expectPoint(merged.lines[1].to, {7.0, 0.0, 0.0}, "second top segment of the range");

  const QvTableGridPlan up = planTableGrid(gridOf(2, 2), heights, widths, xd, -down);
  expectPoint(up.cells[2].origin, {0.0, 1.0, 0.0}, "second row above the first");
}
