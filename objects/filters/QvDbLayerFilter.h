#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "objects/filters/QvDbFilter.h"
#include "runtime/QvArray.h"
#include "runtime/QvString.h"

class QvDbLayerFilterImpl : public QvDbObjectImpl
{
public:
  // In order; a name given twice is kept twice.
  QvArray<QvString> layerNames;
};

// Restricts a block reference to the entities of its block on the named layers
// ("LAYER_FILTER"); a layer index of the block answers it.
class QvDbLayerFilter : public QvDbFilter
{
  QV_DECLARE_MEMBERS(QvDbLayerFilter);
  QV_DECLARE_DB_FACTORY(QvDbLayerFilter);

  std::int32_t layerCount() const;
  // eInvalidIndex beyond the count.
  QvString layerAt(std::uint32_t index) const;
  void addLayer(const QvString& name);
  // Whether the database (the filter's own when null; false without one) has every
  // named layer; a filter without names is valid.
  virtual bool isValid(const QvDbDatabase* database) const;
  QvRxClass* indexClass() const override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbLayerFilterImpl* layerFilterImpl() const { return static_cast<QvDbLayerFilterImpl*>(objectImpl()); }

protected:
  explicit QvDbLayerFilter(QvDbObjectImpl* impl)
      : QvDbFilter(impl)
  {
  }
};
