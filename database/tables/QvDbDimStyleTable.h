#pragma once
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"

class QvDbDimStyleTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"DIMSTYLE"; }
  QvRxClass* recordClass() const override { return QvDbDimStyleTableRecord::classDescriptor(); }
};

// The dimension style table.
class QvDbDimStyleTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbDimStyleTable);
  QV_DECLARE_DB_FACTORY(QvDbDimStyleTable);

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};
