#pragma once
#include "runtime/QvRxModule.h"

#include <vector>

class QvGsBaseVectorizeView;
class QvGsDevice;

// A module that makes graphics devices.
class QvGsModule : public QvRxModule
{
  QV_DECLARE_MEMBERS(QvGsModule);
};

// Told about every view a module makes.
class GsModuleReactor
{
public:
  virtual ~GsModuleReactor() = default;
  virtual void viewCreated(QvGsBaseVectorizeView* view) = 0;
};

// The module every graphics module derives from: concrete modules supply the device and
// view objects; the base ties each to the module and tells its reactors of new views.
class QvGsBaseModule : public QvGsModule
{
  QV_DECLARE_MEMBERS(QvGsBaseModule);

  // Start and stop of every concrete module run these first: the first start obtains
  // the graphics system module "QV_Gs", every start holds it once more and every stop
  // lets go of it once; the last stop unloads it. A stop without a start throws
  // eNotInitializedYet.
  void startModule() override;
  void stopModule() override;

  // A screen device; a factory object that is not a device throws eNotThatKindOfClass.
  QvSmartPtr<QvGsDevice> newDevice();
  // An off-screen device, or null when the module has none.
  QvSmartPtr<QvGsDevice> newBitmapDevice();
  // Reactors are not counted; the caller keeps them alive while registered.
  void addReactor(GsModuleReactor* reactor);
  void removeReactor(GsModuleReactor* reactor);
  // A new view of this module; the reactors are told, a reactor removed by an earlier
  // one's notice being skipped.
  QvSmartPtr<QvGsBaseVectorizeView> createView();

protected:
  virtual QvSmartPtr<QvRxObject> createDeviceObject() = 0;
  virtual QvSmartPtr<QvRxObject> createViewObject() = 0;
  virtual QvSmartPtr<QvRxObject> createBitmapDeviceObject() { return nullptr; }
  virtual QvSmartPtr<QvRxObject> createBitmapViewObject() { return createViewObject(); }

private:
  QvSmartPtr<QvGsDevice> adoptDevice(const QvSmartPtr<QvRxObject>& object);

  std::vector<GsModuleReactor*> m_reactors;
};
