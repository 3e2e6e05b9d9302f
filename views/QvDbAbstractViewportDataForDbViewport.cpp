#include "views/QvDbAbstractViewportDataForDbViewport.h"

#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbViewport.h"

namespace {

using Host = QvDbAbstractViewportDataForDbViewport;

constexpr double kShortDirection = 1e-10;

QvSmartPtr<QvDbViewport> viewportOf(const QvRxObject* view)
{
  return viewHostAs<QvDbViewport>(view);
}

QvDbDatabase* databaseOf(const QvDbViewport* viewport)
{
  return viewport->objectImpl()->database();
}

// The UCS a viewport shows: its own while it is saved with it (or the viewport belongs to
// no database), else the drawing's current one of the viewport's space.
QvShownUcs shownUcsOf(const QvDbViewport* viewport)
{
  const QvDbDatabase* database = databaseOf(viewport);
  if (!viewport->ucsSavedWithViewport() && database)
    return currentUcsOf(database, viewport->isOverallViewport());
  QvShownUcs ucs;
  ucs.name = viewport->namedUcsId();
  viewport->ucsAxes(ucs.origin, ucs.xAxis, ucs.yAxis);
  ucs.elevation = viewport->ucsElevation();
  return ucs;
}

}

QvGePoint2d Host::viewportMinCorner(const QvRxObject* view) const
{
  viewportOf(view);
  return QvGePoint2d(0.0, 0.0);
}

QvGePoint2d Host::viewportMaxCorner(const QvRxObject* view) const
{
  viewportOf(view);
  return QvGePoint2d(1.0, 1.0);
}

void Host::setViewportCorners(QvRxObject* view, const QvGePoint2d&, const QvGePoint2d&) const
{
  viewportOf(view);
}

QvGePoint3d Host::lookAtPoint(const QvRxObject* view) const
{
  const QvSmartPtr<QvDbViewport> viewport = viewportOf(view);
  return lookAtFromStored(view, viewport->modelTarget(), viewport->modelViewCenter());
}

QvGeVector3d Host::eyeDirection(const QvRxObject* view) const
{
  const QvGeVector3d direction = viewportOf(view)->viewingDirection();
  return direction.norm() <= kShortDirection ? QvGeVector3d::zAxisVector : direction;
}

QvGeVector3d Host::upDirection(const QvRxObject* view) const
{
  return upFromTwist(eyeDirection(view), viewportOf(view)->twistAngle());
}

double Host::fieldWidthOf(const QvRxObject* view) const
{
  const QvSmartPtr<QvDbViewport> viewport = viewportOf(view);
  return viewportFieldWidth(viewport->modelViewHeight(), viewport->paperWidth(), viewport->paperHeight());
}

double Host::fieldHeightOf(const QvRxObject* view) const
{
  return viewportOf(view)->modelViewHeight();
}

bool Host::perspectiveOn(const QvRxObject* view) const
{
  return viewportOf(view)->hasPerspective();
}

QvGeVector2d Host::centreOffset(const QvRxObject* view) const
{
  const QvGePoint2d centre = viewportOf(view)->modelViewCenter();
  return QvGeVector2d(centre.x, centre.y);
}

void Host::setViewParameters(QvRxObject* view, const QvGePoint3d& lookAt, const QvGeVector3d& direction,
                             const QvGeVector3d& up, double fieldWidth, double fieldHeight, bool perspective,
                             const QvGeVector2d& centreOffset) const
{
  const QvSmartPtr<QvDbViewport> viewport = viewportOf(view);
  const StoredView stored = storedViewOf(lookAt, direction, up, centreOffset);
  const double height = viewportHeightForField(fieldWidth, fieldHeight, viewport->paperWidth(),
                                               viewport->paperHeight());
  viewport->setViewingDirection(direction);
  viewport->setModelTarget(stored.target);
  viewport->setModelViewCenter(stored.centre);
  viewport->setModelViewHeight(height);
  if (perspective)
    viewport->enablePerspective();
  else
    viewport->disablePerspective();
  viewport->setTwistAngle(stored.twist);
}

#define QV_VIEWPORT_SETTING(Type, Getter, Setter, HostGetter, HostSetter) \
  QV_VIEW_PROTOCOL_SETTING(Host, Type, Getter, Setter, viewportOf, HostGetter, HostSetter)
QV_VIEWPORT_SETTING(double, lensLengthOf, setLensLengthOf, lensLength, setLensLength)
QV_VIEWPORT_SETTING(double, frontClipDistanceOf, setFrontClipDistanceOf, frontClipDistance, setFrontClipDistance)
QV_VIEWPORT_SETTING(double, backClipDistanceOf, setBackClipDistanceOf, backClipDistance, setBackClipDistance)
QV_VIEWPORT_SETTING(bool, ucsSavedWithViewport, setUcsSavedWithViewport, ucsSavedWithViewport,
                    setUcsSavedWithViewport)
QV_VIEWPORT_SETTING(double, snapAngleOf, setSnapAngleOf, snapAngle, setSnapAngle)
QV_VIEWPORT_SETTING(std::int16_t, isoPlaneOf, setIsoPlaneOf, snapIsoPair, setSnapIsoPair)
QV_VIEWPORT_SETTING(std::uint32_t, transientTagOf, setTransientTagOf, transientTag, setTransientTag)
#undef QV_VIEWPORT_SETTING

// A setting kept as a status bit, switched by the viewport's pair of calls.
#define QV_VIEWPORT_FLAG(Getter, Setter, HostGetter, HostOn, HostOff)                        \
  bool Host::Getter(const QvRxObject* view) const { return viewportOf(view)->HostGetter(); } \
  void Host::Setter(QvRxObject* view, bool on) const                                         \
  {                                                                                          \
    const QvSmartPtr<QvDbViewport> viewport = viewportOf(view);                              \
    if (on)                                                                                  \
      viewport->HostOn();                                                                    \
    else                                                                                     \
      viewport->HostOff();                                                                   \
  }
