#pragma once
#include "graphics/gi/QvGiRasterImage.h"
#include "runtime/QvRxModule.h"
#include "runtime/QvStreamBuf.h"

// The interface of the raster services module "RxRasterServices", which reads raster
// images in the formats the system's image readers know (BMP, JPEG, PNG, GIF, TIFF and
// others). The database module registers the class.
class QvRxRasterServices : public QvRxModule
{
  QV_DECLARE_MEMBERS(QvRxRasterServices);

  // The image of the file at the path; null when no reader knows its format. An empty
  // path throws eNoFileName, a missing file QvError_FileNotFound, and a file whose
  // image data do not decode (cut short, damaged, too large) a QvError_FileException
  // with eFileInternalError.
  virtual QvSmartPtr<QvGiRasterImage> loadRasterImage(const QvString& path) const = 0;
  // The image of the stream's bytes from its position to its end, which the stream is
  // left at; null when no reader knows their format. Data that do not decode throw
  // eFileInternalError.
  virtual QvSmartPtr<QvGiRasterImage> loadRasterImage(QvStreamBuf* stream) const = 0;
};

// The module "RxRasterServices" through the dynamic linker: QvError_FileNotFound when
// no module has the name, QvError_NotThatKindOfClass when it is not raster services.
QvSmartPtr<QvRxRasterServices> obtainRasterServices();
