#include "objects/proxy/QvDbProxyEntityData.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/classes/QvProxyStuff.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/dictionaries/QvDbDictionary.h"

QV_DEFINE_MEMBERS_WITH(QvDbProxyEntityData, QvDbObject, u"AcDbProxyEntityData", &QvDbProxyEntityData::createInstance,
                       (QvClassFilingData{23, 0, 0, u"ACDB_PROXY_ENTITY_DATA", kStandardClassApplicationName}))
QV_DEFINE_DB_FACTORY(QvDbProxyEntityData, QvDbProxyEntityDataImpl)

namespace {

constexpr const char16_t* kSubclass = u"AcDbProxyEntityData";
constexpr const char16_t* kEntryName = u"ACAD_PROXY_DATA";
constexpr int kFirstCode = 41;
// Codes from here on are angles.
constexpr int kFirstAngleCode = 50;

}

QvGeMatrix4x4 QvDbProxyEntityData::matrix() const
{
  requireReadAccess();
  return dataImpl()->matrix;
}

void QvDbProxyEntityData::setMatrix(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  dataImpl()->matrix = matrix;
}

int QvDbProxyEntityData::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvGeMatrix4x4& m = dataImpl()->matrix;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      m(row, column) = filer->readDouble();
  return eOk;
}

void QvDbProxyEntityData::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvGeMatrix4x4& m = dataImpl()->matrix;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      filer->writeDouble(m(row, column));
}

int QvDbProxyEntityData::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kSubclass))
    return eOk;
  QvGeMatrix4x4& m = dataImpl()->matrix;
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    const int element = code - kFirstCode;
    if (element < 0 || element >= 16) {
      filer->pushBackItem();
      filer->readItem();
      continue;
    }
    m(element / 4, element % 4) = code >= kFirstAngleCode ? filer->readAngle() : filer->readDouble();
  }
  return eOk;
}

void QvDbProxyEntityData::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(kSubclass);
  const QvGeMatrix4x4& m = dataImpl()->matrix;
  for (int element = 0; element < 16; ++element) {
    const int code = kFirstCode + element;
    if (code >= kFirstAngleCode)
      filer->writeAngle(code, m(element / 4, element % 4));
    else
      filer->writeDouble(code, m(element / 4, element % 4));
  }
}

void keepProxyTransform(QvDbObject* object, const QvGeMatrix4x4& matrix)
{
  object->ensureExtensionDictionary();
  const QvSmartPtr<QvDbDictionary> dictionary(object->extensionDictionaryId().openObjectOrThrow(kForWrite));
  const QvDbObjectId entry = dictionary->getAt(kEntryName);
  if (!entry.isNullId()) {
    if (const QvSmartPtr<QvDbProxyEntityData> kept(kQvNoCheck, entry.fetchObject(kForWrite).get()); kept) {
      kept->setMatrix(kept->matrix() * matrix);
      return;
    }
  }
  QvRxClass* descriptor = QvDbProxyEntityData::classDescriptor();
  if (!descriptor)
    throw QvError(eNotInitializedYet);
  const QvSmartPtr<QvDbProxyEntityData> kept(descriptor->instantiate());
  kept->setMatrix(matrix);
  dictionary->setAt(kEntryName, kept.get());
}

void applyKeptProxyTransform(QvDbObject* object)
{
  if (keptProxyDataOf(object) || object->extensionDictionaryId().isNullId())
    return;
  {
    const QvSmartPtr<QvDbDictionary> dictionary(
        kQvNoCheck, object->extensionDictionaryId().fetchObject(kForWrite).get());
    if (!dictionary)
      return;
    const QvDbObjectId entry = dictionary->getAt(kEntryName);
    const QvSmartPtr<QvDbProxyEntityData> kept(kQvNoCheck, entry.fetchObject(kForWrite).get());
    if (!kept)
      return;
    if (auto* entity = dynamic_cast<QvDbEntity*>(object))
      entity->transformInPlace(kept->matrix());
    dictionary->remove(kEntryName);
    kept->setErased(true);
  }
  object->releaseExtensionDictionary();
}
