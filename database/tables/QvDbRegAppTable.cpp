#include "database/tables/QvDbRegAppTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRegAppTableRecord, QvDbSymbolTableRecord, 67)
QV_DEFINE_DB_FACTORY(QvDbRegAppTableRecord, QvDbRegAppTableRecordImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRegAppTable, QvDbSymbolTable, 66)
QV_DEFINE_DB_FACTORY(QvDbRegAppTable, QvDbRegAppTableImpl)

namespace {

// DXF gives the record its name and flags only.
struct RegAppFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.uint8(d.unknownByte);
  }
};

}

QV_RECORD_FIELDS_FILING(QvDbRegAppTableRecord, QvDbSymbolTableRecord, appImpl, RegAppFields)

QvDbObjectId QvDbRegAppTable::ensureRecord(const QvString& name)
{
  const QvDbObjectId found = getAt(name);
  if (!found.isNullId())
    return found;
  QvSmartPtr<QvDbRegAppTableRecord> record = QvDbRegAppTableRecord::makeObject();
  record->setName(name);
  return add(record.get());
}
