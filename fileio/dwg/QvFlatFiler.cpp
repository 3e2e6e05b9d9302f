#include "fileio/dwg/QvFlatFiler.h"

#include "database/core/QvDbFilerController.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/drawing/QvDbDatabase.h"

#include <bit>
#include <vector>

namespace {

constexpr std::int64_t kBitsPerByte = 8;
constexpr int kHandleBytes = 8;

}

QvStreamBuf* QvFlatFiler::inner() const
{
  if (!m_stream)
    throw QvError(eNullObjectPointer);
  return m_stream.get();
}

void QvFlatFiler::seekBits(std::int64_t offset, std::int32_t origin)
{
  const std::int64_t bytes = offset / kBitsPerByte;
  if (bytes < INT32_MIN || bytes > INT32_MAX)
    throw QvError(eInvalidInput);
  inner()->moveTo(std::int32_t(bytes), origin);
}

std::int64_t QvFlatFiler::tellBits() const
{
  return std::int64_t(inner()->position()) * kBitsPerByte;
}

std::uint64_t QvFlatFiler::readLittleEndian(int size)
{
  std::uint8_t bytes[8] = {};
  inner()->readBlock(bytes, std::uint32_t(size));
  std::uint64_t value = 0;
  for (int i = size; i-- > 0;)
    value = value << 8 | bytes[i];
  return value;
}

void QvFlatFiler::writeLittleEndian(std::uint64_t value, int size)
{
  std::uint8_t bytes[8] = {};
  for (int i = 0; i < size; ++i, value >>= 8)
    bytes[i] = std::uint8_t(value);
  inner()->writeBlock(bytes, std::uint32_t(size));
}

QvDbObjectId QvFlatFiler::idOf(const QvDbHandleValue& handle) const
{
  if (!m_database || handle.isNull())
    return QvDbObjectId();
  return m_database->idFromHandle(handle, true);
}

bool QvFlatFiler::readBool()
{
  return readUInt8() != 0;
}

QvString QvFlatFiler::readString()
{
  const std::int16_t length = readInt16();
  if (length < 0)
    throw QvError(eDwgObjectImproperlyRead);
  QvStreamBuf* stream = inner();
  if (std::uint32_t(length) > stream->size() - std::min(stream->size(), stream->position()))
    throw QvError(eEndOfFile);
  std::vector<char> bytes(std::size_t(length) + 1, '\0');
  stream->readBlock(bytes.data(), std::uint32_t(length));
  return QvString(bytes.data(), drawingTextCodePage(m_database));
}

void QvFlatFiler::readBytes(void* buffer, std::uint32_t count)
{
  inner()->readBlock(buffer, count);
}

std::int8_t QvFlatFiler::readInt8()
{
  return std::int8_t(readUInt8());
}

std::uint8_t QvFlatFiler::readUInt8()
{
  return inner()->readByte();
}

std::int16_t QvFlatFiler::readInt16()
{
  return std::int16_t(readLittleEndian(2));
}

std::int32_t QvFlatFiler::readInt32()
{
  return std::int32_t(readLittleEndian(4));
}

double QvFlatFiler::readDouble()
{
  return storedDouble(std::bit_cast<double>(readLittleEndian(8)));
}

QvDbHandleValue QvFlatFiler::readHandle()
{
  std::uint8_t bytes[kHandleBytes] = {};
  inner()->readBlock(bytes, kHandleBytes);
  std::uint64_t value = 0;
  for (const std::uint8_t byte : bytes)
    value = value << 8 | byte;
  return QvDbHandleValue(value);
}

QvGePoint2d QvFlatFiler::readPoint2d()
{
  const double x = readDouble();
  return QvGePoint2d(x, readDouble());
}

QvGePoint3d QvFlatFiler::readPoint3d()
{
  const double x = readDouble();
  const double y = readDouble();
  return QvGePoint3d(x, y, readDouble());
}

QvGeVector2d QvFlatFiler::readVector2d()
{
  const double x = readDouble();
  return QvGeVector2d(x, readDouble());
}

QvGeVector3d QvFlatFiler::readVector3d()
{
  const double x = readDouble();
  const double y = readDouble();
  return QvGeVector3d(x, y, readDouble());
}

QvGeScaleFactors QvFlatFiler::readScale3d()
{
  const double x = readDouble();
  const double y = readDouble();
  return QvGeScaleFactors(x, y, readDouble());
}

void QvFlatFiler::writeString(const QvString& value)
{
  const QvAnsiString narrow(value, drawingTextCodePage(m_database));
  if (narrow.length() > INT16_MAX)
    throw QvError(eStringTooLong);
  writeInt16(std::int16_t(narrow.length()));
  inner()->writeBlock(narrow.text(), std::uint32_t(narrow.length()));
}

void QvFlatFiler::writeBytes(const void* buffer, std::uint32_t count)
{
  inner()->writeBlock(buffer, count);
}

void QvFlatFiler::writeUInt8(std::uint8_t value)
{
  inner()->writeByte(value);
}

void QvFlatFiler::writeInt16(std::int16_t value)
{
  writeLittleEndian(std::uint16_t(value), 2);
}

void QvFlatFiler::writeInt32(std::int32_t value)
{
  writeLittleEndian(std::uint32_t(value), 4);
}

void QvFlatFiler::writeDouble(double value)
{
  writeLittleEndian(std::bit_cast<std::uint64_t>(value), 8);
}

void QvFlatFiler::writeHandle(const QvDbHandleValue& value)
{
  std::uint8_t bytes[kHandleBytes] = {};
  std::uint64_t rest = value.value();
  for (int i = kHandleBytes; i-- > 0; rest >>= 8)
    bytes[i] = std::uint8_t(rest);
  inner()->writeBlock(bytes, kHandleBytes);
}

void QvFlatFiler::writePoint2d(const QvGePoint2d& value)
{
  writeDouble(value.x);
  writeDouble(value.y);
}

void QvFlatFiler::writePoint3d(const QvGePoint3d& value)
{
  writeDouble(value.x);
  writeDouble(value.y);
  writeDouble(value.z);
}

void QvFlatFiler::writeVector2d(const QvGeVector2d& value)
{
  writeDouble(value.x);
  writeDouble(value.y);
}

void QvFlatFiler::writeVector3d(const QvGeVector3d& value)
{
  writeDouble(value.x);
  writeDouble(value.y);
  writeDouble(value.z);
}

void QvFlatFiler::writeScale3d(const QvGeScaleFactors& value)
{
  writeDouble(value.sx);
  writeDouble(value.sy);
  writeDouble(value.sz);
}
