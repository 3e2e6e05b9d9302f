#include "database/tables/QvDbVXTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDwgFieldIo.h"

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

template <class Io, class Impl>
void fileVx(Io& io, Impl& d)
{
  io.boolean(d.isOn);
  io.hardPointer(d.viewportId);
  io.hardPointer(d.previousVxId);
}

}

int QvDbVXTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  QvDwgIn io(filer);
  fileVx(io, *vxImpl());
  return eOk;
}

void QvDbVXTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTableRecord::writeDwgData(filer);
  QvDwgOut io(filer);
  fileVx(io, std::as_const(*vxImpl()));
}
