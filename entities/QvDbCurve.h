#pragma once
#include "database/core/QvDbEntity.h"

// An entity that is a curve: the base of lines, arcs, circles, polylines and splines.
class QvDbCurve : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbCurve);

protected:
  explicit QvDbCurve(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};
