#include "objects/indexes/QvDbIdBuffer.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbLoadChecks.h"

#include <algorithm>

QV_DEFINE_MEMBERS_WITH(QvDbIdBuffer, QvDbObject, u"AcDbIdBuffer", &QvDbIdBuffer::createInstance,
                       (QvClassFilingData{20, 0, 0x8000, u"IDBUFFER", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbIdBuffer, QvDbIdBufferImpl)

namespace {

constexpr const char16_t* kIdBufferMarker = u"AcDbIdBuffer";
constexpr std::uint32_t kReserveStep = 65535;
// A reference in a DWG handle stream takes at least a byte.
constexpr std::uint32_t kReferenceBits = 8;

} // namespace

void readIdList(QvDbDwgFiler* filer, QvArray<QvDbObjectId>& ids, QvDbObjectId (QvDbDwgFiler::*read)())
{
  const std::int32_t count = filer->readInt32();
  ids.clear();
  if (filer->filerKind() != kFileFiler) {
    if (count < 0)
      throw QvError(eInvalidInput);
    for (std::int32_t i = 0; i < count; ++i)
      ids.append((filer->*read)());
    return;
  }
  checkedDwgCount(filer, count, 0);
  for (std::int32_t i = 0; i < count; ++i) {
    if (std::uint32_t(i) == ids.capacity())
      ids.reserve(std::min(std::uint32_t(count), ids.capacity() + kReserveStep));
    const QvDbObjectId id = (filer->*read)();
    if (!id.isNullId())
      ids.append(id);
  }
}

void writeIdList(QvDbDwgFiler* filer, const QvArray<QvDbObjectId>& ids,
                 void (QvDbDwgFiler::*write)(const QvDbObjectId&))
{
  if (filer->filerKind() != kFileFiler) {
    filer->writeInt32(std::int32_t(ids.length()));
    for (const QvDbObjectId& id : ids)
      (filer->*write)(id);
    return;
  }
  std::int32_t written = 0;
  for (const QvDbObjectId& id : ids) {
    if (id.isNullId() || id.wasErased())
      continue;
    (filer->*write)(id);
    ++written;
  }
  filer->writeInt32(written);
}

// ---- The iterator ----

QvDbIdBufferIterator::QvDbIdBufferIterator(const QvDbIdBuffer* buffer)
    : m_buffer(const_cast<QvDbIdBuffer*>(buffer))
{
}

bool QvDbIdBufferIterator::done() const
{
  return !m_buffer || m_position >= m_buffer->bufferImpl()->ids.length();
}

QvDbObjectId QvDbIdBufferIterator::objectId() const
{
  if (done())
    throw QvError_InvalidIndex();
  return m_buffer->bufferImpl()->ids[m_position];
}

bool QvDbIdBufferIterator::seek(const QvDbObjectId& id)
{
  for (start(); !done(); step()) {
    if (objectId() == id)
      return true;
  }
  return false;
}

void QvDbIdBufferIterator::removeCurrent()
{
  m_buffer->requireWriteAccess();
  if (done())
    throw QvError_InvalidIndex();
  m_buffer->bufferImpl()->ids.removeAt(m_position);
}

// ---- The buffer ----

QvSmartPtr<QvDbIdBufferIterator> QvDbIdBuffer::makeIterator() const
{
  requireReadAccess();
  return QvSmartPtr<QvDbIdBufferIterator>::attachRaw(new QvRxObjectImpl<QvDbIdBufferIterator>(this));
}

std::int32_t QvDbIdBuffer::idCount() const
{
  requireReadAccess();
  return std::int32_t(bufferImpl()->ids.length());
}

int QvDbIdBuffer::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  bufferImpl()->leadingByte = filer->readUInt8();
  readIdList(filer, bufferImpl()->ids, &QvDbDwgFiler::readSoftPointerId);
  return eOk;
}

void QvDbIdBuffer::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  filer->writeUInt8(bufferImpl()->leadingByte);
  writeIdList(filer, bufferImpl()->ids, &QvDbDwgFiler::writeSoftPointerId);
}

int QvDbIdBuffer::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kIdBufferMarker))
    return eOk;
  while (!filer->atFieldsEnd()) {
    if (filer->nextCode() == 330)
      bufferImpl()->ids.append(filer->readObjectId());
  }
  return eOk;
}

void QvDbIdBuffer::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(kIdBufferMarker);
  for (const QvDbObjectId& id : bufferImpl()->ids)
    filer->writeObjectId(330, id);
}
