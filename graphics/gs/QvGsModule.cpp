#include "graphics/gs/QvGsModule.h"

#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsDevice.h"
#include "graphics/gs/QvGsModuleObject.h"
#include "runtime/QvError.h"

#include <algorithm>

QV_DEFINE_RTTI_MEMBERS(QvGsModule, QvRxModule, u"QvGsModule")
QV_DEFINE_RTTI_MEMBERS(QvGsBaseModule, QvGsModule, u"QvGsBaseModule")

void QvGsBaseModule::startModule()
{
  gsModuleInstance();
}

void QvGsBaseModule::stopModule()
{
  releaseGsModule();
}

QvSmartPtr<QvGsDevice> QvGsBaseModule::adoptDevice(const QvSmartPtr<QvRxObject>& object)
{
  auto* device = dynamic_cast<QvGsBaseVectorizeDevice*>(object.get());
  if (!device)
    throw QvError_NotThatKindOfClass(object ? object->classOf() : nullptr, QvGsDevice::classDescriptor());
  device->setModule(this);
  return QvSmartPtr<QvGsDevice>(static_cast<QvGsDevice*>(device));
}

QvSmartPtr<QvGsDevice> QvGsBaseModule::newDevice()
{
  return adoptDevice(createDeviceObject());
}

QvSmartPtr<QvGsDevice> QvGsBaseModule::newBitmapDevice()
{
  const QvSmartPtr<QvRxObject> object = createBitmapDeviceObject();
  return object ? adoptDevice(object) : nullptr;
}

void QvGsBaseModule::addReactor(GsModuleReactor* reactor)
{
  if (std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
    m_reactors.push_back(reactor);
}

void QvGsBaseModule::removeReactor(GsModuleReactor* reactor)
{
  const auto found = std::find(m_reactors.begin(), m_reactors.end(), reactor);
  if (found != m_reactors.end())
    m_reactors.erase(found);
}

QvSmartPtr<QvGsBaseVectorizeView> QvGsBaseModule::createView()
{
  const QvSmartPtr<QvRxObject> object = createViewObject();
  auto* view = dynamic_cast<QvGsBaseVectorizeView*>(object.get());
  if (!view)
    throw QvError_NotThatKindOfClass(object ? object->classOf() : nullptr, QvGsView::classDescriptor());
  QvSmartPtr<QvGsBaseVectorizeView> result(view);
  view->setModule(this);
  // A snapshot, so that reactors added or removed by a notice do not disturb the walk;
  // a reactor removed before its turn is not told.
  const std::vector<GsModuleReactor*> snapshot = m_reactors;
  for (GsModuleReactor* reactor : snapshot)
    if (std::find(m_reactors.begin(), m_reactors.end(), reactor) != m_reactors.end())
      reactor->viewCreated(view);
  return result;
}
