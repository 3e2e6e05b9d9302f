#include "database/QvDbViewportTable.h"

#include "database/QvSymbolNames.h"

QV_DEFINE_MEMBERS_WITH(QvDbViewportTable, QvDbSymbolTable, u"AcDbViewportTable", &QvDbViewportTable::createInstance,
                       (QvClassFilingData{19, 0, 0, u"TABLE", kStandardClassApplicationName}))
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
