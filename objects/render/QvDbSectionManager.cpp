#include "objects/render/QvDbSectionManager.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/section/QvDbSection.h"
#include "objects/indexes/QvDbIdBuffer.h"

#include <algorithm>

QV_DEFINE_MEMBERS_WITH(QvDbSectionManager, QvDbObject, u"AcDbSectionManager", &QvDbSectionManager::createInstance,
                       (QvClassFilingData{26, 0, 0x400, u"SECTION_MANAGER", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbSectionManager, QvDbSectionManagerImpl)

namespace {

constexpr const char16_t* kSectionManagerMarker = u"AcDbSectionManager";

} // namespace

void readFollowingDxfIds(QvDbDxfFiler* filer, QvArray<QvDbObjectId>& ids)
{
  while (!filer->atFieldsEnd()) {
    if (filer->nextCode() != 330) {
      filer->pushBackItem();
      return;
    }
    ids.append(filer->readObjectId());
  }
}

void QvDbSectionManagerImpl::collectSections()
{
  if (!rebuildPending)
    return;
  rebuildPending = false;
  const QvSmartPtr<QvDbSymbolTable> blocks(database()->blockTableId().openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbSymbolTableIterator> it = blocks->makeIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbBlockTableRecord> block(it->getRecordId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> entities = block->makeEntityIterator(); !entities->done(); entities->step()) {
      if (QvDbSection::cast(entities->entity(kForRead).get()))
        sectionIds.append(entities->objectId());
    }
  }
}

int QvDbSectionManager::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  requireWriteAccess();
  QvDbSectionManagerImpl* d = managerImpl();
  d->rebuildPending = filer->readBool();
  readIdList(filer, d->sectionIds, &QvDbDwgFiler::readHardPointerId);
  return eOk;
}

void QvDbSectionManager::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbSectionManagerImpl* d = managerImpl();
  d->collectSections();
  QvDbObject::writeDwgData(filer);
  filer->writeBool(d->rebuildPending);
  writeIdList(filer, d->sectionIds, &QvDbDwgFiler::writeSoftPointerId);
}

int QvDbSectionManager::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  requireWriteAccess();
  if (!filer->atSubclass(kSectionManagerMarker))
    return eOk;
  QvDbSectionManagerImpl* d = managerImpl();
  d->sectionIds.clear();
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 70:
      d->rebuildPending = filer->readInt16() == 1;
      break;
    case 90:
      filer->readInt32();
      readFollowingDxfIds(filer, d->sectionIds);
      break;
    default:
      break;
    }
  }
  return eOk;
}

void QvDbSectionManager::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDxfData(filer);
  const QvDbSectionManagerImpl* d = managerImpl();
  filer->writeSubclassMarker(kSectionManagerMarker);
  filer->writeInt16(70, d->rebuildPending ? 1 : 0);
  filer->writeInt32(90, std::int32_t(d->sectionIds.length()));
  for (const QvDbObjectId& id : d->sectionIds)
    filer->writeObjectId(330, id);
}

bool QvDbSectionManager::rebuildPending() const
{
  requireReadAccess();
  return managerImpl()->rebuildPending;
}

void QvDbSectionManager::setRebuildPending(bool pending)
{
  requireWriteAccess();
  managerImpl()->rebuildPending = pending;
}

QvArray<QvDbObjectId> QvDbSectionManager::sectionIds() const
{
  requireReadAccess();
  return managerImpl()->sectionIds;
}

void QvDbSectionManager::addSectionId(const QvDbObjectId& id)
{
  requireWriteAccess();
  QvDbSectionManagerImpl* d = managerImpl();
  if (d->rebuildPending || std::find(d->sectionIds.begin(), d->sectionIds.end(), id) != d->sectionIds.end())
    return;
  d->sectionIds.append(id);
}
