#include "objects/values/QvValue.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/text/QvTextIterator.h"
#include "entities/QvDbLoadChecks.h"
#include "objects/values/QvValueFormat.h"
#include "runtime/JulianTimeStamp.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

QV_DEFINE_MEMBERS(QvValue, QvRxObject, u"QvValue")
QV_DEFINE_MEMBERS(QvFieldValue, QvValue, u"QvFieldValue")

namespace {

constexpr int kFlagsCode = 93;
constexpr int kTypeCode = 90;
constexpr int kLongCode = 91;
constexpr int kSizeCode = 92;
constexpr int kDoubleCode = 140;
constexpr int kStringCode = 1;
constexpr int kStringChunkCode = 2;
constexpr int kBinaryCode = 310;
constexpr int kPointCode = 11;
constexpr int kIdCode = 330;
constexpr int kAuxCode = 94;
constexpr int kFormatCode = 300;
constexpr int kDisplayCode = 302;
constexpr int kEndCode = 304;
constexpr int kOlderPointCode = 10;
constexpr int kResBufDoubleCode = 5001;
constexpr const char16_t* kEndText = u"ACVALUE_END";
constexpr std::uint32_t kBinaryChunk = 127;
constexpr std::uint32_t kDateBytesBefore2007 = 8;
constexpr std::uint32_t kDateBytesFrom2007 = 16;

bool filesFrom2007(int version)
{
  return version >= 26;
}

// The datum kind a file of the version gives a value of the data kind.
std::int32_t filedKind(std::int32_t dataType, bool from2007)
{
  return !from2007 && dataType == QvValue::kGeneral ? QvValue::kUnknown : dataType;
}

std::uint64_t littleEndianAt(const QvBinaryData& bytes, std::uint32_t offset, std::uint32_t count)
{
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < count && offset + i < bytes.length(); ++i)
    value |= std::uint64_t(bytes[offset + i]) << (8 * i);
  return value;
}

void appendLittleEndian(QvBinaryData& bytes, std::uint64_t value, std::uint32_t count)
{
  for (std::uint32_t i = 0; i < count; ++i)
    bytes.append(std::uint8_t(value >> (8 * i)));
}

// The bytes of a date: the seconds before 2007, the 16-byte calendar record of universal
// time from 2007 on (year, month, day of week 0, day, hour, minute, second, millisecond).
QvBinaryData dateBytes(std::int64_t seconds, bool from2007)
{
  QvBinaryData bytes;
  if (!from2007) {
    appendLittleEndian(bytes, std::uint64_t(seconds), kDateBytesBefore2007);
    return bytes;
  }
  JulianTimeStamp stamp;
  stamp.setFromUnixTime(seconds);
  std::int16_t month = 1, day = 1, year = 1970, hour = 0, minute = 0, second = 0, millisecond = 0;
  stamp.toCalendarDate(month, day, year);
  stamp.timeOfDayParts(hour, minute, second, millisecond);
  for (std::int16_t field : {year, month, std::int16_t(0), day, hour, minute, second, millisecond})
    appendLittleEndian(bytes, std::uint16_t(field), 2);
  return bytes;
}

// The seconds of date bytes of the version's form; a chunk shorter than its form gives
// date 0. The calendar record is universal time, as it was written.
std::int64_t dateOfBytes(const QvBinaryData& bytes, bool from2007)
{
  if (!from2007)
    return bytes.length() < kDateBytesBefore2007 ? 0 : std::int64_t(littleEndianAt(bytes, 0, 8));
  if (bytes.length() < kDateBytesFrom2007)
    return 0;
  const auto field = [&](std::uint32_t index) { return int(std::int16_t(littleEndianAt(bytes, 2 * index, 2))); };
  JulianTimeStamp stamp;
  JulianTimeStamp epoch;
  epoch.setFromUnixTime(0);
  try {
    stamp.set(epoch.julianDay(), 0);
    stamp.fromCalendarDate(field(1), field(3), field(0));
    stamp.setTimeOfDay(field(4), field(5), field(6), 0);
  } catch (const QvError&) {
    return 0;
  }
  return (std::int64_t(stamp.julianDay()) - std::int64_t(epoch.julianDay())) * 86400 +
         std::int64_t(stamp.milliseconds() / 1000);
}

