#include "views/QvDbLayoutManager.h"

#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvSymbolNames.h"
#include "views/QvDbLayout.h"
#include "views/QvDbLayoutUpdater.h"

namespace {

// The block the id names, open for read; "Not that kind of class" for any other object.
QvSmartPtr<QvDbBlockTableRecord> openBlockForRead(const QvDbObjectId& blockId)
{
  const QvSmartPtr<QvDbObject> object = blockId.openObjectOrThrow(kForRead);
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(object.get());
  if (!block)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbBlockTableRecord::classDescriptor());
  return block;
}

QvSmartPtr<QvDbLayout> openLayout(const QvDbObjectId& layoutId, int mode)
{
  const QvSmartPtr<QvDbObject> object = layoutId.openObjectOrThrow(mode);
  QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(object.get());
  if (!layout)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbLayout::classDescriptor());
  return layout;
}

// The empty name is refused too: it cannot be a dictionary key, so the layout could
// never be found or renamed again.
void checkLayoutName(const QvString& name)
{
  if (name.isEmpty() || !isValidLayoutName(name))
    throw QvError(eInvalidLayoutNameGiven);
}

}

QvDbObjectId QvDbDatabase::activeLayoutBlockId()
{
  return currentTILEMODE() ? modelSpaceRecordId() : paperSpaceRecordId();
}

QvDbObjectId QvDbDatabase::currentLayoutId()
{
  return openBlockForRead(activeLayoutBlockId())->linkedLayoutId();
}

QvDbObjectId QvDbDatabase::findLayoutNamed(const QvString& name)
{
  const QvSmartPtr<QvDbDictionary> layouts(layoutDictionaryId(true).openObjectOrThrow(kForRead));
  return layouts->findEntryId(name);
}

QvString QvDbDatabase::findActiveLayoutName(bool followTileMode)
{
  const QvDbObjectId blockId = followTileMode ? activeLayoutBlockId() : paperSpaceRecordId();
  const QvDbObjectId layoutId = openBlockForRead(blockId)->linkedLayoutId();
  if (layoutId.isNullId())
    return QvString();
  const QvSmartPtr<QvDbDictionary> layouts(layoutDictionaryId(true).openObjectOrThrow(kForRead));
  return layouts->entryNameOf(layoutId);
}

std::int32_t QvDbDatabase::countLayouts()
{
  const QvSmartPtr<QvDbDictionary> layouts(layoutDictionaryId(true).openObjectOrThrow(kForRead));
  return std::int32_t(layouts->entryCount());
}

void QvDbDatabase::setCurrentLayout(const QvString& name)
{
  const QvDbObjectId layoutId = findLayoutNamed(name);
  if (layoutId.isNullId())
    throw QvError(eSetActiveLayoutFailed);
  setCurrentLayoutById(layoutId);
}

void QvDbDatabase::setCurrentLayoutById(const QvDbObjectId& layoutId)
{
  if (layoutId == currentLayoutId())
    return;
  QvDbObjectId blockId;
  {
    const QvSmartPtr<QvDbLayout> layout = openLayout(layoutId, kForRead);
    layout->ensureListsInStep();
    blockId = layout->ownedBlockId();
  }
  const bool model = blockId == modelSpaceRecordId();
  if (!model && blockId != paperSpaceRecordId()) {
    QvSmartPtr<QvDbBlockTable> blocks(blockTableId().openObjectOrThrow(kForWrite));
    blocks->makePaperSpaceBlock(blockId);
  }
  if (currentTILEMODE() == model) {
    // No TILEMODE change tells the layout updater: the layout is applied here.
    const QvSmartPtr<QvDbLayout> layout = openLayout(layoutId, kForWrite);
    makeLayoutCurrentInHeader(layout.get());
    return;
  }
  updateTILEMODE(model);
}

QvDbObjectId QvDbDatabase::createLayout(const QvString& name, QvDbObjectId* blockId)
{
  checkLayoutName(name);
  QvDbObjectId newBlockId;
  {
    QvSmartPtr<QvDbBlockTable> blocks(blockTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(paperSpaceName(27));
    newBlockId = blocks->add(block.get());
  }
  const QvDbObjectId layoutId = createLayoutForBlock(this, name, newBlockId);
  if (blockId)
    *blockId = newBlockId;
  return layoutId;
}

void QvDbDatabase::renameLayout(const QvString& oldName, const QvString& newName)
{
  checkLayoutName(newName);
  openLayout(findLayoutNamed(oldName), kForWrite)->setLayoutName(newName);
}

void QvDbDatabase::deleteLayout(const QvString& name)
{
  const QvDbObjectId layoutId = findLayoutNamed(name);
  if (layoutId.wasErased())
    throw QvError(eInvalidKey);
  const QvDbObjectId blockId = openLayout(layoutId, kForWrite)->ownedBlockId();
  const QvDbObjectId modelSpace = modelSpaceRecordId();
  if (blockId == modelSpace)
    throw QvError(eModelLayoutNotDeletable);
  if (blockId == paperSpaceRecordId()) {
    const QvDbObjectId modelLayout = openBlockForRead(modelSpace)->linkedLayoutId();
    QvDbObjectId successor;
    {
      const QvSmartPtr<QvDbDictionary> layouts(layoutDictionaryId(true).openObjectOrThrow(kForRead));
      for (QvSmartPtr<QvDbDictionaryIterator> entry = layouts->makeIterator(); !entry->done(); entry->next()) {
        if (entry->objectId() != modelLayout && entry->objectId() != layoutId)
          successor = entry->objectId();
      }
    }
    if (successor.isNullId())
      throw QvError(eLastPaperLayoutNotDeletable);
    const bool tileMode = currentTILEMODE();
    setCurrentLayoutById(successor);
    updateTILEMODE(tileMode);
  }
  const QvSmartPtr<QvDbObject> block = blockId.openObjectOrThrow(kForWrite);
  const QvSmartPtr<QvDbLayout> layout = openLayout(layoutId, kForWrite);
  for (QvDbObject* erased : {static_cast<QvDbObject*>(layout.get()), block.get()}) {
    if (const int status = erased->setErased(true); status != eOk)
      throw QvError(status);
  }
}

