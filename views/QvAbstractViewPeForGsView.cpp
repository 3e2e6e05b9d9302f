#include "views/QvAbstractViewPeForGsView.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"

#include <cmath>

namespace {

// The graphics view the host is; eNotThatKindOfClass for any other object.
QvGsBaseVectorizeView* graphicsViewOf(const QvRxObject* view)
{
  auto* graphicsView = dynamic_cast<const QvGsBaseVectorizeView*>(view);
  if (!graphicsView) {
    if (!view)
      throw QvError(eNullObjectPointer);
    throw QvError_NotThatKindOfClass(view->classOf(), QvGsView::classDescriptor());
  }
  return const_cast<QvGsBaseVectorizeView*>(graphicsView);
}

}

QvGePoint2d QvAbstractViewPeForGsView::viewportMinCorner(const QvRxObject* view) const
{
  QvGePoint2d lowerLeft;
  QvGePoint2d upperRight;
  graphicsViewOf(view)->normalizedRect(lowerLeft, upperRight);
  return lowerLeft;
}

QvGePoint2d QvAbstractViewPeForGsView::viewportMaxCorner(const QvRxObject* view) const
{
  QvGePoint2d lowerLeft;
  QvGePoint2d upperRight;
  graphicsViewOf(view)->normalizedRect(lowerLeft, upperRight);
  return upperRight;
}

void QvAbstractViewPeForGsView::setViewportCorners(QvRxObject* view, const QvGePoint2d& minCorner,
                                                   const QvGePoint2d& maxCorner) const
{
  graphicsViewOf(view)->setNormalizedRect(minCorner, maxCorner);
}

QvGePoint3d QvAbstractViewPeForGsView::lookAtPoint(const QvRxObject* view) const
{
  return graphicsViewOf(view)->cameraTarget();
}

QvGeVector3d QvAbstractViewPeForGsView::eyeDirection(const QvRxObject* view) const
{
  const QvGsBaseVectorizeView* graphicsView = graphicsViewOf(view);
  return graphicsView->cameraPosition() - graphicsView->cameraTarget();
}

QvGeVector3d QvAbstractViewPeForGsView::upDirection(const QvRxObject* view) const
{
  return graphicsViewOf(view)->cameraUp();
}

double QvAbstractViewPeForGsView::fieldWidthOf(const QvRxObject* view) const
{
  return graphicsViewOf(view)->viewFieldWidth();
}

double QvAbstractViewPeForGsView::fieldHeightOf(const QvRxObject* view) const
{
  return graphicsViewOf(view)->viewFieldHeight();
}

bool QvAbstractViewPeForGsView::perspectiveOn(const QvRxObject* view) const
{
  return graphicsViewOf(view)->usesPerspective();
}

void QvAbstractViewPeForGsView::copyViewFrom(QvRxObject* view, const QvRxObject* source) const
{
  QvAbstractViewPE::copyViewFrom(view, source);
  const QvSmartPtr<QvAbstractViewPE> from = viewHostAs<QvAbstractViewPE>(source);
  if (from->frontClipEnabled(source) && from->frontClipAtEyeOn(source))
    setFrontClipDistanceOf(view, from->eyeDirection(source).norm());
}

void QvAbstractViewPeForGsView::setViewParameters(QvRxObject* view, const QvGePoint3d& lookAt,
                                                  const QvGeVector3d& direction, const QvGeVector3d& up,
                                                  double fieldWidth, double fieldHeight, bool perspective,
                                                  const QvGeVector2d&) const
{
  QvGsBaseVectorizeView* graphicsView = graphicsViewOf(view);
  const double length = direction.norm();
  const double distance = lookAt.distance(QvGePoint3d::originPoint);
  QvGeVector3d eye = direction;
  if (length == 0.0) {
    // No direction: the camera keeps its own, so that it never sits on its target.
    eye = graphicsView->cameraPosition() - graphicsView->cameraTarget();
    if (eye.isZeroLength())
      eye = QvGeVector3d::zAxisVector;
  }
  else if (distance > 1.0 && length / distance <= 1e-7) {
    eye *= distance / length;
  }
  if (fieldWidth == 0.0 && fieldHeight == 0.0) {
    // Nothing to fit: the view keeps its field rather than losing its scale.
    fieldWidth = graphicsView->viewFieldWidth();
    fieldHeight = graphicsView->viewFieldHeight();
    // A view that never had a field takes a unit one: the camera still holds.
    if (fieldWidth == 0.0 && fieldHeight == 0.0)
      fieldWidth = fieldHeight = 1.0;
  }
  graphicsView->setCamera(lookAt + eye, lookAt, up, fieldWidth, fieldHeight, perspective ? 1 : 0);
}

