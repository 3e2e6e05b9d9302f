#include "GsViewProbe.h"

#include "graphics/gs/QvGsBaseVectorizeView.h"

#include <algorithm>

namespace {

QvGsBaseVectorizeView* graphicsView(const QvRxObject* view)
{
  return const_cast<QvGsBaseVectorizeView*>(dynamic_cast<const QvGsBaseVectorizeView*>(view));
}

}

QvSmartPtr<QvRxObject> makeGraphicsView()
{
  QvSmartPtr<QvGsBaseVectorizeView> view = QvRxObjectImpl<QvGsBaseVectorizeView>::createObject();
  view->setDeviceRect(GsDeviceRect{0, 0, 200, 100});
  view->setCamera(QvGePoint3d(0, 0, 1), QvGePoint3d(), QvGeVector3d(0, 1, 0), 20, 10, 0);
  return QvSmartPtr<QvRxObject>(view.get());
}

QvGePoint3d graphicsCameraPosition(const QvRxObject* view)
{
  return graphicsView(view)->cameraPosition();
}

bool layerFrozenInGraphicsView(const QvRxObject* view, const QvDbObjectId& layerId)
{
  const auto& frozen = *graphicsView(view)->frozenLayers();
  return std::find(frozen.begin(), frozen.end(), layerId) != frozen.end();
}

void setGraphicsRenderMode(QvRxObject* view, int mode)
{
  graphicsView(view)->setRenderMode(mode);
}
