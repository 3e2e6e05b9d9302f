#include "database/tables/QvDbViewportTableRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbViewportTable.h"
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvMessageTable.h"

#include <algorithm>
#include <cmath>


QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbViewportTableRecord, QvDbAbstractViewTableRecord, 65)
QV_DEFINE_DB_FACTORY(QvDbViewportTableRecord, QvDbViewportTableRecordImpl)

using VportImpl = QvDbViewportTableRecordImpl;

namespace {

constexpr int kViewportCornersMessage = 267;

}

template <class T>
T QvDbViewportTableRecord::readVport(T VportImpl::*field) const
{
  requireReadAccess();
  return vportImpl()->*field;
}

template <class T>
void QvDbViewportTableRecord::writeVport(T VportImpl::*field, const T& value)
{
  requireWriteAccess();
  vportImpl()->*field = value;
}

void QvDbViewportTableRecord::setFlag(std::uint8_t VportImpl::*field, std::uint8_t bit, bool on)
{
  requireWriteAccess();
  std::uint8_t& flags = vportImpl()->*field;
  flags = on ? std::uint8_t(flags | bit) : std::uint8_t(flags & ~bit);
}

void QvDbViewportTableRecord::setDefaults(int measurement)
{
  requireWriteAccess();
  VportImpl* d = vportImpl();
  const bool imperial = measurement == 0;
  d->viewHeight = imperial ? 9.0 : 297.0;
  d->viewCenter = imperial ? QvGePoint2d(10.4299065420561, 4.5) : QvGePoint2d(344.186915887850, 148.5);
  d->viewWidth = 2.0 * d->viewCenter.x;
  d->lensLength = 50.0;
}

QvGePoint2d QvDbViewportTableRecord::screenLowerLeft() const
{
  return readVport<QvGePoint2d>(&VportImpl::lowerLeft);
}

namespace {

void requireUnitSquare(const QvGePoint2d& corner)
{
  if (!(corner.x >= 0.0 && corner.x <= 1.0 && corner.y >= 0.0 && corner.y <= 1.0))
    throw QvError(eInvalidInput);
}

}

void QvDbViewportTableRecord::setScreenLowerLeft(const QvGePoint2d& corner)
{
  requireUnitSquare(corner);
  writeVport<QvGePoint2d>(&VportImpl::lowerLeft, corner);
}

QvGePoint2d QvDbViewportTableRecord::screenUpperRight() const
{
  return readVport<QvGePoint2d>(&VportImpl::upperRight);
}

void QvDbViewportTableRecord::setScreenUpperRight(const QvGePoint2d& corner)
{
  requireUnitSquare(corner);
  writeVport<QvGePoint2d>(&VportImpl::upperRight, corner);
}

bool QvDbViewportTableRecord::ucsFollow() const
{
  return (readVport<std::uint8_t>(&VportImpl::viewModeFlags) & kViewUcsFollow) != 0;
}

void QvDbViewportTableRecord::setUcsFollow(bool on)
{
  setFlag(&VportImpl::viewModeFlags, kViewUcsFollow, on);
}

bool QvDbViewportTableRecord::ucsIconVisible() const
{
  return (readVport<std::uint8_t>(&VportImpl::ucsIconFlags) & kUcsIconVisible) != 0;
}

void QvDbViewportTableRecord::setUcsIconVisible(bool on)
{
  setFlag(&VportImpl::ucsIconFlags, kUcsIconVisible, on);
}

bool QvDbViewportTableRecord::ucsIconAtOrigin() const
{
  return (readVport<std::uint8_t>(&VportImpl::ucsIconFlags) & kUcsIconAtOrigin) != 0;
}

void QvDbViewportTableRecord::setUcsIconAtOrigin(bool on)
{
  setFlag(&VportImpl::ucsIconFlags, kUcsIconAtOrigin, on);
}

