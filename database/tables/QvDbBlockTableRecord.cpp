#include "database/tables/QvDbBlockTableRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbFilerController.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/filers/QvDbUndoFiler.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbSortedEntitiesIterator.h"
#include "database/tables/QvDbSortentsTable.h"
#include "database/tables/QvDbXrefLoading.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "entities/QvDbSequenceEnd.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiGeometry.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string_view>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbBlockTableRecord, QvDbSymbolTableRecord, 49)
QV_DEFINE_DB_FACTORY(QvDbBlockTableRecord, QvDbBlockTableRecordImpl)

using BlockImpl = QvDbBlockTableRecordImpl;

namespace {

// Partial undo code of the full name.
constexpr std::int16_t kUndoFullName = 0;

// Whether the class is one of the named entity classes or derives from one; the classes
// of other areas are known here by their names. The class chain is walked once, up to
// the entity class; a name of another length is passed over without comparing its
// characters (every entity is appended through this).
bool classIsOrDerivesFrom(const QvRxClass* entityClass, std::initializer_list<std::u16string_view> classNames)
{
  const QvRxClass* entityBase = QvDbEntity::classDescriptor();
  for (const QvRxClass* c = entityClass; c && c != entityBase; c = c->parentClass()) {
    const QvString name = c->className();
    const std::u16string_view named(name.text(), std::size_t(name.length()));
    if (std::find(classNames.begin(), classNames.end(), named) != classNames.end())
      return true;
  }
  return false;
}

// A drawing read from a file of the version or older (of any version by default) and
// partly still in it is read whole, once.
void finishPartialLoad(const QvDbDatabase* database, int newestVersion = std::numeric_limits<int>::max())
{
  if (!database)
    return;
  QvDbFilerController* controller = database->databaseImpl()->filerController();
  if (controller && controller->isDone() && controller->dwgVersion() <= newestVersion)
    controller->loadRestAndDetach();
}

int databaseRelease(const QvDbDatabase* database)
{
  return database ? database->databaseImpl()->databaseVersion : kDwgR2007;
}

QvSmartPtr<QvDbBlockTable> owningBlockTable(const BlockImpl* d, int mode)
{
  const QvDbObjectId owner = d->ownerId();
  return owner.isNullId() ? QvSmartPtr<QvDbBlockTable>() : QvDbBlockTable::cast(owner.fetchObject(mode).get());
}

// The model- or paper-space record of its table, which keeps its name unnumbered.
bool isSpaceRecordOf(const QvDbBlockTable* table, const QvDbObjectId& id)
{
  const QvDbBlockTableImpl* t = table->blockTableImpl();
  return !id.isNullId() && (id == t->modelSpaceId || id == t->paperSpaceId);
}

}

// ---- Names ----

bool splitAnonymousName(const QvString& name, QvString& prefix, int release)
{
  prefix = name;
  if (name.isEmpty() || name[0] != u'*')
    return true;
  QvString upper = name;
  upper.toUpperInPlace();
  for (const QvString& space : {paperSpaceName(release), modelSpaceName(release)}) {
    QvString upperSpace = space;
    upperSpace.toUpperInPlace();
    if (upper.findText(upperSpace.text()) == 0) {
      prefix = space;
      return true;
    }
  }
  if (name.findOneOf(u"0123456789") == 2) {
    prefix = name.firstChars(2);
    return true;
  }
  return release < 17;
}

void BlockImpl::setNameDirect(const QvString& newName)
{
  name = newName;
  fullName = newName;
}

void BlockImpl::setNameFromFile(const QvString& newName, int release)
{
  QvString prefix;
  const bool split = splitAnonymousName(newName, prefix, release);
  blockFlags = split ? blockFlags & ~kBlockAnonymousNamePending : blockFlags | kBlockAnonymousNamePending;
  name = prefix;
  fullName = newName;
}

void BlockImpl::completeAnonymousName(int number)
{
  if (name.isEmpty() || name[0] != u'*')
    return;
  if (blockFlags & kBlockAnonymousNamePending) {
    QvString prefix;
    name = splitAnonymousName(name, prefix, databaseRelease(database())) ? prefix : name.firstChars(2);
  }
  if (number < 0) {
    const QvSmartPtr<QvDbBlockTable> table = owningBlockTable(this, kForRead);
    if (!table || isSpaceRecordOf(table.get(), objectId()))
      return;
    number = table->indexOfRecord(objectId());
  }
  fullName = QvString::format(u"%ls%d", name.text(), number);
}

