#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"

// An object without data of its own that only holds a place in a dictionary, such as
// the "Normal" plot style name.
class QvDbPlaceHolder : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbPlaceHolder);
  QV_DECLARE_DB_FACTORY(QvDbPlaceHolder);

  // The object part; for R14 and older the marker "AcDbPlaceHolder" follows, and a
  // reader at that marker passes over whatever groups come after it.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbPlaceHolder(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
