#include "database/dictionaries/QvDbDictionaryWithDefault.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"

namespace {

constexpr const char16_t* kDefaultMarker = u"AcDbDictionaryWithDefault";
constexpr int kDefaultCode = 340;

}

QV_DEFINE_MEMBERS_WITH(QvDbDictionaryWithDefault, QvDbDictionary, u"AcDbDictionaryWithDefault",
                       &QvDbDictionaryWithDefault::createInstance,
                       (QvClassFilingData{22, 42, 0x8000, u"ACDBDICTIONARYWDFLT", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDictionaryWithDefault, QvDbDictionaryWithDefaultImpl)

QvDbObjectId QvDbDictionaryWithDefault::defaultEntryId() const
{
  requireReadAccess();
  return defaultImpl()->defaultEntry;
}

void QvDbDictionaryWithDefault::setDefaultEntryId(const QvDbObjectId& id)
{
  requireWriteAccess();
  defaultImpl()->defaultEntry = id;
}

int QvDbDictionaryWithDefault::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbDictionary::readDwgData(filer))
    return result;
  defaultImpl()->defaultEntry = filer->readHardPointerId();
  return eOk;
}

void QvDbDictionaryWithDefault::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbDictionary::writeDwgData(filer);
  filer->writeHardPointerId(defaultImpl()->defaultEntry);
}

int QvDbDictionaryWithDefault::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbDictionary::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kDefaultMarker))
    return eOk;
  while (!filer->atFieldsEnd())
    if (filer->nextCode() == kDefaultCode)
      defaultImpl()->defaultEntry = filer->readObjectId();
  return eOk;
}

void QvDbDictionaryWithDefault::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbDictionary::writeDxfData(filer);
  filer->writeSubclassMarker(kDefaultMarker);
  filer->writeObjectId(kDefaultCode, defaultImpl()->defaultEntry);
}
