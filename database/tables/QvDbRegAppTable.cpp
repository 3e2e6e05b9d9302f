#include "database/tables/QvDbRegAppTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRegAppTableRecord, QvDbSymbolTableRecord, 67)
QV_DEFINE_DB_FACTORY(QvDbRegAppTableRecord, QvDbRegAppTableRecordImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRegAppTable, QvDbSymbolTable, 66)
QV_DEFINE_DB_FACTORY(QvDbRegAppTable, QvDbRegAppTableImpl)

int QvDbRegAppTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  static_cast<QvDbRegAppTableRecordImpl*>(recordImpl())->unknownByte = filer->readUInt8();
  return eOk;
}

void QvDbRegAppTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTableRecord::writeDwgData(filer);
  filer->writeUInt8(static_cast<const QvDbRegAppTableRecordImpl*>(recordImpl())->unknownByte);
}

QvDbObjectId QvDbRegAppTable::ensureRecord(const QvString& name)
{
  const QvDbObjectId found = getAt(name);
  if (!found.isNullId())
    return found;
  QvSmartPtr<QvDbRegAppTableRecord> record = QvDbRegAppTableRecord::makeObject();
  record->setName(name);
  return add(record.get());
}
