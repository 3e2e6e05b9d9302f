#include "database/classes/QvProxyFilers.h"

#include "database/core/QvDbFilerController.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/drawing/QvDbDatabase.h"

#include <limits>

namespace {

// The bit form of texts: the 2007 form and later keep them apart, as UTF-16.
constexpr int kFirstSplitTextVersion = 26;
constexpr std::uint32_t kMaxChunkBytes = std::numeric_limits<std::uint16_t>::max();

int versionOf(std::int32_t formatVersion)
{
  return int(std::uint32_t(formatVersion) & 0xFFFF);
}

int maintenanceOf(std::int32_t formatVersion)
{
  return int(std::uint32_t(formatVersion) >> 16);
}

// The reference kind a group code of an id stands for, (code - 330) / 10 rounded down.
std::int32_t kindOfIdCode(int code)
{
  const int offset = code - 330;
  return offset >= 0 ? offset / 10 : -((9 - offset) / 10);
}

void attachBits(QvDwgStream& stream, const QvDwgBitBuffer& bits)
{
  if (!bits.bytes.empty())
    stream.attachBuffer(bits.bytes.data(), std::uint32_t(bits.bytes.size()));
  stream.setBitLength(bits.bitCount);
}

QvDwgBitBuffer writtenBits(QvDwgStream& stream)
{
  stream.trimToWrittenLength();
  return QvDwgBitBuffer{stream.buffer(), stream.bitLength()};
}

}

// ---- The DXF form ----

void QvProxyDxfFiler::startReading(QvDbDatabase* database, int formatVersion, QvDwgStream* data, QvDwgStream* text,
                                   const std::vector<QvProxyReference>* references)
{
  attach(State::NoCode, database, formatVersion, data, text);
  m_readReferences = references;
  m_groupStart = data->tellBits();
  m_groupTextStart = text ? text->tellBits() : 0;
}

void QvProxyDxfFiler::startWriting(QvDbDatabase* database, int formatVersion, QvDwgStream* data, QvDwgStream* text,
                                   std::vector<QvProxyReference>* references)
{
  attach(State::Writing, database, formatVersion, data, text);
  m_writtenReferences = references;
}

void QvProxyDxfFiler::attach(State state, QvDbDatabase* database, int formatVersion, QvDwgStream* data,
                             QvDwgStream* text)
{
  m_state = state;
  m_database = database;
  m_formatVersion = formatVersion;
  m_data = data;
  m_text = text;
  m_readReferences = nullptr;
  m_writtenReferences = nullptr;
  m_nextReference = 0;
  m_groupReference = 0;
}

int QvProxyDxfFiler::dwgVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = maintenanceOf(m_formatVersion);
  return versionOf(m_formatVersion);
}

int QvProxyDxfFiler::codePage() const
{
  return drawingTextCodePage(m_database);
}

int QvProxyDxfFiler::valueType() const
{
  return groupCodeValueType(m_code);
}

// ---- Reading ----

std::int32_t QvProxyDxfFiler::nextCode()
{
  if (m_state == State::Writing)
    throw QvError(eNotApplicable);
  if (m_state == State::ValuePending)
    skipValue();
  m_groupStart = m_data->tellBits();
  m_groupTextStart = m_text ? m_text->tellBits() : 0;
  m_groupReference = m_nextReference;
  m_code = m_data->readBitShort();
  m_state = State::ValuePending;
  return m_code;
}

void QvProxyDxfFiler::pushBackItem()
{
  if (m_state == State::Writing)
    throw QvError(eNotApplicable);
  m_data->seekBits(m_groupStart);
  if (m_text)
    m_text->seekBits(m_groupTextStart);
  m_nextReference = m_groupReference;
  m_state = State::NoCode;
}

bool QvProxyDxfFiler::atObjectEnd()
{
  if (m_state == State::ValuePending) {
    skipValue();
    m_state = State::NoCode;
  }
  if (m_data->isExhausted())
    return true;
  const std::int32_t code = nextCode();
  pushBackItem();
  return code == 0;
}

bool QvProxyDxfFiler::atFieldsEnd()
{
  if (atObjectEnd())
    return true;
  const std::int32_t code = nextCode();
  pushBackItem();
  return code == 100 || code == 1001;
}

bool QvProxyDxfFiler::atExtendedData()
{
  if (atObjectEnd())
    return false;
  const std::int32_t code = nextCode();
  pushBackItem();
  return code == 1001;
}

bool QvProxyDxfFiler::atSubclass(const QvString& name)
{
  if (atObjectEnd() || nextCode() != 100) {
    if (m_state == State::ValuePending)
      pushBackItem();
    return false;
  }
  if (readString() == name)
    return true;
  pushBackItem();
  return false;
}

void QvProxyDxfFiler::takeValue()
{
  if (m_state != State::ValuePending)
    throw QvError(eBadDxfSequence);
  m_state = State::NoCode;
}

