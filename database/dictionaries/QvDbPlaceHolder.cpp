#include "database/dictionaries/QvDbPlaceHolder.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/host/QvDwgVersion.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbPlaceHolder, QvDbObject, 80)
QV_DEFINE_DB_FACTORY(QvDbPlaceHolder, QvDbObjectImpl)

namespace {

constexpr const char16_t* kPlaceHolderMarker = u"AcDbPlaceHolder";

}

int QvDbPlaceHolder::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (filer->atSubclass(kPlaceHolderMarker))
    while (!filer->atFieldsEnd())
      filer->nextCode();
  return eOk;
}

void QvDbPlaceHolder::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  if (filer->dwgVersion() <= kDwgVersionAC1014)
    filer->writeSubclassMarker(kPlaceHolderMarker);
}
