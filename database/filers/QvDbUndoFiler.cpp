#include "database/filers/QvDbUndoFiler.h"

#include "database/core/QvDbObject.h"
#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

void QvDbUndoFiler::switchRecording(std::int32_t on)
{
  if (!m_recordingLocked)
    m_recording = on != 0;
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

void QvDbUndoFiler::undoToTransactionLevel(std::int32_t level)
{
  std::uint32_t end = data().size();
  while (m_lastRecord != kNoRecord) {
    const std::uint32_t start = m_lastRecord;
    data().moveTo(std::int32_t(start), kSeekFromStart);
    const auto previous = readValue<std::uint32_t>();
    const QvDbObjectId id = readId();
    if (id.isNullId()) {
      // The mark of a level: the one asked for ends the walk; those of inner levels
      // that ended are passed over.
      const std::int32_t markLevel = readInt32();
      m_lastRecord = previous;
      end = start;
      if (markLevel <= level)
        break;
      continue;
    }
    const bool fullCopy = readBool();
    replayObjectRecord(id, fullCopy, end);
    m_lastRecord = previous;
    end = start;
  }
  data().moveTo(std::int32_t(end), kSeekFromStart);
  data().cutAtPosition();
}

void QvDbUndoFiler::replayObjectRecord(const QvDbObjectId& id, bool fullCopy, std::uint32_t end)
{
  QvSmartPtr<QvDbObject> object = id.fetchObject(kForWrite, true);
  if (!object)
    return;
  object->objectImpl()->setStatus(kStatusOpenForUndo, true);
  if (fullCopy)
    object->readDwg(this);
  while (data().position() < end) {
    const auto* recordClass = reinterpret_cast<const QvRxClass*>(readPointerSized());
    object->replayPartialUndo(this, recordClass);
  }
}

void QvDbUndoFiler::seekBits(std::int64_t offset, std::int32_t origin)
{
  // The undo data is a byte stream of 32-bit positions.
  auto& stream = data();
  stream.moveTo(std::int32_t(seekTarget64(offset, origin, stream.position(), stream.size())), kSeekFromStart);
}
