#include "database/core/QvDbDxfFiler.h"

#include "database/core/QvDxfGroupCodes.h"
#include "database/drawing/QvDbDatabase.h"
#include "geometry/QvGeTolerance.h"

QV_DEFINE_RTTI_MEMBERS(QvDbDxfFiler, QvDbFiler, u"QvDbDxfFiler")

void QvDbDxfFiler::seek(std::int32_t, std::int32_t)
{
  throw QvError(eNotApplicable);
}

std::int32_t QvDbDxfFiler::tell() const
{
  throw QvError(eNotApplicable);
}

int QvDbDxfFiler::precision() const
{
  throw QvError(eNotApplicable);
}

void QvDbDxfFiler::setPrecision(int)
{
  throw QvError(eNotApplicable);
}

bool QvDbDxfFiler::atFieldsEnd()
{
  throw QvError(eNotApplicable);
}

bool QvDbDxfFiler::atObjectEnd()
{
  throw QvError(eNotApplicable);
}

bool QvDbDxfFiler::atExtendedData()
{
  throw QvError(eNotApplicable);
}

bool QvDbDxfFiler::atSubclass(const QvString&)
{
  throw QvError(eNotApplicable);
}

std::int32_t QvDbDxfFiler::nextCode()
{
  throw QvError(eNotApplicable);
}

void QvDbDxfFiler::pushBackItem()
{
  throw QvError(eNotApplicable);
}

namespace {

// How the values of a value type travel between a DXF filer and a result buffer.
struct DxfItemTransfer
{
  void (*read)(QvDbDxfFiler* filer, QvResBuf* item);
  void (*write)(QvDbDxfFiler* filer, int code, const QvResBuf* item);
  // A copy that bypasses the buffer; without one, copies go through a buffer.
  void (*copy)(QvDbDxfFiler* source, QvDbDxfFiler* destination, int code) = nullptr;
};

constexpr DxfItemTransfer kNoValue = {[](QvDbDxfFiler*, QvResBuf*) {}, [](QvDbDxfFiler*, int, const QvResBuf*) {}};
constexpr DxfItemTransfer kText = {
    [](QvDbDxfFiler* filer, QvResBuf* item) { item->setString(filer->readStringValue()); },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeString(code, item->getString()); }};
constexpr DxfItemTransfer kBoolValue = {
    [](QvDbDxfFiler* filer, QvResBuf* item) { item->setBool(filer->readBool()); },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeBool(code, item->getBool()); }};
constexpr DxfItemTransfer kInt8Value = {
    [](QvDbDxfFiler* filer, QvResBuf* item) { item->setInt8(filer->readInt8()); },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeInt8(code, item->getInt8()); }};
constexpr DxfItemTransfer kInt16Value = {
    [](QvDbDxfFiler* filer, QvResBuf* item) { item->setInt16(filer->readInt16()); },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeInt16(code, item->getInt16()); }};
constexpr DxfItemTransfer kInt32Value = {
    [](QvDbDxfFiler* filer, QvResBuf* item) { item->setInt32(filer->readInt32()); },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeInt32(code, item->getInt32()); }};
constexpr DxfItemTransfer kRealValue = {
    [](QvDbDxfFiler* filer, QvResBuf* item) { item->setDouble(filer->readDouble()); },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeDouble(code, item->getDouble()); }};
constexpr DxfItemTransfer kAngleValue = {
    [](QvDbDxfFiler* filer, QvResBuf* item) { item->setDouble(filer->readAngle()); },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeAngle(code, item->getDouble()); }};
constexpr DxfItemTransfer kPointValue = {
    [](QvDbDxfFiler* filer, QvResBuf* item) { item->setPoint(filer->readPoint3d()); },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writePoint3d(code, item->getPoint()); }};
constexpr DxfItemTransfer kBinaryValue = {
    [](QvDbDxfFiler* filer, QvResBuf* item) {
      QvBinaryData data;
      filer->readBinaryChunk(data);
      item->setBinary(data);
    },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) { filer->writeBinaryData(code, item->getBinary()); }};
constexpr DxfItemTransfer kReference = {
    [](QvDbDxfFiler* filer, QvResBuf* item) { item->setObjectId(filer->readObjectId()); },
    [](QvDbDxfFiler* filer, int code, const QvResBuf* item) {
      filer->writeObjectId(code, item->getObjectId(filer->database()));
    },
    // The id itself: a buffer holds only the handle, which the destination's database
    // would have to look up.
    [](QvDbDxfFiler* source, QvDbDxfFiler* destination, int code) {
      destination->writeObjectId(code, source->readObjectId());
    }};

