#pragma once
#include "database/drawing/QvDbDatabase.h"
#include "entities/EntityTestSupport.h"
#include "entities/table/QvDbTable.h"
#include "objects/styles/QvDbTableStyle.h"

#include <cstdint>
#include <vector>

// A drawing with a table style of its defaults and tables of it in model space.
class TableTest : public EntityTest
{
protected:
  void SetUp() override
  {
    EntityTest::SetUp();
    m_style = QvDbTableStyle::makeObject();
    m_style->setDatabaseDefaults(m_database.get());
    m_styleId = m_style->postToDatabase(m_database.get(), u"Grid");
  }
  void TearDown() override
  {
    m_style = nullptr;
    EntityTest::TearDown();
  }
  // A table of the grid's size with equal widths and heights, its cells laid out.
  QvSmartPtr<QvDbTable> newTable(std::uint32_t rows, std::uint32_t columns, double width = 1.0, double height = 1.0)
  {
    QvSmartPtr<QvDbTable> table = QvDbTable::makeObject();
    addToModelSpace(table.get());
    table->putStyleId(m_styleId);
    if (rows > 1)
      table->putRowCount(rows);
    if (columns > 1)
      table->putColumnCount(columns);
    table->layOutGrid();
    table->putAllColumnWidths(width);
    table->putAllRowHeights(height);
    return table;
  }
  // The sizes of the grid as laid out.
  static std::vector<double> widthsOf(const QvDbTable* table) { return table->tableImpl()->columnWidths; }
  static std::vector<double> heightsOf(const QvDbTable* table) { return table->tableImpl()->rowHeights; }

  QvSmartPtr<QvDbTableStyle> m_style;
  QvDbObjectId m_styleId;
};
