#include "database/filers/QvDbUndoFiler.h"

#include "database/core/QvDbObject.h"
#include "database/drawing/QvDbDatabase.h"
#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

QvDbUndoFiler::QvDbUndoFiler(QvDbDatabase* database)
    : QvDbDwgCopyFiler(database)
{
  data().assignPageSize(kPageSize);
}

std::int32_t QvDbUndoFiler::switchRecording(std::int32_t value)
{
  if (!m_recordingLocked) {
    m_currentMark = value;
    m_recording = value != 0;
  }
  return value;
}

std::uint32_t QvDbUndoFiler::startRecord()
{
  data().moveTo(0, kSeekFromEnd);
  const std::uint32_t position = data().position();
  writeValue(m_lastRecord);
  m_lastRecord = position;
  return position;
}

void QvDbUndoFiler::beginObjectRecord(QvDbObject* object, bool fullCopy)
{
  startRecord();
  writeId(object->objectImpl()->objectId());
  writeBool(fullCopy);
  ++m_recordCount;
  if (fullCopy)
    object->writeDwg(this);
}

void QvDbUndoFiler::beginTransactionLevel(std::int32_t level)
{
  startRecord();
  writeId(QvDbObjectId());
  writeInt32(level);
}

void QvDbUndoFiler::startUndoMark(std::int32_t mark)
{
  QvDbDatabase* owner = database();
  beginObjectRecord(owner, false);
  QvDbDatabase::writeUndoHead(this, kUndoSwitchRecording);
  writeInt32(mark);
  m_currentMark = mark;
}

void QvDbUndoFiler::undoToTransactionLevel(std::int32_t level)
{
  replayBack(level, 0);
}

void QvDbUndoFiler::undoToMark(std::int32_t mark)
{
  if (mark < 1)
    throw QvError(eNoActiveTransactions);
  m_recordingLocked = false;
  m_currentMark = kReplayingMark;
  replayBack(-1, mark);
}

void QvDbUndoFiler::replayBack(std::int32_t level, std::int32_t mark)
{
  // Nothing the replay changes is recorded.
  QvDbDatabase* owner = database();
  owner->adjustOpenNesting(true);
  std::uint32_t end = data().size();
  struct Settle
  {
    QvDbUndoFiler& filer;
    QvDbDatabase* owner;
    std::uint32_t& end;
    // Whatever ends the walk, the log ends before the last record read and new
    // records go there.
    ~Settle()
    {
      filer.data().moveTo(std::int32_t(end), kSeekFromStart);
      filer.data().cutAtPosition();
      owner->adjustOpenNesting(false);
    }
  } settle{*this, owner, end};
  while (m_lastRecord != kNoRecord) {
    const std::uint32_t start = m_lastRecord;
    data().moveTo(std::int32_t(start), kSeekFromStart);
    const auto previous = readValue<std::uint32_t>();
    const QvDbObjectId id = readId();
    const std::uint32_t recordEnd = end;
    // A record is dropped once it is read, whether its replay succeeds or not.
    m_lastRecord = previous;
    end = start;
    if (id.isNullId()) {
      // The start of a level: the one asked for ends the walk; those of inner levels
      // that ended, and all of them while undoing to a mark, are passed over.
      const std::int32_t markLevel = readInt32();
      if (level >= 0 && markLevel <= level)
        break;
      continue;
    }
    const bool fullCopy = readBool();
    if (m_recordCount > 0)
      --m_recordCount;
    replayObjectRecord(id, fullCopy, recordEnd);
    if (mark > 0 && m_currentMark == mark)
      break;
  }
}

void QvDbUndoFiler::replayObjectRecord(const QvDbObjectId& id, bool fullCopy, std::uint32_t end)
{
  QvSmartPtr<QvDbObject> object = id.fetchObject(kForWrite, true);
  if (!object)
    return;
  QvDbObjectImpl* part = object->objectImpl();
  part->setStatus(kStatusOpenForUndo, true);
  if (fullCopy) {
    // The object as it is, put back should its copy in the log be cut short.
    QvDbDwgCopyFiler before(database());
    object->writeDwg(&before);
    try {
      object->readDwg(this);
    } catch (const QvError&) {
      before.rewind();
      object->readDwg(&before);
      throw;
    }
  }
  while (data().position() < end) {
    const auto* recordClass = reinterpret_cast<const QvRxClass*>(readPointerSized());
    object->replayPartialUndo(this, recordClass);
  }
  if (object.get() == database())
    part->setStatus(kStatusOpenForUndo, false);
}

void QvDbUndoFiler::seekBits(std::int64_t offset, std::int32_t origin)
{
  // The undo data is a byte stream of 32-bit positions.
  auto& stream = data();
  stream.moveTo(std::int32_t(seekTarget64(offset, origin, stream.position(), stream.size())), kSeekFromStart);
}