QV_VIEWPORT_FLAG(frontClipEnabled, setFrontClipEnabled, hasFrontClipping, enableFrontClipping, disableFrontClipping)
QV_VIEWPORT_FLAG(backClipEnabled, setBackClipEnabled, hasBackClipping, enableBackClipping, disableBackClipping)
QV_VIEWPORT_FLAG(frontClipAtEyeOn, setFrontClipAtEyeOn, frontClipAtEye, putFrontClipAtEye, putFrontClipOffEye)
QV_VIEWPORT_FLAG(ucsFollowOn, setUcsFollowOn, followsUcs, enableUcsFollow, disableUcsFollow)
QV_VIEWPORT_FLAG(gridOn, setGridOn, gridShown, showGrid, hideGrid)
QV_VIEWPORT_FLAG(ucsIconShown, setUcsIconShown, showsUcsIcon, showUcsIcon, hideUcsIcon)
QV_VIEWPORT_FLAG(ucsIconAtOriginOn, setUcsIconAtOriginOn, ucsIconAtOrigin, putUcsIconAtOrigin, putUcsIconAtCorner)
QV_VIEWPORT_FLAG(snapOn, setSnapOn, snapActive, activateSnap, deactivateSnap)
QV_VIEWPORT_FLAG(isometricSnapOn, setIsometricSnapOn, isometricSnap, enableIsometricSnap, disableIsometricSnap)
#undef QV_VIEWPORT_FLAG

void Host::setShadingMode(QvRxObject* view, std::int32_t mode) const
{
  viewportOf(view)->setRenderMode(mode >= 0 && mode <= 6 ? std::uint8_t(mode) : 0);
}

std::int32_t Host::shadingMode(const QvRxObject* view) const
{
  return viewportOf(view)->renderMode();
}

void Host::frozenLayerIds(const QvRxObject* view, QvArray<QvDbObjectId>& ids) const
{
  viewportOf(view)->frozenLayerList(ids);
}

void Host::setFrozenLayerIds(QvRxObject* view, const QvArray<QvDbObjectId>& ids) const
{
  const QvSmartPtr<QvDbViewport> viewport = viewportOf(view);
  viewport->thawAllLayers();
  viewport->freezeLayers(ids);
}

std::int32_t Host::orthographicUcsKind(const QvRxObject* view) const
{
  const QvSmartPtr<QvDbViewport> viewport = viewportOf(view);
  if (!viewport->ucsSavedWithViewport())
    return kNonOrthoView;
  std::int32_t kind = kNonOrthoView;
  viewport->orthoUcsType(kind);
  return kind;
}

void Host::setUcsByAxes(QvRxObject* view, const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                        const QvGeVector3d& yAxis) const
{
  viewportOf(view)->setUcsAxes(origin, xAxis, yAxis);
}

bool Host::setUcsByName(QvRxObject* view, const QvDbObjectId& ucsId) const
{
  viewportOf(view)->setNamedUcs(ucsId);
  return true;
}

bool Host::setUcsByOrthographicKind(QvRxObject* view, std::int32_t kind) const
{
  const QvSmartPtr<QvDbViewport> viewport = viewportOf(view);
  if (!databaseOf(viewport.get()))
    throw QvError(eNoDatabase);
  viewport->setOrthoUcs(kind);
  return true;
}

QvDbObjectId Host::namedUcsId(const QvRxObject* view) const
{
  return shownUcsOf(viewportOf(view).get()).name;
}

void Host::ucsAxesOf(const QvRxObject* view, QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis) const
{
  const QvShownUcs ucs = shownUcsOf(viewportOf(view).get());
  origin = ucs.origin;
  xAxis = ucs.xAxis;
  yAxis = ucs.yAxis;
}

double Host::ucsElevationOf(const QvRxObject* view) const
{
  return shownUcsOf(viewportOf(view).get()).elevation;
}

void Host::setUcsElevationOf(QvRxObject* view, double elevation) const
{
  viewportOf(view)->setUcsElevation(elevation);
}

bool Host::computeViewExtents(const QvRxObject* view, QvGeExtents3d& extents) const
{
  const QvSmartPtr<QvDbViewport> viewport = viewportOf(view);
  viewport->requireReadAccess();
  QvDbDatabase* database = databaseOf(viewport.get());
  if (!database)
    throw QvError(eNoDatabase);
  return extentsThroughGraphicsView(view, database, viewport->isOverallViewport(), extents);
}

std::uint16_t Host::circleZoomPercentOf(const QvRxObject* view) const
{
  return std::uint16_t(viewportOf(view)->circleSides());
}

void Host::setCircleZoomPercentOf(QvRxObject* view, std::uint16_t percent) const
{
  viewportOf(view)->setCircleSides(std::int16_t(percent));
}

#define QV_VIEWPORT_VALUE(Type, Getter, Setter, HostGetter, HostSetter) \
  QV_VIEW_PROTOCOL_VALUE(Host, Type, Getter, Setter, viewportOf, HostGetter, HostSetter)
QV_VIEWPORT_VALUE(QvGeVector2d, gridSpacingOf, setGridSpacingOf, gridSpacing, setGridSpacing)
QV_VIEWPORT_VALUE(QvGePoint2d, snapBaseOf, setSnapBaseOf, snapBase, setSnapBase)
QV_VIEWPORT_VALUE(QvGeVector2d, snapSpacingOf, setSnapSpacingOf, snapSpacing, setSnapSpacing)
#undef QV_VIEWPORT_VALUE