void BlockImpl::assignName(const QvString& newName)
{
  if (newName == name)
    return;
  if (newName.isEmpty())
    throw QvError(eEmptyRecordName);
  bool anonymous = false;
  if (newName[0] == u'*' && !isModelOrPaperSpaceName(newName)) {
    if (newName.length() > 2)
      throw QvError(eInvalidBlockName);
    anonymous = true;
  }
  setFlag(kBlockAnonymous, anonymous);

  const QvDbObjectId self = objectId();
  const QvSmartPtr<QvDbBlockTable> table = self.isNullId() ? nullptr : owningBlockTable(this, kForWrite);
  if (table) {
    QvDbBlockTableImpl* t = table->blockTableImpl();
    const std::int64_t position = t->positionOfRecord(self);
    const QvString candidate = anonymous && position >= 0 && !isSpaceRecordOf(table.get(), self)
                                   ? QvString::format(u"%ls%d", newName.text(), int(position))
                                   : newName;
    const QvDbObjectId holder = table->getAt(candidate);
    if (!holder.isNullId() && holder != self)
      throw QvError_DuplicateRecordName(holder);
    const std::int64_t place = t->placeOfRecord(self, fullName);
    if (place >= 0) {
      const std::uint32_t taken = t->takeIndexPlace(std::uint32_t(place));
      setNameDirect(candidate);
      t->putIndexPlace(taken, candidate);
      name = newName;
      return;
    }
  }
  setNameDirect(newName);
  markOwnerIndexStale();
}

bool BlockImpl::renameForXref(int cloneContext, int duplicateHandling, const QvString& recordName, int number,
                              const QvString& xrefName)
{
  if (flags & (kBlockExternalReference | kBlockOverlay))
    return false;
  if (!(flags & kBlockAnonymous))
    QvDbSymbolTableRecordImpl::renameForXref(cloneContext, duplicateHandling, recordName, number, xrefName);
  else if (cloneContext == 4 && duplicateHandling == 3)
    name = name + u"|REF";
  fullName = name;
  return true;
}

bool BlockImpl::acceptsEntityClass(const QvRxClass* entityClass) const
{
  if (!entityClass || !entityClass->inheritsFrom(QvDbEntity::classDescriptor()))
    return false;
  return !classIsOrDerivesFrom(entityClass, {u"AcDbBlockBegin", u"AcDbBlockEnd", u"AcDbSequenceEnd", u"AcDbVertex",
                                              u"AcDbFaceRecord", u"AcDbAttribute"});
}

// ---- Entities ----

void QvDbBlockTableRecord::noteAttributeDefinitionAdded()
{
  requireWriteAccess();
  BlockImpl* d = blockImpl();
  if (!d->hasFlag(kBlockHasAttributeDefinitions) && d->layoutId.isNullId())
    d->setFlag(kBlockHasAttributeDefinitions, true);
}

QvDbObjectId QvDbBlockTableRecord::appendEntity(QvDbEntity* entity)
{
  requireWriteAccess();
  BlockImpl* d = blockImpl();
  if (entity && !d->acceptsEntityClass(entity->classOf()))
    throw QvError(eIllegalEntityType);
  const QvDbObjectId id = d->addEntityId(entity);
  if (classIsOrDerivesFrom(entity->classOf(), {u"AcDbAttributeDefinition"}))
    noteAttributeDefinitionAdded();
  // The draw order no longer holds every entity: its moves go into the table's map.
  if (const QvSmartPtr<QvDbSortentsTable> table = QvDbSortentsTable::ofBlock(this, kForWrite)) {
    table->sortentsImpl()->flushDrawOrder();
    table->sortentsImpl()->drawOrder.clear();
  }
  return id;
}

