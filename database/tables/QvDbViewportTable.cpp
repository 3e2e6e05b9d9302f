#include "database/tables/QvDbViewportTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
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

void QvDbViewportTable::closeHook()
{
  QvDbDatabase* database = objectImpl()->database();
  if (!isModified() || isUndoing() || !database || !database->currentTILEMODE())
    return;
  // The controller attached to the database saves it unless it is reading a file.
  if (database->isSaving() && !database->isLoaderBusy())
    return;
  const QvDbObjectId active = findActiveRecordId();
  if (active.isNullId())
    return;
  const QvSmartPtr<QvDbViewportTableRecord> record(active.openObjectOrThrow(kForWrite));
  syncDatabaseUcsFromViewport(record.get());
}
