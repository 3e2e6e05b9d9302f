#include "objects/indexes/QvDbSpatialIndex.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFiler.h"
#include "entities/QvDbLoadChecks.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "objects/indexes/QvDbIdBuffer.h"

QV_DEFINE_MEMBERS_WITH(QvDbSpatialIndex, QvDbIndex, u"AcDbSpatialIndex", &QvDbSpatialIndex::createInstance,
                       (QvClassFilingData{20, 0, 0, u"SPATIAL_INDEX", kStandardClassApplicationName}))
QV_DEFINE_DB_FACTORY(QvDbSpatialIndex, QvDbSpatialIndexImpl)

namespace {

constexpr const char16_t* kEndOfData = u"END ACDBSPATIALINDEX BINARY DATA";
constexpr int kHeaderValues = 6;

QvDwgStream& dwgBitsOf(QvDbDwgFiler* filer)
{
  QvDwgStream* bits = dwgStreamOf(filer);
  if (!bits)
    throw QvError_NotThatKindOfClass(filer->classOf(), QvDwgFileStream::classDescriptor());
  return *bits;
}

} // namespace

int QvDbSpatialIndex::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbIndex::readDwgData(filer))
    return result;
  QvDbSpatialIndexImpl* d = spatialImpl();
  for (double& value : d->headerValues)
    value = filer->readDouble();
  const std::int32_t size = checkedDwgCount(filer, filer->readInt32(), 8);
  d->data.setLength(std::uint32_t(size));
  if (size > 0)
    filer->readBytes(d->data.writableData(), std::uint32_t(size));
  readIdList(filer, d->ids, &QvDbDwgFiler::readSoftPointerId);
  if (filer->filerKind() != kFileFiler)
    return eOk;
  const QvDwgBitBuffer rest = dwgBitsOf(filer).readRemainingBits();
  d->trailingBytes = rest.bytes;
  d->trailingBitCount = rest.bitCount;
  leaveDrawing();
  return eWasErased;
}

void QvDbSpatialIndex::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbIndex::writeDwgData(filer);
  const QvDbSpatialIndexImpl* d = spatialImpl();
  for (const double value : d->headerValues)
    filer->writeDouble(value);
  filer->writeInt32(std::int32_t(d->data.length()));
  if (!d->data.isEmpty())
    filer->writeBytes(d->data.begin(), d->data.length());
  writeIdList(filer, d->ids, &QvDbDwgFiler::writeSoftPointerId);
  if (filer->filerKind() == kFileFiler)
    dwgBitsOf(filer).writeBits(QvDwgBitBuffer{d->trailingBytes, d->trailingBitCount});
}

int QvDbSpatialIndex::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbIndex::readDxfData(filer))
    return result;
  if (!filer->atSubclass(classDescriptor()->className()))
    return eOk;
  QvDbSpatialIndexImpl* d = spatialImpl();
  d->data.clear();
  // Each value by its code: the six header values, the ids and the bytes; their counts
  // size nothing.
  int header = 0;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 40:
      if (header >= kHeaderValues)
        return eBadDxfSequence;
      d->headerValues[header++] = filer->readDouble();
      break;
    case 90:
      break;
    case 330:
      d->ids.append(filer->readObjectId());
      break;
    case 310: {
      QvBinaryData chunk;
      filer->readBinaryChunk(chunk);
      for (const std::uint8_t byte : chunk)
        d->data.append(byte);
      break;
    }
    case 1:
      if (filer->readString() != kEndOfData)
        return eBadDxfSequence;
      break;
    default:
      return eBadDxfSequence;
    }
  }
  leaveDrawing();
  return eOk;
}

void QvDbSpatialIndex::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbIndex::writeDxfData(filer);
  const QvDbSpatialIndexImpl* d = spatialImpl();
  filer->writeSubclassMarker(classDescriptor()->className());
  for (const double value : d->headerValues)
    filer->writeDouble(40, value);
  filer->writeInt32(90, std::int32_t(d->ids.length()));
  for (const QvDbObjectId& id : d->ids)
    filer->writeObjectId(330, id);
  filer->writeInt32(90, std::int32_t(d->data.length()));
  filer->writeBinaryData(310, d->data);
  filer->writeString(1, kEndOfData);
}
