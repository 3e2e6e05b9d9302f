#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"

#include "fileio/dxf/QvDxfTextGroups.h"

#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvValueTypeTable.h"
#include "geometry/QvGeAngle.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>
#include <cstring>
#include <numbers>

namespace {

// The sentinel (its first 18 bytes), "\r\n", the end-of-file mark 0x1A and a zero.
constexpr char kFileHead[] = "AutoCAD Binary DXF\r\n\x1a";
constexpr std::uint32_t kSentinelLength = 18;
constexpr std::uint32_t kFirstGroupOffset = 22;
static_assert(sizeof kFileHead == kFirstGroupOffset);
constexpr std::uint8_t kEscapeByte = 255;
// The 64-bit integers of newer files: the type table gives them no value, but their
// eight bytes are there and are stepped over to stay aligned.
constexpr int kFirstInt64Code = 160;
constexpr int kLastInt64Code = 169;

char lowerAscii(char ch)
{
  return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

}

QvDbBinaryDxfFilerImpl::QvDbBinaryDxfFilerImpl(int codeWidth)
    : m_pointValue(QvResBuf::newResBuf(10)),
      m_otherValue(QvResBuf::newResBuf(0)),
      m_value(m_otherValue.get()),
      m_codeWidth(codeWidth == 1 ? 1 : 2)
{
}

void QvDbBinaryDxfFilerImpl::writeSentinel(QvStreamBuf* stream)
{
  stream->writeBlock(kFileHead, kFirstGroupOffset);
}

bool QvDbBinaryDxfFilerImpl::isBinaryDxf(QvStreamBuf* stream)
{
  const std::uint32_t kept = stream->position();
  if (stream->size() < kSentinelLength)
    return false;
  char head[kSentinelLength];
  stream->moveTo(0, kSeekFromStart);
  stream->readBlock(head, kSentinelLength);
  stream->moveTo(std::int32_t(kept), kSeekFromStart);
  for (std::uint32_t i = 0; i < kSentinelLength; ++i)
    if (lowerAscii(head[i]) != lowerAscii(kFileHead[i]))
      return false;
  return true;
}

int QvDbBinaryDxfFilerImpl::startOfGroups(QvStreamBuf* stream)
{
  stream->moveTo(std::int32_t(kFirstGroupOffset), kSeekFromStart);
  std::uint8_t first[2];
  stream->readBlock(first, 2);
  stream->moveTo(std::int32_t(kFirstGroupOffset), kSeekFromStart);
  // The first group is 0 "SECTION", or 2 "HEADER" when its SECTION is lost: the byte
  // after a code of one byte is the first letter of the value, after the low byte of a
  // code of two it is 0.
  return first[1] == 0 ? 2 : 1;
}

// ---- Reading ----

template <class T>
T QvDbBinaryDxfFilerImpl::readScalar()
{
  T value;
  stream()->readBlock(&value, sizeof value);
  return value;
}

std::int16_t QvDbBinaryDxfFilerImpl::readCode()
{
  if (m_codeWidth == 2)
    return readScalar<std::int16_t>();
  const std::uint8_t byte = stream()->readByte();
  return byte == kEscapeByte ? readScalar<std::int16_t>() : std::int16_t(byte);
}

void QvDbBinaryDxfFilerImpl::readZeroTerminated()
{
  QvStreamBuf* input = stream();
  m_text.clear();
  for (char ch = char(input->readByte()); ch != 0; ch = char(input->readByte()))
    m_text += ch;
}

double QvDbBinaryDxfFilerImpl::readDoubleValue()
{
  return storedDouble(readScalar<double>());
}

QvString QvDbBinaryDxfFilerImpl::placeOf(std::int32_t groupStart) const
{
  return QvString::format(u"offset %u", unsigned(groupStart));
}

std::int32_t QvDbBinaryDxfFilerImpl::nextCode()
{
  try {
    return decodeGroup();
  }
  catch (const QvError& error) {
    // The reader's message names where the damaged group starts.
    throw QvError_WithDetail(error.resultCode(), u"(" + lastGroupPlace() + u")");
  }
}

std::int32_t QvDbBinaryDxfFilerImpl::decodeGroup()
{
  QvStreamBuf* input = stream();
  const std::uint32_t start = input->position();
  // The group just pushed back is still decoded: the look-ahead of the readers
  // (atFieldsEnd and the like) decodes each group once.
  if (m_pushedBack && start == m_itemStart) {
    m_pushedBack = false;
    input->moveTo(std::int32_t(m_itemEnd - start), kSeekFromPosition);
    return m_code;
  }
  m_pushedBack = false;
  m_itemStart = start;
  m_code = readCode();
  int decodeCode = m_code == 1003 ? 1001 : m_code;
  int type = groupCodeValueType(decodeCode);
  if (type == kDxfPoint && dwgVersion() <= kDwgR12) {
    decodeCode = 20;
    type = kDxfReal;
  }
  m_value = type == kDxfPoint ? m_pointValue.get() : m_otherValue.get();
  m_value->setRestype(decodeCode);
  m_textPending = false;
  // How a value of each binary form is read.
  using Reader = void (*)(QvDbBinaryDxfFilerImpl& filer, QvStreamBuf* input);
  static constexpr Reader kReaders[] = {
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf* input) {
        // A code without a value type leaves no way to find the next group: the filer
        // has lost step, and what follows is no longer groups.
        if (filer.m_code < kFirstInt64Code || filer.m_code > kLastInt64Code)
          throw QvError(eInvalidGroupCode);
        input->moveTo(8, kSeekFromPosition);
      },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf*) {
        filer.readZeroTerminated();
        filer.m_textPending = true;
      },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf* input) { filer.m_value->setBool(input->readByte() != 0); },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf*) {
        // An 8-bit value takes two bytes: the low one is the value, whatever the high one
        // holds.
        const std::uint16_t wide = filer.readScalar<std::uint16_t>();
        filer.m_value->setInt8(std::int8_t(std::uint8_t(wide & 0xFF)));
      },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf*) { filer.m_value->setInt16(filer.readScalar<std::int16_t>()); },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf*) { filer.m_value->setInt32(filer.readScalar<std::int32_t>()); },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf*) { filer.m_value->setDouble(filer.readDoubleValue()); },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf*) {
        filer.m_value->setDouble(filer.readDoubleValue() * kGeRadiansPerDegree);
      },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf* input) {
        QvGePoint3d point;
        point.x = filer.readDoubleValue();
        filer.readCode();
        point.y = filer.readDoubleValue();
        const std::uint32_t zCodeStart = input->position();
        if (filer.readCode() == filer.m_code + 20)
          point.z = filer.readDoubleValue();
        else
          input->moveTo(std::int32_t(zCodeStart), kSeekFromStart);
        filer.m_value->setPoint(point);
      },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf* input) {
        QvBinaryData data;
        data.setLength(input->readByte());
        if (!data.isEmpty())
          input->readBlock(data.writableData(), data.length());
        filer.m_value->setBinary(data);
      },
      [](QvDbBinaryDxfFilerImpl& filer, QvStreamBuf*) {
        filer.readZeroTerminated();
        filer.m_value->setHandle(QvDbHandleValue::fromText(filer.m_text.c_str()));
      },
  };
  static_assert(std::size(kReaders) == std::size_t(QvBinaryDxfForm::Handle) + 1);
  kReaders[std::size_t(valueTypeRow(type).binaryDxf)](*this, input);
  m_itemEnd = input->position();
  return m_code;
}

