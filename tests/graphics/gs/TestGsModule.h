#pragma once
#include "graphics/gs/QvGsBaseVectorizeView.h"

// A graphics module for tests: it makes base devices and views of the class given.
template <class View> class TestGsModule : public QvGsBaseModule
{
public:
  void destroyModule() override {}
  void startModule() override {}
  void stopModule() override {}
  QvString loadName() const override { return QvString(u"TestGs"); }

  // The device factory gives a view instead, which is no device.
  bool makeForeignDevice = false;

protected:
  QvSmartPtr<QvRxObject> createDeviceObject() override
  {
    if (makeForeignDevice)
      return QvRxObjectImpl<View>::createObject();
    return QvRxObjectImpl<QvGsBaseVectorizeDevice>::createObject();
  }
  QvSmartPtr<QvRxObject> createViewObject() override { return QvRxObjectImpl<View>::createObject(); }
};
