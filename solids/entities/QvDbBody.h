#pragma once
#include "solids/entities/QvDbModelerGeometryEntity.h"

// The BODY entity: an ACIS body that is neither a closed solid nor a planar region.
class QvDbBody : public QvDbModelerGeometryEntity
{
  QV_DECLARE_MEMBERS(QvDbBody);
  QV_DECLARE_DB_FACTORY(QvDbBody);

protected:
  explicit QvDbBody(QvDbObjectImpl* impl)
      : QvDbModelerGeometryEntity(impl)
  {
  }
};
