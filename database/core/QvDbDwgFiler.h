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
#include "runtime/QvString.h"

#include <cstdint>

// Reference types of addReference: bit 1 marks ownership.
enum QvDbReferenceType : int
{
  kSoftPointerRef = 0,
  kHardPointerRef = 1,
  kSoftOwnershipRef = 2,
  kHardOwnershipRef = 3,
};

// The DWG field protocol through which every class reads and writes its fields: for
// files and for every in-memory copy, undo, clone and id-collecting pass.
class QvDbDwgFiler : public QvDbFiler
{
  QV_DECLARE_MEMBERS(QvDbDwgFiler);

  // Positions in 64 bits: a bit stream passes 2^31 bits at 256 MiB.
  virtual void seekBits(std::int64_t offset, std::int32_t origin) = 0;
  virtual std::int64_t tellBits() const = 0;

  virtual bool readBool() = 0;
  virtual QvString readString() = 0;
  virtual void readBytes(void* buffer, std::uint32_t count) = 0;
  virtual std::int8_t readInt8() = 0;
  virtual std::uint8_t readUInt8() = 0;
  virtual std::int16_t readInt16() = 0;
  virtual std::int32_t readInt32() = 0;
  // A pointer-sized value (a class tag, a name's address) kept only in memory: all its
  // 64 bits, through readBytes.
  virtual std::uintptr_t readPointerSized();
  virtual double readDouble() = 0;
  // A double that files keep raw (RD) rather than bit-coded; other filers take it as
  // any double.
  virtual double readRawDouble() { return readDouble(); }
  virtual QvDbHandleValue readHandle() = 0;
  virtual QvDbObjectId readSoftOwnerId() = 0;
  virtual QvDbObjectId readHardOwnerId() = 0;
  // Read where the writer wrote writeHardPointerId.
  virtual QvDbObjectId readHardPointerId() = 0;
  // Read where the writer wrote writeSoftPointerId.
  virtual QvDbObjectId readSoftPointerId() = 0;
  virtual QvGePoint2d readPoint2d() = 0;
  virtual QvGePoint3d readPoint3d() = 0;
  virtual QvGeVector2d readVector2d() = 0;
  virtual QvGeVector3d readVector3d() = 0;
  virtual QvGeScaleFactors readScale3d() = 0;

  virtual void writeBool(bool value) = 0;
  virtual void writeString(const QvString& value) = 0;
  virtual void writeBytes(const void* buffer, std::uint32_t count) = 0;
  virtual void writeInt8(std::int8_t value) = 0;
  virtual void writeUInt8(std::uint8_t value) = 0;
  virtual void writeInt16(std::int16_t value) = 0;
  virtual void writeInt32(std::int32_t value) = 0;
  virtual void writePointerSized(std::uintptr_t value);
  virtual void writeDouble(double value) = 0;
  virtual void writeRawDouble(double value) { writeDouble(value); }
  virtual void writeHandle(const QvDbHandleValue& value) = 0;
  virtual void writeSoftOwnerId(const QvDbObjectId& id) = 0;
  virtual void writeHardOwnerId(const QvDbObjectId& id) = 0;
  virtual void writeSoftPointerId(const QvDbObjectId& id) = 0;
  virtual void writeHardPointerId(const QvDbObjectId& id) = 0;
  virtual void writePoint2d(const QvGePoint2d& value) = 0;
  virtual void writePoint3d(const QvGePoint3d& value) = 0;
  virtual void writeVector2d(const QvGeVector2d& value) = 0;
  virtual void writeVector3d(const QvGeVector3d& value) = 0;
  virtual void writeScale3d(const QvGeScaleFactors& value) = 0;

  // Whether references given to addReference are followed.
  virtual bool tracksReferences() const { return true; }
  // Queues an owned object that is neither null nor erased with the controller, which
  // loads it; other references and filers without a controller are ignored.
  virtual void addReference(const QvDbObjectId& id, int referenceType);

  // Reads count bytes into the array in steps, so that a count beyond what the data
  // holds fails at its end before a large allocation; a negative count throws 5.
  void readBinary(QvBinaryData& data, std::int32_t count);

  // From AC1500 on a thickness of (almost) zero is one bit; before, always a double.
  double readThickness();
  void writeThickness(double thickness);
  // A normal on the Z axis is stored as (0, 0, 1) or (0, 0, -1) by the sign of z.
  QvGeVector3d readExtrusion();
  void writeExtrusion(const QvGeVector3d& normal);
  // From AC1500 on the normal (0, 0, 1) is one bit.
  QvGeVector3d readExtrusionByVersion();
  void writeExtrusionByVersion(const QvGeVector3d& normal);
};
