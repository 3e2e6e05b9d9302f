#include "objects/proxy/QvDbProxyEntityData.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/classes/QvProxyStuff.h"
#include "database/core/QvDbEntity.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "objects/images/ImageObjectFiling.h"

QV_DEFINE_MEMBERS_WITH(QvDbProxyEntityData, QvDbObject, u"AcDbProxyEntityData", &QvDbProxyEntityData::createInstance,
                       (QvClassFilingData{23, 0, 0, u"ACDB_PROXY_ENTITY_DATA", kStandardClassApplicationName}))
QV_DEFINE_DB_FACTORY(QvDbProxyEntityData, QvDbProxyEntityDataImpl)

namespace {

constexpr const char16_t* kEntryName = u"ACAD_PROXY_DATA";
constexpr int kFirstCode = 41;

// The 16 elements row by row; groups 50 to 56 are angles by their value type.
struct ProxyEntityDataFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    for (int element = 0; element < 16; ++element)
      io.real(d.matrix(element / 4, element % 4), QvDxfGroup(kFirstCode + element));
  }
};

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

QV_OBJECT_FIELDS_FILING(QvDbProxyEntityData, QvDbObject, dataImpl, ProxyEntityDataFields)

void keepProxyTransform(QvDbObject* object, const QvGeMatrix4x4& matrix)
{
  object->ensureExtensionDictionary();
  const QvSmartPtr<QvDbDictionary> dictionary(object->extensionDictionaryId().openObjectOrThrow(kForWrite));
  const QvDbObjectId entry = dictionary->getAt(kEntryName);
  if (!entry.isNullId()) {
    if (const QvSmartPtr<QvDbProxyEntityData> kept(kQvNoCheck, entry.fetchObject(kForWrite).get()); kept) {
      // The later transform on the left, so that the product moves the rebuilt object as
      // the transforms moved its graphics, one after the other.
      kept->setMatrix(matrix * kept->matrix());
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
