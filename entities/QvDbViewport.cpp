#include "entities/QvDbViewport.h"

#include "database/classes/QvDbClassTable.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbUCSTable.h"
#include "geometry/QvGeTolerance.h"
#include "views/QvDbLayout.h"

#include <algorithm>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbViewport, QvDbEntity, 34)
QV_DEFINE_DB_FACTORY(QvDbViewport, QvDbViewportImpl)

namespace {

constexpr double kMinimumSpacing = 1e-13;

// Sheet size and spacing of a new viewport by MEASUREMENT.
struct ViewportDefaults
{
  double width;
  double height;
  double spacing;
};
constexpr ViewportDefaults kImperialDefaults{9.6, 8.04, 0.5};
constexpr ViewportDefaults kMetricDefaults{243.84, 204.216, 10.0};

}

// ---- Field access ----

template <class T>
T QvDbViewport::readField(T QvDbViewportImpl::*field) const
{
  requireReadAccess();
  return impl()->*field;
}

template <class T>
void QvDbViewport::writeField(T QvDbViewportImpl::*field, const T& value)
{
  requireWriteAccess();
  impl()->*field = value;
}

bool QvDbViewport::statusBit(std::uint32_t bit) const
{
  requireReadAccess();
  return (impl()->status & bit) != 0;
}

void QvDbViewport::setStatusBit(std::uint32_t bit, bool on)
{
  requireWriteAccess();
  std::uint32_t& status = impl()->status;
  status = on ? (status | bit) : (status & ~bit);
}

QvDbDatabase* QvDbViewport::databaseOr(QvDbDatabase* fallback) const
{
  QvDbDatabase* own = impl()->database();
  return own ? own : fallback;
}

QvGePoint3d QvDbViewport::paperCenter() const { return readField(&QvDbViewportImpl::center); }
void QvDbViewport::setPaperCenter(const QvGePoint3d& center) { writeField(&QvDbViewportImpl::center, center); }
double QvDbViewport::paperWidth() const { return readField(&QvDbViewportImpl::width); }
void QvDbViewport::setPaperWidth(double width) { writeField(&QvDbViewportImpl::width, width); }
double QvDbViewport::paperHeight() const { return readField(&QvDbViewportImpl::height); }
void QvDbViewport::setPaperHeight(double height) { writeField(&QvDbViewportImpl::height, height); }

bool QvDbViewport::isSwitchedOn() const { return !statusBit(kViewportOff); }

void QvDbViewport::switchOn()
{
  if (!isSwitchedOn())
    setStatusBit(kViewportOff, false);
}

void QvDbViewport::switchOff()
{
  if (isSwitchedOn())
    setStatusBit(kViewportOff, true);
}

QvGePoint3d QvDbViewport::modelTarget() const { return readField<QvGePoint3d>(&QvDbViewportImpl::viewTarget); }
void QvDbViewport::setModelTarget(const QvGePoint3d& target) { writeField<QvGePoint3d>(&QvDbViewportImpl::viewTarget, target); }
QvGeVector3d QvDbViewport::viewingDirection() const { return readField<QvGeVector3d>(&QvDbViewportImpl::viewDirection); }
void QvDbViewport::setViewingDirection(const QvGeVector3d& direction)
{
  writeField<QvGeVector3d>(&QvDbViewportImpl::viewDirection, direction);
}
double QvDbViewport::modelViewHeight() const { return readField<double>(&QvDbViewportImpl::viewHeight); }
void QvDbViewport::setModelViewHeight(double height) { writeField<double>(&QvDbViewportImpl::viewHeight, height); }
QvGePoint2d QvDbViewport::modelViewCenter() const { return readField<QvGePoint2d>(&QvDbViewportImpl::viewCenter); }
void QvDbViewport::setModelViewCenter(const QvGePoint2d& center) { writeField<QvGePoint2d>(&QvDbViewportImpl::viewCenter, center); }
double QvDbViewport::twistAngle() const { return readField<double>(&QvDbViewportImpl::twistAngle); }
void QvDbViewport::setTwistAngle(double angle) { writeField<double>(&QvDbViewportImpl::twistAngle, angle); }
double QvDbViewport::lensLength() const { return readField<double>(&QvDbViewportImpl::lensLength); }
void QvDbViewport::setLensLength(double length) { writeField<double>(&QvDbViewportImpl::lensLength, length); }
double QvDbViewport::frontClipDistance() const { return readField<double>(&QvDbViewportImpl::frontClip); }
void QvDbViewport::setFrontClipDistance(double distance) { writeField<double>(&QvDbViewportImpl::frontClip, distance); }
double QvDbViewport::backClipDistance() const { return readField<double>(&QvDbViewportImpl::backClip); }
void QvDbViewport::setBackClipDistance(double distance) { writeField<double>(&QvDbViewportImpl::backClip, distance); }

