#include "database/filers/QvDbDwgCopyFiler.h"
#include "entities/EntityFilingSupport.h"
#include "objects/values/QvDbDataTable.h"

#include <functional>
#include <string>
#include <vector>

// Data tables: cells of all eleven kinds through every form, columns added to a table with
// rows, and hostile counts.

namespace {

class DataTableTest : public EntityFilingTest
{
protected:
  // A table of one column per kind and two rows, each cell holding its row's datum.
  QvSmartPtr<QvDbDataTable> everyKind()
  {
    QvSmartPtr<QvDbDataTable> table = added<QvDbDataTable>();
    for (std::int32_t kind = QvDbDataCell::kInt32; kind <= QvDbDataCell::kVector; ++kind)
      table->appendColumn(kind, QvString::format(u"kind %d", int(kind)));
    for (int row = 0; row < 2; ++row) {
      std::vector<QvSmartPtr<QvDbDataCell>> cells;
      for (std::int32_t kind = QvDbDataCell::kInt32; kind <= QvDbDataCell::kVector; ++kind) {
        QvSmartPtr<QvDbDataCell> cell = QvDbDataCell::makeCell();
        switch (kind) {
        case QvDbDataCell::kInt32:
          cell->setInt32(-7 + row);
          break;
        case QvDbDataCell::kDouble:
          cell->setDouble(2.5 * row);
          break;
        case QvDbDataCell::kString:
          cell->setString(row ? u"second" : u"first");
          break;
        case QvDbDataCell::kPoint:
          cell->setPoint(QvGePoint3d(1, 2, row));
          break;
        case QvDbDataCell::kBool:
          cell->setBool(row == 1);
          break;
        case QvDbDataCell::kVector:
          cell->setVector(QvGeVector3d(0, row, 1));
          break;
        default:
          cell->setObjectId(row ? database->layerTableId() : database->linetypeTableId(), kind);
          break;
        }
        cells.push_back(cell);
      }
      table->appendRow(cells);
    }
    return table;
  }
  // The datum of a cell as text, read by the cell's kind.
  static std::string datumText(const QvDbDataCell* cell)
  {
    const auto point = [](const QvGePoint3d& p) {
      return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
    };
    switch (cell->kind()) {
    case QvDbDataCell::kInt32:
      return std::to_string(cell->getInt32());
    case QvDbDataCell::kDouble:
      return std::to_string(cell->getDouble());
    case QvDbDataCell::kString:
      return cell->getString().toUtf8();
    case QvDbDataCell::kPoint:
      return point(cell->getPoint());
    case QvDbDataCell::kVector:
      return point(QvGePoint3d::originPoint + cell->getVector());
    case QvDbDataCell::kBool:
      return cell->getBool() ? "true" : "false";
    default:
      return cell->getObjectId().handleOf().toText().toUtf8();
    }
  }
  static void expectSameCells(const QvDbDataTable* read, const QvDbDataTable* source, const char* form)
  {
    ASSERT_EQ(read->numColumns(), source->numColumns()) << form;
    ASSERT_EQ(read->numRows(), source->numRows()) << form;
    for (std::uint32_t column = 0; column < source->numColumns(); ++column) {
      EXPECT_EQ(read->getColumnAt(column)->columnName(), source->getColumnAt(column)->columnName()) << form;
      for (std::uint32_t row = 0; row < source->numRows(); ++row) {
        const QvSmartPtr<QvDbDataCell> a = read->cellAt(row, column);
        const QvSmartPtr<QvDbDataCell> b = source->cellAt(row, column);
        EXPECT_EQ(a->kind(), b->kind()) << form << " " << column;
        EXPECT_EQ(a->datum().type(), b->datum().type()) << form << " " << column;
        EXPECT_EQ(datumText(a.get()), datumText(b.get())) << form << " " << column;
      }
    }
  }
};

TEST_F(DataTableTest, CellsOfEveryKindTravelThroughEveryForm)
{
  QvSmartPtr<QvDbDataTable> table = everyKind();
  table = reopened(table);
  for (int version : {kDwgR2000, kDwgR2007}) {
    expectSameCells(throughDwgFile(table.get(), version).get(), table.get(), "DWG");
    QvSmartPtr<QvDbDataTable> copy = added<QvDbDataTable>();
    throughCopyFiler(table.get(), copy.get(), version);
    expectSameCells(copy.get(), table.get(), "copy");
  }
  expectSameCells(throughDxf(table.get(), kDwgR2007).get(), table.get(), "DXF");
}

TEST_F(DataTableTest, ANewColumnGetsACellForEveryRow)
{
  QvSmartPtr<QvDbDataTable> table = everyKind();
  table->appendColumn(QvDbDataCell::kString, u"late");
  const QvSmartPtr<QvDbDataColumn> column = table->getColumnAt(table->numColumns() - 1);
  ASSERT_TRUE(column);
  EXPECT_EQ(column->numCells(), 2u);
  EXPECT_EQ(column->cellAt(1)->kind(), QvDbDataCell::kUnknown);
  EXPECT_FALSE(column->cellAt(2));
  EXPECT_FALSE(table->getColumnAt(99));

  // Inserted columns take their place with their cells; removing every column leaves no rows.
  const std::uint32_t count = table->numColumns();
  table->insertColumnAt(QvDbDataCell::kDouble, u"first", 0);
  EXPECT_EQ(table->getColumnNameAt(0), QvString(u"first"));
  EXPECT_EQ(table->getColumnTypeAt(0), QvDbDataCell::kDouble);
  EXPECT_EQ(table->getColumnAt(0)->numCells(), 2u);
  EXPECT_EQ(table->getColumnNameAt(count), QvString(u"late"));
  for (const auto& bad : std::vector<std::function<void()>>{
           [&] { table->insertColumnAt(QvDbDataCell::kDouble, u"x", count + 2); },
           [&] { table->removeColumnAt(count + 1); }, [&] { table->getColumnNameAt(count + 1); },
           [&] { table->getColumnTypeAt(count + 1); }})
    EXPECT_EQ(errorCodeOf(bad), eInvalidInput);
  EXPECT_EQ(table->numColumns(), count + 1);
  while (table->numColumns() > 0)
    table->removeColumnAt(0);
  EXPECT_EQ(table->numRows(), 0u);
}

TEST_F(DataTableTest, RowsAreInsertedSetReadAndRemovedAcrossEveryColumn)
{
  QvSmartPtr<QvDbDataTable> table = added<QvDbDataTable>();
  // Rows are the cells of the columns: a table without columns has none.
  table->appendRow({});
  EXPECT_EQ(table->numRows(), 0u);
  table->appendColumn(QvDbDataCell::kInt32, u"number");
  table->appendColumn(QvDbDataCell::kString, u"label");
  const auto row = [](std::int32_t number, const char16_t* label) {
    QvSmartPtr<QvDbDataCell> a = QvDbDataCell::makeCell();
    a->setInt32(number);
    QvSmartPtr<QvDbDataCell> b = QvDbDataCell::makeCell();
    b->setString(label);
    return std::vector<QvSmartPtr<QvDbDataCell>>{a, b};
  };
  const auto numbers = [&] {
    std::string text;
    for (std::uint32_t r = 0; r < table->numRows(); ++r)
      text += std::to_string(table->cellAt(r, 0)->getInt32()) + table->cellAt(r, 1)->getString().toUtf8();
    return text;
  };
  table->appendRow(row(1, u"a"));
  table->appendRow(row(3, u"c"));
  table->insertRowAt(1, row(2, u"b"));
  EXPECT_EQ(numbers(), "1a2b3c");
  table->setRowAt(2, row(9, u"z"));
  QvSmartPtr<QvDbDataCell> cell = QvDbDataCell::makeCell();
  cell->setString(u"y");
  table->setCellAt(1, 1, cell.get());
  EXPECT_EQ(numbers(), "1a2y9z");
  const std::vector<QvSmartPtr<QvDbDataCell>> second = table->getRowAt(1);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0]->getInt32(), 2);
  EXPECT_EQ(second[1].get(), cell.get());
  table->removeRowAt(0);
  EXPECT_EQ(numbers(), "2y9z");
  EXPECT_EQ(table->getColumnIndexByName(u"label"), 1u);
  EXPECT_EQ(table->getColumnIndexByName(u"number"), 0u);

  // Bad arguments give eInvalidInput and leave the table as it was.
  const std::vector<QvSmartPtr<QvDbDataCell>> tooMany{second[0], cell, cell};
  const std::vector<QvSmartPtr<QvDbDataCell>> withNull{second[0], nullptr};
  struct Case
  {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"insert at the row count", [&] { table->insertRowAt(2, row(0, u"x")); }},
      {"insert too few cells", [&] { table->insertRowAt(0, {row(0, u"x")[0]}); }},
      {"append too many cells", [&] { table->appendRow(tooMany); }},
      {"append a null cell", [&] { table->appendRow(withNull); }},
      {"set past the rows", [&] { table->setRowAt(2, row(0, u"x")); }},
      {"set too few cells", [&] { table->setRowAt(0, {}); }},
      {"get past the rows", [&] { table->getRowAt(2); }},
      {"remove past the rows", [&] { table->removeRowAt(2); }},
      {"set a cell past the columns", [&] { table->setCellAt(0, 2, cell.get()); }},
      {"set a cell past the rows", [&] { table->setCellAt(2, 1, cell.get()); }},
      {"set no cell", [&] { table->setCellAt(0, 0, nullptr); }},
      {"a name no column has", [&] { table->getColumnIndexByName(u"Label"); }},
      {"get a cell past the columns", [&] { table->cellAt(0, 2); }},
      {"get a cell past the rows", [&] { table->cellAt(2, 0); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorCodeOf(c.call), eInvalidInput) << c.name;
    EXPECT_EQ(numbers(), "2y9z") << c.name;
  }

  // Only the indices are checked: a cell of another kind takes its place.
  QvSmartPtr<QvDbDataCell> size = QvDbDataCell::makeCell();
  size->setDouble(1.5);
  table->setCellAt(0, 0, size.get());
  EXPECT_EQ(table->cellAt(0, 0)->getDouble(), 1.5);
}

