#pragma once
#include "database/QvDbDwgFiler.h"
#include "runtime/QvMemoryStreamImpl.h"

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
class QvDbUndoFiler : public QvDbDwgFiler
{
public:
  explicit QvDbUndoFiler(QvDbDatabase* database)
      : m_database(database)
  {
  }

  int filerKind() const override { return kUndoFiler; }
  QvDbDatabase* database() const override { return m_database; }

  // Recording is switched on, or something is recorded.
  bool isActive() const { return m_recording || m_data.size() != 0; }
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

  void seekBits(std::int32_t offset, std::int32_t origin) override;
  std::int32_t tellBits() const override;

  bool readBool() override;
  QvString readString() override;
  void readBytes(void* buffer, std::uint32_t count) override;
  std::int8_t readInt8() override;
  std::uint8_t readUInt8() override;
  std::int16_t readInt16() override;
  std::int32_t readInt32() override;
  double readDouble() override;
  QvDbHandleValue readHandle() override;
  QvDbObjectId readSoftOwnerId() override { return readId(); }
  QvDbObjectId readHardOwnerId() override { return readId(); }
  QvDbObjectId readHardPointerId() override { return readId(); }
  QvDbObjectId readSoftPointerId() override { return readId(); }
  QvGePoint2d readPoint2d() override;
  QvGePoint3d readPoint3d() override;
  QvGeVector2d readVector2d() override;
  QvGeVector3d readVector3d() override;
  QvGeScaleFactors readScale3d() override;

  void writeBool(bool value) override;
  void writeString(const QvString& value) override;
  void writeBytes(const void* buffer, std::uint32_t count) override;
  void writeInt8(std::int8_t value) override;
  void writeUInt8(std::uint8_t value) override;
  void writeInt16(std::int16_t value) override;
  void writeInt32(std::int32_t value) override;
  void writeDouble(double value) override;
  void writeHandle(const QvDbHandleValue& value) override;
  void writeSoftOwnerId(const QvDbObjectId& id) override { writeId(id); }
  void writeHardOwnerId(const QvDbObjectId& id) override { writeId(id); }
  void writeSoftPointerId(const QvDbObjectId& id) override { writeId(id); }
  void writeHardPointerId(const QvDbObjectId& id) override { writeId(id); }
  void writePoint2d(const QvGePoint2d& value) override;
  void writePoint3d(const QvGePoint3d& value) override;
  void writeVector2d(const QvGeVector2d& value) override;
  void writeVector3d(const QvGeVector3d& value) override;
  void writeScale3d(const QvGeScaleFactors& value) override;

private:
  static constexpr std::uint32_t kNoRecord = UINT32_MAX;

  template <class T>
  T readValue();
  template <class T>
  void writeValue(const T& value);
  QvDbObjectId readId();
  void writeId(const QvDbObjectId& id);
  // Appends a record header at the end of the data; returns the record's position.
  std::uint32_t startRecord();
  void replayObjectRecord(const QvDbObjectId& id, bool fullCopy, std::uint32_t end);

  QvDbDatabase* m_database;
  mutable QvMemoryStreamImpl<QvMemoryStreamDummyBase> m_data;
  std::uint32_t m_lastRecord = kNoRecord;
  std::uint32_t m_recordCount = 0;
  bool m_recording = true;
  bool m_recordingLocked = false;
};