void QvProxyDxfFiler::skipValue()
{
  m_state = State::NoCode;
  const int type = valueType();
  if (isTextValueType(type)) {
    textStream().readText(dwgVersion(), codePage());
    return;
  }
  if (isReferenceValueType(type)) {
    ++m_nextReference;
    return;
  }
  switch (type) {
  case kDxfBool:
  case kDxfInt8:
  case kDxfInt16:
    m_data->readBitShort();
    break;
  case kDxfInt32:
    m_data->readBitLong();
    break;
  case kDxfReal:
  case kDxfAngle:
    m_data->readBitDouble();
    break;
  case kDxfPoint:
    readTriple();
    break;
  case kDxfBinaryChunk: {
    const std::uint16_t size = std::uint16_t(m_data->readBitShort());
    m_data->seekBits(m_data->tellBits() + std::uint64_t(size) * 8);
    break;
  }
  default:
    break;
  }
}

double QvProxyDxfFiler::readScalar()
{
  takeValue();
  switch (valueType()) {
  case kDxfBool:
  case kDxfInt8:
  case kDxfInt16:
    return m_data->readBitShort();
  case kDxfInt32:
    return m_data->readBitLong();
  case kDxfReal:
  case kDxfAngle:
    return m_data->readBitDouble();
  case kDxfNoValue:
  case kDxfColor:
    return 0.0;
  default:
    m_state = State::ValuePending;
    throw QvError(eInvalidInput);
  }
}

QvGePoint3d QvProxyDxfFiler::readTriple()
{
  const double x = m_data->readBitDouble();
  const double y = m_data->readBitDouble();
  return QvGePoint3d(x, y, m_data->readBitDouble());
}

QvString QvProxyDxfFiler::readString()
{
  takeValue();
  return textStream().readText(dwgVersion(), codePage());
}

QvDbHandleValue QvProxyDxfFiler::readHandle()
{
  if (isReferenceValueType(valueType()))
    return readObjectId().handleOf();
  return QvDbHandleValue::fromText(readString().text());
}

QvDbObjectId QvProxyDxfFiler::readObjectId()
{
  takeValue();
  if (!m_readReferences || m_nextReference >= m_readReferences->size())
    throw QvError(eInvalidIndex);
  return (*m_readReferences)[m_nextReference++].id;
}

QvGePoint2d QvProxyDxfFiler::readPoint2d()
{
  const QvGePoint3d point = readPoint3d();
  return QvGePoint2d(point.x, point.y);
}

QvGePoint3d QvProxyDxfFiler::readPoint3d()
{
  takeValue();
  return readTriple();
}

QvGeVector2d QvProxyDxfFiler::readVector2d()
{
  const QvGePoint3d point = readPoint3d();
  return QvGeVector2d(point.x, point.y);
}

QvGeVector3d QvProxyDxfFiler::readVector3d()
{
  const QvGePoint3d point = readPoint3d();
  return QvGeVector3d(point.x, point.y, point.z);
}

QvGeScaleFactors QvProxyDxfFiler::readScale3d()
{
  const QvGePoint3d point = readPoint3d();
  return QvGeScaleFactors(point.x, point.y, point.z);
}

void QvProxyDxfFiler::readBinaryChunk(QvBinaryData& data)
{
  takeValue();
  // The count is a BS holding up to 65535 bytes: read unsigned, never negative.
  const std::uint16_t size = std::uint16_t(m_data->readBitShort());
  if (size > m_data->bitsRemaining() / 8)
    throw QvError(eEndOfFile);
  data.setLength(size);
  if (size)
    m_data->readRawBytes(data.writableData(), size);
}

// ---- Writing ----

void QvProxyDxfFiler::writeCode(int code)
{
  if (m_state != State::Writing)
    throw QvError(eNotApplicable);
  m_code = code;
  m_data->writeBitShort(std::int16_t(code));
}

void QvProxyDxfFiler::writeEnd()
{
  writeCode(0);
}

void QvProxyDxfFiler::writeScalar(int code, double value)
{
  writeCode(code);
  switch (valueType()) {
  case kDxfBool:
  case kDxfInt8:
  case kDxfInt16:
    m_data->writeBitShort(std::int16_t(std::int64_t(value)));
    break;
  case kDxfInt32:
    m_data->writeBitLong(std::int32_t(std::int64_t(value)));
    break;
  case kDxfReal:
  case kDxfAngle:
    m_data->writeBitDouble(value);
    break;
  case kDxfNoValue:
  case kDxfColor:
    break;
  default:
    throw QvError(eInvalidInput);
  }
}

void QvProxyDxfFiler::writeTriple(int code, double x, double y, double z)
{
  writeCode(code);
  m_data->writeBitDouble(x);
  m_data->writeBitDouble(y);
  m_data->writeBitDouble(z);
}

void QvProxyDxfFiler::writeString(int code, const QvString& value)
{
  writeCode(code);
  textStream().writeText(value, dwgVersion(), codePage());
}

