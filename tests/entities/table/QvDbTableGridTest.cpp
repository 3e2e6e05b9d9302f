#include "entities/table/TableTestSupport.h"

#include <array>
#include <functional>
#include <optional>
#include <cmath>
#include <limits>

// The grid of a table: its counts and sizes, and rows, columns and merged ranges kept
// consistent through insertion and removal.

namespace {

using Range = std::array<std::uint32_t, 4>;

// The range of the cell (first row, last row, first column, last column), or nothing.
std::optional<Range> rangeOf(const QvDbTable* table, std::uint32_t row, std::uint32_t column)
{
  Range range{99, 99, 99, 99};
  if (!table->mergedRangeOf(row, column, &range[0], &range[1], &range[2], &range[3]))
    return std::nullopt;
  return range;
}

}

// The style id is kept only when it names an object; a refused one leaves the old id.
TEST_F(TableTest, TheStyleIdNamesAnObject)
{
  QvSmartPtr<QvDbTable> table = QvDbTable::makeObject();
  addToModelSpace(table.get());
  table->putStyleId(m_styleId);
  EXPECT_EQ(errorCodeOf([&] { table->putStyleId(QvDbObjectId()); }), eInvalidInput);
  EXPECT_EQ(table->styleId(), m_styleId);
}

TEST_F(TableTest, ARequestedSizeIsTakenOnlyByAGridOfOneCell)
{
  QvSmartPtr<QvDbTable> table = QvDbTable::makeObject();
  addToModelSpace(table.get());
  table->putStyleId(m_styleId);
  EXPECT_EQ(errorCodeOf([&] { table->putRowCount(1); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { table->putColumnCount(0); }), eInvalidInput);
  table->putRowCount(5);
  table->putColumnCount(4);
  EXPECT_EQ(table->numRows(), 5u);
  EXPECT_EQ(table->rowCount(), 1u);
  table->putAllColumnWidths(2.0);
  EXPECT_EQ(widthsOf(table.get()).size(), 4u);
  EXPECT_EQ(table->columnCount(), 1u);

  ASSERT_EQ(table->layOutGrid(), eOk);
  EXPECT_EQ(table->rowCount(), 5u);
  EXPECT_EQ(table->columnCount(), 4u);
  EXPECT_EQ(errorCodeOf([&] { table->putRowCount(6); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([&] { table->putColumnCount(6); }), eNotApplicable);
}

TEST_F(TableTest, WidthsMayBeZeroButHeightsMayNot)
{
  QvSmartPtr<QvDbTable> table = newTable(2, 2);
  table->putAllColumnWidths(0.0);
  EXPECT_EQ(widthsOf(table.get()), (std::vector<double>{0.0, 0.0}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"all heights 0", [&] { table->putAllRowHeights(0.0); }},
      {"one height 0", [&] { table->putRowHeightAt(0, 0.0); }},
      {"height past the end", [&] { table->putRowHeightAt(2, 1.0); }},
      {"negative width", [&] { table->putColumnWidthAt(0, -1.0); }},
      {"width past the end", [&] { table->putColumnWidthAt(2, 1.0); }},
      {"width no number", [&] { table->putAllColumnWidths(nan); }},
  };
  for (const auto& [what, action] : refused)
    EXPECT_EQ(errorCodeOf(action), eInvalidInput) << what;
  EXPECT_EQ(heightsOf(table.get()), (std::vector<double>{1.0, 1.0}));
  // Past the end a size reads as 0.
  EXPECT_EQ(table->rowHeightAt(1), 1.0);
  EXPECT_EQ(table->rowHeightAt(2), 0.0);
  EXPECT_EQ(table->columnWidthAt(2), 0.0);
}

TEST_F(TableTest, ScalingToASizeNeedsExtentsOfSomeSize)
{
  // Without a block the table has no extents: nothing to scale from.
  QvSmartPtr<QvDbTable> table = newTable(1, 2);
  table->scaleToWidth(10.0);
  table->scaleToHeight(10.0);
  EXPECT_EQ(widthsOf(table.get()), (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(heightsOf(table.get()), (std::vector<double>{1.0}));

  ASSERT_EQ(table->rebuildBlock(true), eOk);
  EXPECT_NEAR(table->extentWidth(), 2.0, 1e-9);
  table->scaleToWidth(4.0);
  EXPECT_EQ(widthsOf(table.get()), (std::vector<double>{2.0, 2.0}));
  EXPECT_EQ(heightsOf(table.get()), (std::vector<double>{1.0}));
}

TEST_F(TableTest, MergedRangesAreFoundFromAnyOfTheirCells)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 3);
  table->mergeRange(0, 1, 0, 1);
  EXPECT_EQ(rangeOf(table.get(), 1, 1), (Range{0, 1, 0, 1}));
  EXPECT_TRUE(table->mergedRangeOf(1, 1));
  EXPECT_EQ(rangeOf(table.get(), 2, 2), std::nullopt);
  EXPECT_EQ(errorCodeOf([&] { table->mergeRange(1, 2, 1, 2); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { table->unmergeRange(2, 2, 2, 2); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { table->mergeRange(0, 3, 0, 0); }), eInvalidInput);
  table->unmergeRange(0, 1, 0, 1);
  EXPECT_EQ(rangeOf(table.get(), 1, 1), std::nullopt);

  // Two owners side by side: the search from the lower right finds the upper one first.
  QvSmartPtr<QvDbTable> pair = newTable(3, 2);
  pair->mergeRange(0, 1, 1, 1);
  pair->mergeRange(1, 2, 0, 0);
  EXPECT_EQ(rangeOf(pair.get(), 1, 1), (Range{0, 1, 1, 1}));
}

TEST_F(TableTest, InsertedColumnsJoinTheRangesTheyFallInto)
{
  const struct
  {
    const char* what;
    Range range;
    std::uint32_t at;
    Range expected;
    std::uint32_t textColumn;
  } cases[] = {
      {"inside a title across the table", {0, 0, 0, 2}, 1, {0, 0, 0, 3}, 0},
      {"before a title across the table", {0, 0, 0, 2}, 0, {0, 0, 0, 3}, 0},
      {"after a title across the table", {0, 0, 0, 2}, 3, {0, 0, 0, 3}, 0},
      {"at the first column of an inner range", {1, 1, 1, 2}, 1, {1, 1, 1, 3}, 1},
  };
  for (const auto& c : cases) {
    QvSmartPtr<QvDbTable> table = newTable(3, 3);
    table->putCellText(c.range[0], c.range[2], u"Title");
    table->mergeRange(c.range[0], c.range[1], c.range[2], c.range[3]);
    table->insertColumnsAt(c.at, 2.5, 1);
    EXPECT_EQ(table->columnCount(), 4u) << c.what;
    EXPECT_EQ(table->numColumns(), 4u) << c.what;
    EXPECT_EQ(widthsOf(table.get())[c.at], 2.5) << c.what;
    EXPECT_EQ(rangeOf(table.get(), c.range[0], c.range[2] + 1), c.expected) << c.what;
    EXPECT_EQ(table->cellText(c.expected[0], c.textColumn).toUtf8(), "Title") << c.what;
    EXPECT_FALSE(table->tableImpl()->cellAt(c.expected[0], c.expected[2])->isMerged) << c.what;
  }
}

TEST_F(TableTest, RemovedColumnsHandTheirRangesOn)
{
  QvSmartPtr<QvDbTable> table = newTable(3, 3);
  EXPECT_EQ(errorCodeOf([&] { table->removeColumnsAt(2, 1); }), eInvalidInput);
  table->putCellText(0, 0, u"Kept");
  table->mergeRange(0, 1, 0, 1);
  table->removeColumnsAt(0, 1);
  EXPECT_EQ(table->columnCount(), 2u);
  EXPECT_EQ(widthsOf(table.get()).size(), 2u);
  EXPECT_EQ(rangeOf(table.get(), 1, 0), (Range{0, 1, 0, 0}));
  EXPECT_EQ(table->cellText(0, 0).toUtf8(), "Kept");
}

TEST_F(TableTest, InsertedAndRemovedRowsKeepRangesWhole)
{
  const struct
  {
    const char* what;
    bool insert;
    std::uint32_t at;
    Range expected;
  } cases[] = {
      {"a row inside the range", true, 2, {1, 4, 0, 1}},
      {"a row at the range's first row", true, 1, {2, 4, 0, 1}},
      {"the owner's row", false, 1, {1, 2, 0, 1}},
      {"a covered row", false, 2, {1, 2, 0, 1}},
  };
  for (const auto& c : cases) {
    QvSmartPtr<QvDbTable> table = newTable(5, 3);
    table->putCellText(1, 0, u"Range");
    table->mergeRange(1, 3, 0, 1);
    if (c.insert)
      table->insertRowsAt(c.at, 0.5, 1);
    else
      table->removeRowsAt(c.at, 1);
    const std::uint32_t rows = c.insert ? 6 : 4;
    EXPECT_EQ(table->rowCount(), rows) << c.what;
    EXPECT_EQ(table->numRows(), rows) << c.what;
    EXPECT_EQ(heightsOf(table.get()).size(), rows) << c.what;
    EXPECT_EQ(rangeOf(table.get(), c.expected[1], 1), c.expected) << c.what;
    EXPECT_EQ(table->cellText(c.expected[0], 0).toUtf8(), "Range") << c.what;
  }
  QvSmartPtr<QvDbTable> table = newTable(3, 2);
  EXPECT_EQ(errorCodeOf([&] { table->removeRowsAt(1, 2); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { table->insertRowsAt(4, 1.0, 1); }), eInvalidInput);
}
