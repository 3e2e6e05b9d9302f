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

  // The entity part, then the subclass marker "AcDbBlockEnd" when present.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbBlockEnd(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};