bool QvDbViewport::hasPerspective() const { return statusBit(kViewportPerspective); }
void QvDbViewport::enablePerspective() { setStatusBit(kViewportPerspective, true); }
void QvDbViewport::disablePerspective() { setStatusBit(kViewportPerspective, false); }
bool QvDbViewport::hasFrontClipping() const { return statusBit(kViewportFrontClip); }
void QvDbViewport::enableFrontClipping() { setStatusBit(kViewportFrontClip, true); }
void QvDbViewport::disableFrontClipping() { setStatusBit(kViewportFrontClip, false); }
bool QvDbViewport::hasBackClipping() const { return statusBit(kViewportBackClip); }
void QvDbViewport::enableBackClipping() { setStatusBit(kViewportBackClip, true); }
void QvDbViewport::disableBackClipping() { setStatusBit(kViewportBackClip, false); }
bool QvDbViewport::followsUcs() const { return statusBit(kViewportUcsFollow); }
void QvDbViewport::enableUcsFollow() { setStatusBit(kViewportUcsFollow, true); }
void QvDbViewport::disableUcsFollow() { setStatusBit(kViewportUcsFollow, false); }
bool QvDbViewport::frontClipAtEye() const { return !statusBit(kViewportFrontClipOffEye); }
void QvDbViewport::putFrontClipAtEye() { setStatusBit(kViewportFrontClipOffEye, false); }
void QvDbViewport::putFrontClipOffEye() { setStatusBit(kViewportFrontClipOffEye, true); }
bool QvDbViewport::showsUcsIcon() const { return statusBit(kViewportUcsIconVisible); }
void QvDbViewport::showUcsIcon() { setStatusBit(kViewportUcsIconVisible, true); }
void QvDbViewport::hideUcsIcon() { setStatusBit(kViewportUcsIconVisible, false); }
bool QvDbViewport::ucsIconAtOrigin() const { return statusBit(kViewportUcsIconAtOrigin); }
void QvDbViewport::putUcsIconAtOrigin() { setStatusBit(kViewportUcsIconAtOrigin, true); }
void QvDbViewport::putUcsIconAtCorner() { setStatusBit(kViewportUcsIconAtOrigin, false); }
bool QvDbViewport::hasFastZoom() const { return statusBit(kViewportFastZoom); }
void QvDbViewport::enableFastZoom() { setStatusBit(kViewportFastZoom, true); }
void QvDbViewport::disableFastZoom() { setStatusBit(kViewportFastZoom, false); }
bool QvDbViewport::snapActive() const { return statusBit(kViewportSnap); }
void QvDbViewport::activateSnap() { setStatusBit(kViewportSnap, true); }
void QvDbViewport::deactivateSnap() { setStatusBit(kViewportSnap, false); }
bool QvDbViewport::gridShown() const { return statusBit(kViewportGrid); }
void QvDbViewport::showGrid() { setStatusBit(kViewportGrid, true); }
void QvDbViewport::hideGrid() { setStatusBit(kViewportGrid, false); }
bool QvDbViewport::isometricSnap() const { return statusBit(kViewportIsometricSnap); }
void QvDbViewport::enableIsometricSnap() { setStatusBit(kViewportIsometricSnap, true); }
void QvDbViewport::disableIsometricSnap() { setStatusBit(kViewportIsometricSnap, false); }
bool QvDbViewport::hiddenPlot() const { return statusBit(kViewportHiddenPlot); }
void QvDbViewport::enableHiddenPlot() { setStatusBit(kViewportHiddenPlot, true); }
void QvDbViewport::disableHiddenPlot() { setStatusBit(kViewportHiddenPlot, false); }
bool QvDbViewport::nonRectClipping() const { return statusBit(kViewportNonRectClip); }
void QvDbViewport::enableNonRectClipping() { setStatusBit(kViewportNonRectClip, true); }
std::uint32_t QvDbViewport::statusFlags() const { return readField(&QvDbViewportImpl::status); }