// A coordinate of point bytes; a short chunk's missing ones and a double whose exponent
// bits are all 0 or all 1 (0, subnormal, infinite, not a number) read as 0.
double coordinateAt(const QvBinaryData& bytes, std::uint32_t index)
{
  if (bytes.length() < 8 * (index + 1))
    return 0.0;
  const std::uint64_t bits = littleEndianAt(bytes, 8 * index, 8);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  return exponent == 0 || exponent == 0x7FF ? 0.0 : std::bit_cast<double>(bits);
}

QvBinaryData pointBytes(const QvGePoint3d& point, int coordinates)
{
  QvBinaryData bytes;
  const double values[] = {point.x, point.y, point.z};
  for (int i = 0; i < coordinates; ++i)
    appendLittleEndian(bytes, std::bit_cast<std::uint64_t>(values[i]), 8);
  return bytes;
}

void writeCountedBytes(QvDbDwgFiler* filer, const QvBinaryData& bytes)
{
  filer->writeInt32(std::int32_t(bytes.length()));
  if (!bytes.isEmpty())
    filer->writeBytes(bytes.begin(), bytes.length());
}

// An int32 count, then that many bytes: a count past what the record holds throws.
QvBinaryData readCountedBytes(QvDbDwgFiler* filer)
{
  QvBinaryData bytes;
  filer->readBinary(bytes, checkedDwgCount(filer, filer->readInt32(), 8));
  return bytes;
}

QvBinaryData textBytes(const QvString& text, bool from2007, QvDbDatabase* database)
{
  QvBinaryData bytes;
  if (from2007) {
    for (int i = 0; i <= text.length(); ++i)
      appendLittleEndian(bytes, i < text.length() ? text.text()[i] : 0, 2);
    return bytes;
  }
  const QvAnsiString narrow(text, database ? database->currentDWGCODEPAGE() : 0);
  for (int i = 0; i <= narrow.length(); ++i)
    bytes.append(i < narrow.length() ? std::uint8_t(narrow.text()[i]) : 0);
  return bytes;
}

QvString textOfBytes(const QvBinaryData& bytes, bool from2007, QvDbDatabase* database)
{
  if (!from2007)
    return bytes.length() < 2
               ? QvString()
               : QvString(QvAnsiString(reinterpret_cast<const char*>(bytes.begin()),
                                       int(strnlen(reinterpret_cast<const char*>(bytes.begin()), bytes.length() - 1)),
                                       database ? database->currentDWGCODEPAGE() : 0));
  std::u16string text;
  const std::uint32_t units = bytes.length() / 2;
  for (std::uint32_t i = 0; units >= 2 && i + 1 < units; ++i) {
    const char16_t unit = char16_t(littleEndianAt(bytes, 2 * i, 2));
    if (unit == 0)
      break;
    text.push_back(unit);
  }
  return QvString(text.c_str(), int(text.size()));
}

} // namespace

QvSmartPtr<QvValue> QvValue::makeValue()
{
  return makeThroughClass();
}

QvSmartPtr<QvFieldValue> QvFieldValue::makeFieldValue()
{
  return makeThroughClass();
}

void QvValue::setDatumKind(std::int32_t dataType)
{
  m_dataType = dataType;
  m_flags &= ~kNoDatum;
}

void QvValue::setFormatString(const QvString& format)
{
  m_format = format;
  if (hasDatum())
    refreshDisplayText();
}

void QvValue::refreshDisplayText()
{
  m_displayText.clear();
  getDisplayText();
}

void QvValue::setText(const QvString& text)
{
  m_datum.storeString(text);
  setDatumKind(kString);
}

