#include "objects/indexes/QvDbIndex.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"

QV_DEFINE_RTTI_MEMBERS(QvDbBlockIterator, QvRxObject, u"QvDbBlockIterator")
QV_DEFINE_RTTI_MEMBERS(QvDbFilteredBlockIterator, QvDbBlockIterator, u"QvDbFilteredBlockIterator")
QV_DEFINE_MEMBERS_WITH(QvDbIndex, QvDbObject, u"AcDbIndex", &QvDbIndex::createInstance,
                       (QvClassFilingData{20, 0, 0, u"INDEX", kStandardClassApplicationName}))
QV_DEFINE_DB_FACTORY(QvDbIndex, QvDbIndexImpl)

namespace {

constexpr const char16_t* kIndexMarker = u"AcDbIndex";

}

JulianTimeStamp QvDbIndex::lastUpdatedAt() const
{
  requireReadAccess();
  return indexImpl()->lastUpdated;
}

bool QvDbIndex::isUpToDate() const
{
  const QvDbDatabase* database = owningDatabase();
  return database && !indexImpl()->lastUpdated.isBefore(database->currentTDUPDATE());
}

QvSmartPtr<QvDbFilteredBlockIterator> QvDbIndex::makeIterator(const QvDbFilter*) const
{
  throw QvError(eNotApplicable);
}

int QvDbIndex::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  static_cast<JulianTimeStamp&>(indexImpl()->lastUpdated) = readJulianPair(filer);
  return eOk;
}

void QvDbIndex::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  writeJulianPair(filer, indexImpl()->lastUpdated);
}

int QvDbIndex::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kIndexMarker))
    return eOk;
  while (!filer->atFieldsEnd()) {
    if (filer->nextCode() == 40)
      indexImpl()->lastUpdated.setFromJulianDate(filer->readDouble());
  }
  return eOk;
}

void QvDbIndex::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(kIndexMarker);
  filer->writeDouble(40, indexImpl()->lastUpdated.asJulianDate());
}

void QvDbIndex::leaveDrawing()
{
  const QvDbObjectId owner = objectImpl()->ownerId();
  if (!owner.isNullId()) {
    if (const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(owner.fetchObject(kForWrite).get()))
      dictionary->dropEntryById(selfId());
  }
  setErased(true);
}
