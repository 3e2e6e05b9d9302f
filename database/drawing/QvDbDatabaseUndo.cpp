#include "database/drawing/QvDbDatabase.h"

#include "database/core/QvResBuf.h"
#include "database/filers/QvDbUndoFiler.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbXrefLoading.h"

namespace {

void writeXrefRecord(QvDbBlockTableRecord* record, std::int16_t kind)
{
  QvDbDatabase* database = record->objectImpl()->database();
  database->requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = database->undoFilerIfRecording()) {
    QvDbDatabase::writeUndoHead(undo, kind);
    undo->writeSoftPointerId(record->objectImpl()->objectId());
    undo->writeBool(record->attachedXrefDatabase() != nullptr);
    undo->writeBool(record->isMarkedUnloaded());
  }
}

}

void QvDbDatabase::setFileVersion(std::int32_t version)
{
  requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording()) {
    writeUndoHead(undo, kUndoFileVersion);
    undo->writeInt16(std::int16_t(m_data->databaseVersion));
    undo->writeInt16(std::int16_t(m_data->databaseMaintenanceVersion));
  }
  m_data->databaseVersion = version;
}

void QvDbDatabase::recordXrefLoadUndo(QvDbBlockTableRecord* record)
{
  writeXrefRecord(record, kUndoXrefLoad);
}

void QvDbDatabase::recordXrefUnloadUndo(QvDbBlockTableRecord* record)
{
  writeXrefRecord(record, kUndoXrefUnload);
}

void QvDbDatabase::recordUndoMarkEnd()
{
  requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording())
    writeUndoHead(undo, kUndoMarkEnd);
}

void QvDbDatabase::recordDimVarBatch(const QvResBuf* chain)
{
  requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording()) {
    writeUndoHead(undo, kUndoDimStyleVariables);
    for (const QvResBuf* buffer = chain; buffer; buffer = buffer->nextInChain())
      writeResBufToDwg(buffer, undo);
  }
}

void QvDbDatabase::recordUndoToggle(bool on)
{
  // Bit 0 of the database flags lets the toggle through while a transaction is active.
  if (numActiveTransactions() > 0 && !m_data->hasUndoFlag(kUndoKeepLevels))
    throw QvError(eTransactionIsActive);
  requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording())
    writeUndoHead(undo, on ? kUndoToggledOn : kUndoToggledOff);
  m_data->setUndoFlag(kUndoToggledOnFlag, on);
}

void QvDbDatabase::recordUndoMark()
{
  if (numActiveTransactions() > 0)
    throw QvError(eTransactionIsActive);
  requireWriteAccess(false, true);
  if (QvDbUndoFiler* undo = undoFilerIfRecording())
    writeUndoHead(undo, kUndoMark);
}

void QvDbDatabase::replayDatabaseRecord(QvDbDwgFiler* filer, std::int16_t kind)
{
  switch (kind) {
  case kUndoMarkEnd:
    recordUndoMark();
    return;
  case kUndoMark:
    recordUndoMarkEnd();
    m_data->setUndoFlag(kUndoMarkPending, false);
    return;
  case kUndoToggledOn:
  case kUndoToggledOff: {
    const bool on = kind == kUndoToggledOff;
    recordUndoToggle(on);
    if (QvDbUndoFiler* undo = m_data->undoFiler())
      undo->lockRecordingState(on);
    return;
  }
  case kUndoSwitchRecording: {
    const std::int32_t on = filer->readInt32();
    if (QvDbUndoFiler* undo = m_data->undoFiler())
      undo->switchRecording(on);
    return;
  }
  case kUndoFileVersion: {
    const std::int16_t version = filer->readInt16();
    const std::int16_t maintenanceVersion = filer->readInt16();
    setFileVersion(version);
    m_data->databaseMaintenanceVersion = maintenanceVersion;
    return;
  }
  case kUndoCurrentLayout:
    setCurrentLayoutById(filer->readHardPointerId());
    return;
  case kUndoXrefLoad:
  case kUndoXrefUnload:
    replayXrefRecord(filer, kind);
    return;
  default:
    return;
  }
}

void QvDbDatabase::replayXrefRecord(QvDbDwgFiler* filer, std::int16_t kind)
{
  const QvDbObjectId recordId = filer->readSoftPointerId();
  const bool hadDrawing = filer->readBool();
  const bool wasUnloaded = filer->readBool();
  QvSmartPtr<QvDbBlockTableRecord> record(recordId.openObjectOrThrow(kForWrite));
  const bool undoingLoad = kind == kUndoXrefLoad;
  // Undoing a load that brought a drawing unloads it again, undoing an unload of a
  // loaded drawing loads it again; each records the step that undoes it in turn.
  if (undoingLoad && !hadDrawing) {
    unloadXrefBlock(record.get());
    return;
  }
  if (!undoingLoad && hadDrawing) {
    // A drawing that no longer loads leaves the record marked as failed, as a load does.
    loadXrefBlock(record.get());
    return;
  }
  if (record->isMarkedUnloaded() == wasUnloaded)
    return;
  writeXrefRecord(record.get(), undoingLoad ? kUndoXrefUnload : kUndoXrefLoad);
  std::uint32_t& flags = record->blockImpl()->blockFlags;
  flags = wasUnloaded ? flags | kBlockUnloaded : flags & ~kBlockUnloaded;
}
