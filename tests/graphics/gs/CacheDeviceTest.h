#pragma once
#include "graphics/gs/TestGsModule.h"
#include "runtime/QvRuntimeFixture.h"

// A fixture holding a device of a test module whose views are of the class given, and
// one cache model of that device.
template <class View> class CacheDeviceTest : public RuntimeTest
{
protected:
  void openDevice(QvGiContext& context, QvGsOpenDrawableFn openFn, const GsDeviceRect& outputRect)
  {
    device = module.newDevice();
    base = dynamic_cast<QvGsBaseVectorizeDevice*>(device.get());
    base->setDrawingContext(&context);
    base->setOutputRect(outputRect);
    model = base->newModel();
    cache = dynamic_cast<QvGsBaseModel*>(model.get());
    cache->setOpenDrawableFn(openFn);
  }
  void TearDown() override
  {
    base = nullptr;
    device = nullptr;
    cache = nullptr;
    model = nullptr;
    RuntimeTest::TearDown();
  }

  QvStaticRxObject<TestGsModule<View>> module;
  QvSmartPtr<QvGsDevice> device;
  QvGsBaseVectorizeDevice* base = nullptr;
  QvSmartPtr<QvGsModel> model;
  QvGsBaseModel* cache = nullptr;
};
