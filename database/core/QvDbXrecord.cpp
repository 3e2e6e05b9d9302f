#include "database/core/QvDbXrecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvValueTypeTable.h"
#include "database/drawing/QvDbDatabase.h"

#include <cstring>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbXrecord, QvDbObject, 79)
QV_DEFINE_DB_FACTORY(QvDbXrecord, QvDbXrecordImpl)

namespace {

constexpr std::uint8_t kTranslateReferencesBit = 0x80;
constexpr int kMergeStyleCode = 280;
constexpr int kNoRestype = 5000;
// Strings this long or longer are reported when written to DXF.
constexpr int kLongStringLength = 2048;

}

// ---- Items ----

int QvDbXrecordIteratorImpl::curRestype() const
{
  if (std::uint64_t(position()) + 2 > bytes()->length())
    throw QvError_InvalidIndex();
  const std::uint8_t* at = bytes()->begin() + position();
  return at[0] | at[1] << 8;
}

void QvDbXrecordIteratorImpl::setCurRestype(int code)
{
  if (std::uint64_t(position()) + 2 > bytes()->length())
    throw QvError_InvalidIndex();
  std::uint8_t* at = bytes()->writableData() + position();
  at[0] = std::uint8_t(code);
  at[1] = std::uint8_t(code >> 8);
}

int QvDbXrecordIteratorImpl::packedType(int code) const
{
  return code < 0 || code > 0xFFFF ? kDxfNoValue : groupCodeValueType(code);
}

bool QvDbXrecordIteratorImpl::isStringType(int, int type) const
{
  return isTextValueType(type);
}

QvDbXrecordIterator::QvDbXrecordIterator(bool classicLayout, QvBinaryData* bytes, QvDbDatabase* database)
    : m_impl(classicLayout ? std::make_unique<QvDbXrecordIteratorImpl>(bytes, database)
                           : std::make_unique<QvDbXrecordR21IteratorImpl>(bytes, database))
{
}

void QvDbXrecordIterator::toEnd()
{
  m_impl->setRange(m_impl->bytes()->length(), UINT32_MAX);
}

QvSmartPtr<QvResBuf> QvDbXrecordIterator::getCurResbuf() const
{
  const int code = m_impl->curRestype();
  QvSmartPtr<QvResBuf> buffer = QvResBuf::newResBuf(code);
  if (const auto unpack = valueTypeRow(m_impl->packedType(code)).unpack)
    unpack(*m_impl, buffer.get());
  return buffer;
}

void QvDbXrecordIterator::appendResbuf(const QvResBuf* buffer)
{
  const int code = buffer->restype();
  if (const auto pack = valueTypeRow(m_impl->packedType(code)).pack)
    pack(*m_impl, code, buffer);
  m_impl->next();
}

// ---- The xrecord ----

QvDbDatabase* QvDbXrecord::databaseOr(QvDbDatabase* database) const
{
  return database ? database : objectImpl()->database();
}

QvDbXrecordIterator QvDbXrecord::newDataIterator(QvDbDatabase* database) const
{
  requireReadAccess();
  QvDbXrecordImpl* d = xrecordImpl();
  return QvDbXrecordIterator(d->classicLayout, &d->data, databaseOr(database));
}

QvSmartPtr<QvResBuf> QvDbXrecord::dataChain(QvDbDatabase* database, int* result) const
{
  QvDbXrecordIterator items = newDataIterator(database);
  QvResBufChainBuilder chain;
  try {
    for (; !items.atEnd(); items.next())
      chain.append(items.getCurResbuf());
  }
  catch (const QvError& error) {
    if (!result)
      throw;
    *result = error.resultCode();
    return nullptr;
  }
  if (result)
    *result = eOk;
  return chain.head();
}

void QvDbXrecord::setDataChain(const QvResBuf* chain, QvDbDatabase* database)
{
  requireWriteAccess();
  xrecordImpl()->data.clear();
  appendData(chain, database);
}

void QvDbXrecord::appendData(const QvResBuf* chain, QvDbDatabase* database)
{
  requireWriteAccess();
  QvDbXrecordImpl* d = xrecordImpl();
  // The room the chain takes, reserved once.
  std::uint64_t size = d->data.length();
  for (const QvResBuf* item = chain; item; item = item->nextInChain()) {
    size += 2;
    const int type = groupCodeValueType(item->restype());
    if (isTextValueType(type)) {
      const QvString text = item->getString();
      size += d->classicLayout ? std::uint64_t(text.narrowLength()) + 3 : 2 * std::uint64_t(text.length()) + 2;
    }
    else if (type == kDxfBinaryChunk) {
      size += item->getBinary().length() + 1;
    }
    else if (valueTypeRow(type).pack) {
      size += valueTypeRow(type).packedSize;
    }
  }
  if (size <= UINT32_MAX)
    d->data.reserve(std::uint32_t(size));
  QvDbXrecordIterator items(d->classicLayout, &d->data, databaseOr(database));
  items.toEnd();
  for (const QvResBuf* item = chain; item; item = item->nextInChain())
    if (item->restype() != kNoRestype)
      items.appendResbuf(item);
}

bool QvDbXrecord::translatesReferences() const
{
  requireReadAccess();
  return (xrecordImpl()->cloningFlags & kTranslateReferencesBit) != 0;
}

int QvDbXrecord::cloningMergeStyle() const
{
  requireReadAccess();
  return xrecordImpl()->cloningFlags & QvDbXrecordImpl::kMergeStyleBits;
}

