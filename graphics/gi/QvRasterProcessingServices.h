#pragma once
#include "runtime/QvRxModule.h"

// The module interface of the raster services, which read and convert raster images.
class QvRasterProcessingServices : public QvRxModule
{
  QV_DECLARE_MEMBERS(QvRasterProcessingServices);
};
