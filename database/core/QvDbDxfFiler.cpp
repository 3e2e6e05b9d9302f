#include "database/core/QvDbDxfFiler.h"

#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvValueTypeTable.h"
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

bool QvDbDxfFiler::atMissingMarker()
{
  return false;
}

std::int32_t QvDbDxfFiler::nextCode()
{
  throw QvError(eNotApplicable);
}

void QvDbDxfFiler::pushBackItem()
{
  throw QvError(eNotApplicable);
}

QvSmartPtr<QvResBuf> QvDbDxfFiler::readItem()
{
  const int code = nextCode();
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
  if (const auto read = valueTypeOfCode(code).readDxf)
    read(this, item.get());
  return item;
}

void QvDbDxfFiler::writeItem(const QvResBuf* item)
{
  if (const auto write = valueTypeOfCode(item->restype()).writeDxf)
    write(this, item->restype(), item);
}

void QvDbDxfFiler::copyItem(QvDbDxfFiler* source)
{
  const int code = source->nextCode();
  const QvValueTypeRow& row = valueTypeOfCode(code);
  if (row.copyDxf)
    return row.copyDxf(source, this, code);
  const QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
  if (row.readDxf)
    row.readDxf(source, item.get());
  if (row.writeDxf)
    row.writeDxf(this, code, item.get());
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