void QvDbBinaryDxfFilerImpl::pushBackItem()
{
  stream()->moveTo(std::int32_t(m_itemStart), kSeekFromStart);
  m_pushedBack = true;
}

void QvDbBinaryDxfFilerImpl::seek(std::int32_t offset, std::int32_t origin)
{
  stream()->moveTo(offset, origin);
  m_pushedBack = false;
}

bool QvDbBinaryDxfFilerImpl::atFieldsEnd()
{
  const int code = nextCode();
  pushBackItem();
  return endsFields(code);
}

bool QvDbBinaryDxfFilerImpl::atObjectEnd()
{
  const int code = nextCode();
  pushBackItem();
  return code == 0;
}

bool QvDbBinaryDxfFilerImpl::atExtendedData()
{
  const int code = nextCode();
  pushBackItem();
  return code == 1001;
}

QvResBuf* QvDbBinaryDxfFilerImpl::decodedValue()
{
  if (m_textPending) {
    const std::string_view bytes = m_text;
    m_value->setString(isPlainDxfText(bytes) ? plainTextString(bytes)
                       : usesUtf8()       ? QvString::fromUtf8(bytes)
                                          : QvString(bytes.data(), int(bytes.size()), kDefaultNarrowCodePage));
    m_textPending = false;
  }
  return m_value;
}

