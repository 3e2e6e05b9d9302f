#pragma once
#include "database/filers/QvDbDwgCopyFiler.h"

#include <cstdint>

class QvDbDatabase;
class QvDbObject;

// The database's undo recorder: a DWG filer over memory (pages of 1024 bytes) that keeps
// records of object changes and marks where transaction levels and numbered undo marks
// start. An object record holds the object's id and, for a full copy, the whole object;
// the object's partial records (class tag, opcode, operands) follow it. Every record
// starts with the position of the one before, so replay walks back from the newest, and
// records written after an undo overwrite the undone ones. Values are kept in memory form
// (ids as stub addresses, class tags as descriptor addresses): the recording never
// outlives its database.
class QvDbUndoFiler : public QvDbDwgCopyFiler
{
public:
  static constexpr std::uint32_t kPageSize = 1024;

  explicit QvDbUndoFiler(QvDbDatabase* database);

  int filerKind() const override { return kUndoFiler; }

  // Recording is switched on, or something is recorded.
  bool isActive() const { return m_recording || data().size() != 0; }
  // Unless the state is locked: the current mark becomes the value, and recording is on
  // for any value but 0. Returns the value.
  std::int32_t switchRecording(std::int32_t value);
  // While locked, switchRecording changes nothing; undoToMark unlocks.
  void lockRecordingState(bool locked) { m_recordingLocked = locked; }
  std::int32_t currentMark() const { return m_currentMark; }
  std::uint32_t recordCount() const { return m_recordCount; }
  // Whether undo data waits in a pager: a chunk loaded back from one, or chunks one
  // stores. The log lives in memory for the life of the filer (the host gives no pager),
  // so there never is; recordCount tells what the log holds.
  bool hasUndoData() const { return false; }

  // Starts the record of an object's change; with fullCopy the whole object is saved
  // as it is now.
  void beginObjectRecord(QvDbObject* object, bool fullCopy);
  void beginTransactionLevel(std::int32_t level);
  // Replays, newest first, every record since the start of that level and drops them
  // with the level's mark. Objects are reopened for undo; objects that are gone are
  // passed over.
  void undoToTransactionLevel(std::int32_t level);
  // Records mark n (1 or more) as a record of the database that switches the current
  // mark to n when it is replayed.
  void startUndoMark(std::int32_t mark);
  // Replays records, newest first, until the replay of mark n's record (dropped with
  // them); a mark the log does not hold replays the whole log. A mark below 1 throws
  // eNoActiveTransactions. Records of transaction levels are passed over.
  void undoToMark(std::int32_t mark);

  // Moves from any origin, as replay walks the records.
  void seekBits(std::int64_t offset, std::int32_t origin) override;

private:
  static constexpr std::uint32_t kNoRecord = UINT32_MAX;
  static constexpr std::int32_t kReplayingMark = -1;

  // Appends a record header at the end of the data; returns the record's position.
  std::uint32_t startRecord();
  // The one replay of levels and marks: back to the record of that transaction level
  // (level 0 or more), or up to the record that makes the current mark that mark.
  void replayBack(std::int32_t level, std::int32_t mark);
  // A record cut short throws eEndOfFile and leaves a fully copied object as it was.
  void replayObjectRecord(const QvDbObjectId& id, bool fullCopy, std::uint32_t end);

  std::uint32_t m_lastRecord = kNoRecord;
  std::uint32_t m_recordCount = 0;
  std::int32_t m_currentMark = 0;
  bool m_recording = true;
  bool m_recordingLocked = false;
};
