#pragma once
#include "database/core/QvDbFiler.h"
#include "database/core/QvResBuf.h"
#include "database/ids/QvDbHandle.h"
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeScaleFactors.h"
#include "geometry/QvGeVector2d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvArray.h"
#include "runtime/QvString.h"

#include <cstdint>

// The DXF field protocol: group codes and values. Points, vectors and scales go out as
// the groups code, code + 10 and code + 20; angles are given in radians. A precision
// of -1 means the filer's own.
class QvDbDxfFiler : public QvDbFiler
{
  QV_DECLARE_MEMBERS(QvDbDxfFiler);

  // Each throws 4 unless the filer supports it.
  virtual void seek(std::int32_t offset, std::int32_t origin);
  virtual std::int32_t tell() const;
  virtual int precision() const;
  virtual void setPrecision(int digits);
  virtual void reservedHook() {}
  // Whether values equal to their defaults are written; no filer of the system does.
  virtual bool includesDefaultValues() const { return false; }
  // The next group code is 0, 100 or 1001.
  virtual bool atFieldsEnd();
  virtual bool atObjectEnd();
  virtual bool atExtendedData();
  // The next group is 100 with this text (case-sensitive); it is consumed when it is.
  virtual bool atSubclass(const QvString& name);
  // In a record that other writers left without subclass markers, goes back to its
  // first group and answers true: what reads next takes all of the record's groups.
  virtual bool atMissingMarker();
  // The code of the next group; a pushed-back group is given again.
  virtual std::int32_t nextCode();
  virtual void pushBackItem();
  // Moves to the next group and returns it as a new buffer, its value read by the
  // code's type; a code without value type (or of the colour type) gives the code alone.
  virtual QvSmartPtr<QvResBuf> readItem();
  // One group from a buffer, by its code's type: a reference goes out as the id its
  // handle has in the filer's database (65 without one); codes without value write nothing.
  virtual void writeItem(const QvResBuf* item);
  // Reads the next group of the source and writes it here with the same code.
  virtual void copyItem(QvDbDxfFiler* source);

  virtual QvString readString() = 0;
  virtual bool readBool() = 0;
  virtual std::int8_t readInt8() = 0;
  virtual std::int16_t readInt16() = 0;
  virtual std::int32_t readInt32() = 0;
  virtual std::uint8_t readUInt8() = 0;
  virtual std::uint16_t readUInt16() = 0;
  virtual std::uint32_t readUInt32() = 0;
  virtual QvDbHandleValue readHandle() = 0;
  virtual QvDbObjectId readObjectId() = 0;
  // Radians.
  virtual double readAngle() = 0;
  virtual double readDouble() = 0;
  virtual QvGePoint2d readPoint2d() = 0;
  virtual QvGePoint3d readPoint3d() = 0;
  virtual QvGeVector2d readVector2d() = 0;
  virtual QvGeVector3d readVector3d() = 0;
  virtual QvGeScaleFactors readScale3d() = 0;
  virtual void readBinaryChunk(QvBinaryData& data) = 0;

  virtual void writeString(int code, const QvString& value) = 0;
  virtual void writeName(int code, const QvString& value) = 0;
  virtual void writeBool(int code, bool value) = 0;
  virtual void writeInt8(int code, std::int8_t value) = 0;
  virtual void writeUInt8(int code, std::uint8_t value) = 0;
  virtual void writeInt16(int code, std::int16_t value) = 0;
  virtual void writeUInt16(int code, std::uint16_t value) = 0;
  virtual void writeInt32(int code, std::int32_t value) = 0;
  virtual void writeUInt32(int code, std::uint32_t value) = 0;
  virtual void writeHandle(int code, const QvDbHandleValue& value) = 0;
  virtual void writeObjectId(int code, const QvDbObjectId& id) = 0;
  virtual void writeAngle(int code, double radians, int precision = -1) = 0;
  virtual void writeDouble(int code, double value, int precision = -1) = 0;
  virtual void writePoint2d(int code, const QvGePoint2d& value, int precision = -1) = 0;
  virtual void writePoint3d(int code, const QvGePoint3d& value, int precision = -1) = 0;
  virtual void writeVector2d(int code, const QvGeVector2d& value, int precision = -1) = 0;
  virtual void writeVector3d(int code, const QvGeVector3d& value, int precision = -1) = 0;
  virtual void writeScale3d(int code, const QvGeScaleFactors& value, int precision = -1) = 0;
  virtual void writeBinaryChunk(int code, const std::uint8_t* data, std::uint32_t length) = 0;

  // The writers of every class: a value equal to its default (points and vectors within
  // the global tolerance) or an empty text or null id is skipped unless the filer
  // includes default values.
  void writeStringIfSet(int code, const QvString& value);
  void writeSubclassMarker(const QvString& className);
  void writeBoolIfNotDefault(int code, bool value, bool defaultValue);
  void writeInt8IfNotDefault(int code, std::int8_t value, std::int8_t defaultValue);
  void writeUInt8IfNotDefault(int code, std::uint8_t value, std::uint8_t defaultValue);
  void writeInt16IfNotDefault(int code, std::int16_t value, std::int16_t defaultValue);
  void writeUInt16IfNotDefault(int code, std::uint16_t value, std::uint16_t defaultValue);
  void writeInt32IfNotDefault(int code, std::int32_t value, std::int32_t defaultValue);
  void writeIdIfSet(int code, const QvDbObjectId& id);
  void writeAngleIfNotDefault(int code, double radians, double defaultValue, int precision = -1);
  void writeDoubleIfNotDefault(int code, double value, double defaultValue, int precision = -1);
  void writePoint2dIfNotDefault(int code, const QvGePoint2d& value, const QvGePoint2d& defaultValue,
                                int precision = -1);
  void writePoint3dIfNotDefault(int code, const QvGePoint3d& value, const QvGePoint3d& defaultValue,
                                int precision = -1);
  void writeVector3dIfNotDefault(int code, const QvGeVector3d& value, const QvGeVector3d& defaultValue,
                                 int precision = -1);
  void writeBinaryData(int code, const QvBinaryData& data);
  QvString readStringValue() { return readString(); }
};