std::int16_t QvDbViewport::circleSides() const { return readField(&QvDbViewportImpl::circleSides); }
void QvDbViewport::setCircleSides(std::int16_t sides) { writeField(&QvDbViewportImpl::circleSides, sides); }
double QvDbViewport::snapAngle() const { return readField(&QvDbViewportImpl::snapAngle); }
void QvDbViewport::setSnapAngle(double angle) { writeField(&QvDbViewportImpl::snapAngle, angle); }
QvGePoint2d QvDbViewport::snapBase() const { return readField(&QvDbViewportImpl::snapBase); }
void QvDbViewport::setSnapBase(const QvGePoint2d& base) { writeField(&QvDbViewportImpl::snapBase, base); }
QvGeVector2d QvDbViewport::snapSpacing() const { return readField(&QvDbViewportImpl::snapSpacing); }

void QvDbViewport::setSnapSpacing(const QvGeVector2d& spacing)
{
  if (spacing.x < kMinimumSpacing || spacing.y < kMinimumSpacing)
    throw QvError(eInvalidInput);
  writeField(&QvDbViewportImpl::snapSpacing, spacing);
}

QvGeVector2d QvDbViewport::gridSpacing() const { return readField(&QvDbViewportImpl::gridSpacing); }
void QvDbViewport::setGridSpacing(const QvGeVector2d& spacing) { writeField(&QvDbViewportImpl::gridSpacing, spacing); }
std::int16_t QvDbViewport::snapIsoPair() const { return readField(&QvDbViewportImpl::snapIsoPair); }
void QvDbViewport::setSnapIsoPair(std::int16_t pair) { writeField(&QvDbViewportImpl::snapIsoPair, pair); }
std::uint8_t QvDbViewport::renderMode() const { return readField<std::uint8_t>(&QvDbViewportImpl::renderMode); }

void QvDbViewport::setRenderMode(std::uint8_t mode)
{
  writeField<std::uint8_t>(&QvDbViewportImpl::renderMode, mode > kViewportHighestRenderMode ? 0 : mode);
}

QvString QvDbViewport::plotStyleSheet() const { return readField(&QvDbViewportImpl::plotStyleSheet); }
void QvDbViewport::setPlotStyleSheet(const QvString& name) { writeField(&QvDbViewportImpl::plotStyleSheet, name); }
std::int16_t QvDbViewport::shadePlotMode() const { return readField(&QvDbViewportImpl::shadePlotMode); }
void QvDbViewport::setShadePlotMode(std::int16_t mode) { writeField(&QvDbViewportImpl::shadePlotMode, mode); }

// ---- UCS ----

bool QvDbViewport::ucsSavedWithViewport() const { return readField(&QvDbViewportImpl::ucsSavedWithViewport) != 0; }

