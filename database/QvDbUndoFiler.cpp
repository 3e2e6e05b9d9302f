#include "database/QvDbUndoFiler.h"

#include "database/QvDbObject.h"
#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

#include <type_traits>

template <class T>
T QvDbUndoFiler::readValue()
{
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  m_data.readBlock(&value, sizeof value);
  return value;
}

template <class T>
void QvDbUndoFiler::writeValue(const T& value)
{
  static_assert(std::is_trivially_copyable_v<T>);
  m_data.writeBlock(&value, sizeof value);
}

void QvDbUndoFiler::switchRecording(std::int32_t on)
{
  if (!m_recordingLocked)
    m_recording = on != 0;
}

std::uint32_t QvDbUndoFiler::startRecord()
{
  m_data.moveTo(0, kSeekFromEnd);
  const std::uint32_t position = m_data.position();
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
  std::uint32_t end = m_data.size();
  while (m_lastRecord != kNoRecord) {
    const std::uint32_t start = m_lastRecord;
    m_data.moveTo(std::int32_t(start), kSeekFromStart);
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
  m_data.moveTo(std::int32_t(end), kSeekFromStart);
  m_data.cutAtPosition();
}

void QvDbUndoFiler::replayObjectRecord(const QvDbObjectId& id, bool fullCopy, std::uint32_t end)
{
  QvSmartPtr<QvDbObject> object = id.fetchObject(kForWrite, true);
  if (!object)
    return;
  object->objectImpl()->setStatus(kStatusOpenForUndo, true);
  if (fullCopy)
    object->readDwg(this);
  while (m_data.position() < end) {
    const auto* recordClass = reinterpret_cast<const QvRxClass*>(readPointerSized());
    object->replayPartialUndo(this, recordClass);
  }
}

void QvDbUndoFiler::seekBits(std::int32_t offset, std::int32_t origin)
{
  m_data.moveTo(offset, origin);
}

std::int32_t QvDbUndoFiler::tellBits() const
{
  return std::int32_t(m_data.position());
}

bool QvDbUndoFiler::readBool()
{
  return readValue<std::uint8_t>() != 0;
}

QvString QvDbUndoFiler::readString()
{
  const auto length = readValue<std::int32_t>();
  const std::uint64_t bytes = std::uint64_t(std::uint32_t(length)) * sizeof(char16_t);
  if (length < 0 || bytes > m_data.size() - m_data.position())
    throw QvError(eEndOfFile);
  QvString text;
  if (length == 0)
    return text;
  char16_t* buffer = text.lockBufferSetLength(length);
  m_data.readBlock(buffer, std::uint32_t(bytes));
  text.unlockBuffer(length);
  return text;
}

void QvDbUndoFiler::readBytes(void* buffer, std::uint32_t count)
{
  m_data.readBlock(buffer, count);
}

std::int8_t QvDbUndoFiler::readInt8()
{
  return readValue<std::int8_t>();
}

std::uint8_t QvDbUndoFiler::readUInt8()
{
  return readValue<std::uint8_t>();
}

std::int16_t QvDbUndoFiler::readInt16()
{
  return readValue<std::int16_t>();
}

std::int32_t QvDbUndoFiler::readInt32()
{
  return readValue<std::int32_t>();
}

double QvDbUndoFiler::readDouble()
{
  return readValue<double>();
}

QvDbHandleValue QvDbUndoFiler::readHandle()
{
  return readValue<std::uint64_t>();
}

QvGePoint2d QvDbUndoFiler::readPoint2d()
{
  return readValue<QvGePoint2d>();
}

QvGePoint3d QvDbUndoFiler::readPoint3d()
{
  return readValue<QvGePoint3d>();
}

QvGeVector2d QvDbUndoFiler::readVector2d()
{
  return readValue<QvGeVector2d>();
}

QvGeVector3d QvDbUndoFiler::readVector3d()
{
  return readValue<QvGeVector3d>();
}

QvGeScaleFactors QvDbUndoFiler::readScale3d()
{
  return readValue<QvGeScaleFactors>();
}

QvDbObjectId QvDbUndoFiler::readId()
{
  return QvDbObjectId(reinterpret_cast<QvIdStub*>(readValue<std::uintptr_t>()));
}

void QvDbUndoFiler::writeBool(bool value)
{
  writeValue(std::uint8_t(value ? 1 : 0));
}

void QvDbUndoFiler::writeString(const QvString& value)
{
  const std::int32_t length = value.length();
  writeValue(length);
  m_data.writeBlock(value.text(), std::uint32_t(length) * sizeof(char16_t));
}

void QvDbUndoFiler::writeBytes(const void* buffer, std::uint32_t count)
{
  m_data.writeBlock(buffer, count);
}

void QvDbUndoFiler::writeInt8(std::int8_t value)
{
  writeValue(value);
}

void QvDbUndoFiler::writeUInt8(std::uint8_t value)
{
  writeValue(value);
}

void QvDbUndoFiler::writeInt16(std::int16_t value)
{
  writeValue(value);
}

void QvDbUndoFiler::writeInt32(std::int32_t value)
{
  writeValue(value);
}

void QvDbUndoFiler::writeDouble(double value)
{
  writeValue(value);
}

void QvDbUndoFiler::writeHandle(const QvDbHandleValue& value)
{
  writeValue(value.value());
}

void QvDbUndoFiler::writePoint2d(const QvGePoint2d& value)
{
  writeValue(value);
}

void QvDbUndoFiler::writePoint3d(const QvGePoint3d& value)
{
  writeValue(value);
}

void QvDbUndoFiler::writeVector2d(const QvGeVector2d& value)
{
  writeValue(value);
}

void QvDbUndoFiler::writeVector3d(const QvGeVector3d& value)
{
  writeValue(value);
}

void QvDbUndoFiler::writeScale3d(const QvGeScaleFactors& value)
{
  writeValue(value);
}

void QvDbUndoFiler::writeId(const QvDbObjectId& id)
{
  writeValue(reinterpret_cast<std::uintptr_t>(id.stub()));
}
