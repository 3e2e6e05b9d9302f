#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "views/QvDbLayout.h"

#include <vector>

QvDbObjectId QvDbDatabase::activeLayoutBlockId()
{
  return currentTILEMODE() ? modelSpaceRecordId() : paperSpaceRecordId();
}

QvDbObjectId QvDbDatabase::currentLayoutId()
{
  const QvSmartPtr<QvDbObject> object = activeLayoutBlockId().openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(object.get());
  if (!block)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbBlockTableRecord::classDescriptor());
  return block->linkedLayoutId();
}

QvDbObjectId QvDbDatabase::findLayoutNamed(const QvString& name)
{
  const QvSmartPtr<QvDbDictionary> layouts(layoutDictionaryId(true).openObjectOrThrow(kForRead));
  return layouts->findEntryId(name);
}

void QvDbDatabase::setCurrentLayoutById(const QvDbObjectId& layoutId)
{
  if (layoutId == currentLayoutId())
    return;
  const QvSmartPtr<QvDbObject> object = layoutId.openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(object.get());
  if (!layout)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbLayout::classDescriptor());
  const QvDbObjectId blockId = layout->ownedBlockId();
  const bool model = blockId == modelSpaceRecordId();
  if (!model && blockId != paperSpaceRecordId()) {
    QvSmartPtr<QvDbBlockTable> blocks(blockTableId().openObjectOrThrow(kForWrite));
    blocks->makePaperSpaceBlock(blockId);
  }
  updateTILEMODE(model);
}

void ensureLayoutsAfterLoad(QvDbDatabase* database)
{
  const QvDbObjectId modelSpace = database->modelSpaceRecordId();
  const QvDbObjectId paperSpace = database->paperSpaceRecordId();
  bool modelFound = false;
  bool paperFound = false;
  {
    QvSmartPtr<QvDbDictionary> layouts(database->layoutDictionaryId(true).openObjectOrThrow(kForWrite));
    std::vector<QvDbObjectId> strays;
    for (const QvDbDictItem& entry : layouts->entries()) {
      if (entry.id.isNullId())
        continue;
      const QvSmartPtr<QvDbObject> object = entry.id.fetchObject(kForWrite);
      const QvSmartPtr<QvDbLayout> layout = object ? QvDbLayout::cast(object.get()) : nullptr;
      if (!layout) {
        strays.push_back(entry.id);
        continue;
      }
      const QvDbObjectId blockId = layout->ownedBlockId();
      const QvSmartPtr<QvDbObject> blockObject = blockId.fetchObject(kForWrite);
      const QvSmartPtr<QvDbBlockTableRecord> block =
          blockObject ? QvDbBlockTableRecord::cast(blockObject.get()) : nullptr;
      if (!block) {
        layout->setErased(true);
        continue;
      }
      modelFound = modelFound || blockId == modelSpace;
      paperFound = paperFound || blockId == paperSpace;
      block->setLinkedLayoutId(entry.id);
    }
    for (const QvDbObjectId& id : strays)
      layouts->dropEntryById(id);
  }
  if (!modelFound && !modelSpace.isNullId())
    createLayoutForBlock(database, u"Model", modelSpace);
  if (!paperFound && !paperSpace.isNullId())
    createLayoutForBlock(database, u"Layout1", paperSpace);
}
