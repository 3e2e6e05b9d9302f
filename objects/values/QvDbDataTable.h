#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "objects/values/QvFieldVariant.h"
#include "runtime/QvRxObject.h"

#include <cstdint>
#include <vector>

// One datum of a data table, of one of the kinds below: a 32-bit integer, a double, a
// string, a 3D point or vector, a boolean, or an object id referred to in one of five
// ways (the id of an object the data table owns being the kind the tables use).
class QvDbDataCell : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbDataCell);

  enum Kind : std::int32_t
  {
    kUnknown = 0,
    kInt32 = 1,
    kDouble = 2,
    kString = 3,
    kPoint = 4,
    kPlainId = 5,
    kObjectId = 6,
    kSoftOwnerId = 7,
    kHardPointerId = 8,
    kSoftPointerId = 9,
    kBool = 10,
    kVector = 11,
  };

  // A new cell made through the registered class: 114 when it is not registered.
  static QvSmartPtr<QvDbDataCell> makeCell();
  // Whether the kind is one of the kinds above other than kUnknown.
  static bool isKnownKind(std::int32_t kind);
  static bool isIdKind(std::int32_t kind) { return kind >= kPlainId && kind <= kSoftPointerId; }

  // The datum's variant kind of a cell kind (none for kUnknown and other kinds).
  static int variantKindOf(std::int32_t kind);

  std::int32_t kind() const { return m_kind; }
  const QvFieldVariant& datum() const { return m_datum; }
  // The kind becomes kUnknown; the datum stays.
  void clear() { m_kind = kUnknown; }
  // Each setter gives the cell its kind and the datum its variant kind; a getter reads the
  // datum by its variant kind (points and vectors share one, as do the id kinds) and throws
  // QvError_InvalidVariantType for another.
  void setInt32(std::int32_t value);
  void setDouble(double value);
  void setString(const QvString& value);
  void setPoint(const QvGePoint3d& value);
  void setVector(const QvGeVector3d& value);
  void setBool(bool value);
  // One of the id kinds (5 to 9), else eInvalidInput.
  void setObjectId(const QvDbObjectId& id, std::int32_t kind = kObjectId);
  // The datum of a kind, kept whatever kind the cell holds: of a known kind the cell takes
  // that kind, of another it stays empty (kUnknown).
  void setDatum(std::int32_t kind, const QvFieldVariant& datum);
  std::int32_t getInt32() const;
  double getDouble() const;
  QvString getString() const;
  QvGePoint3d getPoint() const;
  QvGeVector3d getVector() const;
  bool getBool() const;
  QvDbObjectId getObjectId() const;

private:
  std::int32_t m_kind = kUnknown;
  QvFieldVariant m_datum;
};

// One typed, named column of a data table with its cells, one per row.
class QvDbDataColumn : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbDataColumn);

  // A new column made through the registered class: 114 when it is not registered.
  static QvSmartPtr<QvDbDataColumn> makeColumn(std::int32_t kind, const QvString& name);

  std::int32_t columnType() const { return m_kind; }
  void setColumnType(std::int32_t kind) { m_kind = kind; }
  const QvString& columnName() const { return m_name; }
  void setColumnName(const QvString& name) { m_name = name; }
  std::uint32_t numCells() const { return std::uint32_t(m_cells.size()); }
  // The places of the cells' storage, and the step it grows by when full: above 0 a
  // number of cells, 0 or below minus a percentage of the cell count (200 % unless set).
  std::uint32_t physicalLength() const { return std::uint32_t(m_cells.capacity()); }
  int growLength() const { return m_growLength; }
  // Room for n cells; nothing when n is not above the cell count.
  void setPhysicalLength(std::uint32_t n);
  // Ignored for 0.
  void setGrowLength(int step);
  // Null past the end.
  QvSmartPtr<QvDbDataCell> cellAt(std::uint32_t index) const;
  // Ignored past the end.
  void setCellAt(std::uint32_t index, QvDbDataCell* cell);
  void appendCell(QvDbDataCell* cell);
  // Ignored past the end and at it: appendCell adds the last cell.
  void insertCellAt(std::uint32_t index, QvDbDataCell* cell);
  void removeCellAt(std::uint32_t index);
  const std::vector<QvSmartPtr<QvDbDataCell>>& cells() const { return m_cells; }

private:
  std::int32_t m_kind = QvDbDataCell::kUnknown;
  QvString m_name;
  std::vector<QvSmartPtr<QvDbDataCell>> m_cells;
  int m_growLength = kDefaultGrowLength;

