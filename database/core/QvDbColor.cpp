#include "database/core/QvDbColor.h"

#include "database/core/QvDbDwgFiler.h"

QV_DEFINE_MEMBERS_WITH(QvDbColor, QvDbObject, u"AcDbColor", &QvDbColor::createInstance,
                       (QvClassFilingData{0, 0, 0, u"DBCOLOR", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbColor, QvDbColorImpl)

QvCmColor QvDbColor::color() const
{
  requireReadAccess();
  return colorImpl()->color;
}

void QvDbColor::setColor(const QvCmColor& color)
{
  requireWriteAccess();
  colorImpl()->color = color;
}

int QvDbColor::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  QvCmColor& color = colorImpl()->color;
  color.readDwgColor(filer);
  QvString colorName = filer->readString();
  QvString bookName = filer->readString();
  color.setNames(colorName, bookName);
  return eOk;
}

void QvDbColor::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvCmColor& color = colorImpl()->color;
  color.writeDwgColor(filer);
  filer->writeString(color.colorName());
  filer->writeString(color.bookName());
}
