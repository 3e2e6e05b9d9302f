#include "objects/images/QvDbRasterImageDef.h"

#include "database/core/QvDxfFieldIo.h"

QV_DEFINE_MEMBERS_WITH(QvDbRasterImageDef, QvDbObject, u"AcDbRasterImageDef", &QvDbRasterImageDef::createInstance,
                       (QvClassFilingData{21, 0, 0x8000, u"IMAGEDEF", u"ISM"}))
QV_DEFINE_DB_FACTORY(QvDbRasterImageDef, QvDbRasterImageDefImpl)

namespace {

// In DWG order; DXF takes the groups in any order.
struct ImageDefFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.int32(d.classVersion, 90);
    io.vector2d(d.pixelDimensions, 10);
    io.string(d.sourceFileName, 1);
    io.boolean(d.loaded, 280);
    io.uint8(d.resolutionUnit, 281);
    io.vector2d(d.pixelSize, 11);
  }
};

}

QV_DWG_FIELDS_FILING(QvDbRasterImageDef, QvDbObject, imageDefImpl, ImageDefFields)

int QvDbRasterImageDef::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  readDxfSection<ImageDefFields>(filer, classDescriptor()->className(), *imageDefImpl());
  return eOk;
}

void QvDbRasterImageDef::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  writeDxfSection<ImageDefFields>(filer, classDescriptor()->className(), std::as_const(*imageDefImpl()));
}

QvString QvDbRasterImageDef::sourceFileName() const
{
  requireReadAccess();
  return imageDefImpl()->sourceFileName;
}

void QvDbRasterImageDef::setSourceFileName(const QvString& name)
{
  requireWriteAccess();
  imageDefImpl()->sourceFileName = name;
}

QvGeVector2d QvDbRasterImageDef::pixelDimensions() const
{
  requireReadAccess();
  return imageDefImpl()->pixelDimensions;
}

QvGeVector2d QvDbRasterImageDef::pixelSize() const
{
  requireReadAccess();
  return imageDefImpl()->pixelSize;
}

std::uint8_t QvDbRasterImageDef::resolutionUnit() const
{
  requireReadAccess();
  return imageDefImpl()->resolutionUnit;
}

bool QvDbRasterImageDef::isLoaded() const
{
  requireReadAccess();
  return imageDefImpl()->loaded;
}
