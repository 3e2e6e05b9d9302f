#include "objects/values/QvValue.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "entities/QvDbLoadChecks.h"

#include <string>

QV_DEFINE_MEMBERS(QvValue, QvRxObject, u"QvValue")

namespace {

constexpr int kFlagsCode = 93;
constexpr int kTypeCode = 90;
constexpr int kLongCode = 91;
constexpr int kSizeCode = 92;
constexpr int kDoubleCode = 140;
constexpr int kStringCode = 1;
constexpr int kBinaryCode = 310;
constexpr int kPointCode = 10;
constexpr int k3dPointCode = 11;
constexpr int kIdCode = 330;
constexpr int kUnitCode = 94;
constexpr int kFormatCode = 300;
constexpr int kDisplayCode = 302;
constexpr int kEndCode = 304;
constexpr const char16_t* kEndText = u"ACVALUE_END";
constexpr std::uint32_t kBinaryChunk = 127;

// A text datum in DWG: its byte count, then its UTF-16 units, little-endian, with the
// terminating 0.
QvString readDwgText(QvDbDwgFiler* filer)
{
  QvBinaryData bytes;
  filer->readBinary(bytes, checkedDwgCount(filer, filer->readInt32(), 8));
  std::u16string text;
  for (std::uint32_t i = 0; i + 1 < bytes.length(); i += 2) {
    const char16_t unit = char16_t(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0)
      break;
    text.push_back(unit);
  }
  return QvString(text.c_str());
}

void writeDwgText(QvDbDwgFiler* filer, const QvString& text)
{
  QvBinaryData bytes;
  for (int i = 0; i <= text.length(); ++i) {
    const char16_t unit = i < text.length() ? text.text()[i] : u'\0';
    bytes.append(std::uint8_t(unit & 0xFF));
    bytes.append(std::uint8_t(unit >> 8));
  }
  filer->writeInt32(std::int32_t(bytes.length()));
  filer->writeBytes(bytes.begin(), bytes.length());
}

}

QvSmartPtr<QvValue> QvValue::makeValue()
{
  return makeThroughClass();
}

void QvValue::setText(const QvString& text)
{
  m_dataType = kString;
  m_string = text;
  m_flags &= ~kNoDatum;
}

void QvValue::setReal(double value)
{
  m_dataType = kDouble;
  m_double = value;
  m_flags &= ~kNoDatum;
}

bool QvValue::getInt32(std::int32_t& value) const
{
  if (m_dataType != kLong)
    return false;
  value = m_long;
  return true;
}

QvString QvValue::getDisplayText() const
{
  if (!hasDatum())
    return m_displayText;
  switch (m_dataType) {
  case kString: return m_string;
  case kLong: return QvString::format(u"%d", int(m_long));
  case kDouble: return QvString::format(u"%g", m_double);
  default: return m_displayText;
  }
}

void QvValue::readDwgData(QvDbDwgFiler* filer)
{
  m_flags = filer->readInt32();
  m_dataType = filer->readInt32();
  if (hasDatum()) {
    switch (m_dataType) {
    case kUnknown:
    case kLong: m_long = filer->readInt32(); break;
    case kDouble: m_double = filer->readDouble(); break;
    case kString: m_string = readDwgText(filer); break;
    case kDate:
    case kBuffer:
    case kGeneral:
      filer->readBinary(m_binary, checkedDwgCount(filer, filer->readInt32(), 8));
      break;
    case kPoint:
    case k3dPoint: {
      filer->readInt32();
      m_point.x = filer->readRawDouble();
      m_point.y = filer->readRawDouble();
      m_point.z = m_dataType == k3dPoint ? filer->readRawDouble() : 0.0;
      break;
    }
    case kObjectId: m_id = filer->readHardPointerId(); break;
    default: throw QvError(eDwgNeedsRecovery);
    }
  }
  m_unitType = filer->readInt32();
  m_format = filer->readString();
  m_displayText = filer->readString();
}

void QvValue::writeDwgData(QvDbDwgFiler* filer) const
{
  filer->writeInt32(m_flags);
  filer->writeInt32(m_dataType);
  if (hasDatum()) {
    switch (m_dataType) {
    case kUnknown:
    case kLong: filer->writeInt32(m_long); break;
    case kDouble: filer->writeDouble(m_double); break;
    case kString: writeDwgText(filer, m_string); break;
    case kDate:
    case kBuffer:
    case kGeneral:
      filer->writeInt32(std::int32_t(m_binary.length()));
      if (!m_binary.isEmpty())
        filer->writeBytes(m_binary.begin(), m_binary.length());
      break;
    case kPoint:
    case k3dPoint:
      filer->writeInt32(m_dataType == k3dPoint ? 24 : 16);
      filer->writeRawDouble(m_point.x);
      filer->writeRawDouble(m_point.y);
      if (m_dataType == k3dPoint)
        filer->writeRawDouble(m_point.z);
      break;
    case kObjectId: filer->writeHardPointerId(m_id); break;
    default: break;
    }
  }
  filer->writeInt32(m_unitType);
  filer->writeString(m_format);
  filer->writeString(getDisplayText());
}

