#pragma once
#include "objects/indexes/QvDbIdBuffer.h"
#include "objects/indexes/QvDbIndex.h"
#include "runtime/QvString.h"

#include <vector>

// One layer of a layer index: its name, a count filed with it, and the id buffer of the
// block's entities on that layer (owned by the index).
struct QvDbLayerIndexEntry
{
  QvString layerName;
  std::int32_t count = 0;
  QvDbObjectId idBufferId;
};

class QvDbLayerIndexImpl : public QvDbIndexImpl
{
public:
  QvArray<QvDbLayerIndexEntry> entries;
};

class QvDbLayerIndex;

// The walk of a layer index for a layer filter: the id buffers of the filter's layers,
// layer by layer in the filter's order, each in its stored order.
class QvDbLayerIndexIterator : public QvDbFilteredBlockIterator
{
public:
  QvDbLayerIndexIterator(const QvDbLayerIndex* index, std::vector<QvSmartPtr<QvDbIdBufferIterator>> buffers);

  void start() override;
  QvDbObjectId next() override;
  QvDbObjectId id() const override;
  bool seek(const QvDbObjectId& id) override;
  double hitRatio() const override { return 0.0; }
  bool acceptsId(const QvDbObjectId&) const override { return true; }

private:
  // From the current buffer on, the first that is not done, each started.
  void settle();

  QvSmartPtr<QvDbLayerIndex> m_index;
  std::vector<QvSmartPtr<QvDbIdBufferIterator>> m_buffers;
  std::size_t m_position = 0;
};

// The entities of a block by layer ("LAYER_INDEX"), kept as the file gives it.
class QvDbLayerIndex : public QvDbIndex
{
  QV_DECLARE_MEMBERS(QvDbLayerIndex);
  QV_DECLARE_DB_FACTORY(QvDbLayerIndex);

  // The id buffer of the first entry of the name, compared without case; null when none.
  QvDbObjectId idBufferIdOf(const QvString& layerName) const;
  // The walk for a layer filter (another filter throws QvError_NotThatKindOfClass); null
  // for a null filter, a stale index or a filter that names layers the drawing lacks.
  QvSmartPtr<QvDbFilteredBlockIterator> makeIterator(const QvDbFilter* filter) const override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbLayerIndexImpl* layerIndexImpl() const { return static_cast<QvDbLayerIndexImpl*>(objectImpl()); }

protected:
  explicit QvDbLayerIndex(QvDbObjectImpl* impl)
      : QvDbIndex(impl)
  {
  }
};
