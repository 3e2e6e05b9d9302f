#include "database/QvDbFontTable.h"

#include "database/drawing/QvDbDatabase.h"
#include "services/QvDbHostAppServices.h"

QV_DEFINE_MEMBERS_WITH(QvDbFontTableRecord, QvDbSymbolTableRecord, u"AcDbFontTableRecord",
                       &QvDbFontTableRecord::createInstance, (QvClassFilingData{19, 0, 0, u"FONT", kStandardRecordApplicationName}))
QV_DEFINE_DB_FACTORY(QvDbFontTableRecord, QvDbSymbolTableRecordImpl)
QV_DEFINE_MEMBERS_WITH(QvDbFontTable, QvDbSymbolTable, u"AcDbFontTable", &QvDbFontTable::createInstance,
                       (QvClassFilingData{19, 0, 0, u"FONT", kStandardRecordApplicationName}))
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
