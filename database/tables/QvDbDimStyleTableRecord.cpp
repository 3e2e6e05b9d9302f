#include "database/tables/QvDbDimStyleTableRecord.h"

#include "database/classes/QvDbClassTable.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbDimStyleTableRecord, QvDbSymbolTableRecord, 69)
QV_DEFINE_DB_FACTORY(QvDbDimStyleTableRecord, QvDbDimStyleTableRecordImpl)

const QvDimensionInfo& QvDbDimStyleTableRecord::dimensionVariables() const
{
  requireReadAccess();
  return *styleImpl();
}

void QvDbDimStyleTableRecord::setDimensionVariables(const QvDimensionInfo& values)
{
  requireWriteAccess();
  styleImpl()->assignFrom(values);
}