void QvValue::setReal(double value)
{
  m_datum.storeDouble(value);
  setDatumKind(kDouble);
}

void QvValue::setLong(std::int32_t value)
{
  m_datum.storeInt32(value);
  setDatumKind(kLong);
}

void QvValue::setDate(std::int64_t seconds)
{
  m_datum.storeInt64(seconds);
  setDatumKind(kDate);
}

void QvValue::setPoint2d(const QvGePoint2d& point)
{
  m_datum.setPoint2d(point);
  setDatumKind(kPoint);
}

void QvValue::setPoint3d(const QvGePoint3d& point)
{
  m_datum.setPoint3d(point);
  setDatumKind(k3dPoint);
}

void QvValue::setObjectId(const QvDbObjectId& id)
{
  m_datum.setObjectId(id);
  setDatumKind(kObjectId);
}

void QvValue::setBinary(const QvBinaryData& bytes, std::int32_t dataType)
{
  m_datum.setBinary(bytes);
  setDatumKind(dataType);
}

void QvValue::fitDatumToKind()
{
  struct Fit
  {
    std::int32_t dataType;
    int variantKind;
  };
  static constexpr Fit kFits[] = {
      {kUnknown, QvFieldVariant::typeInt32}, {kLong, QvFieldVariant::typeInt32},
      {kDouble, QvFieldVariant::typeDouble}, {kString, QvFieldVariant::typeString},
      {kDate, QvFieldVariant::typeInt64},    {kPoint, QvFieldVariant::kPoint2d},
      {k3dPoint, QvFieldVariant::kPoint3d},  {kObjectId, QvFieldVariant::kObjectId},
      {kBuffer, QvFieldVariant::kBinary},    {kGeneral, QvFieldVariant::kBinary},
  };
  for (const Fit& fit : kFits) {
    if (fit.dataType != m_dataType || m_datum.type() == fit.variantKind)
      continue;
    m_datum.changeKind(fit.variantKind);
  }
}

bool QvValue::getInt32(std::int32_t& value) const
{
  if (m_dataType != kLong)
    return false;
  value = m_datum.readInt32();
  return true;
}

bool QvValue::format(const QvString& format, QvString& text) const
{
  switch (m_dataType) {
  case kLong:
    text = formatLongValue(m_datum.readInt32(), format);
    return true;
  case kDouble:
    text = formatDoubleValue(m_datum.readDouble(), format);
    return true;
  case kString:
    text = formatStringValue(m_datum.readString(), format);
    return true;
  case kDate:
    text = formatDateValue(m_datum.readInt64(), format);
    return true;
  case kPoint: {
    const QvGePoint2d& point = m_datum.getPoint2d();
    text = formatPointValue(QvGePoint3d(point.x, point.y, 0.0), format);
    return true;
  }
  case k3dPoint:
    text = formatPointValue(m_datum.getPoint3d(), format);
    return true;
  case kObjectId:
    text = m_datum.getObjectId().handleOf().toText();
    return true;
  default:
    return false;
  }
}

QvString QvValue::getDisplayText()
{
  if (!hasDatum())
    return m_displayText;
  try {
    format(m_format, m_displayText);
  } catch (const QvError&) {
    // A datum the format cannot show (a point without units) keeps the text it came with.
  }
  return m_displayText;
}

