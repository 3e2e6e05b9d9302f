#include "views/QvDbAbstractViewportDataForTabRec.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "database/tables/QvDbViewTableRecord.h"

namespace {

using ViewRecord = QvDbAbstractViewTableRecord;
using VportRecord = QvDbViewportTableRecord;

QvSmartPtr<ViewRecord> viewRecordOf(const QvRxObject* view)
{
  return viewHostAs<ViewRecord>(view);
}

QvSmartPtr<VportRecord> vportRecordOf(const QvRxObject* view)
{
  return viewHostAs<VportRecord>(view);
}

QvDbDatabase* databaseOf(const QvDbObject* object)
{
  return object->objectImpl()->database();
}

// The UCS a VPORT record shows: its own while it keeps one (or belongs to no database),
// else the database's current model-space UCS.
QvShownUcs shownUcsOf(const VportRecord* record)
{
  const QvDbDatabase* database = databaseOf(record);
  if (!record->ucsSaved() && database)
    return currentUcsOf(database, false);
  QvShownUcs ucs;
  ucs.name = record->ucsName();
  record->ucsAxes(ucs.origin, ucs.xAxis, ucs.yAxis);
  ucs.elevation = record->ucsElevation();
  return ucs;
}

}

// ---- The view block shared by VIEW and VPORT records ----

QvGePoint3d QvDbAbstractViewportDataForAbstractViewTabRec::lookAtPoint(const QvRxObject* view) const
{
  const QvSmartPtr<ViewRecord> record = viewRecordOf(view);
  return lookAtFromStored(view, record->viewTarget(), record->viewCenter());
}

QvGeVector3d QvDbAbstractViewportDataForAbstractViewTabRec::eyeDirection(const QvRxObject* view) const
{
  const QvGeVector3d direction = viewRecordOf(view)->viewDirection();
  const bool zero = direction.x == 0.0 && direction.y == 0.0 && direction.z == 0.0;
  return zero ? QvGeVector3d::zAxisVector : direction;
}

QvGeVector3d QvDbAbstractViewportDataForAbstractViewTabRec::upDirection(const QvRxObject* view) const
{
  return upFromTwist(eyeDirection(view), viewRecordOf(view)->twistAngle());
}

double QvDbAbstractViewportDataForAbstractViewTabRec::fieldWidthOf(const QvRxObject* view) const
{
  return viewRecordOf(view)->viewWidth();
}

double QvDbAbstractViewportDataForAbstractViewTabRec::fieldHeightOf(const QvRxObject* view) const
{
  return viewRecordOf(view)->viewHeight();
}

bool QvDbAbstractViewportDataForAbstractViewTabRec::perspectiveOn(const QvRxObject* view) const
{
  return viewRecordOf(view)->isPerspective();
}

QvGeVector2d QvDbAbstractViewportDataForAbstractViewTabRec::centreOffset(const QvRxObject* view) const
{
  const QvGePoint2d centre = viewRecordOf(view)->viewCenter();
  return QvGeVector2d(centre.x, centre.y);
}

void QvDbAbstractViewportDataForAbstractViewTabRec::setViewParameters(
    QvRxObject* view, const QvGePoint3d& lookAt, const QvGeVector3d& direction, const QvGeVector3d& up,
    double fieldWidth, double fieldHeight, bool perspective, const QvGeVector2d& centreOffset) const
{
  const QvSmartPtr<ViewRecord> record = viewRecordOf(view);
  const StoredView stored = storedViewOf(lookAt, direction, up, centreOffset);
  record->setViewDirectionVector(direction);
  record->setViewTarget(stored.target);
  record->setViewCenter(stored.centre);
  record->setViewHeight(fieldHeight);
  record->setViewWidth(fieldWidth);
  record->setPerspective(perspective);
  record->setTwistAngle(stored.twist);
}

#define QV_VIEW_BLOCK_SETTING(Type, Getter, Setter, HostGetter, HostSetter)                                 \
  QV_VIEW_PROTOCOL_SETTING(QvDbAbstractViewportDataForAbstractViewTabRec, Type, Getter, Setter, viewRecordOf, \
                           HostGetter, HostSetter)
