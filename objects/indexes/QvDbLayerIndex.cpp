#include "objects/indexes/QvDbLayerIndex.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFiler.h"
#include "entities/QvDbLoadChecks.h"
#include "objects/filters/QvDbLayerFilter.h"

QV_DEFINE_MEMBERS_WITH(QvDbLayerIndex, QvDbIndex, u"AcDbLayerIndex", &QvDbLayerIndex::createInstance,
                       (QvClassFilingData{20, 0, 0x8000, u"LAYER_INDEX", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbLayerIndex, QvDbLayerIndexImpl)

namespace {

constexpr const char16_t* kSubclassMarker = u"AcDbLayerIndex";
// An entry takes at least its count, its name's length and a reference.
constexpr std::uint32_t kEntryBits = 4;

bool filesEntries(const QvDbDwgFiler* filer)
{
  return filer->filerKind() == kFileFiler || filer->filerKind() == kIdFiler;
}

} // namespace

// ---- The iterator ----

QvDbLayerIndexIterator::QvDbLayerIndexIterator(const QvDbLayerIndex* index,
                                               std::vector<QvSmartPtr<QvDbIdBufferIterator>> buffers)
    : m_index(const_cast<QvDbLayerIndex*>(index))
    , m_buffers(std::move(buffers))
{
  start();
}

void QvDbLayerIndexIterator::settle()
{
  while (m_position < m_buffers.size() && m_buffers[m_position]->done()) {
    if (++m_position < m_buffers.size())
      m_buffers[m_position]->start();
  }
}

void QvDbLayerIndexIterator::start()
{
  m_position = 0;
  if (!m_buffers.empty())
    m_buffers.front()->start();
  settle();
}

QvDbObjectId QvDbLayerIndexIterator::next()
{
  if (m_position >= m_buffers.size())
    return QvDbObjectId();
  m_buffers[m_position]->step();
  settle();
  return id();
}

QvDbObjectId QvDbLayerIndexIterator::id() const
{
  return m_position < m_buffers.size() ? m_buffers[m_position]->objectId() : QvDbObjectId();
}

bool QvDbLayerIndexIterator::seek(const QvDbObjectId& id)
{
  for (m_position = 0; m_position < m_buffers.size(); ++m_position) {
    if (m_buffers[m_position]->seek(id))
      return true;
  }
  return false;
}

// ---- The index ----

QvDbObjectId QvDbLayerIndex::idBufferIdOf(const QvString& layerName) const
{
  for (const QvDbLayerIndexEntry& entry : layerIndexImpl()->entries) {
    if (entry.layerName.compareNoCase(layerName) == 0)
      return entry.idBufferId;
  }
  return QvDbObjectId();
}

QvSmartPtr<QvDbFilteredBlockIterator> QvDbLayerIndex::makeIterator(const QvDbFilter* filter) const
{
  if (!filter)
    return nullptr;
  const QvDbLayerFilter* layerFilter = QvDbLayerFilter::cast(filter).get();
  if (!layerFilter)
    throw QvError_NotThatKindOfClass(filter->classOf(), QvDbLayerFilter::classDescriptor());
  if (!isUpToDate() || !layerFilter->isValid(owningDatabase()))
    return nullptr;
  std::vector<QvSmartPtr<QvDbIdBufferIterator>> buffers;
  for (std::int32_t i = 0; i < layerFilter->layerCount(); ++i) {
    const QvDbObjectId bufferId = idBufferIdOf(layerFilter->layerAt(std::uint32_t(i)));
    const QvSmartPtr<QvDbObject> object = bufferId.isNullId() ? nullptr : bufferId.fetchObject(kForRead);
    if (!object)
      continue;
    const QvSmartPtr<QvDbIdBuffer> buffer = QvDbIdBuffer::cast(object.get());
    if (!buffer)
      throw QvError_NotThatKindOfClass(object->classOf(), QvDbIdBuffer::classDescriptor());
    buffers.push_back(buffer->makeIterator());
  }
  return QvSmartPtr<QvDbFilteredBlockIterator>::attachRaw(
      new QvRxObjectImpl<QvDbLayerIndexIterator>(this, std::move(buffers)));
}

int QvDbLayerIndex::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbIndex::readDwgData(filer))
    return result;
  QvArray<QvDbLayerIndexEntry>& entries = layerIndexImpl()->entries;
  entries.clear();
  if (!filesEntries(filer))
    return eOk;
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kEntryBits);
  entries.setLength(std::uint32_t(count));
  for (std::uint32_t i = 0; i < entries.length(); ++i) {
    QvDbLayerIndexEntry& entry = entries.writableItem(i);
    entry.count = filer->readInt32();
    entry.layerName = filer->readString();
    entry.idBufferId = filer->readHardOwnerId();
  }
  return eOk;
}

void QvDbLayerIndex::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbIndex::writeDwgData(filer);
  if (!filesEntries(filer))
    return;
  const QvArray<QvDbLayerIndexEntry>& entries = layerIndexImpl()->entries;
  filer->writeInt32(std::int32_t(entries.length()));
  for (const QvDbLayerIndexEntry& entry : entries) {
    filer->writeInt32(entry.count);
    filer->writeString(entry.layerName);
    filer->writeHardOwnerId(entry.idBufferId);
  }
}

int QvDbLayerIndex::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbIndex::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kSubclassMarker))
    return eOk;
  // An entry missing a name or buffer takes that of the entry before it.
  QvDbLayerIndexEntry pending;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 8:
      pending.layerName = filer->readString();
      break;
    case 360:
      pending.idBufferId = filer->readObjectId();
      break;
    case 90:
      pending.count = filer->readInt32();
      layerIndexImpl()->entries.append(pending);
      break;
    default:
      break;
    }
  }
  return eOk;
}

void QvDbLayerIndex::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbIndex::writeDxfData(filer);
  filer->writeSubclassMarker(kSubclassMarker);
  for (const QvDbLayerIndexEntry& entry : layerIndexImpl()->entries) {
    filer->writeString(8, entry.layerName);
    filer->writeObjectId(360, entry.idBufferId);
    filer->writeInt32(90, entry.count);
  }
}
