#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"

#include <cstdint>

class QvDbRasterImageDefReactorImpl : public QvDbObjectImpl
{
public:
  std::int32_t classVersion = 2;
};

// The link of one image to its definition: owned by the image and a persistent reactor
// of the definition, so that the definition knows the images that show it.
class QvDbRasterImageDefReactor : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbRasterImageDefReactor);
  QV_DECLARE_DB_FACTORY(QvDbRasterImageDefReactor);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbRasterImageDefReactorImpl* reactorImpl() const
  {
    return static_cast<QvDbRasterImageDefReactorImpl*>(objectImpl());
  }

protected:
  explicit QvDbRasterImageDefReactor(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
