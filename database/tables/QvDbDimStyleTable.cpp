#include "database/tables/QvDbDimStyleTable.h"

#include "database/classes/QvDbClassTable.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbDimStyleTable, QvDbSymbolTable, 68)
QV_DEFINE_DB_FACTORY(QvDbDimStyleTable, QvDbDimStyleTableImpl)

QvDbObjectId QvDbDimStyleTable::add(QvDbSymbolTableRecord* record)
{
  const QvDbObjectId id = QvDbSymbolTable::add(record);
  dimStyleTableImpl()->extraRecordIds.append(id);
  return id;
}