void QvProxyDxfFiler::writeHandle(int code, const QvDbHandleValue& value)
{
  if (isReferenceValueType(groupCodeValueType(code))) {
    if (!m_database)
      throw QvError(eNoDatabase);
    return writeObjectId(code, m_database->idFromHandle(value, false));
  }
  writeString(code, value.toText());
}

void QvProxyDxfFiler::writeObjectId(int code, const QvDbObjectId& id)
{
  writeCode(code);
  if (m_writtenReferences)
    m_writtenReferences->push_back(QvProxyReference{id, kindOfIdCode(code)});
}

void QvProxyDxfFiler::writePoint2d(int code, const QvGePoint2d& value, int)
{
  writeTriple(code, value.x, value.y, 0.0);
}

void QvProxyDxfFiler::writePoint3d(int code, const QvGePoint3d& value, int)
{
  writeTriple(code, value.x, value.y, value.z);
}

void QvProxyDxfFiler::writeVector2d(int code, const QvGeVector2d& value, int)
{
  writeTriple(code, value.x, value.y, 0.0);
}

void QvProxyDxfFiler::writeVector3d(int code, const QvGeVector3d& value, int)
{
  writeTriple(code, value.x, value.y, value.z);
}

void QvProxyDxfFiler::writeScale3d(int code, const QvGeScaleFactors& value, int)
{
  writeTriple(code, value.sx, value.sy, value.sz);
}

void QvProxyDxfFiler::writeBinaryChunk(int code, const std::uint8_t* data, std::uint32_t length)
{
  if (length > kMaxChunkBytes)
    throw QvError(eInvalidInput);
  writeCode(code);
  m_data->writeBitShort(std::int16_t(std::uint16_t(length)));
  if (length)
    m_data->writeRawBytes(data, length);
}

// ---- One kept record ----

void QvProxy2OrigDxfFiler::openForReading(QvDbDatabase* database, const QvProxyStuff& kept)
{
  m_kept = nullptr;
  m_dataBits = QvDwgStream();
  attachBits(m_dataBits, kept.data);
  m_textBits.reset();
  if (kept.strings.bitCount) {
    m_textBits = std::make_unique<QvDwgStream>();
    attachBits(*m_textBits, kept.strings);
  }
  startReading(database, kept.formatVersion, &m_dataBits, m_textBits.get(), &kept.references);
}

void QvProxy2OrigDxfFiler::openForWriting(QvDbDatabase* database, QvProxyStuff& kept)
{
  m_kept = &kept;
  kept.references.clear();
  m_dataBits = QvDwgStream();
  m_textBits.reset();
  if (versionOf(kept.formatVersion) >= kFirstSplitTextVersion)
    m_textBits = std::make_unique<QvDwgStream>();
  startWriting(database, kept.formatVersion, &m_dataBits, m_textBits.get(), &kept.references);
}

void QvProxy2OrigDxfFiler::finish()
{
  if (m_kept) {
    writeEnd();
    m_kept->data = writtenBits(m_dataBits);
    m_kept->strings = m_textBits ? writtenBits(*m_textBits) : QvDwgBitBuffer();
    m_kept = nullptr;
  }
  m_textBits.reset();
}

void QvProxy2ProxyDxfFiler::openForWriting(QvDbDatabase* database, int formatVersion, QvDwgStream& output,
                                           QvDwgStream* textOutput)
{
  startWriting(database, formatVersion, &output, textOutput, nullptr);
}

// ---- The DWG form ----

void QvDwgProxyFiler::openForReading(QvDbDatabase* database, const QvProxyStuff& kept)
{
  m_database = database;
  m_kept = nullptr;
  m_formatVersion = kept.formatVersion;
  bits() = QvDwgStream();
  attachBits(bits(), kept.data);
  m_textBits.reset();
  if (kept.strings.bitCount) {
    m_textBits = std::make_unique<QvDwgStream>();
    attachBits(*m_textBits, kept.strings);
  }
  m_references = kept.references;
  m_nextReference = 0;
}

void QvDwgProxyFiler::openForWriting(QvDbDatabase* database, QvProxyStuff& kept)
{
  m_database = database;
  m_kept = &kept;
  m_formatVersion = kept.formatVersion;
  bits() = QvDwgStream();
  m_textBits.reset();
  if (versionOf(kept.formatVersion) >= kFirstSplitTextVersion)
    m_textBits = std::make_unique<QvDwgStream>();
  m_references.clear();
  m_nextReference = 0;
}

void QvDwgProxyFiler::finish()
{
  if (m_kept) {
    m_kept->data = writtenBits(bits());
    m_kept->strings = m_textBits ? writtenBits(*m_textBits) : QvDwgBitBuffer();
    m_kept->references = m_references;
    m_kept = nullptr;
  }
  m_textBits.reset();
}

int QvDwgProxyFiler::dwgVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = maintenanceOf(m_formatVersion);
  return versionOf(m_formatVersion);
}

QvDbObjectId QvDwgProxyFiler::nextReference()
{
  if (m_nextReference >= m_references.size())
    throw QvError(eInvalidIndex);
  return m_references[m_nextReference++].id;
}
