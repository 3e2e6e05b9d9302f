#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "runtime/QvRxObject.h"

#include <cstdint>
#include <vector>

// One datum of a data table: a 32-bit integer, a double or an object id (the id of an
// object the data table owns).
class QvDbDataCell : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbDataCell);

  enum Kind : std::int32_t
  {
    kUnknown = 0,
    kInt32 = 1,
    kDouble = 2,
    kObjectId = 6,
  };

  // A new cell made through the registered class: 114 when it is not registered.
  static QvSmartPtr<QvDbDataCell> makeCell();

  std::int32_t kind() const { return m_kind; }
  // Each setter gives the cell its kind; a getter of another kind throws
  // QvError_InvalidVariantType.
  void setInt32(std::int32_t value);
  void setDouble(double value);
  void setObjectId(const QvDbObjectId& id);
  std::int32_t getInt32() const;
  double getDouble() const;
  QvDbObjectId getObjectId() const;

private:
  void require(Kind kind) const;

  std::int32_t m_kind = kUnknown;
  std::int32_t m_int32 = 0;
  double m_double = 0.0;
  QvDbObjectId m_id;
};

// One typed, named column with its cells, one per row.
struct QvDbDataTableColumn
{
  std::int32_t kind = QvDbDataCell::kUnknown;
  QvString name;
  std::vector<QvSmartPtr<QvDbDataCell>> cells;
};

class QvDbDataTableImpl : public QvDbObjectImpl
{
public:
  std::int16_t flags = 0;
  QvString name;
  std::vector<QvDbDataTableColumn> columns;
  std::uint32_t rowCount = 0;
};

// A grid of data cells in typed, named columns ("DATATABLE"), kept by older files for
// the data of newer ones. Every row holds one cell per column.
class QvDbDataTable : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbDataTable);
  QV_DECLARE_DB_FACTORY(QvDbDataTable);

  std::uint32_t numColumns() const;
  std::uint32_t numRows() const;
  // A column of the kind; only a table without rows takes one (else eInvalidInput).
  void appendColumn(std::int32_t kind, const QvString& name);
  // One cell per column, of the column's kind, else eInvalidInput.
  void appendRow(const std::vector<QvSmartPtr<QvDbDataCell>>& cells);
  // QvError_InvalidIndex outside the grid.
  QvSmartPtr<QvDbDataCell> cellAt(std::uint32_t row, std::uint32_t column) const;

  // Flags, column and row counts and name, then per column its kind, name and cells. The
  // counts are checked against the record before anything is reserved; a column kind
  // without a known form throws eDwgNeedsRecovery (DWG) or eBadDxfSequence (DXF).
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbDataTableImpl* dataTableImpl() const { return static_cast<QvDbDataTableImpl*>(objectImpl()); }

protected:
  explicit QvDbDataTable(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