void QvDbViewport::setUcsSavedWithViewport(bool saved)
{
  writeField(&QvDbViewportImpl::ucsSavedWithViewport, std::uint8_t(saved ? 1 : 0));
}

double QvDbViewport::ucsElevation() const { return readField<double>(&QvDbViewportImpl::ucsElevation); }
void QvDbViewport::setUcsElevation(double elevation) { writeField<double>(&QvDbViewportImpl::ucsElevation, elevation); }
QvDbObjectId QvDbViewport::namedUcsId() const { return readField<QvDbObjectId>(&QvDbViewportImpl::namedUcsId); }
QvDbObjectId QvDbViewport::baseUcsId() const { return readField<QvDbObjectId>(&QvDbViewportImpl::baseUcsId); }

void QvDbViewport::ucsAxes(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis) const
{
  requireReadAccess();
  origin = impl()->ucsOrigin;
  xAxis = impl()->ucsXAxis;
  yAxis = impl()->ucsYAxis;
}

void QvDbViewport::setUcsAxes(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis)
{
  const QvGeVector3d unitX = xAxis.unitCopy(geZeroTolerance);
  const QvGeVector3d unitY = yAxis.unitCopy(geZeroTolerance);
  if (unitX.isZeroLength() || unitY.isZeroLength() || !unitX.perpendicularWithin(unitY))
    throw QvError(eInvalidAxis);
  requireWriteAccess();
  QvDbViewportImpl* d = impl();
  d->ucsOrigin = origin;
  d->ucsXAxis = unitX;
  d->ucsYAxis = unitY;
  d->namedUcsId = QvDbObjectId();
  d->baseUcsId = QvDbObjectId();
  d->orthographicType = kNonOrthoView;
}

bool QvDbViewport::orthoUcsType(std::int32_t& type, QvDbDatabase* database) const
{
  requireReadAccess();
  type = impl()->orthographicType;
  QvDbDatabase* base = databaseOr(database);
  if (type < kTopView || type > kRightView || !base)
    return false;
  const QvDbObjectId expected = listNumber() < 2 ? base->databaseImpl()->header().PUCSBASE : base->databaseImpl()->header().UCSBASE;
  return impl()->baseUcsId == expected;
}

void QvDbViewport::setOrthoUcs(std::int32_t type, QvDbDatabase* database)
{
  QvDbDatabase* base = databaseOr(database);
  const bool overall = isOverallViewport();
  QvGePoint3d origin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  orthographicUcsAxes(base, overall, type, origin, xAxis, yAxis);
  setUcsAxes(origin, xAxis, yAxis);
  impl()->orthographicType = type;
  impl()->baseUcsId = overall ? base->databaseImpl()->header().PUCSBASE : base->databaseImpl()->header().UCSBASE;
}

void QvDbViewport::setNamedUcs(const QvDbObjectId& ucsId)
{
  QvGePoint3d origin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  {
    const QvSmartPtr<QvDbObject> object = ucsId.openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbUCSTableRecord> record(object);
    origin = record->origin();
    xAxis = record->xAxis();
    yAxis = record->yAxis();
  }
  setUcsAxes(origin, xAxis, yAxis);
  impl()->namedUcsId = ucsId;
  impl()->baseUcsId = QvDbObjectId();
}

// ---- Clip entity and frozen layers ----

QvDbObjectId QvDbViewport::clipEntityId() const { return readField(&QvDbViewportImpl::clipEntityId); }

void QvDbViewport::setClipEntityId(const QvDbObjectId& id)
{
  requireReadAccess();
  if (id == impl()->clipEntityId)
    return;
  requireWriteAccess();
  QvDbViewportImpl* d = impl();
  const QvDbObjectId self = d->objectId();
  if (!d->clipEntityId.isNullId()) {
    if (const QvSmartPtr<QvDbObject> previous = d->clipEntityId.fetchObject(kForWrite, true))
      previous->removePersistentReactor(self);
  }
  if (!id.isNullId())
    id.openObjectOrThrow(kForWrite, true)->addPersistentReactor(self);
  d->clipEntityId = id;
  d->status = id.isNullId() ? (d->status & ~std::uint32_t(kViewportNonRectClip)) : (d->status | kViewportNonRectClip);
}