void QvDbViewportTableRecord::setSnapSpacing(const QvGeVector2d& spacing)
{
  if (!(spacing.x >= 1e-13 && spacing.y >= 1e-13))
    throw QvError(eInvalidInput);
  writeVport<QvGeVector2d>(&VportImpl::snapSpacing, spacing);
}

QvGeVector2d QvDbViewportTableRecord::snapSpacing() const
{
  return readVport<QvGeVector2d>(&VportImpl::snapSpacing);
}

std::uint32_t QvDbViewportTableRecord::transientTag() const
{
  return readVport<std::uint32_t>(&VportImpl::transientTag);
}

void QvDbViewportTableRecord::setTransientTag(std::uint32_t tag)
{
  requireReadAccess();
  vportImpl()->transientTag = tag;
}

// Plain stores.
#define QV_VPORT_ACCESSORS(Type, Getter, Setter, Field)                                              \
  Type QvDbViewportTableRecord::Getter() const { return readVport<Type>(&VportImpl::Field); }          \
  void QvDbViewportTableRecord::Setter(std::conditional_t<sizeof(Type) <= 8, Type, const Type&> value) \
  {                                                                                                    \
    writeVport<Type>(&VportImpl::Field, value);                                                        \
  }

QV_VPORT_ACCESSORS(std::int16_t, circleSides, setCircleSides, circleSides)
QV_VPORT_ACCESSORS(bool, fastZoom, setFastZoom, fastZoom)
QV_VPORT_ACCESSORS(bool, gridShown, setGridShown, gridOn)
QV_VPORT_ACCESSORS(bool, snapActive, setSnapActive, snapOn)
QV_VPORT_ACCESSORS(bool, isometricSnap, setIsometricSnap, isometricSnap)
QV_VPORT_ACCESSORS(double, snapRotation, setSnapRotation, snapAngle)
QV_VPORT_ACCESSORS(std::int16_t, snapIsoPair, setSnapIsoPair, snapIsoPair)
QV_VPORT_ACCESSORS(QvGeVector2d, gridSpacing, setGridSpacing, gridSpacing)
QV_VPORT_ACCESSORS(QvGePoint2d, snapBasePoint, setSnapBasePoint, snapBase)
#undef QV_VPORT_ACCESSORS

// ---- Filing ----