TEST_F(DataTableTest, TheFirstColumnsCellsAreTheRowsThatFilesCount)
{
  QvSmartPtr<QvDbDataTable> table = added<QvDbDataTable>();
  table->appendColumn(QvDbDataCell::kInt32, u"number");
  QvSmartPtr<QvDbDataCell> cell = QvDbDataCell::makeCell();
  cell->setInt32(5);
  table->getColumnAt(0)->appendCell(cell.get());
  EXPECT_EQ(table->numRows(), 1u);
  // Insertion at the end is no insertion.
  table->getColumnAt(0)->insertCellAt(1, cell.get());
  EXPECT_EQ(table->numRows(), 1u);
  // A column added later gets as many cells; one short of them writes an empty cell.
  table->appendColumn(QvDbDataCell::kString, u"label");
  EXPECT_EQ(table->getColumnAt(1)->numCells(), 1u);
  table->appendColumn(QvDbDataCell::kDouble, u"size");
  table->getColumnAt(2)->removeCellAt(0);
  table = reopened(table);
  for (int version : {kDwgR2000, kDwgR2007}) {
    const QvSmartPtr<QvDbDataTable> read = throughDwgFile(table.get(), version);
    ASSERT_EQ(read->numRows(), 1u);
    EXPECT_EQ(read->cellAt(0, 0)->getInt32(), 5);
    EXPECT_EQ(read->cellAt(0, 2)->getDouble(), 0.0);
  }
  const FileRecord record = recordsOf(writtenDxf(table.get(), kDwgR2007)).at(0);
  EXPECT_EQ(record.integer(90), 3);
  EXPECT_EQ(record.integer(91), 1);
  // A place a column's own operations left without a cell writes the empty value.
  table->getColumnAt(1)->appendCell(nullptr);
  EXPECT_EQ(recordsOf(writtenDxf(table.get(), kDwgR2007)).at(0).all(3).size(), 2u);

  // A file's column keeps every cell it gives, whatever group 91 says; the others are
  // filled up to it.
  openDxf(kDwgR2007, DxfEncoding::Text,
          "0\nDATATABLE\n100\nAcDbDataTable\n70\n2\n90\n2\n91\n1\n1\nT\n92\n1\n2\nA\n93\n7\n92\n1\n2\nB\n"
          "93\n7\n93\n8\n0\nEOF\n");
  const QvSmartPtr<QvDbDataTable> read = readRecord<QvDbDataTable>();
  ASSERT_EQ(read->numRows(), 2u);
  EXPECT_EQ(read->cellAt(1, 1)->getInt32(), 8);
  EXPECT_EQ(read->cellAt(1, 0)->kind(), QvDbDataCell::kUnknown);

  // Group 91 adds no rows the columns do not hold.
  openDxf(kDwgR2007, DxfEncoding::Text,
          "0\nDATATABLE\n100\nAcDbDataTable\n70\n2\n90\n1\n91\n3\n1\nT\n92\n1\n2\nA\n93\n7\n0\nEOF\n");
  EXPECT_EQ(readRecord<QvDbDataTable>()->numRows(), 1u);
}