#define QV_GS_VIEW_SETTING(Type, Getter, Setter, HostGetter, HostSetter) \
  QV_VIEW_PROTOCOL_SETTING(QvAbstractViewPeForGsView, Type, Getter, Setter, graphicsViewOf, HostGetter, HostSetter)
QV_GS_VIEW_SETTING(double, lensLengthOf, setLensLengthOf, focalLength, setFocalLength)
QV_GS_VIEW_SETTING(bool, frontClipEnabled, setFrontClipEnabled, isFrontClipOn, setFrontClipOn)
QV_GS_VIEW_SETTING(bool, backClipEnabled, setBackClipEnabled, isBackClipOn, setBackClipOn)
QV_GS_VIEW_SETTING(double, frontClipDistanceOf, setFrontClipDistanceOf, frontClipDistance, setFrontClipDistance)
QV_GS_VIEW_SETTING(double, backClipDistanceOf, setBackClipDistanceOf, backClipDistance, setBackClipDistance)
#undef QV_GS_VIEW_SETTING

void QvAbstractViewPeForGsView::setShadingMode(QvRxObject* view, std::int32_t mode) const
{
  QvGsBaseVectorizeView* graphicsView = graphicsViewOf(view);
  if (mode >= 0 && mode <= 6)
    graphicsView->setRenderMode(mode);
}

std::int32_t QvAbstractViewPeForGsView::shadingMode(const QvRxObject* view) const
{
  const std::int32_t mode = graphicsViewOf(view)->renderMode();
  return mode >= 1 && mode <= 6 ? mode : 0;
}

void QvAbstractViewPeForGsView::setFrozenLayerIds(QvRxObject* view, const QvArray<QvDbObjectId>& ids) const
{
  QvGsBaseVectorizeView* graphicsView = graphicsViewOf(view);
  graphicsView->unhideAllLayersInView();
  for (const QvDbObjectId& id : ids)
    graphicsView->hideLayerInView(id);
}

void QvAbstractViewPeForGsView::ucsAxesOf(const QvRxObject*, QvGePoint3d& origin, QvGeVector3d& xAxis,
                                          QvGeVector3d& yAxis) const
{
  origin = QvGePoint3d::originPoint;
  xAxis = QvGeVector3d::xAxisVector;
  yAxis = QvGeVector3d::yAxisVector;
}

bool QvAbstractViewPeForGsView::computeViewExtents(const QvRxObject* view, QvGeExtents3d& extents) const
{
  return graphicsViewOf(view)->viewExtents(extents);
}

QvGeMatrix4x4 QvAbstractViewPeForGsView::worldToEyeTransform(const QvRxObject* view) const
{
  return graphicsViewOf(view)->worldToEyeMatrix();
}

bool graphicsViewExtentsOf(const QvRxObject* view, QvDbDatabase* database, bool paperSpace, QvGeExtents3d& extents)
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(database);
  QvStaticRxObject<QvGsBaseVectorizeView> graphicsView;
  graphicsView.initView(nullptr, nullptr);
  graphicsView.setDrawingContext(&context);
  const QvDbObjectId spaceId = paperSpace ? database->paperSpaceRecordId() : database->modelSpaceRecordId();
  const QvSmartPtr<QvGiDrawable> space(spaceId.openObjectOrThrow(kForRead));
  graphicsView.addDrawable(space.get(), nullptr);
  viewHostAs<QvAbstractViewPE>(&graphicsView)->copyViewFrom(&graphicsView, view);
  graphicsView.setDeviceRect(GsDeviceRect{0, 0, 1000, 1000});
  return graphicsView.viewExtents(extents);
}
