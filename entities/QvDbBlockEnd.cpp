#include "entities/QvDbBlockEnd.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbBlockEnd, QvDbEntity, 5)
QV_DEFINE_DB_FACTORY(QvDbBlockEnd, QvDbBlockEndImpl)

int QvDbBlockEnd::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  filer->atSubclass(u"AcDbBlockEnd");
  return eOk;
}

void QvDbBlockEnd::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  filer->writeSubclassMarker(u"AcDbBlockEnd");
}
