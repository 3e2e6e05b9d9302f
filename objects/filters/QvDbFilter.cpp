#include "objects/filters/QvDbFilter.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "entities/block/QvDbBlockReference.h"
#include "objects/filters/QvDbSpatialFilter.h"

QV_DEFINE_MEMBERS_WITH(QvDbFilter, QvDbObject, u"AcDbFilter", nullptr, QvClassFilingData{})

namespace {

constexpr const char16_t* kFilterMarker = u"AcDbFilter";

QvSmartPtr<QvDbDictionary> openDictionary(const QvDbObjectId& id, int mode)
{
  const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(mode);
  QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(object.get());
  if (!dictionary)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbDictionary::classDescriptor());
  return dictionary;
}

} // namespace

int QvDbFilter::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (filer->atSubclass(kFilterMarker))
    while (!filer->atFieldsEnd())
      filer->nextCode();
  return eOk;
}

void QvDbFilter::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(kFilterMarker);
}

void addFilterToBlockReference(QvDbBlockReference* reference, QvDbFilter* filter)
{
  reference->ensureExtensionDictionary();
  const QvSmartPtr<QvDbDictionary> extension = openDictionary(reference->extensionDictionaryId(), kForWrite);
  QvSmartPtr<QvDbDictionary> filters;
  if (const QvDbObjectId filtersId = extension->findEntryId(kFilterDictionaryName); !filtersId.isNullId()) {
    filters = openDictionary(filtersId, kForWrite);
  } else {
    filters = QvDbDictionary::makeObject();
    filters->setTreatElementsAsHard(true);
    extension->putEntry(kFilterDictionaryName, filters.get());
  }
  filters->putEntry(filter->classOf() == QvDbSpatialFilter::classDescriptor() ? kSpatialFilterKey : u"*A", filter);
}
