#include "database/tables/QvDbXrefLoading.h"

#include "database/conversion/QvDbCloneFilers.h"
#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvRxEvent.h"
#include "database/dependencies/QvFileDependencyManager.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/host/QvFileSearch.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvDbSystemServices.h"

#include <new>
#include <vector>

using BlockImpl = QvDbBlockTableRecordImpl;

namespace {

// Raises the database's open nesting (no undo copies) for the life of the guard.
class OpenNesting
{
public:
  explicit OpenNesting(QvDbDatabase* database)
      : m_database(database)
  {
    m_database->adjustOpenNesting(true);
  }
  ~OpenNesting() { m_database->adjustOpenNesting(false); }
  OpenNesting(const OpenNesting&) = delete;
  OpenNesting& operator=(const OpenNesting&) = delete;

private:
  QvDbDatabase* m_database;
};

// The live records of a table in table order.
QvArray<QvDbObjectId> liveRecords(const QvDbObjectId& tableId)
{
  QvArray<QvDbObjectId> ids;
  for (const QvDbObjectId& id : QvSmartPtr<QvDbSymbolTable>(tableId.openObjectOrThrow(kForRead))->recordIds()) {
    if (!id.wasErased())
      ids.append(id);
  }
  return ids;
}

// Whether the record depends on the block.
bool dependsOn(const QvDbSymbolTableRecord* record, const QvDbObjectId& blockId)
{
  return record->isDependent() && record->xrefBlockId() == blockId;
}

// The referenced drawing's shared containers and standard records, which map onto the
// host's without being cloned.
std::vector<std::pair<QvDbObjectId, QvDbObjectId>> sharedRecords(QvDbDatabase* referenced, QvDbDatabase* host)
{
  std::vector<std::pair<QvDbObjectId, QvDbObjectId>> shared = {
      {referenced->layerTableId(), host->layerTableId()},
      {referenced->layerZeroId(), host->layerZeroId()},
      {referenced->linetypeTableId(), host->linetypeTableId()},
      {referenced->continuousLinetypeId(), host->continuousLinetypeId()},
      {referenced->byBlockLinetypeId(), host->byBlockLinetypeId()},
      {referenced->byLayerLinetypeId(), host->byLayerLinetypeId()},
      {referenced->regAppTableId(), host->regAppTableId()},
      {referenced->textStyleTableId(), host->textStyleTableId()},
      {referenced->viewTableId(), host->viewTableId()},
      {referenced->viewportTableId(), host->viewportTableId()},
      {referenced->ucsTableId(), host->ucsTableId()},
      {referenced->namedObjectsDictionaryId(), host->namedObjectsDictionaryId()},
  };
  const QvDbObjectId defpoints = referenced->defpointsLayerId(false);
  if (!defpoints.wasErased())
    shared.emplace_back(defpoints, host->defpointsLayerId(true));
  return shared;
}

// Each entry of the referenced drawing's plot-style names stands for the host's entry of
// its name, made as a placeholder when the host lacks it.
void mapPlotStyleNames(QvDbIdMapping& mapping, QvDbDatabase* referenced, QvDbDatabase* host)
{
  const QvSmartPtr<QvDbDictionary> source(referenced->plotStyleNameDictionaryId(true).openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbDictionary> target(host->plotStyleNameDictionaryId(true).openObjectOrThrow(kForWrite));
  for (const QvDbDictItem& entry : source->entries()) {
    QvDbObjectId hostEntry = target->findEntryId(entry.name);
    if (hostEntry.isNullId())
      hostEntry = target->putEntry(entry.name, QvDbPlaceHolder::makeObject().get());
    mapping.assign({entry.id, hostEntry, true, true});
  }
}

// Wblock-clones every live record of the referenced table that satisfies the test.
template <class Test>
void cloneRecords(QvDbIdMapping& mapping, const QvDbObjectId& tableId, Test wanted)
{
  for (const QvDbObjectId& id : liveRecords(tableId)) {
    const QvSmartPtr<QvDbSymbolTableRecord> record(id.openObjectOrThrow(kForRead));
    if (wanted(record.get()))
      record->wblockCloneInto(mapping);
  }
}

// Cloned ids of the referenced drawing stand for their counterparts from now on.
void redirectClonedIds(const QvDbIdMapping& mapping)
{
  for (const QvDbIdPair& pair : mapping.pairs()) {
    if (!pair.isCloned || pair.value.isNullId())
      continue;
    QvIdStub* stub = pair.key.stub();
    stub->setItem(kStubItemRedirect, pair.value.stub());
    stub->flags |= kStubRedirected;
  }
}

// Dependent records of the block start unresolved; those the drawing still has are
// resolved again by the merge, and the purge erases the others.
void markDependentsUnresolved(QvDbDatabase* host, const QvDbObjectId& blockId)
{
  for (const QvDbObjectId& tableId : {host->layerTableId(), host->linetypeTableId(), host->textStyleTableId()}) {
    for (const QvDbObjectId& id : liveRecords(tableId)) {
      const QvSmartPtr<QvDbSymbolTableRecord> record(id.openObjectOrThrow(kForRead));
      if (dependsOn(record.get(), blockId) && record->isResolved())
        QvSmartPtr<QvDbSymbolTableRecord>(id.openObjectOrThrow(kForWrite))
            ->recordImpl()
            ->setFlag(kRecordXrefResolved, false);
    }
  }
}

// The attach itself, inside the host's transaction; the mapping is kept for the caller
// to name when the attach fails.
void attachDrawing(QvDbBlockTableRecord* block, const QvString& path, QvSmartPtr<QvDbIdMappingImpl>& mapping)
{
  QvDbDatabase* host = block->blockImpl()->database();
  QvDbHostAppServices* services = host->hostServices();
  const QvSmartPtr<QvStreamBuf> stream =
      services->systemServices()->openFileStream(path, GENERIC_READ, kShareDenyNone, OPEN_EXISTING);
  mapping = QvDbIdMappingImpl::makeThroughClass();
  if (!mapping)
    throw QvError(eNotInitializedYet);
  const QvSmartPtr<QvDbDatabase> referenced = services->makeDatabase(false, 0);
  referenced->databaseImpl()->fileName = path;
  referenced->readFromStream(stream.get(), false, nullptr, QvString());
  raiseRxEvent([&](QvRxEventReactor* reactor) {
    reactor->beginAttach(host, block->blockImpl()->xrefPath, referenced.get());
  });

  const QvDbObjectId blockId = block->blockImpl()->objectId();
  mapping->setSourceDatabase(referenced.get());
  mapping->setDestinationDatabase(host);
  mapping->setXrefBlockId(blockId);
  mapping->setDeepCloneContext(kCloneXrefAttach);
  mapping->setDuplicateRecordCloning(kDuplicateXrefRename);

  const auto shared = sharedRecords(referenced.get(), host);
  for (const auto& [source, destination] : shared)
    mapping->assign({source, destination, true, true});
  cloneRecords(*mapping, referenced->regAppTableId(), [](const QvDbSymbolTableRecord*) { return true; });
  mapPlotStyleNames(*mapping, referenced.get(), host);
  markDependentsUnresolved(host, blockId);
  cloneRecords(*mapping, referenced->layerTableId(), [](const QvDbSymbolTableRecord* layer) {
    return !layer->isDependent();
  });
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->beginIdTranslation(mapping.get()); });
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->otherAttach(host, referenced.get()); });
  mapping->translateOwners();
  QvDbXlateFiler::processIdMap(*mapping);
  mergeNestedXrefs(*mapping, block);
  for (const auto& shared : shared)
    mapping->removeKey(shared.first);
  redirectClonedIds(*mapping);

  QvSmartPtr<QvDbBlockTableRecord>(referenced->modelSpaceRecordId().openObjectOrThrow(kForRead));
  block->attachXrefDatabase(referenced.get());
  block->blockImpl()->xrefMapping = mapping;
  referenced->setXrefLoadMapping(mapping.get());
  if (host->currentVISRETAIN()) {
    QvDbXrefPurgeFiler<QvDbLinetypeTableRecord> linetypes;
    QvDbXrefPurgeFiler<QvDbTextStyleTableRecord> styles;
    purgeUnresolvedDependents(host->layerTableId(), blockId, &linetypes);
    purgeUnresolvedDependents(host->linetypeTableId(), blockId, &styles);
    purgeUnresolvedDependents(host->textStyleTableId(), blockId, nullptr);
  }
}