QV_VIEW_BLOCK_SETTING(double, lensLengthOf, setLensLengthOf, cameraLens, setCameraLens)
QV_VIEW_BLOCK_SETTING(bool, frontClipEnabled, setFrontClipEnabled, frontClipOn, setFrontClipOn)
QV_VIEW_BLOCK_SETTING(bool, backClipEnabled, setBackClipEnabled, backClipOn, setBackClipOn)
QV_VIEW_BLOCK_SETTING(bool, frontClipAtEyeOn, setFrontClipAtEyeOn, frontClipAtEye, setFrontClipAtEye)
QV_VIEW_BLOCK_SETTING(double, frontClipDistanceOf, setFrontClipDistanceOf, frontClipOffset, setFrontClipOffset)
QV_VIEW_BLOCK_SETTING(double, backClipDistanceOf, setBackClipDistanceOf, backClipOffset, setBackClipOffset)
#undef QV_VIEW_BLOCK_SETTING

void QvDbAbstractViewportDataForAbstractViewTabRec::setShadingMode(QvRxObject* view, std::int32_t mode) const
{
  viewRecordOf(view)->setShadeMode(mode >= 0 && mode <= 6 ? std::uint8_t(mode) : 0);
}

std::int32_t QvDbAbstractViewportDataForAbstractViewTabRec::shadingMode(const QvRxObject* view) const
{
  return viewRecordOf(view)->shadeMode();
}

void QvDbAbstractViewportDataForAbstractViewTabRec::setUcsByAxes(QvRxObject* view, const QvGePoint3d& origin,
                                                                 const QvGeVector3d& xAxis,
                                                                 const QvGeVector3d& yAxis) const
{
  viewRecordOf(view)->setUcs(origin, xAxis, yAxis);
}

bool QvDbAbstractViewportDataForAbstractViewTabRec::setUcsByName(QvRxObject* view, const QvDbObjectId& ucsId) const
{
  viewRecordOf(view)->setUcsFromRecord(ucsId);
  return true;
}

bool QvDbAbstractViewportDataForAbstractViewTabRec::setUcsByOrthographicKind(QvRxObject* view,
                                                                             std::int32_t kind) const
{
  const QvSmartPtr<ViewRecord> record = viewRecordOf(view);
  record->setUcsOrthographic(kind, databaseOf(record.get()));
  return true;
}

void QvDbAbstractViewportDataForAbstractViewTabRec::setUcsElevationOf(QvRxObject* view, double elevation) const
{
  viewRecordOf(view)->setUcsElevation(elevation);
}

bool QvDbAbstractViewportDataForAbstractViewTabRec::ucsSavedWithViewport(const QvRxObject* view) const
{
  return viewRecordOf(view)->ucsSaved();
}

// ---- VIEW records ----

namespace {

QvSmartPtr<QvDbViewTableRecord> namedViewOf(const QvRxObject* view)
{
  return viewHostAs<QvDbViewTableRecord>(view);
}

}

QvGePoint2d QvDbAbstractViewportDataForDbViewTabRec::viewportMinCorner(const QvRxObject*) const
{
  return QvGePoint2d(0.0, 0.0);
}

QvGePoint2d QvDbAbstractViewportDataForDbViewTabRec::viewportMaxCorner(const QvRxObject*) const
{
  return QvGePoint2d(1.0, 1.0);
}

void QvDbAbstractViewportDataForDbViewTabRec::setViewportCorners(QvRxObject*, const QvGePoint2d&,
                                                                 const QvGePoint2d&) const
{
}

bool QvDbAbstractViewportDataForDbViewTabRec::definesUcs(const QvRxObject* view) const
{
  return namedViewOf(view)->ucsSaved();
}

std::int32_t QvDbAbstractViewportDataForDbViewTabRec::orthographicUcsKind(const QvRxObject* view) const
{
  const QvSmartPtr<QvDbViewTableRecord> record = namedViewOf(view);
  std::int32_t kind = kNonOrthoView;
  return record->isUcsOrthographic(kind, nullptr) ? kind : kNonOrthoView;
}

