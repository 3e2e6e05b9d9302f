#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"

// An object without data of its own that only holds a place in a dictionary, such as
// the "Normal" plot style name.
class QvDbPlaceHolder : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbPlaceHolder);
  QV_DECLARE_DB_FACTORY(QvDbPlaceHolder);

protected:
  explicit QvDbPlaceHolder(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
