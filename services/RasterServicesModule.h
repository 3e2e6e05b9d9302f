#pragma once
#include "graphics/gi/QvRxRasterServices.h"

// The raster services module: image files decode through the platform's image readers
// into images held in memory.
class RasterServicesModule : public QvRxRasterServices
{
public:
  void startModule() override {}
  void stopModule() override {}

  QvSmartPtr<QvGiRasterImage> loadRasterImage(const QvString& path) const override;
  QvSmartPtr<QvGiRasterImage> loadRasterImage(QvStreamBuf* stream) const override;
};
