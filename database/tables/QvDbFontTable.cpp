#include "database/tables/QvDbFontTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbFontTableRecord, QvDbSymbolTableRecord, 55)
QV_DEFINE_DB_FACTORY(QvDbFontTableRecord, QvDbSymbolTableRecordImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbFontTable, QvDbSymbolTable, 54)
QV_DEFINE_DB_FACTORY(QvDbFontTable, QvDbFontTableImpl)

void QvDbFontTable::addDefaultFontRecord()
{
  QvDbDatabase* database = objectImpl()->database();
  QvDbHostAppServices* services = database ? database->hostServices() : nullptr;
  if (!services)
    return;
  const QvString name = services->defaultFontName();
  if (name.isEmpty() || has(name))
    return;
  QvSmartPtr<QvDbFontTableRecord> record = QvDbFontTableRecord::makeObject();
  record->setName(name);
  add(record.get());
}
