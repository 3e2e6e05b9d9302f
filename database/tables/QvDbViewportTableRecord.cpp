#include "database/tables/QvDbViewportTableRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDwgFieldIo.h"


QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbViewportTableRecord, QvDbAbstractViewTableRecord, 65)
QV_DEFINE_DB_FACTORY(QvDbViewportTableRecord, QvDbViewportTableRecordImpl)

using VportImpl = QvDbViewportTableRecordImpl;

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

// ---- DWG ----

namespace {

template <class Io, class Impl>
void fileVport(Io& io, Impl& d)
{
  const int version = io.filer()->dwgVersion();
  io.point2d(d.lowerLeft);
  io.point2d(d.upperRight);
  io.flagBit(d.viewModeFlags, kViewUcsFollow);
  io.int16(d.circleSides);
  io.boolean(d.fastZoom);
  io.flagBit(d.ucsIconFlags, std::uint8_t(kUcsIconVisible));
  io.flagBit(d.ucsIconFlags, std::uint8_t(kUcsIconAtOrigin));
  io.boolean(d.gridOn);
  io.vector2d(d.gridSpacing);
  io.boolean(d.snapOn);
  io.boolean(d.isometricSnap);
  io.int16(d.snapIsoPair);
  io.real(d.snapAngle);
  io.point2d(d.snapBase);
  io.vector2d(d.snapSpacing);
  if (version > kDwgR14) {
    // A bit of the format that carries nothing here.
    bool unused = false;
    io.boolean(unused);
    io.boolean(d.ucsSaved);
    io.point3d(d.ucsOrigin);
    io.vector3d(d.ucsXAxis);
    io.vector3d(d.ucsYAxis);
    io.real(d.ucsElevation);
    io.int16As(d.orthographicType);
  }
  if (version > kDwgR2004) {
    io.int16As(d.gridFlags);
    io.int16As(d.gridMajor);
  }
  if (version > kDwgR14) {
    io.hardPointer(d.namedUcsId);
    io.hardPointer(d.baseUcsId);
  }
}

}

int QvDbViewportTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbAbstractViewTableRecord::readDwgData(filer))
    return result;
  QvDwgIn io(filer);
  fileVport(io, *vportImpl());
  return eOk;
}

void QvDbViewportTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbAbstractViewTableRecord::writeDwgData(filer);
  QvDwgOut io(filer);
  fileVport(io, std::as_const(*vportImpl()));
}

// ---- DXF ----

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

bool namedUcsSet(const VportImpl& d, QvDbDxfFiler*) { return !d.namedUcsId.isNullId(); }
bool orthographicBaseSet(const VportImpl& d, QvDbDxfFiler*)
{
  return d.orthographicType != kNonOrthoView && !d.baseUcsId.isNullId();
}
bool backgroundSet(const VportImpl& d, QvDbDxfFiler*) { return !d.backgroundId.isNullId(); }
bool visualStyleSet(const VportImpl& d, QvDbDxfFiler*) { return !d.visualStyleId.isNullId(); }
bool sunSet(const VportImpl& d, QvDbDxfFiler*) { return !d.sunId.isNullId(); }