QvDbObjectId QvDbAbstractViewportDataForDbViewTabRec::namedUcsId(const QvRxObject* view) const
{
  return namedViewOf(view)->ucsName();
}

void QvDbAbstractViewportDataForDbViewTabRec::ucsAxesOf(const QvRxObject* view, QvGePoint3d& origin,
                                                        QvGeVector3d& xAxis, QvGeVector3d& yAxis) const
{
  namedViewOf(view)->ucsAxes(origin, xAxis, yAxis);
}

double QvDbAbstractViewportDataForDbViewTabRec::ucsElevationOf(const QvRxObject* view) const
{
  return namedViewOf(view)->ucsElevation();
}

bool QvDbAbstractViewportDataForDbViewTabRec::computeViewExtents(const QvRxObject*, QvGeExtents3d&) const
{
  return false;
}

void QvDbAbstractViewportDataForDbViewTabRec::setUcsSavedWithViewport(QvRxObject* view, bool on) const
{
  if (!on)
    namedViewOf(view)->disassociateUcs();
}

bool QvDbAbstractViewportDataForDbViewTabRec::ucsFollowOn(const QvRxObject*) const { return false; }
std::uint16_t QvDbAbstractViewportDataForDbViewTabRec::circleZoomPercentOf(const QvRxObject*) const { return 100; }
bool QvDbAbstractViewportDataForDbViewTabRec::gridOn(const QvRxObject*) const { return false; }
QvGeVector2d QvDbAbstractViewportDataForDbViewTabRec::gridSpacingOf(const QvRxObject*) const
{
  return QvGeVector2d(0.0, 0.0);
}
bool QvDbAbstractViewportDataForDbViewTabRec::ucsIconShown(const QvRxObject*) const { return true; }
bool QvDbAbstractViewportDataForDbViewTabRec::ucsIconAtOriginOn(const QvRxObject*) const { return true; }
bool QvDbAbstractViewportDataForDbViewTabRec::snapOn(const QvRxObject*) const { return false; }
bool QvDbAbstractViewportDataForDbViewTabRec::isometricSnapOn(const QvRxObject*) const { return false; }
double QvDbAbstractViewportDataForDbViewTabRec::snapAngleOf(const QvRxObject*) const { return 0.0; }
QvGePoint2d QvDbAbstractViewportDataForDbViewTabRec::snapBaseOf(const QvRxObject*) const
{
  return QvGePoint2d(0.0, 0.0);
}
QvGeVector2d QvDbAbstractViewportDataForDbViewTabRec::snapSpacingOf(const QvRxObject*) const
{
  return QvGeVector2d(1.0, 1.0);
}
std::int16_t QvDbAbstractViewportDataForDbViewTabRec::isoPlaneOf(const QvRxObject*) const { return 0; }
std::uint32_t QvDbAbstractViewportDataForDbViewTabRec::transientTagOf(const QvRxObject*) const { return 0; }

// ---- VPORT records ----

QvGePoint2d QvDbAbstractViewportDataForDbVpTabRec::viewportMinCorner(const QvRxObject* view) const
{
  return vportRecordOf(view)->screenLowerLeft();
}

QvGePoint2d QvDbAbstractViewportDataForDbVpTabRec::viewportMaxCorner(const QvRxObject* view) const
{
  return vportRecordOf(view)->screenUpperRight();
}

void QvDbAbstractViewportDataForDbVpTabRec::setViewportCorners(QvRxObject* view, const QvGePoint2d& minCorner,
                                                               const QvGePoint2d& maxCorner) const
{
  const QvSmartPtr<VportRecord> record = vportRecordOf(view);
  record->setScreenLowerLeft(minCorner);
  record->setScreenUpperRight(maxCorner);
}

std::int32_t QvDbAbstractViewportDataForDbVpTabRec::orthographicUcsKind(const QvRxObject* view) const
{
  const QvSmartPtr<VportRecord> record = vportRecordOf(view);
  return record->ucsSaved() ? record->viewImpl()->orthographicType : std::int32_t(kNonOrthoView);
}

