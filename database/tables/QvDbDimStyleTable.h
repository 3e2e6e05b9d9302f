#pragma once
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"

class QvDbDimStyleTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"DIMSTYLE"; }
  QvRxClass* recordClass() const override { return QvDbDimStyleTableRecord::classDescriptor(); }

  // A second list of record ids: what the file gives (from the 2000 format on; DXF
  // groups 71 and 340), then every record added through the table.
  QvArray<QvDbObjectId> extraRecordIds;
};

// The dimension style table.
class QvDbDimStyleTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbDimStyleTable);
  QV_DECLARE_DB_FACTORY(QvDbDimStyleTable);

  // The table's add, then the id joins extraRecordIds.
  QvDbObjectId add(QvDbSymbolTableRecord* record) override;

  // After the table's part, from the 2000 format on: a byte count and that many hard
  // pointers, which replace extraRecordIds; written with a count of 0
  // (QvDbDimStyleTableFiling.cpp).
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // After the table's part, from the 2000 format on, "AcDbDimStyleTable": read, its 71
  // sizes extraRecordIds (a negative count is none) and its 340 groups fill it in turn,
  // those beyond the count appended; written, the marker alone.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  using QvDbSymbolTable::QvDbSymbolTable;

private:
  QvDbDimStyleTableImpl* dimStyleTableImpl() const { return static_cast<QvDbDimStyleTableImpl*>(tableImpl()); }
};