TEST_F(DataTableTest, StorageGrowsByItsStepAndColumnsAreCountedWholeAndNamed)
{
  QvSmartPtr<QvDbDataTable> table = added<QvDbDataTable>();
  EXPECT_EQ(table->cellsPhysicalLength(), 0u);
  EXPECT_EQ(table->cellsGrowLength(), 0);
  EXPECT_EQ(table->columnsGrowLength(), -200);
  table->appendColumn(QvDbDataCell::kInt32, u"a");
  table->appendColumn(QvDbDataCell::kString, u"b");
  EXPECT_EQ(table->cellsGrowLength(), -200);
  table->setCellsGrowLength(0);
  EXPECT_EQ(table->cellsGrowLength(), -200);
  table->setCellsGrowLength(8);
  table->setCellsPhysicalLength(5);
  EXPECT_EQ(table->cellsPhysicalLength(), 5u);
  for (int row = 0; row < 6; ++row)
    table->appendRow({QvDbDataCell::makeCell(), QvDbDataCell::makeCell()});
  // The sixth cell grows the storage to the next multiple of 8; a length not above the
  // cells held changes nothing.
  EXPECT_EQ(table->getColumnAt(1)->physicalLength(), 8u);
  table->setCellsPhysicalLength(3);
  EXPECT_EQ(table->cellsPhysicalLength(), 8u);

  // New columns are of no kind with a cell per row; surplus ones go.
  table->setNumColumns(3);
  ASSERT_EQ(table->numColumns(), 3u);
  EXPECT_EQ(table->getColumnTypeAt(2), QvDbDataCell::kUnknown);
  EXPECT_EQ(table->getColumnAt(2)->numCells(), 6u);
  table->setNumColumns(1);
  ASSERT_EQ(table->numColumns(), 1u);
  EXPECT_EQ(table->getColumnNameAt(0), QvString(u"a"));
  table->setColumnsGrowLength(0);
  EXPECT_EQ(table->columnsGrowLength(), -200);
  table->setColumnsGrowLength(4);
  EXPECT_EQ(table->columnsGrowLength(), 4);
  EXPECT_GE(table->columnsPhysicalLength(), 1u);

  table->setName(u"Prices");
  EXPECT_EQ(table->name(), QvString(u"Prices"));
  table = reopened(table);
  EXPECT_EQ(recordsOf(writtenDxf(table.get(), kDwgR2007)).at(0).text(1), "Prices");
}

