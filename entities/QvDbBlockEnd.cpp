#include "entities/QvDbBlockEnd.h"

#include "database/core/QvDbDxfFiler.h"

QV_DEFINE_MEMBERS_WITH(QvDbBlockEnd, QvDbEntity, u"AcDbBlockEnd", &QvDbBlockEnd::createInstance,
                       (QvClassFilingData{19, 0, 0, u"ENDBLK", kStandardClassApplicationName}))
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
