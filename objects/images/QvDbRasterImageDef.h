#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGeVector2d.h"

#include <cstdint>

class QvDbRasterImageDefImpl : public QvDbObjectImpl
{
public:
  std::int32_t classVersion = 0;
  QvGeVector2d pixelDimensions{1.0, 1.0};
  QvString sourceFileName;
  bool loaded = true;
  std::uint8_t resolutionUnit = 0;
  QvGeVector2d pixelSize{1.0, 1.0};
};

// The definition of a raster image: the image file a drawing's images show, with the
// image's size in pixels, the size of one pixel in drawing units and its resolution
// unit, as the file keeps them. Loading the image itself is left to the raster services.
class QvDbRasterImageDef : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbRasterImageDef);
  QV_DECLARE_DB_FACTORY(QvDbRasterImageDef);

  QvString sourceFileName() const;
  // Makes the name the definition's image file.
  void setSourceFileName(const QvString& name);
  QvGeVector2d pixelDimensions() const;
  QvGeVector2d pixelSize() const;
  std::uint8_t resolutionUnit() const;
  bool isLoaded() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbRasterImageDefImpl* imageDefImpl() const { return static_cast<QvDbRasterImageDefImpl*>(objectImpl()); }

protected:
  explicit QvDbRasterImageDef(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