// The folder of a path, up to and including its last separator, with backslashes.
QvString backslashFolderOf(const QvString& path)
{
  QvString folder = path;
  folder.replaceChar(u'/', u'\\');
  const int last = folder.findLastChar(u'\\');
  return last < 0 ? QvString() : folder.substring(0, last + 1);
}

// The host block that stands for a nested external reference of the attached drawing.
QvDbObjectId nestedHostBlock(const QvDbBlockTableRecord* nested, QvDbDatabase* referenced, QvDbDatabase* host,
                             QvArray<QvDbObjectId>& oldNested)
{
  if (nested->isFromOverlayReference())
    return host->anonymousBlockId();
  QvString found;
  const QvString path = resolveNestedXrefPath(nested->xrefPathName(), found, referenced, host);
  if (!found.isEmpty() && findPathNoCase(found) == findPathNoCase(host->drawingFilePath()))
    return host->anonymousBlockId();

  const QvString name = nested->getName();
  QvSmartPtr<QvDbBlockTable> table(host->blockTableId().openObjectOrThrow(kForWrite));
  QvDbObjectId hostId = table->getAt(name);
  if (hostId.isNullId()) {
    QvSmartPtr<QvDbBlockTableRecord> made = QvDbBlockTableRecord::makeThroughClass();
    if (!made)
      throw QvError(eNotInitializedYet);
    made->setName(name);
    made->blockImpl()->setFlag(kBlockExternalReference, true);
    hostId = table->add(made.get());
    made->setXrefPathName(path);
    return hostId;
  }
  QvSmartPtr<QvDbBlockTableRecord> existing(hostId.openObjectOrThrow(kForRead));
  if (!existing->isFromExternalReference())
    throw QvError_DuplicateRecordName(hostId);
  for (std::uint32_t i = oldNested.length(); i-- > 0;) {
    if (oldNested[i] == hostId)
      oldNested.removeAt(i);
  }
  if (existing->xrefPathName() != path)
    QvSmartPtr<QvDbBlockTableRecord>(hostId.openObjectOrThrow(kForWrite))->setXrefPathName(path);
  return hostId;
}

}

