#include "database/core/QvDbFiler.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbVXTable.h"
#include "runtime/QvError.h"
#include "views/QvDbLayout.h"
#include "views/QvDbLayoutUpdater.h"

#include <vector>

namespace {

constexpr const char16_t* kSelfReferenceRecord = u"ACAD_LAYOUTSELFREF";
constexpr int kHardPointerCode = 340;
constexpr std::int32_t kReadByDxfLoader = 1;

bool readByDxfLoader(const QvDbDatabase* database)
{
  return database->loadedFromDxf() == kReadByDxfLoader;
}

// The block of the id opened in the mode; null for a null id or anything that cannot be
// opened as a block.
QvSmartPtr<QvDbBlockTableRecord> fetchBlock(const QvDbObjectId& id, int mode, bool openErased = false)
{
  const QvSmartPtr<QvDbObject> object = id.isNullId() ? nullptr : id.fetchObject(mode, openErased);
  return object ? QvDbBlockTableRecord::cast(object.get()) : nullptr;
}

QvSmartPtr<QvDbVXTableRecord> openVxRecord(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbObject> object = id.openObjectOrThrow(kForRead);
  QvSmartPtr<QvDbVXTableRecord> record = QvDbVXTableRecord::cast(object.get());
  if (!record)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbVXTableRecord::classDescriptor());
  return record;
}

void removeFirst(std::vector<QvDbObjectId>& ids, const QvDbObjectId& id)
{
  for (auto it = ids.begin(); it != ids.end(); ++it) {
    if (*it == id) {
      ids.erase(it);
      return;
    }
  }
}

// Rebuilds the lists of a layout that a DXF file gave: its reading rebuilt them once
// already, with the last active viewport of group 331 in front, which a plain second
// rebuild would sort back among the others by their group 68 numbers.
void rebuildKeepingLastActive(QvDbLayout* layout)
{
  QvDbLayoutImpl* d = layout->layoutImpl();
  const QvDbObjectId lastActive = d->activityList.isEmpty() ? QvDbObjectId() : d->activityList.first();
  d->activityList.clear();
  d->activityList.append(lastActive);
  layout->rebuildListsFromBlock();
}

}

QvString paperSpaceBlockName(int version)
{
  return version <= kDwgR12 ? QvString(u"$PAPER_SPACE") : QvString(u"*Paper_Space");
}

void QvDbLayout::rebuildListsFromVXTable(QvDbDatabase* database) const
{
  requireReadAccess();
  QvDbLayoutImpl* d = layoutImpl();
  try {
    d->viewportList.clear();
    const QvDbDatabaseImpl* data = database->databaseImpl();
    const QvSmartPtr<QvDbObject> tableObject = data->vxTableId.openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbVXTable> table = QvDbVXTable::cast(tableObject.get());
    if (!table)
      throw QvError_NotThatKindOfClass(tableObject->classOf(), QvDbVXTable::classDescriptor());
    std::uint32_t count = 0;
    // A record whose viewport is gone (the samples hold one naming no object) stands for
    // nothing: listing it would put a null id where the overall viewport belongs.
    for (QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step()) {
      const QvDbObjectId viewportId = openVxRecord(it->getRecordId())->viewportId();
      if (!viewportId.isNullId() && !viewportId.wasErased())
        d->viewportList.append(viewportId);
      ++count;
    }
    if (d->viewportList.isEmpty())
      return;
    std::vector<QvDbObjectId> remaining(d->viewportList.begin(), d->viewportList.end());
    const QvSmartPtr<QvDbObject> currentObject = data->vxHeaderId.isNullId() ? nullptr : data->vxHeaderId.fetchObject(kForRead);
    QvSmartPtr<QvDbVXTableRecord> record = currentObject ? QvDbVXTableRecord::cast(currentObject.get()) : nullptr;
    if (!record) {
      d->activityList = d->viewportList;
      return;
    }
    d->activityList.clear();
    d->activityList.reserve(count);
    std::uint32_t links = 0;
    while (record) {
      if (++links > count)
        throw QvError(eDwgNeedsRecovery);
      const QvDbObjectId viewportId = record->viewportId();
      if (!viewportId.isNullId() && !viewportId.wasErased()) {
        d->activityList.append(viewportId);
        removeFirst(remaining, viewportId);
      }
      const QvDbObjectId next = record->previousVxId();
      record = next.isNullId() ? nullptr : openVxRecord(next);
    }
    for (const QvDbObjectId& id : remaining)
      d->activityList.append(id);
  }
  catch (const QvError&) {
    resetViewportLists();
  }
}

void QvDbLayoutImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  if (version <= kDwgR14) {
    const QvSmartPtr<QvDbObject> blockObject = ownedBlock.openObjectOrThrow(kForWrite);
    const QvSmartPtr<QvDbXrecord> xrecord = blockObject->extensionXrecord(kSelfReferenceRecord, 1);
    QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kHardPointerCode);
    item->setObjectId(ownedBlock);
    xrecord->setDataChain(item.get());
  }
  QvDbPlotSettingsImpl::writeRoundTripData(object, mode, version);
}

void QvDbLayoutImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  const QvSmartPtr<QvDbBlockTableRecord> block = fetchBlock(ownedBlock, kForWrite, true);
  if (!block) {
    object->setErased(true);
    return;
  }
  QvDbPlotSettingsImpl::readRoundTripData(object, mode, version);
  if (const QvDbObjectId extensionId = block->extensionDictionaryId(); !extensionId.isNullId()) {
    {
      const QvSmartPtr<QvDbDictionary> extension(extensionId.openObjectOrThrow(kForWrite));
      const QvDbObjectId selfReference = extension->getAt(kSelfReferenceRecord);
      if (!selfReference.isNullId()) {
        extension->dropEntryById(selfReference);
        if (const QvSmartPtr<QvDbObject> xrecord = selfReference.fetchObject(kForWrite))
          xrecord->setErased(true);
      }
    }
    block->releaseExtensionDictionary();
  }
  QvDbDatabase* drawing = database();
  if (drawing && version <= kDwgR2000 && mode == 0 && ownedBlock == drawing->paperSpaceRecordId())
    static_cast<const QvDbLayout*>(object)->rebuildListsFromVXTable(drawing);
}

void ensureLayoutsAfterLoad(QvDbDatabase* database)
{
  const QvDbObjectId modelSpace = database->modelSpaceRecordId();
  const QvDbObjectId paperSpace = database->paperSpaceRecordId();
  const bool fromDxf = readByDxfLoader(database);
  bool modelFound = false;
  bool paperFound = false;
  {
    QvSmartPtr<QvDbDictionary> layouts(database->layoutDictionaryId(true).openObjectOrThrow(kForWrite));
    std::vector<QvString> strays;
    for (const QvDbDictItem& entry : layouts->entries()) {
      const QvSmartPtr<QvDbObject> object = entry.id.isNullId() ? nullptr : entry.id.fetchObject(kForWrite);
      const QvSmartPtr<QvDbLayout> layout = object ? QvDbLayout::cast(object.get()) : nullptr;
      if (!layout) {
        strays.push_back(entry.name);
        continue;
      }
      const QvDbObjectId blockId = layout->ownedBlockId();
      modelFound = modelFound || blockId == modelSpace;
      paperFound = paperFound || blockId == paperSpace;
      const QvSmartPtr<QvDbBlockTableRecord> block = fetchBlock(blockId, kForWrite);
      if (!block) {
        layout->setErased(true);
        continue;
      }
      block->setLinkedLayoutId(entry.id);
      if (fromDxf)
        rebuildKeepingLastActive(layout.get());
    }
    for (const QvString& name : strays)
      layouts->dropEntryByName(name);
  }
  if (!modelFound && !modelSpace.isNullId())
    createLayoutForBlock(database, u"Model", modelSpace);
  if (!paperFound && !paperSpace.isNullId()) {
    const QvSmartPtr<QvDbLayout> layout(
        createLayoutForBlock(database, u"Layout1", paperSpace).openObjectOrThrow(kForWrite));
    if (fromDxf)
      layout->rebuildListsFromBlock();
    else if (database->fileVersionAsRead() <= kDwgR2000)
      layout->rebuildListsFromVXTable(database);
  }
  if (database->fileVersionAsRead() > kDwgR14)
    return;
  // A drawing of a release before layouts keeps its paper-space settings in the header
  // alone: its paper layout takes them, and when the drawing was saved in paper space,
  // it opens on that layout set up as a layout made current is.
  if (paperSpace.isNullId())
    return;
  const QvSmartPtr<QvDbLayout> paper = openPaperLayoutForWrite(database);
  paper->takePaperSpaceSettings();
  if (!database->currentTILEMODE())
    makeLayoutCurrentInHeader(paper.get());
}