// A copy filer that records the kind of each id it reads.
class IdKindFiler : public QvDbDwgCopyFiler
{
public:
  using QvDbDwgCopyFiler::QvDbDwgCopyFiler;
  QvDbObjectId readHardOwnerId() override { return recorded("hard owner"); }
  QvDbObjectId readSoftOwnerId() override { return recorded("soft owner"); }
  QvDbObjectId readHardPointerId() override { return recorded("hard pointer"); }
  QvDbObjectId readSoftPointerId() override { return recorded("soft pointer"); }
  std::vector<std::string> kinds;

private:
  QvDbObjectId recorded(const char* kind)
  {
    kinds.push_back(kind);
    return QvDbDwgCopyFiler::readSoftPointerId();
  }
};

TEST_F(DataTableTest, IdsAreReadBackAsTheirKindSays)
{
  QvSmartPtr<QvDbDataTable> table = everyKind();
  table = reopened(table);
  IdKindFiler filer(database.get());
  filer.setDwgVersion(kDwgR2007, 0);
  table->writeDwgData(&filer);
  filer.rewind();
  QvSmartPtr<QvDbDataTable> read = added<QvDbDataTable>();
  read->readDwgData(&filer);
  // Kinds 5 to 9, two rows each, after the object part's references.
  std::vector<std::string> cells(filer.kinds.end() - 10, filer.kinds.end());
  const std::vector<std::string> expected{"soft pointer", "soft pointer", "hard owner",   "hard owner",
                                          "soft owner",   "soft owner",   "soft pointer", "soft pointer",
                                          "hard pointer", "hard pointer"};
  EXPECT_EQ(cells, expected);
}