// ---- Loading ----

int loadXrefBlock(QvDbBlockTableRecord* block)
{
  BlockImpl* d = block->blockImpl();
  if (!(d->blockFlags & kBlockUnloaded) && d->xrefDatabase)
    return eOk;
  QvDbDatabase* host = d->database();
  if (!host)
    return eNoDatabase;
  QvDbDatabase::recordXrefLoadUndo(block);
  block->requireWriteAccess();
  d->blockFlags &= ~kBlockUnloaded;
  if (d->xrefDatabase)
    return eOk;

  OpenNesting nesting(host);
  const QvString found = host->hostServices()->locateFile(d->xrefPath, host, kFindXrefDrawing);
  if (found.isEmpty()) {
    // Failed as well: drawing does not search for the file again at every paint.
    d->blockFlags |= kBlockFileNotFound | kBlockLoadFailed;
    return eFileNotFound;
  }
  d->blockFlags &= ~kBlockFileNotFound;
  host->startTransaction();
  int result = eOk;
  QvSmartPtr<QvDbIdMappingImpl> mapping;
  try {
    attachDrawing(block, found, mapping);
  }
  catch (const QvError& error) {
    result = error.resultCode();
  }
  catch (const std::bad_alloc&) {
    result = eOutOfMemory;
  }
  if (result == eOk) {
    host->endTransaction();
    raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->endAttach(host); });
    return eOk;
  }
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->abortIdTranslation(mapping.get()); });
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->abortAttach(host); });
  host->abortTransaction();
  d->blockFlags |= kBlockLoadFailed;
  if (result == eFileNotFound)
    d->blockFlags |= kBlockFileNotFound;
  return result;
}

int loadXrefBlocks(const QvArray<QvDbObjectId>& blockIds)
{
  int result = eOk;
  for (const QvDbObjectId& id : blockIds) {
    QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForWrite));
    if (const int loaded = loadXrefBlock(block.get()))
      result = loaded;
  }
  return result;
}

