#include "objects/filters/QvDbLayerFilter.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "entities/QvDbLoadChecks.h"
#include "objects/indexes/QvDbLayerIndex.h"

QV_DEFINE_MEMBERS_WITH(QvDbLayerFilter, QvDbFilter, u"AcDbLayerFilter", &QvDbLayerFilter::createInstance,
                       (QvClassFilingData{20, 0, 0x8000, u"LAYER_FILTER", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbLayerFilter, QvDbLayerFilterImpl)

namespace {

constexpr const char16_t* kSubclassMarker = u"AcDbLayerFilter";
// A name in a DWG record takes at least its length.
constexpr std::uint32_t kNameBits = 2;

} // namespace

std::int32_t QvDbLayerFilter::layerCount() const
{
  requireReadAccess();
  return std::int32_t(layerFilterImpl()->layerNames.length());
}

QvString QvDbLayerFilter::layerAt(std::uint32_t index) const
{
  requireReadAccess();
  if (index >= layerFilterImpl()->layerNames.length())
    throw QvError_InvalidIndex();
  return layerFilterImpl()->layerNames[index];
}

void QvDbLayerFilter::addLayer(const QvString& name)
{
  requireWriteAccess();
  layerFilterImpl()->layerNames.append(name);
}

bool QvDbLayerFilter::isValid(const QvDbDatabase* database) const
{
  if (!database)
    database = owningDatabase();
  if (!database)
    return false;
  const QvSmartPtr<QvDbObject> object = database->layerTableId().openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbLayerTable> layers = QvDbLayerTable::cast(object.get());
  if (!layers)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbLayerTable::classDescriptor());
  for (const QvString& name : layerFilterImpl()->layerNames) {
    if (!layers->has(name))
      return false;
  }
  return true;
}

QvRxClass* QvDbLayerFilter::indexClass() const
{
  return QvDbLayerIndex::classDescriptor();
}

int QvDbLayerFilter::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbFilter::readDwgData(filer))
    return result;
  QvArray<QvString>& names = layerFilterImpl()->layerNames;
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kNameBits);
  names.clear();
  names.reserve(std::uint32_t(count));
  for (std::int32_t i = 0; i < count; ++i)
    names.append(filer->readString());
  return eOk;
}

void QvDbLayerFilter::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbFilter::writeDwgData(filer);
  const QvArray<QvString>& names = layerFilterImpl()->layerNames;
  filer->writeInt32(std::int32_t(names.length()));
  for (const QvString& name : names)
    filer->writeString(name);
}

int QvDbLayerFilter::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbFilter::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kSubclassMarker))
    return eOk;
  while (!filer->atFieldsEnd()) {
    if (filer->nextCode() == 8)
      layerFilterImpl()->layerNames.append(filer->readString());
  }
  return eOk;
}

void QvDbLayerFilter::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbFilter::writeDxfData(filer);
  filer->writeSubclassMarker(kSubclassMarker);
  for (const QvString& name : layerFilterImpl()->layerNames)
    filer->writeString(8, name);
}
