#pragma once
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbXrecord.h"

// The DXF filer whose groups are the items of one xrecord: reading delivers them one by
// one, writing appends them, so that an object can keep its whole DXF form in an
// xrecord. A point is one item here, and angles are kept as given. It reports a copy
// filer of AC1018, without controller.
class QvDbXrecDxfFiler : public QvDbDxfFiler
{
public:
  // The xrecord is held while the filer lives; it must be open for write to be written.
  QvDbXrecDxfFiler(QvDbXrecord* xrecord, QvDbDatabase* database);

  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  int filerKind() const override { return kCopyFiler; }
  QvDbDatabase* database() const override { return m_database; }
  int dwgVersion(int* maintenanceVersion = nullptr) const override;

  // False while an item is pushed back; else whether every item has been read.
  bool atFieldsEnd() override;
  // 29 past the last item.
  std::int32_t nextCode() override;
  // One item can be pushed back; a second push in a row throws 4.
  void pushBackItem() override;

  QvString readString() override { return current()->getString(); }
  bool readBool() override { return current()->getBool(); }
  std::int8_t readInt8() override { return current()->getInt8(); }
  std::int16_t readInt16() override { return current()->getInt16(); }
  std::int32_t readInt32() override { return current()->getInt32(); }
  std::uint8_t readUInt8() override { return std::uint8_t(current()->getInt8()); }
  std::uint16_t readUInt16() override { return std::uint16_t(current()->getInt16()); }
  std::uint32_t readUInt32() override { return std::uint32_t(current()->getInt32()); }
  QvDbHandleValue readHandle() override { return current()->getHandle(); }
  // The id of the handle in the filer's database, not made when unknown; 65 without one.
  QvDbObjectId readObjectId() override { return current()->getObjectId(m_database); }
  double readAngle() override { return current()->getDouble(); }
  double readDouble() override { return current()->getDouble(); }
  QvGePoint2d readPoint2d() override;
  QvGePoint3d readPoint3d() override { return current()->getPoint(); }
  QvGeVector2d readVector2d() override;
  QvGeVector3d readVector3d() override;
  QvGeScaleFactors readScale3d() override;
  void readBinaryChunk(QvBinaryData& data) override { data = current()->getBinary(); }

  void writeString(int code, const QvString& value) override;
  void writeName(int code, const QvString& value) override { writeString(code, value); }
  void writeBool(int code, bool value) override;
  void writeInt8(int code, std::int8_t value) override;
  void writeUInt8(int code, std::uint8_t value) override { writeInt8(code, std::int8_t(value)); }
  void writeInt16(int code, std::int16_t value) override;
  void writeUInt16(int code, std::uint16_t value) override { writeInt16(code, std::int16_t(value)); }
  void writeInt32(int code, std::int32_t value) override;
  void writeUInt32(int code, std::uint32_t value) override { writeInt32(code, std::int32_t(value)); }
  void writeHandle(int code, const QvDbHandleValue& value) override;
  void writeObjectId(int code, const QvDbObjectId& id) override;
  void writeAngle(int code, double radians, int precision = -1) override { writeDouble(code, radians, precision); }
  void writeDouble(int code, double value, int precision = -1) override;
  void writePoint2d(int code, const QvGePoint2d& value, int precision = -1) override;
  void writePoint3d(int code, const QvGePoint3d& value, int precision = -1) override;
  void writeVector2d(int code, const QvGeVector2d& value, int precision = -1) override;
  void writeVector3d(int code, const QvGeVector3d& value, int precision = -1) override;
  void writeScale3d(int code, const QvGeScaleFactors& value, int precision = -1) override;
  void writeBinaryChunk(int code, const std::uint8_t* data, std::uint32_t length) override;

private:
  // The item delivered last; 29 before the first.
  const QvResBuf* current() const;
  void append(const QvSmartPtr<QvResBuf>& item);

  QvSmartPtr<QvDbXrecord> m_xrecord;
  QvDbXrecordIterator m_items;
  QvDbDatabase* m_database;
  QvSmartPtr<QvResBuf> m_current;
  bool m_pending = false;
};
