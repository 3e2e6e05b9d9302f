#include "database/filers/QvDbDwgCopyFiler.h"

#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

#include <limits>

int QvDbDwgCopyFiler::dwgVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = m_maintenanceVersion;
  return m_version;
}

void QvDbDwgCopyFiler::setDwgVersion(int version, int maintenanceVersion)
{
  m_version = version;
  m_maintenanceVersion = maintenanceVersion;
}

void QvDbDwgCopyFiler::seekBits(std::int64_t offset, std::int32_t origin)
{
  if (origin != kSeekFromStart)
    throw QvError(eInvalidInput);
  if (offset < 0 || std::uint64_t(offset) > m_data.size() || offset > std::numeric_limits<std::int32_t>::max())
    throw QvError(eEndOfFile);
  m_data.moveTo(std::int32_t(offset), kSeekFromStart);
}

std::int64_t QvDbDwgCopyFiler::tellBits() const
{
  return m_data.position();
}

bool QvDbDwgCopyFiler::readBool()
{
  return readValue<std::uint8_t>() != 0;
}

QvString QvDbDwgCopyFiler::readString()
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

void QvDbDwgCopyFiler::readBytes(void* buffer, std::uint32_t count)
{
  m_data.readBlock(buffer, count);
}

std::int8_t QvDbDwgCopyFiler::readInt8()
{
  return readValue<std::int8_t>();
}

std::uint8_t QvDbDwgCopyFiler::readUInt8()
{
  return readValue<std::uint8_t>();
}

std::int16_t QvDbDwgCopyFiler::readInt16()
{
  return readValue<std::int16_t>();
}

std::int32_t QvDbDwgCopyFiler::readInt32()
{
  return readValue<std::int32_t>();
}

double QvDbDwgCopyFiler::readDouble()
{
  return readValue<double>();
}

QvDbHandleValue QvDbDwgCopyFiler::readHandle()
{
  return readValue<std::uint64_t>();
}

QvGePoint2d QvDbDwgCopyFiler::readPoint2d()
{
  return readValue<QvGePoint2d>();
}

QvGePoint3d QvDbDwgCopyFiler::readPoint3d()
{
  return readValue<QvGePoint3d>();
}

QvGeVector2d QvDbDwgCopyFiler::readVector2d()
{
  return readValue<QvGeVector2d>();
}

QvGeVector3d QvDbDwgCopyFiler::readVector3d()
{
  return readValue<QvGeVector3d>();
}

QvGeScaleFactors QvDbDwgCopyFiler::readScale3d()
{
  return readValue<QvGeScaleFactors>();
}

QvDbObjectId QvDbDwgCopyFiler::readId()
{
  return QvDbObjectId(reinterpret_cast<QvIdStub*>(readValue<std::uintptr_t>()));
}

void QvDbDwgCopyFiler::writeBool(bool value)
{
  writeValue(std::uint8_t(value ? 1 : 0));
}

void QvDbDwgCopyFiler::writeString(const QvString& value)
{
  const std::int32_t length = value.length();
  writeValue(length);
  m_data.writeBlock(value.text(), std::uint32_t(length) * sizeof(char16_t));
}

void QvDbDwgCopyFiler::writeBytes(const void* buffer, std::uint32_t count)
{
  m_data.writeBlock(buffer, count);
}

void QvDbDwgCopyFiler::writeInt8(std::int8_t value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writeUInt8(std::uint8_t value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writeInt16(std::int16_t value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writeInt32(std::int32_t value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writeDouble(double value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writeHandle(const QvDbHandleValue& value)
{
  writeValue(value.value());
}

void QvDbDwgCopyFiler::writePoint2d(const QvGePoint2d& value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writePoint3d(const QvGePoint3d& value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writeVector2d(const QvGeVector2d& value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writeVector3d(const QvGeVector3d& value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writeScale3d(const QvGeScaleFactors& value)
{
  writeValue(value);
}

void QvDbDwgCopyFiler::writeId(const QvDbObjectId& id)
{
  writeValue(reinterpret_cast<std::uintptr_t>(id.stub()));
}
