#include "database/tables/QvDbSortentsTable.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbLoadChecks.h"

#include <algorithm>

QV_DEFINE_MEMBERS_WITH(QvDbSortentsTable, QvDbObject, u"AcDbSortentsTable", &QvDbSortentsTable::createInstance,
                       (QvClassFilingData{20, 0, 0x8000, u"SORTENTSTABLE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbSortentsTable, QvDbSortentsTableImpl)

namespace {

constexpr const char16_t* kSubclassMarker = u"AcDbSortentsTable";
// A pair's sort handle lies in the object's data: a handle takes at least a byte.
constexpr std::uint32_t kPairBits = 8;

constexpr int kMessageDuplicateKeys = 237;

// The block that owns the dictionary that owns the table; null when there is none.
QvDbObjectId blockOfOwnerDictionary(const QvDbObjectImpl* table)
{
  const QvSmartPtr<QvDbObject> owner = table->ownerId().openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(owner.get());
  if (!dictionary)
    throw QvError_NotThatKindOfClass(owner->classOf(), QvDbDictionary::classDescriptor());
  const QvDbObjectId blockId = dictionary->ownerIdChecked();
  if (blockId.isNullId())
    return QvDbObjectId();
  return QvDbBlockTableRecord::cast(blockId.fetchObject(kForRead).get()) ? blockId : QvDbObjectId();
}

} // namespace

bool drawOrderLess(const QvDbSortEntry& a, const QvDbSortEntry& b)
{
  if (a.sortHandle != b.sortHandle)
    return a.sortHandle < b.sortHandle;
  const std::uint64_t ownA = a.id.handleOf().value();
  const std::uint64_t ownB = b.id.handleOf().value();
  const bool movedA = ownA != a.sortHandle;
  const bool movedB = ownB != b.sortHandle;
  if (movedA != movedB)
    return movedB;
  return ownA < ownB;
}

// ---- The implementation ----

QvDbObjectId QvDbSortentsTableImpl::ownerBlockId()
{
  if (!blockId.isNullId() && !blockId.wasErased())
    return blockId;
  if (const QvDbObjectId found = blockOfOwnerDictionary(this); !found.isNullId())
    blockId = found;
  return blockId;
}

QvDbHandleValue QvDbSortentsTableImpl::sortHandleOf(const QvDbObjectId& id) const
{
  const auto found = sortHandles.find(id);
  return found != sortHandles.end() ? found->second : id.handleOf();
}

void QvDbSortentsTableImpl::buildDrawOrder()
{
  if (!drawOrder.empty())
    return;
  const QvSmartPtr<QvDbObject> object = ownerBlockId().openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(object.get());
  if (!block)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbBlockTableRecord::classDescriptor());
  std::vector<QvDbSortEntry> entries;
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, false, false); !it->done();
       it->step(true, true)) {
    const QvDbObjectId id = it->objectId();
    if (!id.isNullId())
      entries.push_back({sortHandleOf(id), id});
  }
  std::sort(entries.begin(), entries.end(), drawOrderLess);
  drawOrder = std::move(entries);
}

void QvDbSortentsTableImpl::flushDrawOrder()
{
  if (!sortHandles.empty())
    return;
  for (const QvDbSortEntry& entry : drawOrder) {
    if (entry.sortHandle != entry.id.handleOf())
      sortHandles.emplace(entry.id, entry.sortHandle);
  }
}

