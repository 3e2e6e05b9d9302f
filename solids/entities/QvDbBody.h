#pragma once
#include "solids/entities/QvDbModelerGeometryEntity.h"

// The BODY entity: an ACIS body that is neither a closed solid nor a planar region.
class QvDbBody : public QvDbModelerGeometryEntity
{
  QV_DECLARE_MEMBERS(QvDbBody);
  QV_DECLARE_DB_FACTORY(QvDbBody);

  // An R12 DXF file has no place for one: nothing follows its record name.
  void writeDxfR12Data(QvDbDxfFiler*) const override {}

protected:
  explicit QvDbBody(QvDbObjectImpl* impl)
      : QvDbModelerGeometryEntity(impl)
  {
  }
};