public:
  static constexpr int kDefaultGrowLength = -200;
};

class QvDbDataTableImpl : public QvDbObjectImpl
{
public:
  std::int16_t flags = 0;
  QvString name;
  std::vector<QvSmartPtr<QvDbDataColumn>> columns;
  // The step the column storage grows by when full, as a column's.
  int columnsGrowLength = QvDbDataColumn::kDefaultGrowLength;

  // The rows are the first column's cells: none without columns.
  std::uint32_t rowCount() const { return columns.empty() ? 0 : columns.front()->numCells(); }
};

// A grid of data cells in typed, named columns ("DATATABLE"), kept by older files for
// the data of newer ones. Every row holds one cell per column; the first column's cells
// count the rows.
class QvDbDataTable : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbDataTable);
  QV_DECLARE_DB_FACTORY(QvDbDataTable);

  std::uint32_t numColumns() const;
  std::uint32_t numRows() const;
  QvString name() const;
  void setName(const QvString& name);
  // The storage of every column's cells: set for each, read from the first (0 without
  // columns).
  void setCellsPhysicalLength(std::uint32_t n);
  void setCellsGrowLength(int step);
  std::uint32_t cellsPhysicalLength() const;
  int cellsGrowLength() const;
  // The number of columns: surplus columns are released, new ones are of no kind or
  // name, with an empty cell per row.
  void setNumColumns(std::uint32_t n);
  // The storage of the columns, as a column's of its cells (a step of 0 is ignored).
  void setColumnsGrowLength(int step);
  std::uint32_t columnsPhysicalLength() const;
  int columnsGrowLength() const;
  // A column of the kind with one empty cell per row of the first column, appended or inserted at an index
  // not above the column count (else eInvalidInput).
  void appendColumn(std::int32_t kind, const QvString& name);
  void insertColumnAt(std::int32_t kind, const QvString& name, std::uint32_t index);
  // eInvalidInput past the end.
  void removeColumnAt(std::uint32_t index);
  // Null past the end.
  QvSmartPtr<QvDbDataColumn> getColumnAt(std::uint32_t index) const;
  // The column's name and kind; eInvalidInput past the end.
  QvString getColumnNameAt(std::uint32_t index) const;
  std::int32_t getColumnTypeAt(std::uint32_t index) const;
  // The first column of that name, else eInvalidInput (a name no column has is no
  // column's index: answering 0 would name the first column).
  std::uint32_t getColumnIndexByName(const QvString& name) const;
  // The row operations take one cell per column and a row below the row count; else
  // eInvalidInput, the table left as it was.
  void appendRow(const std::vector<QvSmartPtr<QvDbDataCell>>& cells);
  void insertRowAt(std::uint32_t row, const std::vector<QvSmartPtr<QvDbDataCell>>& cells);
  void setRowAt(std::uint32_t row, const std::vector<QvSmartPtr<QvDbDataCell>>& cells);
  std::vector<QvSmartPtr<QvDbDataCell>> getRowAt(std::uint32_t row) const;
  void removeRowAt(std::uint32_t row);
  // eInvalidInput outside the grid.
  QvSmartPtr<QvDbDataCell> cellAt(std::uint32_t row, std::uint32_t column) const;
  // eInvalidInput outside the grid or for no cell.
  void setCellAt(std::uint32_t row, std::uint32_t column, QvDbDataCell* cell);

  // Flags, column and row counts and name, then per column its kind, name and cells; the
  // counts written are the columns' and the first column's cells. DWG counts are checked
  // against the record before anything is reserved. The cells of a column kind without a
  // form stay empty (DWG holds nothing for them, DXF groups of no cell kind are passed
  // over); a DXF column holds the cells the file gives it, and empty ones up to the
  // longest column.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbDataTableImpl* dataTableImpl() const { return static_cast<QvDbDataTableImpl*>(objectImpl()); }

private:
  // The table open for write, with one cell per column and a row below the row count (the
  // row count itself when it may be appended at).
  QvDbDataTableImpl* checkedRow(std::uint32_t row, const std::vector<QvSmartPtr<QvDbDataCell>>& cells, bool atEnd);
  void insertRow(std::uint32_t row, const std::vector<QvSmartPtr<QvDbDataCell>>& cells, bool atEnd);

protected:
  explicit QvDbDataTable(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