bool QvDbBinaryDxfFilerImpl::atSubclass(const QvString& name)
{
  if (atMissingMarker())
    return true;
  if (nextCode() == 100 &&
      (m_textPending && isPlainDxfText(m_text) ? plainTextEquals(m_text, name) : readString() == name))
    return true;
  pushBackItem();
  return false;
}

QvDbObjectId QvDbBinaryDxfFilerImpl::readObjectId()
{
  return resolveReference(readHandle(), m_code);
}

// R12 files keep every coordinate in a group of its own: Y and, for three coordinates,
// Z follow when their codes do. Extended data may repeat the Y and Z groups of a point,
// as the text form does.
QvGePoint3d QvDbBinaryDxfFilerImpl::readSeparatePoint(int coordinates)
{
  const int code = m_code;
  QvGePoint3d point(m_value->getDouble(), 0.0, 0.0);
  if (!takeGroupWithCode(code + 10))
    return point;
  point.y = m_value->getDouble();
  if (coordinates == 3 && takeGroupWithCode(code + 20)) {
    point.z = m_value->getDouble();
    if (code > 1000 && takeGroupWithCode(code + 10)) {
      point.y = m_value->getDouble();
      if (takeGroupWithCode(code + 20))
        point.z = m_value->getDouble();
    }
  }
  return point;
}

bool QvDbBinaryDxfFilerImpl::takeGroupWithCode(int code)
{
  if (nextCode() == code)
    return true;
  pushBackItem();
  return false;
}

QvGePoint3d QvDbBinaryDxfFilerImpl::readPoint3d()
{
  if (dwgVersion() <= kDwgR12)
    return readSeparatePoint(3);
  return m_value->getPoint();
}

QvGePoint2d QvDbBinaryDxfFilerImpl::readPoint2d()
{
  if (dwgVersion() <= kDwgR12) {
    const double x = m_value->getDouble();
    nextCode();
    return QvGePoint2d(x, m_value->getDouble());
  }
  const QvGePoint3d& point = m_value->getPoint();
  return QvGePoint2d(point.x, point.y);
}

QvGeVector2d QvDbBinaryDxfFilerImpl::readVector2d()
{
  const QvGePoint2d point = readPoint2d();
  return QvGeVector2d(point.x, point.y);
}

QvGeVector3d QvDbBinaryDxfFilerImpl::readVector3d()
{
  if (dwgVersion() <= kDwgR12) {
    QvGeVector3d vector(m_value->getDouble(), 0.0, 0.0);
    nextCode();
    vector.y = m_value->getDouble();
    nextCode();
    vector.z = m_value->getDouble();
    return vector;
  }
  const QvGePoint3d& point = m_value->getPoint();
  return QvGeVector3d(point.x, point.y, point.z);
}

QvGeScaleFactors QvDbBinaryDxfFilerImpl::readScale3d()
{
  const QvGeVector3d vector = readVector3d();
  return QvGeScaleFactors(vector.x, vector.y, vector.z);
}

// ---- Writing ----

void QvDbBinaryDxfFilerImpl::writeBytes(const void* bytes, std::uint32_t count)
{
  stream()->writeBlock(bytes, count);
}

void QvDbBinaryDxfFilerImpl::writeCode(int code)
{
  const std::int16_t wide = std::int16_t(code);
  if (dwgVersion() >= kDwgAC1012) {
    writeBytes(&wide, 2);
  }
  else if (code >= 1000) {
    stream()->writeByte(kEscapeByte);
    writeBytes(&wide, 2);
  }
  else {
    stream()->writeByte(std::uint8_t(code));
  }
}