void unloadXrefBlock(QvDbBlockTableRecord* block)
{
  BlockImpl* d = block->blockImpl();
  QvDbDatabase* host = d->database();
  if (!host)
    throw QvError(eNoDatabase);
  QvDbDatabase::recordXrefUnloadUndo(block);
  if (d->xrefDatabase) {
    OpenNesting nesting(host);
    if (!host->currentVISRETAIN()) {
      for (const QvDbObjectId& tableId : {host->layerTableId(), host->linetypeTableId(), host->textStyleTableId()})
        eraseDependentRecords(tableId, d->objectId());
    }
    block->clearEntityList();
    block->attachXrefDatabase(nullptr);
  }
  block->requireWriteAccess();
  d->blockFlags |= kBlockUnloaded;
}

void unloadXrefBlocks(const QvArray<QvDbObjectId>& blockIds)
{
  for (const QvDbObjectId& id : blockIds)
    unloadXrefBlock(QvSmartPtr<QvDbBlockTableRecord>(id.openObjectOrThrow(kForWrite)).get());
}

// ---- Steps ----

void mergeNestedXrefs(QvDbIdMapping& mapping, QvDbBlockTableRecord* block)
{
  QvDbDatabase* referenced = mapping.sourceDatabase();
  QvDbDatabase* host = mapping.destinationDatabase();
  QvArray<QvDbObjectId> oldNested = block->nestedXrefIds();
  block->clearNestedXrefIds();
  for (const QvDbObjectId& id : liveRecords(referenced->blockTableId())) {
    const QvSmartPtr<QvDbBlockTableRecord> nested(id.openObjectOrThrow(kForRead));
    if (!nested->isFromExternalReference() && !nested->isFromOverlayReference())
      continue;
    const QvDbObjectId hostId = nestedHostBlock(nested.get(), referenced, host, oldNested);
    if (!nested->isFromOverlayReference() && hostId != host->databaseImpl()->anonymousBlockId)
      block->addNestedXrefId(hostId);
    mapping.assign({id, hostId, true, true});
  }
  for (const QvDbObjectId& id : oldNested) {
    if (id.wasErased())
      continue;
    QvSmartPtr<QvDbBlockTableRecord> old(id.openObjectOrThrow(kForWrite));
    if (!old->hasBlockReferences())
      old->setErased(true);
  }
}

QvString resolveNestedXrefPath(const QvString& path, QvString& foundPath, QvDbDatabase* referenced,
                               QvDbDatabase* host)
{
  QvDbHostAppServices* services = host->hostServices();
  foundPath = services->locateFile(path, referenced, kFindXrefDrawing);
  if (foundPath.isEmpty()) {
    foundPath = services->locateFile(path, host, kFindXrefDrawing);
    return path;
  }
  if (path.isEmpty() || path.findFirstChar(u':') >= 0 || path.findFirstChar(u'\\') < 0)
    return path;
  QvString hostFolder = backslashFolderOf(host->drawingFilePath());
  QvString foundFolder = backslashFolderOf(foundPath);
  QvString relative;
  if (!collapseDotSegments(hostFolder) || !collapseDotSegments(foundFolder) ||
      !relativeFolderPath(hostFolder, foundFolder, relative))
    return path;
  return relative + bareFileName(foundPath);
}

void purgeUnresolvedDependents(const QvDbObjectId& tableId, const QvDbObjectId& blockId, QvDbDwgFiler* filer)
{
  for (const QvDbObjectId& id : liveRecords(tableId)) {
    const QvSmartPtr<QvDbSymbolTableRecord> record(id.openObjectOrThrow(kForRead));
    if (!dependsOn(record.get(), blockId))
      continue;
    if (!record->isResolved())
      QvSmartPtr<QvDbSymbolTableRecord>(id.openObjectOrThrow(kForWrite))->setErased(true);
    else if (filer)
      record->writeDwgData(filer);
  }
}

void eraseDependentRecords(const QvDbObjectId& tableId, const QvDbObjectId& blockId)
{
  for (const QvDbObjectId& id : liveRecords(tableId)) {
    if (dependsOn(QvSmartPtr<QvDbSymbolTableRecord>(id.openObjectOrThrow(kForRead)).get(), blockId))
      QvSmartPtr<QvDbSymbolTableRecord>(id.openObjectOrThrow(kForWrite))->setErased(true);
  }
}
