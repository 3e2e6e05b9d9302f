#include "objects/aux/QvHatchXDataFiler.h"

#include "database/core/QvXDataBlock.h"

// Registered for its name and place under the DWG filer; made only on the stack.
QV_DEFINE_RTTI_MEMBERS(QvHatchXDataFiler, QvDbDwgFiler, u"HatchXDataFiler")

QvHatchXDataFiler::QvHatchXDataFiler(QvResBuf* current)
    : m_current(current)
{
  if (!current)
    throw QvError(eNullObjectPointer);
}

std::uint64_t QvHatchXDataFiler::itemsLeft() const
{
  std::uint64_t count = 0;
  for (const QvResBuf* item = m_current ? m_current->nextInChain() : nullptr; item; item = item->nextInChain())
    ++count;
  return count;
}

int QvHatchXDataFiler::dwgVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = 1;
  return kDwgR2007;
}

const QvResBuf& QvHatchXDataFiler::advance()
{
  if (!m_current)
    throw QvError_InvalidResBuf();
  m_current = m_current->next();
  if (!m_current)
    throw QvError_InvalidResBuf();
  return *m_current;
}

void QvHatchXDataFiler::append(QvSmartPtr<QvResBuf> item)
{
  if (!m_current)
    throw QvError_InvalidResBuf();
  m_current->setNext(item.get());
  m_current = std::move(item);
}

bool QvHatchXDataFiler::readBool()
{
  const QvResBuf& item = advance();
  return item.restype() != kXDataInt16Code || item.getInt16() != 0;
}

std::int16_t QvHatchXDataFiler::readInt16()
{
  const QvResBuf& item = advance();
  if (item.restype() == kXDataInt16Code)
    return item.getInt16();
  if (item.restype() == kXDataInt32Code)
    return std::int16_t(item.getInt32());
  return 0;
}

std::int32_t QvHatchXDataFiler::readInt32()
{
  const QvResBuf& item = advance();
  return item.restype() == kXDataInt32Code ? item.getInt32() : 0;
}

double QvHatchXDataFiler::readDouble()
{
  const QvResBuf& item = advance();
  return item.restype() == kXDataRealCode ? item.getDouble() : 0.0;
}

QvDbHandleValue QvHatchXDataFiler::readHandle()
{
  return advance().getHandle();
}

QvDbObjectId QvHatchXDataFiler::readId()
{
  advance();
  throw QvError(eNoDatabase);
}

QvGePoint2d QvHatchXDataFiler::readPoint2d()
{
  const double x = readDouble();
  return QvGePoint2d(x, readDouble());
}

QvGePoint3d QvHatchXDataFiler::readPoint3d()
{
  const double x = readDouble();
  const double y = readDouble();
  return QvGePoint3d(x, y, readDouble());
}

QvGeVector2d QvHatchXDataFiler::readVector2d()
{
  return readPoint2d() - QvGePoint2d::originPoint;
}

QvGeVector3d QvHatchXDataFiler::readVector3d()
{
  return readPoint3d() - QvGePoint3d::originPoint;
}

void QvHatchXDataFiler::writeInt16(std::int16_t value)
{
  append(newResBufInt16(kXDataInt16Code, value));
}

void QvHatchXDataFiler::writeInt32(std::int32_t value)
{
  append(newResBufInt32(kXDataInt32Code, value));
}

void QvHatchXDataFiler::writeDouble(double value)
{
  append(newResBufDouble(kXDataRealCode, value));
}

void QvHatchXDataFiler::writeHandle(const QvDbHandleValue& value)
{
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kXDataHandleCode);
  item->setHandle(value);
  append(std::move(item));
}

void QvHatchXDataFiler::writePoint2d(const QvGePoint2d& value)
{
  writeDouble(value.x);
  writeDouble(value.y);
}

void QvHatchXDataFiler::writePoint3d(const QvGePoint3d& value)
{
  writeDouble(value.x);
  writeDouble(value.y);
  writeDouble(value.z);
}

void QvHatchXDataFiler::writeVector2d(const QvGeVector2d& value)
{
  writePoint2d(QvGePoint2d::originPoint + value);
}

void QvHatchXDataFiler::writeVector3d(const QvGeVector3d& value)
{
  writePoint3d(QvGePoint3d::originPoint + value);
}
