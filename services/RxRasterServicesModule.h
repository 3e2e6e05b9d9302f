#pragma once
#include "services/QvRasterProcessingServices.h"

// The raster services module. It registers nothing yet: image reading comes with the
// host services' own work.
class RxRasterServicesModule : public QvRasterProcessingServices
{
public:
  void startModule() override {}
  void stopModule() override {}
};
