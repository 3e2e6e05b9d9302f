#pragma once
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvResBuf.h"

// A DWG filer whose stream is a chain of extended-data items, so that the hatch boundary
// filers can put a loop into the "ACAD" data of the block reference that stands for a
// hatch in older releases, and read it back. Each value written becomes one item linked
// behind the current one (cutting off what followed); each value read takes the next
// item and converts it by its group code alone: a wrong code gives the neutral value and
// still counts as read. Running out of items throws eInvalidResBuf and leaves no current
// item. Texts, bytes, 8-bit values and scales are not carried; ids travel as handles and
// cannot be read back (no database). Lives on the stack.
class QvHatchXDataFiler : public QvDbDwgFiler
{
  QV_DECLARE_MEMBERS(QvHatchXDataFiler);

public:
  // Reads start after the item given, writes link behind it.
  explicit QvHatchXDataFiler(QvResBuf* current);

  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  // The item last read or written: where the caller's walk goes on.
  QvResBuf* currentItem() const { return m_current.get(); }
  // The items after the current one.
  std::uint64_t itemsLeft() const;

  int filerKind() const override { return kCopyFiler; }
  int dwgVersion(int* maintenanceVersion = nullptr) const override;
  void seekBits(std::int64_t, std::int32_t) override {}
  std::int64_t tellBits() const override { return 0; }

  bool readBool() override;
  QvString readString() override { return QvString(); }
  void readBytes(void*, std::uint32_t) override {}
  std::int8_t readInt8() override { return 0; }
  std::uint8_t readUInt8() override { return 0; }
  std::int16_t readInt16() override;
  std::int32_t readInt32() override;
  std::uintptr_t readPointerSized() override { return 0; }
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
  QvGeScaleFactors readScale3d() override { return QvGeScaleFactors::identity; }

  void writeBool(bool value) override { writeInt16(value ? 1 : 0); }
  void writeString(const QvString&) override {}
  void writeBytes(const void*, std::uint32_t) override {}
  void writeInt8(std::int8_t) override {}
  void writeUInt8(std::uint8_t) override {}
  void writeInt16(std::int16_t value) override;
  void writeInt32(std::int32_t value) override;
  void writePointerSized(std::uintptr_t) override {}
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
  void writeScale3d(const QvGeScaleFactors&) override {}

  bool tracksReferences() const override { return false; }
  void addReference(const QvDbObjectId&, int) override {}

private:
  // The next item becomes the current one; none throws eInvalidResBuf.
  const QvResBuf& advance();
  void append(QvSmartPtr<QvResBuf> item);
  QvDbObjectId readId();

  QvSmartPtr<QvResBuf> m_current;
};