QvSmartPtr<QvDbObjectIterator> QvDbBlockTableRecord::makeEntityIterator(bool atBeginning, bool skipErased,
                                                                        bool sortedByDrawOrder) const
{
  requireReadAccess();
  const BlockImpl* d = blockImpl();
  if (d->xrefDatabase) {
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace =
        QvDbBlockTableRecord::cast(modelSpaceRecordId(d->xrefDatabase.get()).fetchObject(kForRead).get());
    if (modelSpace)
      return modelSpace->makeEntityIterator(atBeginning, skipErased, sortedByDrawOrder);
  }
  if (sortedByDrawOrder) {
    if (const QvSmartPtr<QvDbSortentsTable> table = QvDbSortentsTable::ofBlock(this, kForRead))
      return QvSmartPtr<QvDbObjectIterator>::attachRaw(
          new QvRxObjectImpl<QvDbSortedEntitiesIterator>(table.get(), this, atBeginning, skipErased));
  }
  return d->makeIterator(atBeginning, skipErased);
}

std::uint32_t QvDbBlockTableRecord::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  return QvDbSymbolTableRecord::setDrawableAttributes(traits) | 0x2;
}

bool QvDbBlockTableRecord::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  BlockImpl* d = blockImpl();
  if (d->blockFlags & kBlockDrawing)
    return true;
  d->blockFlags |= kBlockDrawing;
  struct ClearDrawing
  {
    BlockImpl* d;
    ~ClearDrawing() { d->blockFlags &= ~kBlockDrawing; }
  } clearDrawing{d};
  resolveExternalReference();
  // The drawing's SORTENTS chooses draw order for plotting (bit 16) and for
  // regeneration (bit 32).
  const QvGiContext* context = worldDraw->drawContext();
  const QvDbDatabase* database = context && context->database() ? context->database() : d->database();
  const int sortBit = context && context->isPlotGeneration() ? 16 : 32;
  const bool inDrawOrder = database && (database->currentSORTENTS() & sortBit) != 0;
  for (QvSmartPtr<QvDbObjectIterator> it = makeEntityIterator(true, true, inDrawOrder);
       !it->done() && !worldDraw->abortRequested(); it->step(true, true)) {
    if (const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead))
      worldDraw->geometryInterface().drawNested(entity.get());
  }
  return true;
}

int QvDbBlockTableRecord::geometricExtents(QvGeExtents3d& extents) const
{
  requireReadAccess();
  QvGeExtents3d box;
  int result = eInvalidExtents;
  for (QvSmartPtr<QvDbObjectIterator> it = makeEntityIterator(true, true, false); !it->done(); it->step(true, true)) {
    const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
    QvGeExtents3d own;
    if (entity && entity->geometricExtents(own) == eOk) {
      box.addPoint(own.minPoint());
      box.addPoint(own.maxPoint());
      result = eOk;
    }
  }
  if (result != eOk)
    return result;
  const QvGePoint3d origin = blockImpl()->origin;
  if (!origin.coincides(QvGePoint3d())) {
    const QvGeVector3d shift = origin - QvGePoint3d();
    box = QvGeExtents3d(box.minPoint() - shift, box.maxPoint() - shift);
  }
  extents = box;
  return eOk;
}

template <class Marker>
QvSmartPtr<Marker> QvDbBlockTableRecord::markerEntity(QvDbObjectId BlockImpl::*field, int mode)
{
  BlockImpl* d = blockImpl();
  if ((d->*field).isNullId()) {
    if (!d->database())
      return nullptr;
    if (!canWrite())
      d->objectId().fetchObject(kForWrite);
    // The marker belongs to the record's structure: making it records no undo.
    adjustOpenNesting(true);
    try {
      requireWriteAccess();
    }
    catch (...) {
      adjustOpenNesting(false);
      throw;
    }
    adjustOpenNesting(false);
    QvSmartPtr<Marker> made = Marker::makeThroughClass();
    if (!made)
      throw QvError(eNotInitializedYet);
    d->*field = d->database()->addObject(made.get(), d->objectId());
  }
  return QvSmartPtr<Marker>((d->*field).openObjectOrThrow(mode));
}

QvSmartPtr<QvDbBlockBegin> QvDbBlockTableRecord::blockBeginEntity(int mode)
{
  return markerEntity<QvDbBlockBegin>(&BlockImpl::blockBeginId, mode);
}

QvSmartPtr<QvDbBlockEnd> QvDbBlockTableRecord::blockEndEntity(int mode)
{
  return markerEntity<QvDbBlockEnd>(&BlockImpl::blockEndId, mode);
}

