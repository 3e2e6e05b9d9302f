#include "database/core/QvXDataBlock.h"

#include "runtime/QvCodePageMapper.h"
#include "runtime/QvStreamBuf.h"

#include <cstring>

std::uint16_t xdataUInt16At(const std::uint8_t* bytes)
{
  return std::uint16_t(bytes[0] | bytes[1] << 8);
}

void putXDataUInt16(std::uint8_t* bytes, std::uint32_t value)
{
  bytes[0] = std::uint8_t(value);
  bytes[1] = std::uint8_t(value >> 8);
}

bool QvXDataBlock::entryAt(std::uint32_t offset, QvXDataEntry& entry) const
{
  const std::uint64_t length = bytes.length();
  if (offset >= length)
    return false;
  const std::uint8_t* at = bytes.begin() + offset;
  std::uint64_t header;
  entry = QvXDataEntry();
  entry.offset = offset;
  if (appsById) {
    header = kIdReferenceSize + kLengthSize;
    if (offset + header > length)
      throw QvError_InvalidIndex();
    QvIdStub* stub;
    std::memcpy(&stub, at, sizeof stub);
    entry.appId = QvDbObjectId(stub);
  }
  else {
    if (offset + kLengthSize > length)
      throw QvError_InvalidIndex();
    const std::uint32_t nameLength = xdataUInt16At(at);
    header = kLengthSize + std::uint64_t(nameLength) + kLengthSize;
    if (offset + header > length)
      throw QvError_InvalidIndex();
    entry.appName = QvString(reinterpret_cast<const char*>(at + kLengthSize), int(nameLength), kDefaultNarrowCodePage);
  }
  entry.dataLength = xdataUInt16At(at + header - kLengthSize);
  entry.dataOffset = std::uint32_t(offset + header);
  if (entry.end() > length)
    throw QvError_InvalidIndex();
  return true;
}

std::uint32_t QvXDataBlock::headerSize(const QvString& appName) const
{
  return appsById ? kIdReferenceSize + kLengthSize : kLengthSize + std::uint32_t(appName.narrowLength()) + kLengthSize;
}

void QvXDataBlock::replaceEntry(std::uint32_t offset, std::uint32_t oldSize, const QvDbObjectId& appId,
                                const QvString& appName, const QvBinaryData& data)
{
  // Both the name's byte count and the data length are 16-bit fields.
  if (appName.narrowLength() > 0xFFFF)
    throw QvError(eInvalidRegApp);
  if (data.length() > 0xFFFF)
    throw QvError(eXdataSizeExceeded);
  const std::uint32_t newSize = data.isEmpty() ? 0 : headerSize(appName) + data.length();
  if (newSize > oldSize)
    bytes.insertRange(bytes.begin() + offset, newSize - oldSize, 0xCD);
  else if (newSize < oldSize)
    bytes.removeSubArray(offset, offset + oldSize - newSize - 1);
  if (newSize == 0)
    return;
  std::uint8_t* at = bytes.writableData() + offset;
  if (appsById) {
    QvIdStub* stub = appId.stub();
    std::memcpy(at, &stub, sizeof stub);
    at += kIdReferenceSize;
  }
  else {
    const int nameLength = appName.narrowLength();
    putXDataUInt16(at, std::uint32_t(nameLength));
    std::memcpy(at + kLengthSize, appName.narrowText(), std::size_t(nameLength));
    at += kLengthSize + nameLength;
  }
  putXDataUInt16(at, data.length());
  std::memcpy(at + kLengthSize, data.begin(), data.length());
}

QvSmartPtr<QvResBuf> newBinaryChunkOfStream(QvStreamBuf* stream, std::uint32_t length)
{
  QvBinaryData bytes;
  bytes.setLength(length);
  stream->moveTo(0, kSeekFromStart);
  stream->readBlock(bytes.writableData(), length);
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kXDataBinaryCode);
  item->setBinary(bytes);
  return item;
}