void QvValue::readDwgData(QvDbDwgFiler* filer)
{
  const bool from2007 = filesFrom2007(filer->dwgVersion());
  m_flags = from2007 ? filer->readInt32() : 0;
  m_dataType = filer->readInt32();
  if (!from2007 || hasDatum()) {
    switch (m_dataType) {
    case kUnknown:
    case kLong:
      m_datum.storeInt32(filer->readInt32());
      break;
    case kDouble:
      m_datum.storeDouble(filer->readDouble());
      break;
    case kString:
      m_datum.storeString(textOfBytes(readCountedBytes(filer), from2007, filer->database()));
      break;
    case kDate: {
      const std::int32_t count = filer->readInt32();
      QvBinaryData bytes;
      if (count != 0)
        filer->readBinary(bytes, checkedDwgCount(filer, count, 8));
      m_datum.storeInt64(dateOfBytes(bytes, from2007));
      break;
    }
    case kPoint: {
      const QvBinaryData bytes = readCountedBytes(filer);
      m_datum.setPoint2d(QvGePoint2d(coordinateAt(bytes, 0), coordinateAt(bytes, 1)));
      break;
    }
    case k3dPoint: {
      const QvBinaryData bytes = readCountedBytes(filer);
      m_datum.setPoint3d(QvGePoint3d(coordinateAt(bytes, 0), coordinateAt(bytes, 1), coordinateAt(bytes, 2)));
      break;
    }
    case kObjectId:
      m_datum.setObjectId(filer->readHardPointerId());
      break;
    case kBuffer:
    case kGeneral:
      m_datum.setBinary(readCountedBytes(filer));
      break;
    default:
      break;
    }
  } else if (m_dataType == kDate) {
    m_datum.storeInt64(0);
  }
  if (from2007) {
    m_auxCode = filer->readInt32();
    m_format = filer->readString();
    m_displayText = filer->readString();
  }
  fitDatumToKind();
}

void QvValue::writeDwgData(QvDbDwgFiler* filer) const
{
  const bool from2007 = filesFrom2007(filer->dwgVersion());
  const std::int32_t kind = filedKind(m_dataType, from2007);
  if (from2007)
    filer->writeInt32(m_flags);
  filer->writeInt32(kind);
  if (!from2007 || hasDatum()) {
    switch (kind) {
    case kUnknown:
      filer->writeInt32(0);
      break;
    case kLong:
      filer->writeInt32(m_datum.readInt32());
      break;
    case kDouble:
      filer->writeDouble(m_datum.readDouble());
      break;
    case kString:
      writeCountedBytes(filer, textBytes(m_datum.readString(), from2007, filer->database()));
      break;
    case kDate:
      writeCountedBytes(filer, dateBytes(m_datum.readInt64(), from2007));
      break;
    case kPoint: {
      const QvGePoint2d& point = m_datum.getPoint2d();
      writeCountedBytes(filer, pointBytes(QvGePoint3d(point.x, point.y, 0.0), 2));
      break;
    }
    case k3dPoint:
      writeCountedBytes(filer, pointBytes(m_datum.getPoint3d(), 3));
      break;
    case kObjectId:
      filer->writeSoftPointerId(m_datum.getObjectId());
      break;
    case kBuffer:
    case kGeneral:
      writeCountedBytes(filer, m_datum.getBinary());
      break;
    default:
      break;
    }
  }
  if (from2007) {
    filer->writeInt32(m_auxCode);
    filer->writeString(m_format);
    filer->writeString(m_displayText);
  }
}