void QvDbBlockTableRecord::closeHook()
{
  BlockImpl* d = blockImpl();
  if (!isErased())
    d->xrefLink.registerOnce(d->database());
  if (!isModified() || !d->database() || d->database()->isSaving())
    return;
  if (d->blockBeginId.isNullId())
    blockBeginEntity(kForRead);
  if (d->blockEndId.isNullId())
    blockEndEntity(kForRead);
}

void QvDbBlockTableRecord::clearEntityList()
{
  requireWriteAccess();
  blockImpl()->clearEntities();
}

// ---- Accessors ----

void QvDbBlockTableRecord::setRecordFlag(std::uint8_t bit, bool on)
{
  requireWriteAccess();
  blockImpl()->setFlag(bit, on);
}

bool QvDbBlockTableRecord::isAnonymous() const
{
  requireReadAccess();
  return blockImpl()->hasFlag(kBlockAnonymous);
}

bool QvDbBlockTableRecord::hasAttributeDefinitions() const
{
  requireReadAccess();
  return blockImpl()->hasFlag(kBlockHasAttributeDefinitions);
}

bool QvDbBlockTableRecord::isFromExternalReference() const
{
  requireReadAccess();
  return blockImpl()->hasFlag(kBlockExternalReference);
}

bool QvDbBlockTableRecord::isFromOverlayReference() const
{
  requireReadAccess();
  return blockImpl()->hasFlag(kBlockOverlay);
}

bool QvDbBlockTableRecord::isMarkedUnloaded() const
{
  requireReadAccess();
  return (blockImpl()->blockFlags & kBlockUnloaded) != 0;
}

QvDbObjectId QvDbBlockTableRecord::linkedLayoutId() const
{
  requireReadAccess();
  return blockImpl()->layoutId;
}

void QvDbBlockTableRecord::setLinkedLayoutId(const QvDbObjectId& id)
{
  requireWriteAccess();
  blockImpl()->layoutId = id;
}

bool QvDbBlockTableRecord::hasLinkedLayout() const
{
  return !linkedLayoutId().isNullId();
}

QvGePoint3d QvDbBlockTableRecord::origin() const
{
  requireReadAccess();
  return blockImpl()->origin;
}

void QvDbBlockTableRecord::setOrigin(const QvGePoint3d& origin)
{
  requireWriteAccess();
  blockImpl()->origin = origin;
}

QvString QvDbBlockTableRecord::comments() const
{
  requireReadAccess();
  return blockImpl()->description;
}

void QvDbBlockTableRecord::setComments(const QvString& description)
{
  requireWriteAccess();
  blockImpl()->description = description;
}

QvString QvDbBlockTableRecord::xrefPathName() const
{
  requireReadAccess();
  return blockImpl()->xrefPath;
}

void QvDbBlockTableRecord::setXrefPathName(const QvString& path)
{
  requireWriteAccess();
  blockImpl()->xrefPath = path;
  blockImpl()->linkXrefPath(true);
}

void QvDbBlockTableRecordImpl::linkXrefPath(bool updateList)
{
  if (xrefPath != xrefLink.fileName())
    xrefLink.changeFileName(xrefPath, database(), updateList);
}

int QvDbBlockTableRecord::erasePermission(bool erasing) const
{
  const int result = QvDbSymbolTableRecord::erasePermission(erasing);
  if (result != eOk)
    return result;
  BlockImpl* d = blockImpl();
  d->xrefLink.followEraseState(erasing, d->database());
  return eOk;
}

void QvDbBlockTableRecord::handOverHook(QvDbObject* newObject)
{
  QvDbSymbolTableRecord::handOverHook(newObject);
  BlockImpl* d = blockImpl();
  d->xrefLink.followEraseState(true, d->database());
}

QvDbDatabase* QvDbBlockTableRecord::attachedXrefDatabase() const
{
  requireReadAccess();
  return blockImpl()->xrefDatabase.get();
}

namespace {

// The ids of the attached drawing stand for themselves again.
void dropXrefRedirects(BlockImpl* d)
{
  if (!d->xrefMapping)
    return;
  for (const QvDbIdPair& pair : d->xrefMapping->pairs()) {
    QvIdStub* stub = pair.key.stub();
    if (stub->flags & kStubRedirected) {
      stub->removeItem(kStubItemRedirect);
      stub->flags &= ~kStubRedirected;
    }
  }
  d->xrefMapping = nullptr;
}

}