void QvDbSortentsTableImpl::audit(QvDbAuditInfo* info)
{
  QvDbObjectImpl::audit(info);
  const QvDbDatabase* owner = database();
  const bool fix = info->repairsErrors();
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  const QvString repaired = auditMessage(owner, kMessageRepaired);
  // The block as the table names it: a lost name is what the audit mends.
  const QvDbObjectId block = blockId;
  if (block.isNullId() || !QvDbBlockTableRecord::cast(block.fetchObject(kForRead).get())) {
    info->addErrorsFound(1);
    info->printError(self.get(), auditMessage(owner, kMessageBlockRecord, auditIdText(block).text()),
                     auditMessage(owner, kMessageInvalid), repaired);
    if (!fix)
      return;
    const QvDbObjectId found = blockOfOwnerDictionary(this);
    if (found.isNullId())
      return;
    blockId = found;
    info->addErrorsFixed(1);
  }
  buildDrawOrder();
  if (drawOrder.empty())
    return;
  std::uint64_t next = drawOrder.front().sortHandle;
  std::int32_t duplicates = 0;
  std::size_t i = 0;
  while (i < drawOrder.size()) {
    std::size_t j = i + 1;
    while (j < drawOrder.size() && drawOrder[j].sortHandle == drawOrder[i].sortHandle)
      ++j;
    if (drawOrder[i].sortHandle < next && fix)
      drawOrder[i].sortHandle = next++;
    if (i + 1 < j) {
      info->printError(self.get(), auditMessage(owner, kMessageText, drawOrder[i + 1].sortHandle.auditText().text()),
                       auditMessage(owner, kMessageDuplicateKeys),
                       auditMessage(owner, kMessageText, QvDbHandleValue(next).auditText().text()));
      ++duplicates;
      if (fix)
        for (std::size_t k = i + 1; k < j; ++k)
          drawOrder[k].sortHandle = drawOrder[k - 1].sortHandle + 1;
    }
    next = drawOrder[j - 1].sortHandle + 1;
    i = j;
  }
  if (duplicates == 0)
    return;
  info->addErrorsFound(duplicates);
  if (fix) {
    info->addErrorsFixed(duplicates);
    sortHandles.clear();
  }
}

// ---- The table ----

QvSmartPtr<QvDbSortentsTable> QvDbSortentsTable::ofBlock(const QvDbObject* block, int mode)
{
  const QvDbObjectId dictionaryId = block->extensionDictionaryId();
  if (dictionaryId.isNullId())
    return nullptr;
  const QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(dictionaryId.fetchObject(kForRead).get());
  const QvDbObjectId tableId = dictionary ? dictionary->findEntryId(kSortentsEntryName) : QvDbObjectId();
  return tableId.isNullId() ? nullptr : cast(tableId.fetchObject(mode).get());
}

QvDbObjectId QvDbSortentsTable::ownerBlockId() const
{
  requireReadAccess();
  return sortentsImpl()->ownerBlockId();
}

std::vector<std::pair<QvDbObjectId, QvDbHandleValue>> QvDbSortentsTable::sortHandles() const
{
  requireReadAccess();
  const QvDbSortentsTableImpl* d = sortentsImpl();
  return {d->sortHandles.begin(), d->sortHandles.end()};
}

const std::vector<QvDbSortEntry>& QvDbSortentsTable::drawOrder() const
{
  requireReadAccess();
  sortentsImpl()->buildDrawOrder();
  return sortentsImpl()->drawOrder;
}

// ---- Filing: the count, the block, then pairs of sort handle and entity ----

int QvDbSortentsTable::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbSortentsTableImpl* d = sortentsImpl();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kPairBits);
  d->drawOrder.clear();
  d->sortHandles.clear();
  d->blockId = filer->readSoftPointerId();
  for (std::int32_t i = 0; i < count; ++i) {
    const QvDbHandleValue sortHandle = filer->readHandle();
    d->sortHandles.emplace(filer->readSoftPointerId(), sortHandle);
  }
  return eOk;
}

void QvDbSortentsTable::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  QvDbSortentsTableImpl* d = sortentsImpl();
  d->flushDrawOrder();
  filer->writeInt32(std::int32_t(d->sortHandles.size()));
  filer->writeSoftPointerId(d->blockId);
  for (const auto& [id, sortHandle] : d->sortHandles) {
    filer->writeHandle(sortHandle);
    filer->writeSoftPointerId(id);
  }
}

int QvDbSortentsTable::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kSubclassMarker))
    return eOk;
  QvDbSortentsTableImpl* d = sortentsImpl();
  QvDbObjectId entity;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 330:
      d->blockId = filer->readObjectId();
      break;
    case 331:
      entity = filer->readObjectId();
      break;
    case 5:
      d->sortHandles.emplace(entity, filer->readHandle());
      break;
    default:
      break;
    }
  }
  return eOk;
}

void QvDbSortentsTable::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  QvDbSortentsTableImpl* d = sortentsImpl();
  filer->writeSubclassMarker(kSubclassMarker);
  filer->writeObjectId(330, d->ownerBlockId());
  d->flushDrawOrder();
  for (const auto& [id, sortHandle] : d->sortHandles) {
    filer->writeObjectId(331, id);
    filer->writeHandle(5, sortHandle);
  }
}