// By value type number; a colour has no DXF item of its own.
constexpr const DxfItemTransfer* kTransfers[] = {
    &kNoValue,  &kText,        &kText,      &kBoolValue, &kInt8Value, &kInt16Value, &kInt32Value,
    &kRealValue, &kAngleValue, &kPointValue, &kBinaryValue, &kText,   &kText,       &kReference,
    &kReference, &kReference,  &kReference, &kReference, &kNoValue,
};
static_assert(std::size(kTransfers) == kDxfColor + 1);

const DxfItemTransfer& transferOf(int code)
{
  return *kTransfers[groupCodeValueType(code)];
}

}

QvSmartPtr<QvResBuf> QvDbDxfFiler::readItem()
{
  const int code = nextCode();
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
  transferOf(code).read(this, item.get());
  return item;
}

void QvDbDxfFiler::writeItem(const QvResBuf* item)
{
  transferOf(item->restype()).write(this, item->restype(), item);
}

void QvDbDxfFiler::copyItem(QvDbDxfFiler* source)
{
  const int code = source->nextCode();
  const DxfItemTransfer& transfer = transferOf(code);
  if (transfer.copy)
    return transfer.copy(source, this, code);
  const QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
  transfer.read(source, item.get());
  transfer.write(this, code, item.get());
}

void QvDbDxfFiler::writeStringIfSet(int code, const QvString& value)
{
  if (includesDefaultValues() || !value.isEmpty())
    writeName(code, value);
}

void QvDbDxfFiler::writeSubclassMarker(const QvString& className)
{
  writeName(100, className);
}

void QvDbDxfFiler::writeBoolIfNotDefault(int code, bool value, bool defaultValue)
{
  if (includesDefaultValues() || value != defaultValue)
    writeBool(code, value);
}

void QvDbDxfFiler::writeInt8IfNotDefault(int code, std::int8_t value, std::int8_t defaultValue)
{
  if (includesDefaultValues() || value != defaultValue)
    writeInt8(code, value);
}

void QvDbDxfFiler::writeUInt8IfNotDefault(int code, std::uint8_t value, std::uint8_t defaultValue)
{
  if (includesDefaultValues() || value != defaultValue)
    writeUInt8(code, value);
}

void QvDbDxfFiler::writeInt16IfNotDefault(int code, std::int16_t value, std::int16_t defaultValue)
{
  if (includesDefaultValues() || value != defaultValue)
    writeInt16(code, value);
}

void QvDbDxfFiler::writeUInt16IfNotDefault(int code, std::uint16_t value, std::uint16_t defaultValue)
{
  if (includesDefaultValues() || value != defaultValue)
    writeUInt16(code, value);
}

void QvDbDxfFiler::writeInt32IfNotDefault(int code, std::int32_t value, std::int32_t defaultValue)
{
  if (includesDefaultValues() || value != defaultValue)
    writeInt32(code, value);
}

void QvDbDxfFiler::writeIdIfSet(int code, const QvDbObjectId& id)
{
  if (includesDefaultValues() || !id.isNullId())
    writeObjectId(code, id);
}

void QvDbDxfFiler::writeAngleIfNotDefault(int code, double radians, double defaultValue, int precision)
{
  if (includesDefaultValues() || radians != defaultValue)
    writeAngle(code, radians, precision);
}

void QvDbDxfFiler::writeDoubleIfNotDefault(int code, double value, double defaultValue, int precision)
{
  if (includesDefaultValues() || value != defaultValue)
    writeDouble(code, value, precision);
}

void QvDbDxfFiler::writePoint2dIfNotDefault(int code, const QvGePoint2d& value,
                                            const QvGePoint2d& defaultValue, int precision)
{
  if (includesDefaultValues() || !value.coincides(defaultValue))
    writePoint2d(code, value, precision);
}

void QvDbDxfFiler::writePoint3dIfNotDefault(int code, const QvGePoint3d& value,
                                            const QvGePoint3d& defaultValue, int precision)
{
  if (includesDefaultValues() || !value.coincides(defaultValue))
    writePoint3d(code, value, precision);
}

void QvDbDxfFiler::writeVector3dIfNotDefault(int code, const QvGeVector3d& value,
                                             const QvGeVector3d& defaultValue, int precision)
{
  if (includesDefaultValues() || !value.isEqualWithin(defaultValue))
    writeVector3d(code, value, precision);
}

void QvDbDxfFiler::writeBinaryData(int code, const QvBinaryData& data)
{
  writeBinaryChunk(code, data.dataOrNull(), data.length());
}
