#pragma once
#include "database/filers/QvDbDwgCopyFiler.h"

#include <cstdint>

class QvDbDatabase;
class QvDbObject;

// The database's undo recorder: a DWG filer over memory that keeps records of object
// changes and marks where transaction levels start. An object record holds the
// object's id and, for a full copy, the whole object; the object's partial records
// (class tag, opcode, operands) follow it. Every record starts with the position of
// the one before, so replay walks back from the newest. Values are kept in memory
// form (ids as stub addresses, class tags as descriptor addresses): the recording
// never outlives its database.
class QvDbUndoFiler : public QvDbDwgCopyFiler
{
public:
  explicit QvDbUndoFiler(QvDbDatabase* database)
      : QvDbDwgCopyFiler(database)
  {
  }

  int filerKind() const override { return kUndoFiler; }

  // Recording is switched on, or something is recorded.
  bool isActive() const { return m_recording || data().size() != 0; }
  // Sets the recording switch unless it is locked.
  void switchRecording(std::int32_t on);
  void lockRecordingState(bool locked) { m_recordingLocked = locked; }
  std::uint32_t recordCount() const { return m_recordCount; }

  // Starts the record of an object's change; with fullCopy the whole object is saved
  // as it is now.
  void beginObjectRecord(QvDbObject* object, bool fullCopy);
  void beginTransactionLevel(std::int32_t level);
  // Replays, newest first, every record since the start of that level and drops them
  // with the level's mark. Objects are reopened for undo; objects that are gone are
  // passed over.
  void undoToTransactionLevel(std::int32_t level);

  // Moves from any origin, as replay walks the records.
  void seekBits(std::int64_t offset, std::int32_t origin) override;

private:
  static constexpr std::uint32_t kNoRecord = UINT32_MAX;

  // Appends a record header at the end of the data; returns the record's position.
  std::uint32_t startRecord();
  void replayObjectRecord(const QvDbObjectId& id, bool fullCopy, std::uint32_t end);

  std::uint32_t m_lastRecord = kNoRecord;
  std::uint32_t m_recordCount = 0;
  bool m_recording = true;
  bool m_recordingLocked = false;
};