namespace {

// Group 41 carries the width as a ratio to the height, which comes first.
void writeAspectRatio(const VportImpl& d, QvDbDxfFiler* filer)
{
  filer->writeDouble(41, d.viewHeight != 0.0 ? d.viewWidth / d.viewHeight : 0.0);
}

void readAspectRatio(VportImpl& d, QvDbDxfFiler* filer)
{
  d.viewWidth = filer->readDouble() * d.viewHeight;
}

// DXF files the base's viewing groups among the viewport's own, and the snap and grid
// settings in an order of their own; a field is declared at each place where the two
// orders part.
struct VportFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.point2d(d.lowerLeft, 10);
    io.point2d(d.upperRight, 11);
    io.point2d(d.viewCenter, QvDxfGroup(12).dxfOnly());
    io.point2d(d.snapBase, QvDxfGroup(13).dxfOnly());
    io.vector2d(d.snapSpacing, QvDxfGroup(14).dxfOnly());
    io.vector2d(d.gridSpacing, QvDxfGroup(15).dxfOnly());
    io.vector3d(d.viewDirection, QvDxfGroup(16).dxfOnly());
    io.point3d(d.viewTarget, QvDxfGroup(17).dxfOnly());
    io.real(d.viewHeight, QvDxfGroup(40).dxfOnly());
    io.dxf(QvDxfGroup(41), [&](auto* filer) { readAspectRatio(d, filer); },
           [&](auto* filer) { writeAspectRatio(d, filer); });
    io.real(d.lensLength, QvDxfGroup(42).dxfOnly());
    io.real(d.frontClip, QvDxfGroup(43).dxfOnly());
    io.real(d.backClip, QvDxfGroup(44).dxfOnly());
    io.real(d.snapAngle, QvDxfGroup(50).dxfOnly());
    io.real(d.twistAngle, QvDxfGroup(51).dxfOnly());
    io.uint8(d.viewModeFlags, QvDxfGroup(71).dxfOnly().inverting(kViewModeFrontClipAtEye));
    io.flagBit(d.viewModeFlags, kViewUcsFollow);
    io.int16(d.circleSides, 72);
    io.boolean(d.fastZoom, 73);
    io.flagBit(d.ucsIconFlags, std::uint8_t(kUcsIconVisible));
    io.flagBit(d.ucsIconFlags, std::uint8_t(kUcsIconAtOrigin));
    io.uint8(d.ucsIconFlags, QvDxfGroup(74).dxfOnly());
    io.boolean(d.snapOn, QvDxfGroup(75).dxfOnly());
    io.boolean(d.gridOn, 76);
    io.vector2d(d.gridSpacing);
    io.boolean(d.snapOn);
    io.boolean(d.isometricSnap, 77);
    io.int16(d.snapIsoPair, 78);
    io.real(d.snapAngle);
    io.point2d(d.snapBase);
    io.vector2d(d.snapSpacing);
    if (io.version() > kDwgR14) {
      io.uint8(d.renderMode, QvDxfGroup(281).currentOnly().dxfOnly());
      // A bit of the DWG format that carries nothing here.
      bool unused = false;
      io.boolean(unused);
      io.boolean(d.ucsSaved, QvDxfGroup(65).currentOnly());
      io.point3d(d.ucsOrigin, QvDxfGroup(110).currentOnly().precise());
      io.vector3d(d.ucsXAxis, QvDxfGroup(111).currentOnly().precise());
      io.vector3d(d.ucsYAxis, QvDxfGroup(112).currentOnly().precise());
      io.hardPointer(d.namedUcsId, QvDxfGroup(345).currentOnly().dxfOnly().ifSet());
      if (io.when(d.orthographicType != kNonOrthoView))
        io.hardPointer(d.baseUcsId, QvDxfGroup(346).currentOnly().dxfOnly().ifSet());
      io.int16As(d.orthographicType, QvDxfGroup(79).currentOnly().dxfOnly());
      io.real(d.ucsElevation, QvDxfGroup(146).currentOnly());
      io.int16As(d.orthographicType);
    }
    if (io.version() > kDwgR2004) {
      io.hardPointer(d.backgroundId, QvDxfGroup(332).currentOnly().dxfOnly().ifSet());
      io.hardPointer(d.visualStyleId, QvDxfGroup(348).currentOnly().dxfOnly().ifSet());
      io.int16As(d.gridFlags, QvDxfGroup(60).currentOnly());
      io.int16As(d.gridMajor, QvDxfGroup(61).currentOnly());
      io.boolean(d.defaultLightingOn, QvDxfGroup(292).currentOnly().dxfOnly());
      io.uint8(d.defaultLightingType, QvDxfGroup(282).currentOnly().dxfOnly());
      io.real(d.brightness, QvDxfGroup(141).currentOnly().dxfOnly());
      io.real(d.contrast, QvDxfGroup(142).currentOnly().dxfOnly());
      io.color(d.ambientColor, QvDxfGroup(63).currentOnly().dxfOnly());
      io.hardOwner(d.sunId, QvDxfGroup(361).currentOnly().dxfOnly().ifSet());
    }
    if (io.version() > kDwgR14) {
      io.hardPointer(d.namedUcsId);
      io.hardPointer(d.baseUcsId);
    }
  }
};

}

QV_RECORD_DXF_FIELDS_FILING(QvDbViewportTableRecord, QvDbAbstractViewTableRecord, vportImpl, VportFields)

int QvDbViewportTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbAbstractViewTableRecord::readDwgData(filer))
    return result;
  readDwgFields<VportFields>(filer, *vportImpl());
  checkCornersFromFile(filer);
  return eOk;
}

void QvDbViewportTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbAbstractViewTableRecord::writeDwgData(filer);
  writeDwgFields<VportFields>(filer, std::as_const(*vportImpl()));
}

int QvDbViewportTableRecord::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbAbstractViewTableRecord::readDxfData(filer))
    return result;
  checkCornersFromFile(filer);
  return eOk;
}

void QvDbViewportTableRecord::checkCornersFromFile(QvDbFiler* filer)
{
  if (filer->filerKind() != kFileFiler)
    return;
  VportImpl& d = *vportImpl();
  const QvGePoint2d lowerLeft(std::clamp(d.lowerLeft.x, 0.0, 1.0), std::clamp(d.lowerLeft.y, 0.0, 1.0));
  const QvGePoint2d upperRight(std::clamp(d.upperRight.x, 0.0, 1.0), std::clamp(d.upperRight.y, 0.0, 1.0));
  const bool ordered = lowerLeft.x < upperRight.x && lowerLeft.y < upperRight.y;
  const QvGePoint2d checkedLowerLeft = ordered ? lowerLeft : QvGePoint2d::originPoint;
  const QvGePoint2d checkedUpperRight = ordered ? upperRight : QvGePoint2d(1.0, 1.0);
  if (checkedLowerLeft.x == d.lowerLeft.x && checkedLowerLeft.y == d.lowerLeft.y &&
      checkedUpperRight.x == d.upperRight.x && checkedUpperRight.y == d.upperRight.y)
    return;
  d.lowerLeft = checkedLowerLeft;
  d.upperRight = checkedUpperRight;
  QvDbFilerController* controller = filer->controller();
  if (QvDbAuditInfo* audit = controller ? controller->auditInfo() : nullptr)
    audit->printError(this, messageTableText(kViewportCornersMessage), QvString(), QvString());
  else
    warnHostForCode(d.database(), kViewportCornersMessage, d.objectId());
}

namespace {

// Looks straight down the UCS's z axis, its x axis pointing right on screen.
void showInPlanView(QvDbViewportTableRecord* record, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis)
{
  const QvGeVector3d direction = xAxis.cross(yAxis).unitCopy();
  QvGeVector3d screenX;
  arbitraryAxisOrthoVector(direction, screenX);
  const QvGeVector3d screenY = direction.cross(screenX);
  record->setViewDirectionVector(direction);
  const double angle = std::atan2(xAxis.dot(screenY), xAxis.dot(screenX));
  record->setTwistAngle(angle > 0.0 ? kGeTwoPi - angle : -angle);
}

}

void syncDatabaseUcsFromViewport(QvDbViewportTableRecord* record)
{
  QvDbDatabase* database = record->objectImpl()->database();
  if (!database || !record->ucsSaved())
    return;
  QvGePoint3d origin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  record->ucsAxes(origin, xAxis, yAxis);
  std::int32_t orthographicType = 0;
  if (!record->isUcsOrthographic(orthographicType, database))
    orthographicType = 0;
  database->updateELEVATION(record->ucsElevation());
  if (!database->updateUCS(origin, xAxis, yAxis, record->ucsName(), orthographicType))
    return;
  const QvSmartPtr<QvDbViewportTable> table(record->objectImpl()->ownerId().openObjectOrThrow(kForRead));
  const QvDbObjectId own = record->objectImpl()->objectId();
  if (record->ucsFollow())
    showInPlanView(record, xAxis, yAxis);
  for (const QvDbObjectId& id : table->recordIds()) {
    if (id == own || id.wasErased())
      continue;
    if (!QvSmartPtr<QvDbViewportTableRecord>(id.openObjectOrThrow(kForRead))->ucsFollow())
      continue;
    const QvSmartPtr<QvDbViewportTableRecord> other(id.openObjectOrThrow(kForWrite));
    showInPlanView(other.get(), xAxis, yAxis);
  }
}
