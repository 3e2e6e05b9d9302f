#include "fileio/dwg/QvDwgFileStream.h"

#include "database/core/QvDbFilerController.h"
#include "database/drawing/QvDbDatabase.h"
#include "runtime/QvStreamBuf.h"

void QvDwgFileStream::openOnBuffer(const std::uint8_t* data, std::uint32_t size, QvDbFilerController* controller)
{
  m_bits.attachBuffer(data, size);
  m_controller = controller;
}

void QvDwgFileStream::openOnBuffer(std::vector<std::uint8_t>&& bytes, QvDbFilerController* controller)
{
  m_bits.adoptBuffer(std::move(bytes));
  m_controller = controller;
}

void QvDwgFileStream::viewOnBuffer(const std::uint8_t* data, std::uint32_t size, QvDbFilerController* controller)
{
  m_bits.viewBuffer(data, size);
  m_controller = controller;
}

void QvDwgFileStream::seekBits(std::int64_t offset, std::int32_t origin)
{
  m_bits.seekBits(seekTarget64(offset, origin, m_bits.tellBits(), m_bits.bitLength()));
}

std::int64_t QvDwgFileStream::tellBits() const
{
  return std::int64_t(m_bits.tellBits());
}

int QvDwgFileStream::textCodePage() const
{
  return drawingTextCodePage(database());
}

QvDbHandleValue QvDwgFileStream::resolveHandle(const QvDwgHandleRef& reference) const
{
  const QvDbHandleValue objectHandle = m_controller ? m_controller->currentObjectId().handleOf() : QvDbHandleValue();
  return reference.resolve(objectHandle);
}

QvDbObjectId QvDwgFileStream::readId(int referenceType)
{
  const bool ownership = (referenceType & kSoftOwnershipRef) != 0;
  const QvDbHandleValue handle = resolveHandle(referenceBits().readHandleRef());
  const QvDbObjectId id = idForHandle(handle, ownership);
  if (ownership && !id.isNullId())
    addReference(id, referenceType);
  return id;
}

QvDbObjectId QvDwgFileStream::idForHandle(const QvDbHandleValue& handle, bool ownership)
{
  return resolveReadReference(database(), m_controller, handle, ownership);
}

bool QvDwgFileStream::readBool()
{
  return m_bits.readBit();
}

QvString QvDwgFileStream::readString()
{
  return textBits().readText(dwgVersion(), textCodePage());
}

void QvDwgFileStream::readBytes(void* buffer, std::uint32_t count)
{
  m_bits.readRawBytes(buffer, count);
}

std::int8_t QvDwgFileStream::readInt8()
{
  return std::int8_t(m_bits.readRawChar());
}

std::uint8_t QvDwgFileStream::readUInt8()
{
  return m_bits.readRawChar();
}

std::int16_t QvDwgFileStream::readInt16()
{
  return m_bits.readBitShort();
}

std::int32_t QvDwgFileStream::readInt32()
{
  return m_bits.readBitLong();
}

double QvDwgFileStream::readDouble()
{
  return m_bits.readBitDouble();
}

double QvDwgFileStream::readRawDouble()
{
  return m_bits.readRawDouble();
}

QvDbHandleValue QvDwgFileStream::readHandle()
{
  return resolveHandle(m_bits.readHandleRef());
}

QvDbObjectId QvDwgFileStream::readSoftOwnerId()
{
  return readId(kSoftOwnershipRef);
}

QvDbObjectId QvDwgFileStream::readHardOwnerId()
{
  return readId(kHardOwnershipRef);
}

QvDbObjectId QvDwgFileStream::readHardPointerId()
{
  return readId(kHardPointerRef);
}

QvDbObjectId QvDwgFileStream::readSoftPointerId()
{
  return readId(kSoftPointerRef);
}

QvGePoint2d QvDwgFileStream::readPoint2d()
{
  return m_bits.readRawPoint2d();
}

QvGePoint3d QvDwgFileStream::readPoint3d()
{
  return m_bits.readBitPoint3d();
}

QvGeVector2d QvDwgFileStream::readVector2d()
{
  const QvGePoint2d value = m_bits.readRawPoint2d();
  return QvGeVector2d(value.x, value.y);
}

QvGeVector3d QvDwgFileStream::readVector3d()
{
  const QvGePoint3d value = m_bits.readBitPoint3d();
  return QvGeVector3d(value.x, value.y, value.z);
}