TEST_F(DataTableTest, CellsReadTheirDatumByItsVariantKind)
{
  QvSmartPtr<QvDbDataCell> cell = QvDbDataCell::makeCell();
  cell->setInt32(42);
  EXPECT_THROW(cell->getDouble(), QvError_InvalidVariantType);
  EXPECT_THROW(cell->getString(), QvError_InvalidVariantType);
  // A cleared cell has no kind but keeps its datum.
  cell->clear();
  EXPECT_EQ(cell->kind(), QvDbDataCell::kUnknown);
  EXPECT_EQ(cell->getInt32(), 42);

  // Points and vectors share one variant kind, as every id kind does; a boolean reads as
  // an integer.
  cell->setPoint(QvGePoint3d(1, 2, 3));
  EXPECT_EQ(cell->getVector(), QvGeVector3d(1, 2, 3));
  EXPECT_EQ(cell->datum().type(), QvFieldVariant::kPoint3d);
  cell->setObjectId(database->layerTableId(), QvDbDataCell::kSoftPointerId);
  EXPECT_EQ(cell->getObjectId(), database->layerTableId());
  EXPECT_THROW(cell->getPoint(), QvError_InvalidVariantType);
  cell->setBool(true);
  EXPECT_EQ(cell->getInt32(), 1);

  // A column cell whose datum is of another kind files as the column's empty value.
  QvSmartPtr<QvDbDataTable> table = added<QvDbDataTable>();
  table->appendColumn(QvDbDataCell::kDouble, u"sizes");
  QvSmartPtr<QvDbDataCell> size = QvDbDataCell::makeCell();
  size->setDouble(2.5);
  table->appendRow({size});
  QvSmartPtr<QvDbDataCell> text = QvDbDataCell::makeCell();
  text->setString(u"not a size");
  table->getColumnAt(0)->setCellAt(0, text.get());
  table = reopened(table);
  const QvSmartPtr<QvDbDataTable> read = throughDxf(table.get(), kDwgR2007);
  EXPECT_EQ(read->cellAt(0, 0)->getDouble(), 0.0);
}

TEST_F(DataTableTest, HostileCopiesFailWithACode)
{
  struct Case
  {
    const char* name;
    std::int32_t columns;
    std::int32_t rows;
  };
  const Case cases[] = {
      {"huge columns", 0x7FFFFFFF, 1},
      {"huge rows", 1, 0x7FFFFFFF},
      {"negative rows", 1, -1},
      {"cells past the end", 2, 1000},
  };
  for (const Case& c : cases) {
    QvSmartPtr<QvDbDataTable> source = added<QvDbDataTable>();
    QvDbDwgCopyFiler filer(database.get());
    filer.setDwgVersion(kDwgR2007, 0);
    source->QvDbObject::writeDwgData(&filer);
    filer.writeInt16(2);
    filer.writeInt32(c.columns);
    filer.writeInt32(c.rows);
    filer.writeString(u"hostile");
    filer.writeInt32(QvDbDataCell::kInt32);
    filer.writeString(u"column");
    filer.rewind();
    QvSmartPtr<QvDbDataTable> read = added<QvDbDataTable>();
    EXPECT_NE(errorCodeOf([&] { read->readDwgData(&filer); }), eOk) << c.name;
  }
}

} // namespace
