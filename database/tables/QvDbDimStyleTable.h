#pragma once
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"

class QvDbDimStyleTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"DIMSTYLE"; }
  QvRxClass* recordClass() const override { return QvDbDimStyleTableRecord::classDescriptor(); }

  // Records the table points at beyond its entries (files from the 2000 format on keep
  // the standard style there; DXF group 340).
  QvArray<QvDbObjectId> pointedRecords;
};

// The dimension style table.
class QvDbDimStyleTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbDimStyleTable);
  QV_DECLARE_DB_FACTORY(QvDbDimStyleTable);

  // After the table's part, from the 2000 format on: a byte count and that many hard
  // pointers (QvDbDimStyleTableFiling.cpp).
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};
