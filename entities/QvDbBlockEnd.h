#pragma once
#include "database/core/QvDbEntity.h"

class QvDbBlockEndImpl : public QvDbEntityImpl
{
};

// Closes a block's entity list in files; its block record owns it.
class QvDbBlockEnd : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbBlockEnd);
  QV_DECLARE_DB_FACTORY(QvDbBlockEnd);

  // The entity part, then the subclass marker "AcDbBlockEnd".
  QV_DECLARE_ENTITY_FIELDS_FILING()

protected:
  explicit QvDbBlockEnd(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};