template <class T>
void QvDbBinaryDxfFilerImpl::writeScalar(int code, T value)
{
  writeCode(code);
  writeBytes(&value, sizeof value);
}

void QvDbBinaryDxfFilerImpl::writeText(int code, const std::string& text)
{
  writeCode(code);
  writeBytes(text.c_str(), std::uint32_t(text.size() + 1));
}

void QvDbBinaryDxfFilerImpl::writeString(int code, const QvString& value)
{
  writeText(code, usesUtf8() ? value.toUtf8() : textInCodePage(value, drawingCodePage()));
}

void QvDbBinaryDxfFilerImpl::writeBool(int code, bool value)
{
  writeScalar(code, std::uint8_t(value ? 1 : 0));
}

void QvDbBinaryDxfFilerImpl::writeInt8(int code, std::int8_t value)
{
  writeScalar(code, std::int16_t(value));
}

void QvDbBinaryDxfFilerImpl::writeUInt8(int code, std::uint8_t value)
{
  writeScalar(code, std::uint16_t(value));
}

void QvDbBinaryDxfFilerImpl::writeInt16(int code, std::int16_t value)
{
  writeScalar(code, value);
}

void QvDbBinaryDxfFilerImpl::writeUInt16(int code, std::uint16_t value)
{
  writeScalar(code, value);
}

void QvDbBinaryDxfFilerImpl::writeInt32(int code, std::int32_t value)
{
  writeScalar(code, value);
}

void QvDbBinaryDxfFilerImpl::writeUInt32(int code, std::uint32_t value)
{
  writeScalar(code, value);
}

void QvDbBinaryDxfFilerImpl::writeHandle(int code, const QvDbHandleValue& value)
{
  writeText(code, value.toText().narrowText());
}

void QvDbBinaryDxfFilerImpl::writeObjectId(int code, const QvDbObjectId& id)
{
  writeHandle(code, id.handleOf());
  noteReferenceWritten(code, id);
}

void QvDbBinaryDxfFilerImpl::writeAngle(int code, double radians, int)
{
  writeScalar(code, radians * kGeDegreesPerRadian);
}

void QvDbBinaryDxfFilerImpl::writeDouble(int code, double value, int)
{
  writeScalar(code, value);
}

// The first coordinate under the code, each further one under 10 more.
void QvDbBinaryDxfFilerImpl::writeCoordinates(int code, const double* values, int count)
{
  for (int i = 0; i < count; ++i)
    writeScalar(code + 10 * i, values[i]);
}

void QvDbBinaryDxfFilerImpl::writePoint2d(int code, const QvGePoint2d& value, int)
{
  const double values[] = {value.x, value.y};
  writeCoordinates(code, values, 2);
}

void QvDbBinaryDxfFilerImpl::writePoint3d(int code, const QvGePoint3d& value, int)
{
  const double values[] = {value.x, value.y, value.z};
  writeCoordinates(code, values, 3);
  // R12 extended data repeats the Y and Z groups, as the text form does.
  if (code > 1000 && dwgVersion() <= kDwgR12)
    writeCoordinates(code + 10, values + 1, 2);
}

void QvDbBinaryDxfFilerImpl::writeVector2d(int code, const QvGeVector2d& value, int)
{
  const double values[] = {value.x, value.y};
  writeCoordinates(code, values, 2);
}

void QvDbBinaryDxfFilerImpl::writeVector3d(int code, const QvGeVector3d& value, int)
{
  const double values[] = {value.x, value.y, value.z};
  writeCoordinates(code, values, 3);
}

void QvDbBinaryDxfFilerImpl::writeScale3d(int code, const QvGeScaleFactors& value, int)
{
  const double values[] = {value.sx, value.sy, value.sz};
  writeCoordinates(code, values, 3);
}

void QvDbBinaryDxfFilerImpl::writeBinaryChunk(int code, const std::uint8_t* data, std::uint32_t length)
{
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t chunk = std::min(kDxfBinaryChunkBytes, length - done);
    writeCode(code);
    stream()->writeByte(std::uint8_t(chunk));
    writeBytes(data + done, chunk);
    done += chunk;
  }
}