QvDbObjectId QvDbAbstractViewportDataForDbVpTabRec::namedUcsId(const QvRxObject* view) const
{
  return shownUcsOf(vportRecordOf(view).get()).name;
}

void QvDbAbstractViewportDataForDbVpTabRec::ucsAxesOf(const QvRxObject* view, QvGePoint3d& origin,
                                                      QvGeVector3d& xAxis, QvGeVector3d& yAxis) const
{
  const QvShownUcs ucs = shownUcsOf(vportRecordOf(view).get());
  origin = ucs.origin;
  xAxis = ucs.xAxis;
  yAxis = ucs.yAxis;
}

double QvDbAbstractViewportDataForDbVpTabRec::ucsElevationOf(const QvRxObject* view) const
{
  return shownUcsOf(vportRecordOf(view).get()).elevation;
}

bool QvDbAbstractViewportDataForDbVpTabRec::computeViewExtents(const QvRxObject* view, QvGeExtents3d& extents) const
{
  const QvSmartPtr<VportRecord> record = vportRecordOf(view);
  record->requireReadAccess();
  QvDbDatabase* database = databaseOf(record.get());
  if (!database)
    throw QvError(eNoDatabase);
  return extentsThroughGraphicsView(view, database, false, extents);
}

void QvDbAbstractViewportDataForDbVpTabRec::setUcsSavedWithViewport(QvRxObject* view, bool on) const
{
  vportRecordOf(view)->setUcsSaved(on);
}

#define QV_VPORT_SETTING(Type, Getter, Setter, HostGetter, HostSetter)                                  \
  QV_VIEW_PROTOCOL_SETTING(QvDbAbstractViewportDataForDbVpTabRec, Type, Getter, Setter, vportRecordOf, HostGetter, \
                           HostSetter)
QV_VPORT_SETTING(bool, ucsFollowOn, setUcsFollowOn, ucsFollow, setUcsFollow)
QV_VPORT_SETTING(bool, gridOn, setGridOn, gridShown, setGridShown)
QV_VPORT_SETTING(bool, ucsIconShown, setUcsIconShown, ucsIconVisible, setUcsIconVisible)
QV_VPORT_SETTING(bool, ucsIconAtOriginOn, setUcsIconAtOriginOn, ucsIconAtOrigin, setUcsIconAtOrigin)
QV_VPORT_SETTING(bool, snapOn, setSnapOn, snapActive, setSnapActive)
QV_VPORT_SETTING(bool, isometricSnapOn, setIsometricSnapOn, isometricSnap, setIsometricSnap)
QV_VPORT_SETTING(double, snapAngleOf, setSnapAngleOf, snapRotation, setSnapRotation)
QV_VPORT_SETTING(std::int16_t, isoPlaneOf, setIsoPlaneOf, snapIsoPair, setSnapIsoPair)
QV_VPORT_SETTING(std::uint32_t, transientTagOf, setTransientTagOf, transientTag, setTransientTag)
#undef QV_VPORT_SETTING

std::uint16_t QvDbAbstractViewportDataForDbVpTabRec::circleZoomPercentOf(const QvRxObject* view) const
{
  return std::uint16_t(vportRecordOf(view)->circleSides());
}

void QvDbAbstractViewportDataForDbVpTabRec::setCircleZoomPercentOf(QvRxObject* view, std::uint16_t percent) const
{
  vportRecordOf(view)->setCircleSides(std::int16_t(percent));
}

#define QV_VPORT_VALUE(Type, Getter, Setter, HostGetter, HostSetter) \
  QV_VIEW_PROTOCOL_VALUE(QvDbAbstractViewportDataForDbVpTabRec, Type, Getter, Setter, vportRecordOf, HostGetter, HostSetter)
QV_VPORT_VALUE(QvGeVector2d, gridSpacingOf, setGridSpacingOf, gridSpacing, setGridSpacing)
QV_VPORT_VALUE(QvGePoint2d, snapBaseOf, setSnapBaseOf, snapBasePoint, setSnapBasePoint)
QV_VPORT_VALUE(QvGeVector2d, snapSpacingOf, setSnapSpacingOf, snapSpacing, setSnapSpacing)
#undef QV_VPORT_VALUE
