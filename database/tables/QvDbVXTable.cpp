#include "database/tables/QvDbVXTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbVXTableRecord, QvDbSymbolTableRecord, 71)
QV_DEFINE_DB_FACTORY(QvDbVXTableRecord, QvDbVXTableRecordImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbVXTable, QvDbSymbolTable, 70)
QV_DEFINE_DB_FACTORY(QvDbVXTable, QvDbVXTableImpl)

bool QvDbVXTableRecord::isOn() const
{
  requireReadAccess();
  return vxImpl()->isOn;
}

void QvDbVXTableRecord::setIsOn(bool on)
{
  requireWriteAccess();
  vxImpl()->isOn = on;
}

QvDbObjectId QvDbVXTableRecord::viewportId() const
{
  requireReadAccess();
  return vxImpl()->viewportId;
}

void QvDbVXTableRecord::setViewportId(const QvDbObjectId& id)
{
  requireWriteAccess();
  vxImpl()->viewportId = id;
}

QvDbObjectId QvDbVXTableRecord::previousVxId() const
{
  requireReadAccess();
  return vxImpl()->previousVxId;
}

void QvDbVXTableRecord::setPreviousVxId(const QvDbObjectId& id)
{
  requireWriteAccess();
  vxImpl()->previousVxId = id;
}

namespace {

struct VxFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.boolean(d.isOn);
    io.hardPointer(d.viewportId);
    io.hardPointer(d.previousVxId);
  }
};

}

QV_DWG_FIELDS_FILING(QvDbVXTableRecord, QvDbSymbolTableRecord, vxImpl, VxFields)
