#include "database/tables/QvDbBlockTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/drawing/QvDbDatabase.h"

#include <utility>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbBlockTable, QvDbSymbolTable, 48)
QV_DEFINE_DB_FACTORY(QvDbBlockTable, QvDbBlockTableImpl)

namespace {

bool isModelSpaceName(const QvString& name)
{
  return namesEqualNoCase(name, kModelSpaceName) || namesEqualNoCase(name, modelSpaceName(16).text());
}

bool isPaperSpaceName(const QvString& name)
{
  return namesEqualNoCase(name, kPaperSpaceName) || namesEqualNoCase(name, paperSpaceName(16).text());
}

}

QvDbObjectId QvDbBlockTable::getAt(const QvString& name, bool includeErased) const
{
  requireReadAccess();
  const QvDbBlockTableImpl* d = blockTableImpl();
  for (const auto& [isSpaceName, space] : {std::pair{&isModelSpaceName, d->modelSpaceId},
                                           std::pair{&isPaperSpaceName, d->paperSpaceId}}) {
    if (isSpaceName(name) && !space.isNullId())
      return includeErased || !space.wasErased() ? space : QvDbObjectId();
  }
  return QvDbSymbolTable::getAt(name, includeErased);
}

bool QvDbBlockTable::hasId(const QvDbObjectId& id) const
{
  requireReadAccess();
  const QvDbBlockTableImpl* d = blockTableImpl();
  return !id.isNullId() && (id == d->modelSpaceId || id == d->paperSpaceId || QvDbSymbolTable::hasId(id));
}

QvArray<QvDbObjectId> QvDbBlockTable::recordIds() const
{
  QvArray<QvDbObjectId> ids;
  const QvDbBlockTableImpl* d = blockTableImpl();
  for (const QvDbObjectId& space : {d->modelSpaceId, d->paperSpaceId}) {
    if (!space.isNullId())
      ids.append(space);
  }
  for (const QvDbObjectId& id : QvDbSymbolTable::recordIds())
    ids.append(id);
  return ids;
}

QvDbObjectId QvDbBlockTable::modelSpaceId() const
{
  requireReadAccess();
  return blockTableImpl()->modelSpaceId;
}

QvDbObjectId QvDbBlockTable::paperSpaceId() const
{
  requireReadAccess();
  return blockTableImpl()->paperSpaceId;
}

QvDbObjectId QvDbBlockTable::add(QvDbSymbolTableRecord* record)
{
  checkRecordToAdd(record);
  QvDbBlockTableImpl* d = blockTableImpl();
  QvDbBlockTableRecordImpl* block = QvSmartPtr<QvDbBlockTableRecord>(record)->blockImpl();
  const QvString name = block->getName();
  if (name.isEmpty())
    throw QvError(eEmptyRecordName);
  const std::uint32_t position = d->items().length();
  if (isModelSpaceName(name) || (isPaperSpaceName(name) && d->paperSpaceId.wasErased())) {
    QvDbObjectId& space = isModelSpaceName(name) ? d->modelSpaceId : d->paperSpaceId;
    if (!space.wasErased())
      throw QvError_DuplicateRecordName(space);
    space = adoptRecord(record);
    if (&space == &d->modelSpaceId)
      d->database()->databaseImpl()->modelSpaceId = space;
    return space;
  }
  if (isPaperSpaceName(name)) {
    // A further paper-space block is numbered like an anonymous one.
    block->fullName = QvString::format(u"%ls%d", name.text(), int(position));
  }
  else if (name[0] == u'*') {
    const char16_t last = name[name.length() - 1];
    // Blocks read from a file keep their numbers: a new one takes the first number
    // from its position on that none holds.
    for (int number = int(position); last < u'0' || last > u'9'; ++number) {
      block->completeAnonymousName(number);
      if (getAt(block->getName()).isNullId())
        break;
    }
  }
  requireNameFree(block->getName());
  const QvDbObjectId id = adoptRecord(record);
  d->insertRecord(id, block->getName());
  return id;
}

void QvDbBlockTable::numberAnonymousBlocks()
{
  requireWriteAccess();
  QvDbBlockTableImpl* d = blockTableImpl();
  const QvArray<QvDbObjectId> items = d->items();
  for (std::uint32_t position = 0; position < items.length(); ++position) {
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(items[position].fetchObject(kForWrite).get());
    if (block && block->blockImpl()->hasFlag(kBlockAnonymous))
      block->blockImpl()->completeAnonymousName(int(position));
  }
  d->markUnsorted();
}

void QvDbBlockTable::makePaperSpaceBlock(const QvDbObjectId& blockId)
{
  requireWriteAccess();
  QvDbBlockTableImpl* d = blockTableImpl();
  const std::int64_t position = d->positionOfRecord(blockId);
  if (position < 0 || d->paperSpaceId.isNullId())
    throw QvError(eInvalidDrawing);
  const QvDbObjectId former = d->paperSpaceId;
  d->replaceRecord(std::uint32_t(position), former);
  d->paperSpaceId = blockId;
  {
    const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForWrite));
    block->setFullNameWithUndo(kPaperSpaceName);
    block->blockImpl()->name = kPaperSpaceName;
  }
  const QvSmartPtr<QvDbBlockTableRecord> formerBlock(former.openObjectOrThrow(kForWrite));
  formerBlock->setFullNameWithUndo(QvString::format(u"%ls%d", formerBlock->blockImpl()->name.text(), int(position)));
  d->markUnsorted();
}

int QvDbBlockTable::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTable::readDwgData(filer))
    return result;
  QvDbBlockTableImpl* d = blockTableImpl();
  d->modelSpaceId = filer->readHardOwnerId();
  d->paperSpaceId = filer->readHardOwnerId();
  return eOk;
}

void QvDbBlockTable::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTable::writeDwgData(filer);
  const QvDbBlockTableImpl* d = blockTableImpl();
  filer->writeHardOwnerId(d->modelSpaceId);
  filer->writeHardOwnerId(d->paperSpaceId);
}
