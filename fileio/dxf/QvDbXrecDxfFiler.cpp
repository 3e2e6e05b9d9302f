#include "fileio/dxf/QvDbXrecDxfFiler.h"

QvDbXrecDxfFiler::QvDbXrecDxfFiler(QvDbXrecord* xrecord, QvDbDatabase* database)
    : m_xrecord(xrecord), m_items(xrecord->newDataIterator()), m_database(database)
{
}

int QvDbXrecDxfFiler::dwgVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = 0;
  return kDwgR2004;
}

bool QvDbXrecDxfFiler::atFieldsEnd()
{
  return !m_pending && m_items.atEnd();
}

std::int32_t QvDbXrecDxfFiler::nextCode()
{
  if (m_pending) {
    m_pending = false;
    return m_current->restype();
  }
  if (m_items.atEnd())
    throw QvError(eEndOfFile);
  m_current = m_items.getCurResbuf();
  m_items.next();
  return m_current->restype();
}

void QvDbXrecDxfFiler::pushBackItem()
{
  if (m_pending || !m_current)
    throw QvError(eNotApplicable);
  m_pending = true;
}

const QvResBuf* QvDbXrecDxfFiler::current() const
{
  if (!m_current)
    throw QvError(eEndOfFile);
  return m_current.get();
}

QvGePoint2d QvDbXrecDxfFiler::readPoint2d()
{
  const QvGePoint3d& point = current()->getPoint();
  return QvGePoint2d(point.x, point.y);
}

QvGeVector2d QvDbXrecDxfFiler::readVector2d()
{
  const QvGePoint3d& point = current()->getPoint();
  return QvGeVector2d(point.x, point.y);
}

QvGeVector3d QvDbXrecDxfFiler::readVector3d()
{
  const QvGePoint3d& point = current()->getPoint();
  return QvGeVector3d(point.x, point.y, point.z);
}

QvGeScaleFactors QvDbXrecDxfFiler::readScale3d()
{
  const QvGePoint3d& point = current()->getPoint();
  return QvGeScaleFactors(point.x, point.y, point.z);
}

// ---- Writing: each group one item appended to the xrecord ----

void QvDbXrecDxfFiler::append(const QvSmartPtr<QvResBuf>& item)
{
  m_xrecord->appendData(item.get());
}

void QvDbXrecDxfFiler::writeString(int code, const QvString& value)
{
  append(newResBufString(code, value));
}

void QvDbXrecDxfFiler::writeBool(int code, bool value)
{
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
  item->setBool(value);
  append(item);
}

void QvDbXrecDxfFiler::writeInt8(int code, std::int8_t value)
{
  append(newResBufInt8(code, value));
}

void QvDbXrecDxfFiler::writeInt16(int code, std::int16_t value)
{
  append(newResBufInt16(code, value));
}

void QvDbXrecDxfFiler::writeInt32(int code, std::int32_t value)
{
  append(newResBufInt32(code, value));
}

void QvDbXrecDxfFiler::writeHandle(int code, const QvDbHandleValue& value)
{
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
  item->setHandle(value);
  append(item);
}

void QvDbXrecDxfFiler::writeObjectId(int code, const QvDbObjectId& id)
{
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
  item->setObjectId(id);
  append(item);
}

void QvDbXrecDxfFiler::writeDouble(int code, double value, int)
{
  append(newResBufDouble(code, value));
}

void QvDbXrecDxfFiler::writePoint2d(int code, const QvGePoint2d& value, int)
{
  append(newResBufPoint(code, QvGePoint3d(value.x, value.y, 0.0)));
}

void QvDbXrecDxfFiler::writePoint3d(int code, const QvGePoint3d& value, int)
{
  append(newResBufPoint(code, value));
}

void QvDbXrecDxfFiler::writeVector2d(int code, const QvGeVector2d& value, int)
{
  append(newResBufPoint(code, QvGePoint3d(value.x, value.y, 0.0)));
}

void QvDbXrecDxfFiler::writeVector3d(int code, const QvGeVector3d& value, int)
{
  append(newResBufPoint(code, QvGePoint3d(value.x, value.y, value.z)));
}

void QvDbXrecDxfFiler::writeScale3d(int code, const QvGeScaleFactors& value, int)
{
  append(newResBufPoint(code, QvGePoint3d(value.sx, value.sy, value.sz)));
}

void QvDbXrecDxfFiler::writeBinaryChunk(int code, const std::uint8_t* data, std::uint32_t length)
{
  QvBinaryData bytes;
  bytes.setLength(length);
  if (length)
    std::copy(data, data + length, bytes.writableData());
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(code);
  item->setBinary(bytes);
  append(item);
}
