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