void QvDbXrecord::setCloningMergeStyle(int style)
{
  requireWriteAccess();
  if (style < 0 || style > QvDbXrecordImpl::kMergeStyleBits)
    throw QvError(eInvalidInput);
  storeMergeStyle(style);
}

bool QvDbXrecord::isClassicLayout() const
{
  requireReadAccess();
  return xrecordImpl()->classicLayout;
}

// A style read from a file is checked before it is narrowed into the flags' four bits:
// one that does not fit is kept as the largest they hold, an invalid style that the
// audit reports, rather than as whatever its low bits happen to say.
void QvDbXrecord::storeMergeStyle(std::int32_t style)
{
  QvDbXrecordImpl* d = xrecordImpl();
  if (style < 0 || style > QvDbXrecordImpl::kMergeStyleBits)
    style = QvDbXrecordImpl::kMergeStyleBits;
  d->cloningFlags = std::uint8_t((d->cloningFlags & kTranslateReferencesBit) | style);
}

// ---- DWG form ----

int QvDbXrecord::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  QvDbXrecordImpl* d = xrecordImpl();
  if (filer->filerKind() >= kIdXlateFiler && (d->cloningFlags & kTranslateReferencesBit)) {
    QvResBufChainBuilder chain;
    for (;;) {
      // A filer that holds no data (its position never moves) gives no end marker.
      const std::int64_t before = filer->tellBits();
      QvSmartPtr<QvResBuf> item = readResBufFromDwg(filer);
      if (item->restype() == kEndOfResBufs || filer->tellBits() == before)
        break;
      chain.append(item);
    }
    setDataChain(chain.head().get(), filer->database());
  }
  else {
    d->classicLayout = filer->dwgVersion() < kDwgAC701a;
    filer->readBinary(d->data, filer->readInt32());
  }
  if (filer->dwgVersion() < kDwgAC1500)
    storeMergeStyle(QvDbXrecordImpl::kDefaultMergeStyle);
  else
    storeMergeStyle(filer->readInt16());
  return eOk;
}

void QvDbXrecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbXrecordImpl* d = xrecordImpl();
  if (filer->filerKind() >= kIdXlateFiler && (d->cloningFlags & kTranslateReferencesBit)) {
    const QvSmartPtr<QvResBuf> chain = dataChain(filer->database());
    for (const QvResBuf* item = chain.get(); item; item = item->nextInChain())
      writeResBufToDwg(item, filer);
    writeResBufToDwg(QvResBuf::newResBuf(kEndOfResBufs).get(), filer);
  }
  else {
    const bool fileClassic = filer->dwgVersion() < kDwgAC701a;
    if (d->classicLayout == fileClassic) {
      filer->writeInt32(std::int32_t(d->data.length()));
      filer->writeBytes(d->data.dataOrNull(), d->data.length());
    }
    else {
      // The file's layout goes out; the xrecord keeps its own.
      QvBinaryData source = d->data;
      QvBinaryData converted;
      QvDbXrecordIterator reader(d->classicLayout, &source, d->database());
      QvDbXrecordIterator writer(fileClassic, &converted, d->database());
      for (; !reader.atEnd(); reader.next())
        writer.appendResbuf(reader.getCurResbuf().get());
      filer->writeInt32(std::int32_t(converted.length()));
      filer->writeBytes(converted.dataOrNull(), converted.length());
    }
  }
  if (filer->dwgVersion() > kDwgR14)
    filer->writeInt16(std::int16_t(d->cloningFlags & QvDbXrecordImpl::kMergeStyleBits));
}

// ---- DXF form ----

int QvDbXrecord::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(u"AcDbXrecord"))
    return eOk;
  QvDbXrecordImpl* d = xrecordImpl();
  if (filer->dwgVersion() > kDwgR14) {
    if (filer->nextCode() == kMergeStyleCode) {
      storeMergeStyle(filer->readInt8());
    }
    else {
      storeMergeStyle(QvDbXrecordImpl::kDefaultMergeStyle);
      filer->pushBackItem();
    }
  }
  d->data.clear();
  d->classicLayout = false;
  QvDbXrecordIterator items(false, &d->data, d->database());
  while (!filer->atFieldsEnd()) {
    const QvSmartPtr<QvResBuf> item = filer->readItem();
    // A group the packed data cannot hold is dropped rather than failing the object.
    if (!valueTypeOfCode(item->restype()).pack)
      warnHostForCode(d->database(), eInvalidGroupCode, d->objectId());
    else
      items.appendResbuf(item.get());
  }
  return eOk;
}

void QvDbXrecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  const QvDbXrecordImpl* d = xrecordImpl();
  filer->writeSubclassMarker(u"AcDbXrecord");
  const int mergeStyle = d->cloningFlags & QvDbXrecordImpl::kMergeStyleBits;
  if (filer->dwgVersion() > kDwgR14 && mergeStyle != 0)
    filer->writeInt8(kMergeStyleCode, std::int8_t(mergeStyle));
  QvDbDatabase* fileDatabase = filer->database();
  for (QvDbXrecordIterator items = newDataIterator(); !items.atEnd(); items.next()) {
    const QvSmartPtr<QvResBuf> item = items.getCurResbuf();
    const int type = groupCodeValueType(item->restype());
    if (type == kDxfString && item->getString().length() >= kLongStringLength)
      warnHostForCode(d->database(), eStringTooLong, d->objectId());
    if ((type == kDxfSoftOwner || type == kDxfHardOwner) &&
        (!fileDatabase || item->getObjectId(fileDatabase).isNullId()))
      continue;
    filer->writeItem(item.get());
  }
}