QvSmartPtr<QvResBuf> QvValue::resBufChain() const
{
  QvResBufChainBuilder chain;
  chain.append(newResBufInt32(kFlagsCode, m_flags));
  chain.append(newResBufInt32(kTypeCode, m_dataType));
  if (hasDatum()) {
    switch (m_dataType) {
    case kUnknown:
    case kLong: chain.append(newResBufInt32(kLongCode, m_long)); break;
    case kDouble: chain.append(newResBufDouble(kDoubleCode, m_double)); break;
    case kString: chain.append(newResBufString(kStringCode, m_string)); break;
    case kDate:
    case kBuffer:
    case kGeneral: {
      chain.append(newResBufInt32(kSizeCode, std::int32_t(m_binary.length())));
      for (std::uint32_t offset = 0; offset < m_binary.length(); offset += kBinaryChunk) {
        QvBinaryData piece;
        for (std::uint32_t i = offset; i < m_binary.length() && i < offset + kBinaryChunk; ++i)
          piece.append(m_binary[i]);
        QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kBinaryCode);
        item->setBinary(piece);
        chain.append(item);
      }
      break;
    }
    case kPoint: chain.append(newResBufPoint(kPointCode, m_point)); break;
    case k3dPoint: chain.append(newResBufPoint(k3dPointCode, m_point)); break;
    case kObjectId: {
      QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kIdCode);
      item->setObjectId(m_id);
      chain.append(item);
      break;
    }
    default: break;
    }
  }
  chain.append(newResBufInt32(kUnitCode, m_unitType));
  chain.append(newResBufString(kFormatCode, m_format));
  chain.append(newResBufString(kDisplayCode, getDisplayText()));
  return chain.head();
}

void QvValue::setFromResBufChain(const QvResBuf* chain, QvDbDatabase* database)
{
  m_binary.clear();
  for (const QvResBuf* item = chain; item; item = item->nextInChain()) {
    switch (item->restype()) {
    case kFlagsCode: m_flags = item->getInt32(); break;
    case kTypeCode: m_dataType = item->getInt32(); break;
    case kLongCode: m_long = item->getInt32(); break;
    case kDoubleCode: m_double = item->getDouble(); break;
    case kStringCode: m_string = item->getString(); break;
    case kBinaryCode:
      for (std::uint8_t byte : item->getBinary())
        m_binary.append(byte);
      break;
    case kPointCode:
    case k3dPointCode: m_point = item->getPoint(); break;
    case kIdCode: m_id = database ? item->getObjectId(database) : QvDbObjectId(); break;
    case kUnitCode: m_unitType = item->getInt32(); break;
    case kFormatCode: m_format = item->getString(); break;
    case kDisplayCode: m_displayText = item->getString(); break;
    default: break;
    }
  }
}

void QvValue::readDxfData(QvDbDxfFiler* filer)
{
  QvResBufChainBuilder chain;
  while (!filer->atFieldsEnd()) {
    const QvSmartPtr<QvResBuf> item = filer->readItem();
    if (item->restype() == kEndCode)
      break;
    chain.append(item);
  }
  setFromResBufChain(chain.head().get(), filer->database());
}

void QvValue::writeDxfData(QvDbDxfFiler* filer) const
{
  const QvSmartPtr<QvResBuf> chain = resBufChain();
  for (const QvResBuf* item = chain.get(); item; item = item->nextInChain())
    filer->writeItem(item);
  filer->writeString(kEndCode, kEndText);
}

void QvValue::copyContentsFrom(const QvRxObject* source)
{
  const QvSmartPtr<QvValue> other = cast(source);
  if (!other)
    throw QvError_NotThatKindOfClass(source->classOf(), classDescriptor());
  m_flags = other->m_flags;
  m_dataType = other->m_dataType;
  m_unitType = other->m_unitType;
  m_long = other->m_long;
  m_double = other->m_double;
  m_string = other->m_string;
  m_point = other->m_point;
  m_id = other->m_id;
  m_binary = other->m_binary;
  m_format = other->m_format;
  m_displayText = other->m_displayText;
}