QvSmartPtr<QvResBuf> QvValue::resBufChain() const
{
  QvResBufChainBuilder chain;
  chain.append(newResBufInt32(kFlagsCode, m_flags));
  chain.append(newResBufInt32(kTypeCode, m_dataType));
  if (hasDatum()) {
    switch (m_dataType) {
    case kUnknown:
      chain.append(newResBufInt32(kLongCode, 0));
      break;
    case kLong:
      chain.append(newResBufInt32(kLongCode, m_datum.readInt32()));
      break;
    case kDouble:
      chain.append(newResBufDouble(kDoubleCode, m_datum.readDouble()));
      break;
    case kString:
      chain.append(newResBufString(kStringCode, m_datum.readString()));
      break;
    case kDate:
    case kBuffer:
    case kGeneral: {
      const QvBinaryData bytes = m_dataType == kDate ? dateBytes(m_datum.readInt64(), false) : m_datum.getBinary();
      chain.append(newResBufInt32(kSizeCode, std::int32_t(bytes.length())));
      for (std::uint32_t offset = 0; offset < bytes.length(); offset += kBinaryChunk) {
        QvBinaryData part;
        for (std::uint32_t i = offset; i < bytes.length() && i < offset + kBinaryChunk; ++i)
          part.append(bytes[i]);
        QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kBinaryCode);
        item->setBinary(part);
        chain.append(item);
      }
      break;
    }
    case kPoint: {
      const QvGePoint2d& point = m_datum.getPoint2d();
      chain.append(newResBufPoint(kPointCode, QvGePoint3d(point.x, point.y, 0.0)));
      break;
    }
    case k3dPoint:
      chain.append(newResBufPoint(kPointCode, m_datum.getPoint3d()));
      break;
    case kObjectId: {
      QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kIdCode);
      item->setObjectId(m_datum.getObjectId());
      chain.append(item);
      break;
    }
    default:
      break;
    }
  }
  chain.append(newResBufInt32(kAuxCode, m_auxCode));
  chain.append(newResBufString(kFormatCode, m_format));
  chain.append(newResBufString(kDisplayCode, m_displayText));
  return chain.head();
}

void QvValue::setFromResBufChain(const QvResBuf* chain, QvDbDatabase* database)
{
  QvBinaryData binary;
  bool hasBinary = false;
  for (const QvResBuf* item = chain; item; item = item->nextInChain()) {
    switch (item->restype()) {
    case kFlagsCode:
      m_flags = item->getInt32();
      break;
    case kTypeCode:
      m_dataType = item->getInt32();
      break;
    case kLongCode:
      m_datum.storeInt32(item->getInt32());
      break;
    case kDoubleCode:
    case kResBufDoubleCode:
      m_datum.storeDouble(item->getDouble());
      break;
    case kStringCode:
      m_datum.storeString(item->getString());
      break;
    case kBinaryCode:
      hasBinary = true;
      for (std::uint8_t byte : item->getBinary())
        binary.append(byte);
      break;
    case kOlderPointCode:
    case kPointCode: {
      const QvGePoint3d point = item->getPoint();
      if (m_dataType == kPoint)
        m_datum.setPoint2d(QvGePoint2d(point.x, point.y));
      else
        m_datum.setPoint3d(point);
      break;
    }
    case kIdCode:
      m_datum.setObjectId(database ? item->getObjectId(database) : QvDbObjectId());
      break;
    case kAuxCode:
      m_auxCode = item->getInt32();
      break;
    case kFormatCode:
      m_format = item->getString();
      break;
    case kDisplayCode:
      m_displayText = item->getString();
      break;
    default:
      break;
    }
  }
  if (hasBinary) {
    if (m_dataType == kDate)
      m_datum.storeInt64(dateOfBytes(binary, false));
    else
      m_datum.setBinary(binary);
  }
  m_flags &= ~kNoDatum;
  fitDatumToKind();
}

