#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbObject.h"
#include "database/classes/QvObjectWithImpl.h"

// The least form of the colour object: a named colour kept in the dictionary
// "ACAD_COLOR" under its names text, that entities refer to.
struct QvDbColorImpl : QvDbObjectImpl
{
  QvCmColor color;
};

class QvDbColor : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbColor);
  QV_DECLARE_DB_FACTORY(QvDbColor);

  QvCmColor color() const;
  void setColor(const QvCmColor& color);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;

protected:
  explicit QvDbColor(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbColorImpl* colorImpl() const { return static_cast<QvDbColorImpl*>(objectImpl()); }
};