BlockImpl::~QvDbBlockTableRecordImpl()
{
  dropXrefRedirects(this);
}

void QvDbBlockTableRecord::attachXrefDatabase(QvDbDatabase* database)
{
  requireWriteAccess();
  BlockImpl* d = blockImpl();
  dropXrefRedirects(d);
  d->xrefDatabase.assignObject(database);
  if (database)
    d->origin = database->databaseImpl()->header().INSBASE;
  d->setFlag(kRecordXrefResolved, database != nullptr);
  d->blockFlags &= ~kBlockLoadFailed;
}

void QvDbBlockTableRecord::resolveExternalReference() const
{
  requireReadAccess();
  const BlockImpl* d = blockImpl();
  if (!(d->flags & (kBlockExternalReference | kBlockOverlay)) || (d->blockFlags & (kBlockUnloaded | kBlockLoadFailed)) ||
      d->hasFlag(kRecordXrefResolved) || !d->database())
    return;
  loadXrefBlock(QvSmartPtr<QvDbBlockTableRecord>(d->objectId().openObjectOrThrow(kForWrite)).get());
}

QvSmartPtr<QvDbObject> QvDbBlockTableRecord::wblockCloneInto(QvDbIdMapping& mapping) const
{
  requireReadAccess();
  const BlockImpl* d = blockImpl();
  QvDbIdPair pair;
  pair.key = d->objectId();
  if (mapping.lookup(pair) && pair.isCloned)
    return nullptr;
  if (!mapping.xrefBlockId().isNullId() && d->hasFlag(kBlockOverlay)) {
    pair.value = mapping.destinationDatabase()->anonymousBlockId();
    pair.isCloned = true;
    pair.isOwnerXlated = true;
    mapping.assign(pair);
    return nullptr;
  }
  QvSmartPtr<QvDbObject> clone = QvDbSymbolTableRecord::wblockCloneInto(mapping);
  const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(clone.get());
  if (block && (block->blockImpl()->flags & (kBlockExternalReference | kBlockOverlay)) &&
      !(block->blockImpl()->blockFlags & kBlockUnloaded) && block->blockImpl()->hasFlag(kRecordXrefResolved)) {
    block->blockImpl()->setFlag(kRecordXrefResolved, false);
    block->blockImpl()->blockFlags &= ~kBlockLoadFailed;
  }
  return clone;
}

int QvDbBlockTableRecord::xrefState() const
{
  requireReadAccess();
  const BlockImpl* d = blockImpl();
  if (!d->hasFlag(kBlockExternalReference))
    return 0;
  if (d->blockFlags & kBlockUnloaded)
    return 2;
  if (!d->hasFlag(kRecordReferenced)) {
    QvArray<QvDbObjectId> references;
    const_cast<QvDbBlockTableRecord*>(this)->blockReferenceIds(references);
    if (references.isEmpty())
      return 3;
  }
  if (d->hasFlag(kRecordXrefResolved))
    return 1;
  return (d->blockFlags & kBlockFileNotFound) ? 4 : 5;
}

std::int16_t QvDbBlockTableRecord::insertUnits() const
{
  requireReadAccess();
  return blockImpl()->insertUnits;
}

void QvDbBlockTableRecord::setInsertUnits(std::int16_t units)
{
  requireWriteAccess();
  blockImpl()->insertUnits = units;
}

std::uint8_t QvDbBlockTableRecord::scalingMode() const
{
  requireReadAccess();
  return blockImpl()->blockScaling;
}

void QvDbBlockTableRecord::setScalingMode(std::uint8_t mode)
{
  requireWriteAccess();
  blockImpl()->blockScaling = mode;
}

bool QvDbBlockTableRecord::isExplodable() const
{
  requireReadAccess();
  return blockImpl()->explodable;
}

void QvDbBlockTableRecord::setExplodable(bool explodable)
{
  requireWriteAccess();
  blockImpl()->explodable = explodable;
}

QvArray<QvDbObjectId> QvDbBlockTableRecord::nestedXrefIds() const
{
  requireReadAccess();
  return blockImpl()->nestedXrefIds;
}

