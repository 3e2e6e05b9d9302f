#pragma once
#include "database/core/QvDbDwgFiler.h"
#include "runtime/QvMemoryStreamImpl.h"
#include "runtime/QvStreamBuf.h"

#include <cstdint>
#include <type_traits>

class QvDbDatabase;

// The in-memory DWG filer through which objects are copied: one object writes itself,
// the stream is rewound and another reads the data back. Values keep their memory form
// (native byte order, no bit packing); strings carry a 32-bit count of UTF-16 units, so
// texts of any length survive; ids are stub addresses and class tags descriptor
// addresses in all their 64 bits, valid only while the process runs. The undo, deep-clone
// and wblock-clone filers keep their data the same way. A copy filer lives for one copy,
// on its user's stack: it is not counted (a counted wrapper may be put around it).
class QvDbDwgCopyFiler : public QvDbDwgFiler
{
public:
  explicit QvDbDwgCopyFiler(QvDbDatabase* database = nullptr)
      : m_database(database)
  {
  }

  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  int filerKind() const override { return kCopyFiler; }
  QvDbDatabase* database() const override { return m_database; }
  // The version an object is copied at: R2007 unless a save in an older version asks for
  // its forms.
  int dwgVersion(int* maintenanceVersion = nullptr) const override;
  void setDwgVersion(int version, int maintenanceVersion);

  // Origin 0 only: the offset must lie within the data (29 past its end); any other
  // origin throws 5.
  void seekBits(std::int64_t offset, std::int32_t origin) override;
  std::int64_t tellBits() const override;
  void rewind() { seekBits(0, kSeekFromStart); }

  bool readBool() override;
  QvString readString() override;
  void readBytes(void* buffer, std::uint32_t count) override;
  std::int8_t readInt8() override;
  std::uint8_t readUInt8() override;
  std::int16_t readInt16() override;
  std::int32_t readInt32() override;
  double readDouble() override;
  QvDbHandleValue readHandle() override;
  QvDbObjectId readSoftOwnerId() override { return readId(); }
  QvDbObjectId readHardOwnerId() override { return readId(); }
  QvDbObjectId readHardPointerId() override { return readId(); }
  QvDbObjectId readSoftPointerId() override { return readId(); }
  QvGePoint2d readPoint2d() override;
  QvGePoint3d readPoint3d() override;
  QvGeVector2d readVector2d() override;
  QvGeVector3d readVector3d() override;
  QvGeScaleFactors readScale3d() override;

  void writeBool(bool value) override;
  void writeString(const QvString& value) override;
  void writeBytes(const void* buffer, std::uint32_t count) override;
  void writeInt8(std::int8_t value) override;
  void writeUInt8(std::uint8_t value) override;
  void writeInt16(std::int16_t value) override;
  void writeInt32(std::int32_t value) override;
  void writeDouble(double value) override;
  void writeHandle(const QvDbHandleValue& value) override;
  void writeSoftOwnerId(const QvDbObjectId& id) override { writeId(id); }
  void writeHardOwnerId(const QvDbObjectId& id) override { writeId(id); }
  void writeSoftPointerId(const QvDbObjectId& id) override { writeId(id); }
  void writeHardPointerId(const QvDbObjectId& id) override { writeId(id); }
  void writePoint2d(const QvGePoint2d& value) override;
  void writePoint3d(const QvGePoint3d& value) override;
  void writeVector2d(const QvGeVector2d& value) override;
  void writeVector3d(const QvGeVector3d& value) override;
  void writeScale3d(const QvGeScaleFactors& value) override;

protected:
  using Stream = QvMemoryStreamImpl<QvMemoryStreamDummyBase>;
  Stream& data() const { return m_data; }

  template <class T>
  T readValue();
  template <class T>
  void writeValue(const T& value);
  QvDbObjectId readId();
  void writeId(const QvDbObjectId& id);

private:
  QvDbDatabase* m_database;
  mutable Stream m_data;
  int m_version = kDwgR2007;
  int m_maintenanceVersion = 1;
};

template <class T>
T QvDbDwgCopyFiler::readValue()
{
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  m_data.readBlock(&value, sizeof value);
  return value;
}

template <class T>
void QvDbDwgCopyFiler::writeValue(const T& value)
{
  static_assert(std::is_trivially_copyable_v<T>);
  m_data.writeBlock(&value, sizeof value);
}