// Output order; the groups from 281 on are written from AC1500, those from 332 on from
// the 2007 format.
const QvDxfField<VportImpl> kVportFields[] = {
    {10, QvDxfValue::kPoint, &VportImpl::lowerLeft},
    {11, QvDxfValue::kPoint, &VportImpl::upperRight},
    {12, QvDxfValue::kPoint, &VportImpl::viewCenter},
    {13, QvDxfValue::kPoint, &VportImpl::snapBase},
    {14, QvDxfValue::kPoint, &VportImpl::snapSpacing},
    {15, QvDxfValue::kPoint, &VportImpl::gridSpacing},
    {16, QvDxfValue::kPoint, &VportImpl::viewDirection},
    {17, QvDxfValue::kPoint, &VportImpl::viewTarget},
    {40, QvDxfValue::kReal, &VportImpl::viewHeight},
    {41, QvDxfValue::kReal, &VportImpl::viewWidth, kDxfBoth, 0, nullptr, &writeAspectRatio, &readAspectRatio},
    {42, QvDxfValue::kReal, &VportImpl::lensLength},
    {43, QvDxfValue::kReal, &VportImpl::frontClip},
    {44, QvDxfValue::kReal, &VportImpl::backClip},
    {50, QvDxfValue::kAngle, &VportImpl::snapAngle},
    {51, QvDxfValue::kAngle, &VportImpl::twistAngle},
    {71, QvDxfValue::kViewMode, &VportImpl::viewModeFlags},
    {72, QvDxfValue::kInt16, &VportImpl::circleSides},
    {73, QvDxfValue::kInt16, &VportImpl::fastZoom},
    {74, QvDxfValue::kInt16, &VportImpl::ucsIconFlags},
    {75, QvDxfValue::kInt16, &VportImpl::snapOn},
    {76, QvDxfValue::kInt16, &VportImpl::gridOn},
    {77, QvDxfValue::kInt16, &VportImpl::isometricSnap},
    {78, QvDxfValue::kInt16, &VportImpl::snapIsoPair},
    {281, QvDxfValue::kUInt8, &VportImpl::renderMode, kDxfCurrent, 22},
    {65, QvDxfValue::kInt16, &VportImpl::ucsSaved, kDxfCurrent, 22},
    {110, QvDxfValue::kPrecisePoint, &VportImpl::ucsOrigin, kDxfCurrent, 22},
    {111, QvDxfValue::kPrecisePoint, &VportImpl::ucsXAxis, kDxfCurrent, 22},
    {112, QvDxfValue::kPrecisePoint, &VportImpl::ucsYAxis, kDxfCurrent, 22},
    {345, QvDxfValue::kId, &VportImpl::namedUcsId, kDxfCurrent, 22, &namedUcsSet},
    {346, QvDxfValue::kId, &VportImpl::baseUcsId, kDxfCurrent, 22, &orthographicBaseSet},
    {79, QvDxfValue::kInt16, &VportImpl::orthographicType, kDxfCurrent, 22},
    {146, QvDxfValue::kReal, &VportImpl::ucsElevation, kDxfCurrent, 22},
    {332, QvDxfValue::kId, &VportImpl::backgroundId, kDxfCurrent, 26, &backgroundSet},
    {348, QvDxfValue::kId, &VportImpl::visualStyleId, kDxfCurrent, 26, &visualStyleSet},
    {60, QvDxfValue::kInt16, &VportImpl::gridFlags, kDxfCurrent, 26},
    {61, QvDxfValue::kInt16, &VportImpl::gridMajor, kDxfCurrent, 26},
    {292, QvDxfValue::kBool, &VportImpl::defaultLightingOn, kDxfCurrent, 26},
    {282, QvDxfValue::kUInt8, &VportImpl::defaultLightingType, kDxfCurrent, 26},
    {141, QvDxfValue::kReal, &VportImpl::brightness, kDxfCurrent, 26},
    {142, QvDxfValue::kReal, &VportImpl::contrast, kDxfCurrent, 26},
    {63, QvDxfValue::kColor, &VportImpl::ambientColor, kDxfCurrent, 26},
    {361, QvDxfValue::kId, &VportImpl::sunId, kDxfCurrent, 26, &sunSet},
};

}

bool QvDbViewportTableRecord::readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form)
{
  return readDxfField<VportImpl>(filer, code, *vportImpl(), kVportFields, form);
}

void QvDbViewportTableRecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbAbstractViewTableRecord::writeDxfData(filer);
  writeDxfFields<VportImpl>(filer, *vportImpl(), kVportFields, kDxfCurrent);
}

void QvDbViewportTableRecord::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbAbstractViewTableRecord::writeDxfR12Data(filer);
  writeDxfFields<VportImpl>(filer, *vportImpl(), kVportFields, kDxfR12);
}
