#pragma once
#include "objects/indexes/QvDbIndex.h"
#include "database/core/QvResBuf.h"

#include <cstdint>
#include <vector>

class QvDbSpatialIndexImpl : public QvDbIndexImpl
{
public:
  double headerValues[6] = {};
  QvBinaryData data;
  QvArray<QvDbObjectId> ids;
  // The rest of the DWG record after the ids, as raw bits.
  std::vector<std::uint8_t> trailingBytes;
  std::uint64_t trailingBitCount = 0;
};

// The index that answers spatial filters ("SPATIAL_INDEX"). The system keeps none: once
// a drawing file's index is read whole, it leaves its owner dictionary and is erased.
class QvDbSpatialIndex : public QvDbIndex
{
  QV_DECLARE_MEMBERS(QvDbSpatialIndex);
  QV_DECLARE_DB_FACTORY(QvDbSpatialIndex);

  // No walk: null for every filter.
  QvSmartPtr<QvDbFilteredBlockIterator> makeIterator(const QvDbFilter* filter) const override { return nullptr; }

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbSpatialIndexImpl* spatialImpl() const { return static_cast<QvDbSpatialIndexImpl*>(objectImpl()); }

protected:
  explicit QvDbSpatialIndex(QvDbObjectImpl* impl)
      : QvDbIndex(impl)
  {
  }
};