void QvDbBlockTableRecord::addNestedXrefId(const QvDbObjectId& id)
{
  requireWriteAccess();
  blockImpl()->nestedXrefIds.append(id);
}

void QvDbBlockTableRecord::clearNestedXrefIds()
{
  requireWriteAccess();
  blockImpl()->nestedXrefIds.clear();
}

// ---- References ----

void QvDbBlockTableRecord::blockReferenceIds(QvArray<QvDbObjectId>& ids, bool directOnly, bool forceValidity)
{
  ids.clear();
  if (forceValidity) {
    if (!blockImpl()->database())
      throw QvError(eNoDatabase);
    requireWriteAccess();
    // Every reference registers itself as it is read.
    finishPartialLoad(blockImpl()->database());
  }
  else {
    requireReadAccess();
  }
  auto liveReferences = [](const BlockImpl* block, auto visit) {
    block->blockReferences.forEach([&](const QvDbObjectId& id) {
      if (!id.wasErased())
        visit(id);
    });
  };
  if (directOnly) {
    liveReferences(blockImpl(), [&](const QvDbObjectId& id) { ids.append(id); });
    return;
  }
  // The blocks that own the references show this block too; each is visited once.
  QvArray<QvDbObjectId> work{blockImpl()->objectId()};
  for (std::uint32_t i = 0; i < work.length(); ++i) {
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(work[i].fetchObject(kForRead).get());
    if (!block)
      continue;
    liveReferences(block->blockImpl(), [&](const QvDbObjectId& id) {
      ids.append(id);
      const QvSmartPtr<QvDbObject> reference = id.fetchObject(kForRead);
      if (!reference || !classIsOrDerivesFrom(reference->classOf(), {u"AcDbBlockReference"}))
        return;
      const QvDbObjectId owner = reference->objectImpl()->ownerId();
      if (!owner.isNullId() && std::find(work.begin(), work.end(), owner) == work.end())
        work.append(owner);
    });
  }
}

bool QvDbBlockTableRecord::hasBlockReferences() const
{
  requireReadAccess();
  // Before AC1500 the references register themselves as their INSERTs are read: a
  // drawing of such a file read partly is read whole first.
  finishPartialLoad(blockImpl()->database(), kDwgR14);
  return !blockImpl()->blockReferences.isEmpty();
}

bool QvDbBlockTableRecord::addBlockReferenceId(const QvDbObjectId& blockId, const QvDbObjectId& referenceId)
{
  if (blockId.isNullId() || referenceId.isNullId())
    return false;
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForWrite, true));
  BlockImpl* d = block->blockImpl();
  d->blockReferences.append(referenceId);
  // A reference brings an erased block back, without erase notifications.
  if (blockId.wasErased())
    d->setErasedFlag(false);
  return true;
}

void QvDbBlockTableRecord::removeBlockReferenceId(const QvDbObjectId& blockId, const QvDbObjectId& referenceId)
{
  if (blockId.isNullId() || referenceId.isNullId())
    return;
  const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForWrite, true));
  QvLinkedArray<QvDbObjectId>& references = block->blockImpl()->blockReferences;
  for (auto at = references.first(); references.isValid(at); references.stepForward(at)) {
    if (references.at(at) == referenceId) {
      references.at(at) = QvDbObjectId();
      return;
    }
  }
}

// ---- Undo ----

void QvDbBlockTableRecord::setFullNameWithUndo(const QvString& name)
{
  requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording()) {
    undo->writePointerSized(reinterpret_cast<std::uintptr_t>(QvDbBlockTableRecord::classDescriptor()));
    undo->writeInt16(kUndoFullName);
    undo->writeString(blockImpl()->fullName);
  }
  blockImpl()->fullName = name;
  blockImpl()->markOwnerIndexStale();
}

void QvDbBlockTableRecord::replayPartialUndo(QvDbDwgFiler* filer, const QvRxClass* recordClass)
{
  if (recordClass != QvDbBlockTableRecord::classDescriptor()) {
    QvDbSymbolTableRecord::replayPartialUndo(filer, recordClass);
    return;
  }
  if (filer->readInt16() == kUndoFullName)
    setFullNameWithUndo(filer->readString());
}
