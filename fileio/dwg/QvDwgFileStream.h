#pragma once
#include "database/core/QvDbDwgFiler.h"
#include "fileio/dwg/QvDwgStream.h"

#include <cstdint>

// The DWG filer of drawing files (filer kind 0): every field in its bit coding on a
// QvDwgStream, the version and the database taken from the controller. Booleans are B,
// 8-bit integers RC, 16-bit BS, 32-bit BL, doubles BD, 2D points and vectors 2RD, 3D
// ones 3BD, texts T, bare handles H with code 0 and ids H with the code of their kind
// (2 soft owner, 3 hard owner, 4 soft pointer, 5 hard pointer). A read id is the
// database's id of the handle, its stub made when the handle is new; the relative codes
// count from the handle of the object the controller is reading. An owner reference read
// for an object makes that object the owner and goes to the controller's pending list.
// Through the bases, CMC is the colour's form and BT and BE the thickness and extrusion
// by version. Ids need the controller's database (eNoDatabase without one).
class QvDwgFileStream : public QvDbDwgFiler
{
public:
  // Reading over a copy of the bytes, with the controller for the version and the ids.
  void openOnBuffer(const std::uint8_t* data, std::uint32_t size, QvDbFilerController* controller);
  // The same over the bytes themselves, taken without a copy.
  void openOnBuffer(std::vector<std::uint8_t>&& bytes, QvDbFilerController* controller);
  // The same over bytes that stay with their owner while the filer reads them.
  void viewOnBuffer(const std::uint8_t* data, std::uint32_t size, QvDbFilerController* controller);

  QvDwgStream& bits() { return m_bits; }
  const QvDwgStream& bits() const { return m_bits; }

  int filerKind() const override { return kFileFiler; }
  void setController(QvDbFilerController* controller) override { m_controller = controller; }
  QvDbFilerController* controller() const override { return m_controller; }

  // Bit positions: origin 0 from the start, 1 from the position, 2 from the end.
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
  double readRawDouble() override;
  QvDbHandleValue readHandle() override;
  QvDbObjectId readSoftOwnerId() override;
  QvDbObjectId readHardOwnerId() override;
  QvDbObjectId readHardPointerId() override;
  QvDbObjectId readSoftPointerId() override;
  QvGePoint2d readPoint2d() override;
  QvGePoint3d readPoint3d() override;
  QvGeVector2d readVector2d() override;
  QvGeVector3d readVector3d() override;
  // From AC1500 on a 2-bit code: 11 all 1.0; 01 x 1.0, y and z DD against 1.0; 10 a
  // raw x for all three; 00 a raw x, y and z DD against x. Before, three BD.
  QvGeScaleFactors readScale3d() override;

  void writeBool(bool value) override;
  void writeString(const QvString& value) override;
  void writeBytes(const void* buffer, std::uint32_t count) override;
  void writeInt8(std::int8_t value) override;
  void writeUInt8(std::uint8_t value) override;
  void writeInt16(std::int16_t value) override;
  void writeInt32(std::int32_t value) override;
  void writeDouble(double value) override;
  void writeRawDouble(double value) override;
  void writeHandle(const QvDbHandleValue& value) override;
  void writeSoftOwnerId(const QvDbObjectId& id) override;
  void writeHardOwnerId(const QvDbObjectId& id) override;
  void writeSoftPointerId(const QvDbObjectId& id) override;
  void writeHardPointerId(const QvDbObjectId& id) override;
  void writePoint2d(const QvGePoint2d& value) override;
  void writePoint3d(const QvGePoint3d& value) override;
  void writeVector2d(const QvGeVector2d& value) override;
  void writeVector3d(const QvGeVector3d& value) override;
  void writeScale3d(const QvGeScaleFactors& value) override;

protected:
  // Where ids and texts are read and written: the one bit stream here; a split stream
  // keeps them apart from the other fields.
  virtual QvDwgStream& referenceBits() { return m_bits; }
  virtual QvDwgStream& textBits() { return m_bits; }
  // The id of a handle read as a reference: the database's, its stub made when the
  // handle is new; an ownership reference makes the object being read the owner.
  virtual QvDbObjectId idForHandle(const QvDbHandleValue& handle, bool ownership);

private:
  // The code page of narrow texts: the database's, else Windows-1252.
  int textCodePage() const;
  QvDbHandleValue resolveHandle(const QvDwgHandleRef& reference) const;
  QvDbObjectId readId(int referenceType);

  QvDwgStream m_bits;
  QvDbFilerController* m_controller = nullptr;
};

// The bit stream behind a DWG file filer; null for every other filer.
QvDwgStream* dwgStreamOf(QvDbDwgFiler* filer);
