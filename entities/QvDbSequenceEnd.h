#pragma once
#include "database/core/QvDbEntity.h"

class QvDbSequenceEndImpl : public QvDbEntityImpl
{
};

// Closes the vertex list of an old-style polyline or mesh, or the attribute list of an
// insert, in files; its owner keeps it. No data and no geometry of its own.
class QvDbSequenceEnd : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbSequenceEnd);
  QV_DECLARE_DB_FACTORY(QvDbSequenceEnd);

protected:
  explicit QvDbSequenceEnd(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};
