#pragma once
#include "database/core/QvDbDwgFiler.h"
#include "runtime/QvStreamBuf.h"

// Untagged little-endian values over a stream, as chunks inside drawing data store them
// (the colour chunk of a dimension style's text fill, hatch gradients): booleans and
// 8-bit values in one byte, 16- and 32-bit integers, 8-byte reals (an exponent of all
// 0s or all 1s reads as 0.0), handles in 8 bytes most significant first, texts as a
// 16-bit length and that many bytes in the drawing's code page. Every read past the
// stream's end throws, and a negative text length eDwgObjectImproperlyRead. Ids are
// handles of the database given, null without one.
class QvFlatFiler : public QvDbDwgFiler
{
public:
  QvFlatFiler() = default;

  void setStream(QvStreamBuf* stream) { m_stream = stream; }
  QvStreamBuf* stream() const { return m_stream.get(); }
  void setDatabase(QvDbDatabase* database) { m_database = database; }

  std::int32_t readInt32Raw() { return readInt32(); }
  void writeInt32Raw(std::int32_t value) { writeInt32(value); }
  double readDouble8() { return readDouble(); }

  int filerKind() const override { return kFileFiler; }
  QvDbDatabase* database() const override { return m_database; }
  // Byte positions of the stream, counted in bits.
  void seekBits(std::int64_t offset, std::int32_t origin) override;
  std::int64_t tellBits() const override;

  bool readBool() override;
  QvString readString() override;
  void readBytes(void* buffer, std::uint32_t count) override;
  std::int8_t readInt8() override;
  std::uint8_t readUInt8() override;
  std::int16_t readInt16() override;
  std::int32_t readInt32() override;
  double readDouble() override;
  QvDbHandleValue readHandle() override;
  QvDbObjectId readSoftOwnerId() override { return idOf(readHandle()); }
  QvDbObjectId readHardOwnerId() override { return idOf(readHandle()); }
  QvDbObjectId readHardPointerId() override { return idOf(readHandle()); }
  QvDbObjectId readSoftPointerId() override { return idOf(readHandle()); }
  QvGePoint2d readPoint2d() override;
  QvGePoint3d readPoint3d() override;
  QvGeVector2d readVector2d() override;
  QvGeVector3d readVector3d() override;
  QvGeScaleFactors readScale3d() override;

  void writeBool(bool value) override { writeUInt8(value ? 1 : 0); }
  void writeString(const QvString& value) override;
  void writeBytes(const void* buffer, std::uint32_t count) override;
  void writeInt8(std::int8_t value) override { writeUInt8(std::uint8_t(value)); }
  void writeUInt8(std::uint8_t value) override;
  void writeInt16(std::int16_t value) override;
  void writeInt32(std::int32_t value) override;
  void writeDouble(double value) override;
  void writeHandle(const QvDbHandleValue& value) override;
  void writeSoftOwnerId(const QvDbObjectId& id) override { writeHandle(id.handleOf()); }
  void writeHardOwnerId(const QvDbObjectId& id) override { writeHandle(id.handleOf()); }
  void writeSoftPointerId(const QvDbObjectId& id) override { writeHandle(id.handleOf()); }
  void writeHardPointerId(const QvDbObjectId& id) override { writeHandle(id.handleOf()); }
  void writePoint2d(const QvGePoint2d& value) override;
  void writePoint3d(const QvGePoint3d& value) override;
  void writeVector2d(const QvGeVector2d& value) override;
  void writeVector3d(const QvGeVector3d& value) override;
  void writeScale3d(const QvGeScaleFactors& value) override;

private:
  QvStreamBuf* inner() const;
  std::uint64_t readLittleEndian(int size);
  void writeLittleEndian(std::uint64_t value, int size);
  QvDbObjectId idOf(const QvDbHandleValue& handle) const;

  QvSmartPtr<QvStreamBuf> m_stream;
  QvDbDatabase* m_database = nullptr;
};
