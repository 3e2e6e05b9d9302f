#include "database/core/QvXDataIterator.h"

#include "database/core/QvXDataBlock.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvValueTypeTable.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"

#include <cstring>

namespace {

constexpr int kBraceCode = 1002;
constexpr std::uint32_t kMaxBinaryChunk = 255;
constexpr std::uint32_t kMaxStringUnits = 0xFFFF;
constexpr std::uint8_t kFillByte = 0xCD;

template <class T>
T load(const std::uint8_t* bytes)
{
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T>
void store(std::uint8_t* bytes, const T& value)
{
  std::memcpy(bytes, &value, sizeof value);
}

}

// ---- Classic layout ----

void QvXDataIteratorImpl::setRange(std::uint32_t start, std::uint32_t end)
{
  m_start = start;
  m_end = end;
  moveTo(start);
}

void QvXDataIteratorImpl::moveTo(std::uint32_t position)
{
  m_position = position;
  m_sizeKnown = false;
}

std::uint32_t QvXDataIteratorImpl::limit() const
{
  return std::min(m_bytes->length(), m_end);
}

bool QvXDataIteratorImpl::atEnd() const
{
  return m_bytes->isEmpty() || m_position >= m_bytes->length() || m_position >= m_end;
}

void QvXDataIteratorImpl::next()
{
  moveTo(m_position + dataSize() + headerSize());
}

int QvXDataIteratorImpl::curRestype() const
{
  if (m_position >= m_bytes->length())
    throw QvError_InvalidIndex();
  return (*m_bytes)[m_position] + kFirstXDataCode;
}

void QvXDataIteratorImpl::setCurRestype(int code)
{
  if (m_position >= m_bytes->length())
    throw QvError_InvalidIndex();
  m_bytes->writableItem(m_position) = std::uint8_t(code - kFirstXDataCode);
}

int QvXDataIteratorImpl::packedType(int code) const
{
  if (code < kFirstXDataCode || code > kLastXDataCode || code == kXDataAppNameCode)
    return kDxfNoValue;
  return groupCodeValueType(code);
}

bool QvXDataIteratorImpl::isStringType(int code, int type) const
{
  return (type == kDxfName || type == kDxfString) && code != kBraceCode;
}

std::uint32_t QvXDataIteratorImpl::dataSize()
{
  if (!m_sizeKnown) {
    m_cachedSize = computeDataSize();
    m_sizeKnown = true;
  }
  return m_cachedSize;
}

std::uint32_t QvXDataIteratorImpl::computeDataSize()
{
  const int code = curRestype();
  const int type = packedType(code);
  std::uint32_t size;
  if (type == kDxfNoValue)
    throw QvError(eInvalidGroupCode);
  if (isStringType(code, type))
    size = stringSize();
  else if (type == kDxfBinaryChunk)
    size = std::uint32_t(*value(1)) + 1;
  else if (code == kBraceCode)
    size = 1;
  else
    size = valueTypeRow(type).packedSize;
  value(size);
  return size;
}

std::uint32_t QvXDataIteratorImpl::narrowStringSize() const
{
  return std::uint32_t(xdataUInt16At(value(2))) + 3;
}

std::uint32_t QvXDataIteratorImpl::wideStringSize() const
{
  return 2 * std::uint32_t(xdataUInt16At(value(2))) + 2;
}

const std::uint8_t* QvXDataIteratorImpl::value(std::uint32_t size) const
{
  const std::uint64_t valueEnd = std::uint64_t(m_position) + headerSize() + size;
  if (valueEnd > limit())
    throw QvError_InvalidIndex();
  return m_bytes->begin() + m_position + headerSize();
}

std::uint8_t* QvXDataIteratorImpl::writableValue(std::uint32_t size)
{
  value(size);
  return m_bytes->writableData() + m_position + headerSize();
}

std::uint8_t* QvXDataIteratorImpl::allocItem(std::uint32_t size)
{
  const std::uint32_t itemStart = m_position;
  if (itemStart == m_bytes->length()) {
    m_bytes->setLengthFill(itemStart + headerSize() + size, kFillByte);
  }
  else {
    m_sizeKnown = false;
    const std::uint32_t oldSize = dataSize();
    const std::uint32_t valueStart = itemStart + headerSize();
    if (size > oldSize) {
      m_bytes->insertRange(m_bytes->begin() + valueStart + oldSize, size - oldSize, kFillByte);
      if (m_end != UINT32_MAX)
        m_end += size - oldSize;
    }
    else if (size < oldSize) {
      m_bytes->removeSubArray(valueStart + size, valueStart + oldSize - 1);
      if (m_end != UINT32_MAX)
        m_end -= oldSize - size;
    }
  }
  m_cachedSize = size;
  m_sizeKnown = true;
  return m_bytes->writableData() + itemStart + headerSize();
}

QvString QvXDataIteratorImpl::narrowString() const
{
  const std::uint32_t count = xdataUInt16At(value(2));
  const std::uint8_t* text = value(count + 3);
  return QvString(reinterpret_cast<const char*>(text + 3), int(count), text[2]);
}

void QvXDataIteratorImpl::setNarrowString(int code, const QvString& text)
{
  const std::uint32_t count = std::uint32_t(text.narrowLength());
  if (count > kMaxStringUnits)
    throw QvError(eStringTooLong);
  std::uint8_t* at = allocItem(count + 3);
  putXDataUInt16(at, count);
  at[2] = std::uint8_t(databaseSystemServices()->systemCodePage());
  std::memcpy(at + 3, text.narrowText(), count);
  setCurRestype(code);
}

QvString QvXDataIteratorImpl::wideString() const
{
  const std::uint32_t count = xdataUInt16At(value(2));
  const std::uint8_t* units = value(2 * count + 2) + 2;
  std::u16string text(count, u'\0');
  for (std::uint32_t i = 0; i < count; ++i)
    text[i] = char16_t(units[2 * i] | units[2 * i + 1] << 8);
  return QvString(text.data(), int(count));
}

void QvXDataIteratorImpl::setWideString(int code, const QvString& text)
{
  const std::uint32_t count = std::uint32_t(text.length());
  if (count > kMaxStringUnits)
    throw QvError(eStringTooLong);
  std::uint8_t* at = allocItem(2 * count + 2);
  putXDataUInt16(at, count);
  const char16_t* units = text.text();
  for (std::uint32_t i = 0; i < count; ++i)
    putXDataUInt16(at + 2 + 2 * i, units[i]);
  setCurRestype(code);
}

// A 1002 item is one byte: 0 for "{", 1 for "}".
QvString QvXDataIteratorImpl::getString()
{
  if (curRestype() == kBraceCode)
    return QvString(*value(1) ? u"}" : u"{");
  return narrowString();
}

void QvXDataIteratorImpl::setString(int code, const QvString& text)
{
  if (code != kBraceCode) {
    setNarrowString(code, text);
    return;
  }
  *allocItem(1) = text.length() > 0 && text[0] == u'}' ? 1 : 0;
  setCurRestype(code);
}

QvDbHandleValue QvXDataIteratorImpl::handleFromBytes(bool mostSignificantFirst) const
{
  const std::uint8_t* bytes = value(8);
  std::uint64_t handle = 0;
  for (int i = 0; i < 8; ++i)
    handle |= std::uint64_t(bytes[i]) << (mostSignificantFirst ? 8 * (7 - i) : 8 * i);
  return handle;
}

void QvXDataIteratorImpl::setHandleBytes(int code, const QvDbHandleValue& handle, bool mostSignificantFirst)
{
  std::uint8_t* bytes = allocItem(8);
  for (int i = 0; i < 8; ++i)
    bytes[i] = std::uint8_t(handle.value() >> (mostSignificantFirst ? 8 * (7 - i) : 8 * i));
  setCurRestype(code);
}

QvDbHandleValue QvXDataIteratorImpl::getHandle()
{
  return handleFromBytes(true);
}

void QvXDataIteratorImpl::setHandle(int code, const QvDbHandleValue& handle)
{
  setHandleBytes(code, handle, true);
}

std::int8_t QvXDataIteratorImpl::getInt8()
{
  return std::int8_t(*value(1));
}

std::int16_t QvXDataIteratorImpl::getInt16()
{
  return load<std::int16_t>(value(2));
}

std::int32_t QvXDataIteratorImpl::getInt32()
{
  return load<std::int32_t>(value(4));
}

double QvXDataIteratorImpl::getDouble()
{
  return storedDouble(load<double>(value(8)));
}

QvGePoint3d QvXDataIteratorImpl::getPoint()
{
  const std::uint8_t* bytes = value(24);
  return QvGePoint3d(storedDouble(load<double>(bytes)), storedDouble(load<double>(bytes + 8)),
                     storedDouble(load<double>(bytes + 16)));
}

QvBinaryData QvXDataIteratorImpl::getBinary()
{
  const std::uint32_t count = *value(1);
  const std::uint8_t* bytes = value(count + 1) + 1;
  QvBinaryData data;
  data.setLength(count);
  if (count)
    std::memcpy(data.writableData(), bytes, count);
  return data;
}

void QvXDataIteratorImpl::setInt8(int code, std::int8_t value)
{
  store(allocItem(1), value);
  setCurRestype(code);
}

void QvXDataIteratorImpl::setInt16(int code, std::int16_t value)
{
  store(allocItem(2), value);
  setCurRestype(code);
}

void QvXDataIteratorImpl::setInt32(int code, std::int32_t value)
{
  store(allocItem(4), value);
  setCurRestype(code);
}

void QvXDataIteratorImpl::setDouble(int code, double value)
{
  store(allocItem(8), value);
  setCurRestype(code);
}

void QvXDataIteratorImpl::setPoint(int code, const QvGePoint3d& point)
{
  std::uint8_t* bytes = allocItem(24);
  store(bytes, point.x);
  store(bytes + 8, point.y);
  store(bytes + 16, point.z);
  setCurRestype(code);
}

void QvXDataIteratorImpl::setBinary(int code, const QvBinaryData& data)
{
  if (data.length() > kMaxBinaryChunk)
    throw QvError(eInvalidInput);
  std::uint8_t* bytes = allocItem(data.length() + 1);
  bytes[0] = std::uint8_t(data.length());
  if (!data.isEmpty())
    std::memcpy(bytes + 1, data.begin(), data.length());
  setCurRestype(code);
}

// ---- R21 layout ----

QvString QvXDataR21IteratorImpl::getString()
{
  return curRestype() == kBraceCode ? QvXDataIteratorImpl::getString() : wideString();
}

void QvXDataR21IteratorImpl::setString(int code, const QvString& text)
{
  if (code == kBraceCode)
    QvXDataIteratorImpl::setString(code, text);
  else
    setWideString(code, text);
}

// ---- The public iterator ----

QvXDataIterator::QvXDataIterator(bool classicLayout, QvBinaryData* bytes, QvDbDatabase* database, bool rawReferences)
    : m_impl(classicLayout ? std::make_unique<QvXDataIteratorImpl>(bytes, database)
                           : std::make_unique<QvXDataR21IteratorImpl>(bytes, database))
{
  m_impl->setRawReferences(rawReferences);
}

bool QvXDataIterator::seekRestype(int code, bool fromStart)
{
  if (fromStart)
    start();
  for (; !atEnd(); next())
    if (curRestype() == code)
      return true;
  return false;
}

bool QvXDataIterator::seekString(int code, const QvString& text, bool fromStart)
{
  for (bool found = seekRestype(code, fromStart); found; found = seekRestype(code, false)) {
    const int type = m_impl->packedType(code);
    if ((type == kDxfName || type == kDxfString) && m_impl->getString() == text)
      return true;
    next();
  }
  return false;
}

QvDbHandleValue QvXDataIteratorImpl::layerHandle(const QvString& name) const
{
  if (!m_database)
    return QvDbHandleValue();
  return symbolTableRecordId(m_database->databaseImpl()->layerTableId, name).handleOf();
}

QvString QvXDataIteratorImpl::layerName(const QvDbHandleValue& handle) const
{
  if (!m_database || handle.isNull())
    return QvString();
  return symbolTableRecordName(m_database->idFromHandle(handle, false));
}

QvSmartPtr<QvResBuf> QvXDataIterator::getCurResbuf()
{
  const int code = curRestype();
  QvSmartPtr<QvResBuf> buffer = QvResBuf::newResBuf(code);
  const auto unpack = valueTypeRow(m_impl->packedType(code)).unpack;
  if (!unpack)
    throw QvError(eInvalidGroupCode);
  unpack(*m_impl, buffer.get());
  next();
  return buffer;
}

void QvXDataIterator::setFromResbuf(const QvResBuf* buffer)
{
  const int code = buffer->restype();
  if (const auto pack = valueTypeRow(m_impl->packedType(code)).pack)
    pack(*m_impl, code, buffer);
  next();
}

bool QvXDataIterator::appendFromDxf(QvDbDxfFiler* filer, int* codeRead)
{
  const int code = filer->nextCode();
  if (codeRead)
    *codeRead = code;
  const auto pack = valueTypeRow(m_impl->packedType(code)).packFromDxf;
  if (!pack || !pack(*m_impl, code, filer))
    return false;
  next();
  return true;
}

bool QvXDataIterator::writeCurrentToDxf(QvDbDxfFiler* filer)
{
  const int code = curRestype();
  const auto unpack = valueTypeRow(m_impl->packedType(code)).unpackToDxf;
  if (!unpack)
    return false;
  unpack(*m_impl, code, filer);
  next();
  return true;
}

QvBinaryData convertXDataItems(const QvBinaryData& items, bool fromClassic, QvDbDatabase* database)
{
  QvBinaryData source = items;
  QvBinaryData converted;
  QvXDataIterator reader(fromClassic, &source, database, true);
  QvXDataIterator writer(!fromClassic, &converted, database, true);
  for (reader.start(); !reader.atEnd();) {
    const QvSmartPtr<QvResBuf> item = reader.getCurResbuf();
    writer.setFromResbuf(item.get());
  }
  return converted;
}