void QvDbViewport::freezeLayers(const QvArray<QvDbObjectId>& layerIds)
{
  requireWriteAccess();
  QvArray<QvDbObjectId>& frozen = impl()->frozenLayers;
  frozen.reserve(frozen.length() + layerIds.length());
  for (const QvDbObjectId& id : layerIds) {
    if (std::find(frozen.begin(), frozen.end(), id) == frozen.end())
      frozen.append(id);
  }
}

void QvDbViewport::thawAllLayers()
{
  requireWriteAccess();
  impl()->frozenLayers.setLength(0);
}

bool QvDbViewport::isLayerFrozen(const QvDbObjectId& layerId) const
{
  requireReadAccess();
  const QvArray<QvDbObjectId>& frozen = impl()->frozenLayers;
  return std::find(frozen.begin(), frozen.end(), layerId) != frozen.end();
}

void QvDbViewport::frozenLayerList(QvArray<QvDbObjectId>& layerIds) const
{
  requireReadAccess();
  for (const QvDbObjectId& id : impl()->frozenLayers)
    layerIds.append(id);
}

std::uint32_t QvDbViewport::transientTag() const { return readField(&QvDbViewportImpl::transientTag); }

void QvDbViewport::setTransientTag(std::uint32_t tag) const
{
  requireReadAccess();
  impl()->transientTag = tag;
}

// ---- Place in the layout ----

QvDbObjectId QvDbViewport::layoutIdOfOwner() const
{
  requireReadAccess();
  const QvDbObjectId owner = impl()->ownerId();
  if (owner.isNullId())
    return QvDbObjectId();
  const QvSmartPtr<QvDbObject> object = owner.fetchObject(kForRead, true);
  const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(object.get());
  return block ? block->linkedLayoutId() : QvDbObjectId();
}

namespace {

// The layout of the id opened for read; a layout id that names another class throws.
QvSmartPtr<QvDbLayout> openLayout(const QvDbObjectId& layoutId)
{
  const QvSmartPtr<QvDbObject> object = layoutId.openObjectOrThrow(kForRead);
  if (!QvDbLayout::cast(object.get()))
    throw QvError(eNotThatKindOfClass);
  return QvSmartPtr<QvDbLayout>(object);
}

}

bool QvDbViewport::isOverallViewport() const
{
  const QvDbObjectId layoutId = layoutIdOfOwner();
  if (layoutId.isNullId())
    return false;
  return openLayout(layoutId)->firstViewportId() == impl()->objectId();
}

std::int16_t QvDbViewport::statusNumber() const
{
  return QvDbLayout::viewportStackNumber(this);
}

std::int16_t QvDbViewport::listNumber() const
{
  return QvDbLayout::viewportListNumber(this);
}

std::int16_t QvDbViewport::storedStatusNumber() const { return readField(&QvDbViewportImpl::storedStatusNumber); }
std::int16_t QvDbViewport::storedListNumber() const { return readField(&QvDbViewportImpl::storedListNumber); }

void QvDbViewport::setDefaultsFromDatabase(QvDbDatabase* database)
{
  QvDbDatabase* base = database ? database : impl()->database();
  if (!base)
    throw QvError(eNoDatabase);
  const ViewportDefaults& defaults = base->currentMEASUREMENT() != 0 ? kMetricDefaults : kImperialDefaults;
  QvDbViewportImpl* d = impl();
  d->width = defaults.width;
  d->height = defaults.height;
  d->snapSpacing = QvGeVector2d(defaults.spacing, defaults.spacing);
  d->gridSpacing = QvGeVector2d(defaults.spacing, defaults.spacing);
}
