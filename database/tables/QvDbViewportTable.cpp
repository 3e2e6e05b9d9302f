#include "database/tables/QvDbViewportTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/tables/QvSymbolNames.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbViewportTable, QvDbSymbolTable, 64)
QV_DEFINE_DB_FACTORY(QvDbViewportTable, QvDbViewportTableImpl)

QvDbObjectId QvDbViewportTable::add(QvDbSymbolTableRecord* record)
{
  checkRecordToAdd(record);
  const QvString name = record->recordImpl()->getName();
  if (name.isEmpty())
    throw QvError(eEmptyRecordName);
  const QvDbObjectId id = adoptRecord(record);
  tableImpl()->insertRecord(id, name);
  return id;
}

QvDbObjectId QvDbViewportTable::findActiveRecordId() const
{
  for (QvSmartPtr<QvDbSymbolTableIterator> it = makeIterator(); !it->done(); it->step()) {
    if (namesEqualNoCase(recordNameFromId(it->getRecordId()), kActiveViewportName))
      return it->getRecordId();
  }
  return QvDbObjectId();
}