QvGeScaleFactors QvDwgFileStream::readScale3d()
{
  if (dwgVersion() < kDwgAC1500) {
    const QvGePoint3d value = m_bits.readBitPoint3d();
    return QvGeScaleFactors(value.x, value.y, value.z);
  }
  switch (m_bits.readTwoBits()) {
  case 3:
    return QvGeScaleFactors::identity;
  case 1: {
    const double y = m_bits.readDefaultedDouble(1.0);
    return QvGeScaleFactors(1.0, y, m_bits.readDefaultedDouble(1.0));
  }
  case 2: {
    const double x = m_bits.readRawDouble();
    return QvGeScaleFactors(x, x, x);
  }
  default: {
    const double x = m_bits.readRawDouble();
    const double y = m_bits.readDefaultedDouble(x);
    return QvGeScaleFactors(x, y, m_bits.readDefaultedDouble(x));
  }
  }
}

void QvDwgFileStream::writeBool(bool value)
{
  m_bits.writeBit(value);
}

void QvDwgFileStream::writeString(const QvString& value)
{
  textBits().writeText(value, dwgVersion(), textCodePage());
}

void QvDwgFileStream::writeBytes(const void* buffer, std::uint32_t count)
{
  m_bits.writeRawBytes(buffer, count);
}

void QvDwgFileStream::writeInt8(std::int8_t value)
{
  m_bits.writeRawChar(std::uint8_t(value));
}

void QvDwgFileStream::writeUInt8(std::uint8_t value)
{
  m_bits.writeRawChar(value);
}

void QvDwgFileStream::writeInt16(std::int16_t value)
{
  m_bits.writeBitShort(value);
}

void QvDwgFileStream::writeInt32(std::int32_t value)
{
  m_bits.writeBitLong(value);
}

void QvDwgFileStream::writeDouble(double value)
{
  m_bits.writeBitDouble(value);
}

void QvDwgFileStream::writeRawDouble(double value)
{
  m_bits.writeRawDouble(value);
}

void QvDwgFileStream::writeHandle(const QvDbHandleValue& value)
{
  m_bits.writeHandleRef(0, value.value());
}

void QvDwgFileStream::writeSoftOwnerId(const QvDbObjectId& id)
{
  referenceBits().writeHandleRef(kDwgRefSoftOwner, id.handleOf().value());
}

void QvDwgFileStream::writeHardOwnerId(const QvDbObjectId& id)
{
  referenceBits().writeHandleRef(kDwgRefHardOwner, id.handleOf().value());
}

void QvDwgFileStream::writeSoftPointerId(const QvDbObjectId& id)
{
  referenceBits().writeHandleRef(kDwgRefSoftPointer, id.handleOf().value());
}

void QvDwgFileStream::writeHardPointerId(const QvDbObjectId& id)
{
  referenceBits().writeHandleRef(kDwgRefHardPointer, id.handleOf().value());
}

void QvDwgFileStream::writePoint2d(const QvGePoint2d& value)
{
  m_bits.writeRawPoint2d(value);
}

void QvDwgFileStream::writePoint3d(const QvGePoint3d& value)
{
  m_bits.writeBitPoint3d(value);
}

void QvDwgFileStream::writeVector2d(const QvGeVector2d& value)
{
  m_bits.writeRawPoint2d(QvGePoint2d(value.x, value.y));
}

void QvDwgFileStream::writeVector3d(const QvGeVector3d& value)
{
  m_bits.writeBitPoint3d(QvGePoint3d(value.x, value.y, value.z));
}

void QvDwgFileStream::writeScale3d(const QvGeScaleFactors& value)
{
  if (dwgVersion() < kDwgAC1500) {
    m_bits.writeBitPoint3d(QvGePoint3d(value.sx, value.sy, value.sz));
    return;
  }
  if (value.sx == 1.0 && value.sy == 1.0 && value.sz == 1.0) {
    m_bits.writeTwoBits(3);
  }
  else if (value.sx == 1.0) {
    m_bits.writeTwoBits(1);
    m_bits.writeDefaultedDouble(value.sy, 1.0);
    m_bits.writeDefaultedDouble(value.sz, 1.0);
  }
  else if (value.sy == value.sx && value.sz == value.sx) {
    m_bits.writeTwoBits(2);
    m_bits.writeRawDouble(value.sx);
  }
  else {
    m_bits.writeTwoBits(0);
    m_bits.writeRawDouble(value.sx);
    m_bits.writeDefaultedDouble(value.sy, value.sx);
    m_bits.writeDefaultedDouble(value.sz, value.sx);
  }
}

QvDwgStream* dwgStreamOf(QvDbDwgFiler* filer)
{
  auto* fileStream = dynamic_cast<QvDwgFileStream*>(filer);
  return fileStream ? &fileStream->bits() : nullptr;
}