void QvValue::readDxfData(QvDbDxfFiler* filer)
{
  const bool from2007 = filesFrom2007(filer->dwgVersion());
  m_flags = 0;
  QvString chunks;
  QvBinaryData binary;
  while (!filer->atFieldsEnd()) {
    bool datum = true;
    switch (filer->nextCode()) {
    case kStringCode:
      chunks += filer->readString();
      m_datum.storeString(chunks);
      break;
    case kStringChunkCode:
      chunks += filer->readString();
      datum = false;
      break;
    case kOlderPointCode:
    case kPointCode: {
      const QvGePoint3d point = filer->readPoint3d();
      if (m_dataType == kPoint)
        m_datum.setPoint2d(QvGePoint2d(point.x, point.y));
      else
        m_datum.setPoint3d(point);
      break;
    }
    case kTypeCode:
      m_dataType = filer->readInt32();
      datum = false;
      break;
    case kLongCode:
      m_datum.storeInt32(filer->readInt32());
      break;
    case kSizeCode:
      filer->readInt32();
      datum = false;
      break;
    case kFlagsCode:
      m_flags = filer->readInt32();
      datum = false;
      break;
    case kAuxCode:
      m_auxCode = filer->readInt32();
      datum = false;
      break;
    case kDoubleCode:
      m_datum.storeDouble(filer->readDouble());
      break;
    case kFormatCode:
      m_format = filer->readString();
      datum = false;
      break;
    case kDisplayCode:
      m_displayText = filer->readString();
      datum = false;
      break;
    case kEndCode:
      filer->readString();
      fitDatumToKind();
      return;
    case kBinaryCode: {
      QvBinaryData chunk;
      filer->readBinaryChunk(chunk);
      for (std::uint8_t byte : chunk)
        binary.append(byte);
      if (m_dataType == kDate)
        m_datum.storeInt64(dateOfBytes(binary, from2007));
      else
        m_datum.setBinary(binary);
      break;
    }
    case kIdCode:
      m_datum.setObjectId(filer->readObjectId());
      break;
    default:
      datum = false;
      break;
    }
    if (datum && !from2007)
      break;
  }
  fitDatumToKind();
}

void QvValue::writeDxfData(QvDbDxfFiler* filer) const
{
  const bool from2007 = filesFrom2007(filer->dwgVersion());
  const std::int32_t kind = filedKind(m_dataType, from2007);
  if (from2007)
    filer->writeInt32(kFlagsCode, m_flags);
  filer->writeInt32(kTypeCode, kind);
  if (!from2007 || hasDatum()) {
    switch (kind) {
    case kUnknown:
      filer->writeInt32(kLongCode, 0);
      break;
    case kLong:
      filer->writeInt32(kLongCode, m_datum.readInt32());
      break;
    case kDouble:
      filer->writeDouble(kDoubleCode, m_datum.readDouble());
      break;
    case kString: {
      const QvString& text = m_datum.readString();
      if (text.length() < kDxfTextChunk) {
        filer->writeString(kStringCode, text);
        break;
      }
      // Chunks of 250 characters that never end inside an escape or a %% code.
      QvTextIterator iterator(text.text(), -1, true, 0, 0, nullptr);
      QvString chunk;
      for (int code; (code = iterator.copyUpTo(kDxfTextChunk, chunk)) != kTextChunkNone;)
        filer->writeString(code == kTextChunkLast ? kStringCode : kStringChunkCode, chunk);
      break;
    }
    case kDate: {
      const QvBinaryData bytes = dateBytes(m_datum.readInt64(), from2007);
      filer->writeInt32(kSizeCode, std::int32_t(bytes.length()));
      filer->writeBinaryChunk(kBinaryCode, bytes.begin(), bytes.length());
      break;
    }
    case kPoint: {
      const QvGePoint2d& point = m_datum.getPoint2d();
      filer->writePoint3d(kPointCode, QvGePoint3d(point.x, point.y, 0.0));
      break;
    }
    case k3dPoint:
      filer->writePoint3d(kPointCode, m_datum.getPoint3d());
      break;
    case kObjectId:
      filer->writeObjectId(kIdCode, m_datum.getObjectId());
      break;
    default:
      break;
    }
  }
  if (from2007) {
    filer->writeInt32(kAuxCode, m_auxCode);
    filer->writeString(kFormatCode, m_format);
    filer->writeString(kDisplayCode, m_displayText);
    filer->writeString(kEndCode, kEndText);
  }
}

void QvValue::copyContentsFrom(const QvRxObject* source)
{
  const QvSmartPtr<QvValue> other = cast(source);
  if (!other)
    throw QvError_NotThatKindOfClass(source->classOf(), classDescriptor());
  m_datum = other->m_datum;
  m_dataType = other->m_dataType;
  m_auxCode = other->m_auxCode;
  m_format = other->m_format;
  m_displayText = other->m_displayText;
  m_flags = other->m_flags;
}
