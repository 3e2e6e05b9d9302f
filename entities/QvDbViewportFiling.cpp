#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbViewport.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace {

// Versions whose DXF form of the viewport has no view: the round trip brings it.
constexpr int kLastVersionWithoutView = kDwgR14;
// Versions that may keep round-trip data of the viewport.
constexpr int kLastVersionWithRoundTrip = kDwgR2000;

// The viewport-entity-header record is filed only for a viewport of *Paper_Space.
template <class Io, class Impl>
void headerRecordField(Io& io, Impl& d)
{
  io.dwg(
      [&](auto* filer) {
        if constexpr (!std::is_const_v<Impl>)
          d.headerRecordId = filer->readHardPointerId();
      },
      [&](auto* filer) {
        const QvDbDatabase* database = d.database();
        const bool inPaperSpace = database && d.ownerId() == database->paperSpaceRecordId();
        filer->writeHardPointerId(inPaperSpace ? d.headerRecordId : QvDbObjectId());
      });
}

// The frozen layers: a 32-bit count and the ids, hard pointers up to R2000, soft ones
// after. Ids are read one at a time, so a damaged count fails at the end of the data;
// null ids and erased layers are passed over.
template <class Io, class Impl>
void frozenLayersField(Io& io, Impl& d)
{
  io.dwg(
      [&](QvDbDwgFiler* filer) {
        if constexpr (!std::is_const_v<Impl>) {
          const std::int32_t count = filer->readInt32();
          if (count < 0)
            throw QvError(eDwgNeedsRecovery);
          const bool soft = filer->dwgVersion() > kDwgR2000;
          for (std::int32_t i = 0; i < count; ++i) {
            const QvDbObjectId id = soft ? filer->readSoftPointerId() : filer->readHardPointerId();
            if (!id.isNullId() && !id.wasErased())
              d.frozenLayers.append(id);
          }
        }
      },
      [&](QvDbDwgFiler* filer) {
        filer->writeInt32(std::int32_t(d.frozenLayers.length()));
        const bool soft = filer->dwgVersion() > kDwgR2000;
        for (const QvDbObjectId& id : d.frozenLayers) {
          if (soft)
            filer->writeSoftPointerId(id);
          else
            filer->writeHardPointerId(id);
        }
      });
}

// The DWG form after the entity part. R14 and older keep only the sheet rectangle here;
// their view travels in the round trip.
struct ViewportDwgFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    const int v = io.version();
    io.point3d(d.center);
    io.real(d.width);
    io.real(d.height);
    if (v <= kDwgR14) {
      headerRecordField(io, d);
      return;
    }
    io.point3d(d.viewTarget);
    io.vector3d(d.viewDirection);
    io.real(d.twistAngle);
    io.real(d.viewHeight);
    io.real(d.lensLength);
    io.real(d.frontClip);
    io.real(d.backClip);
    if (v != kDwgAC701a)
      io.real(d.snapAngle);
    io.point2d(d.viewCenter);
    if (v != kDwgAC701a)
      io.point2d(d.snapBase);
    io.vector2d(d.snapSpacing);
    io.vector2d(d.gridSpacing);
    io.int16(d.circleSides);
    if (v > kDwgR2004)
      io.int16As(d.gridMajor);
    frozenLayersField(io, d);
    io.hardPointer(d.clipEntityId);
    if (v == kDwgAC1500 || v == kDwgR2000)
      headerRecordField(io, d);
    io.hardPointer(d.namedUcsId);
    io.hardPointer(d.baseUcsId);
    io.int32As(d.status);
    io.string(d.plotStyleSheet);
    io.uint8(d.renderMode);
    io.flagBit(d.ucsIconFlag, 1);
    io.flagBit(d.ucsSavedWithViewport, 1);
    io.point3d(d.ucsOrigin);
    io.vector3d(d.ucsXAxis);
    io.vector3d(d.ucsYAxis);
    io.real(d.ucsElevation);
    io.int16As(d.orthographicType);
    if (v > kDwgR2000)
      io.int16(d.shadePlotMode);
    if (v > kDwgR2004) {
      io.softPointer(d.backgroundId);
      io.hardPointer(d.visualStyleId);
      io.softPointer(d.shadePlotObjectId);
      io.boolean(d.defaultLightingOn);
      io.uint8(d.defaultLightingType);
      io.real(d.brightness);
      io.real(d.contrast);
      io.color(d.ambientColor);
      io.hardOwner(d.sunId);
    }
    // Copies in memory keep the isometric plane, which files do not hold.
    if (io.filerKind() != kFileFiler)
      io.int16(d.snapIsoPair);
  }
};

// One frozen layer per group; a reader appends without looking for duplicates.
template <class Io, class Impl>
void frozenLayerGroups(Io& io, Impl& d, int code, bool written)
{
  io.dxf(
      QvDxfGroup(code),
      [&](auto* filer) {
        if constexpr (!std::is_const_v<Impl>)
          d.frozenLayers.append(filer->readObjectId());
      },
      [&](QvDbDxfFiler* filer) {
        if (written)
          for (const QvDbObjectId& id : d.frozenLayers)
            filer->writeObjectId(code, id);
      });
}

// The "AcDbViewport" groups. The two numbers are written as the layout gives them and
// read into the stored numbers; up to R14 a file keeps only the sheet rectangle.
struct ViewportDxfFields
{
  std::int16_t statusNumber = 0;
  std::int16_t listNumber = 0;

  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    const int v = io.version();
    if (v >= 14 && v <= kDwgAC1012)
      io.dxfOut(QvDxfGroup(68), [&](QvDbDxfFiler* filer) { filer->writeInt16(68, statusNumber); });
    io.point3d(d.center, QvDxfGroup(10));
    io.real(d.width, QvDxfGroup(40));
    io.real(d.height, QvDxfGroup(41));
    io.dxf(
        QvDxfGroup(68),
        [&](auto* filer) {
          if constexpr (!std::is_const_v<Impl>)
            d.storedStatusNumber = filer->readInt16();
        },
        [&](QvDbDxfFiler* filer) {
          if ((v >= 17 && v <= kDwgR14) || (v > kDwgR14 && (statusNumber != 0 || filer->includesDefaultValues())))
            filer->writeInt16(68, statusNumber);
        });
    io.dxf(
        QvDxfGroup(69),
        [&](auto* filer) {
          if constexpr (!std::is_const_v<Impl>)
            d.storedListNumber = filer->readInt16();
        },
        [&](QvDbDxfFiler* filer) { filer->writeInt16(69, listNumber); });
    if (!io.when(v > kLastVersionWithoutView))
      return;
    io.point2d(d.viewCenter, QvDxfGroup(12));
    io.point2d(d.snapBase, QvDxfGroup(13));
    io.vector2d(d.snapSpacing, QvDxfGroup(14));
    io.vector2d(d.gridSpacing, QvDxfGroup(15));
    io.vector3d(d.viewDirection, QvDxfGroup(16));
    io.point3d(d.viewTarget, QvDxfGroup(17));
    io.real(d.lensLength, QvDxfGroup(42));
    io.real(d.frontClip, QvDxfGroup(43));
    io.real(d.backClip, QvDxfGroup(44));
    io.real(d.viewHeight, QvDxfGroup(45));
    io.real(d.snapAngle, QvDxfGroup(50));
    io.real(d.twistAngle, QvDxfGroup(51));
    io.int16(d.circleSides, QvDxfGroup(72));
    frozenLayerGroups(io, d, 341, v <= kDwgR2000);
    frozenLayerGroups(io, d, 331, v > kDwgR2000);
    io.int32As(d.status, QvDxfGroup(90));
    io.hardPointer(d.clipEntityId, QvDxfGroup(340).ifSet());
    io.string(d.plotStyleSheet, QvDxfGroup(1));
    io.uint8(d.renderMode, QvDxfGroup(281));
    io.flagBit(d.ucsSavedWithViewport, 1, QvDxfGroup(71));
    io.flagBit(d.ucsIconFlag, 1, QvDxfGroup(74));
    io.point3d(d.ucsOrigin, QvDxfGroup(110).precise());
    io.vector3d(d.ucsXAxis, QvDxfGroup(111).precise());
    io.vector3d(d.ucsYAxis, QvDxfGroup(112).precise());
    io.hardPointer(d.namedUcsId, QvDxfGroup(345).ifSet());
    io.hardPointer(d.baseUcsId, QvDxfGroup(346).ifSet());
    io.int16As(d.orthographicType, QvDxfGroup(79));
    io.real(d.ucsElevation, QvDxfGroup(146));
    if (io.when(v > kDwgR2000))
      io.int16(d.shadePlotMode, QvDxfGroup(170));
    if (!io.when(v > kDwgR2004))
      return;
    io.int16As(d.gridMajor, QvDxfGroup(61));
    io.softPointer(d.backgroundId, QvDxfGroup(332).ifSet());
    io.softPointer(d.shadePlotObjectId, QvDxfGroup(333).ifSet());
    io.hardPointer(d.visualStyleId, QvDxfGroup(348).ifSet());
    io.boolean(d.defaultLightingOn, QvDxfGroup(292));
    io.uint8(d.defaultLightingType, QvDxfGroup(282));
    io.real(d.brightness, QvDxfGroup(141));
    io.real(d.contrast, QvDxfGroup(142));
    io.color(d.ambientColor, QvDxfGroup(63));
    io.hardOwner(d.sunId, QvDxfGroup(361).ifSet());
  }
};

// The R12 groups: the sheet rectangle (a 2D centre before R11) and the two numbers.
struct ViewportR12Fields
{
  std::int16_t statusNumber = 0;
  std::int16_t listNumber = 0;

  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    const int v = io.version();
    io.dxf(
        QvDxfGroup(10).r12Only(),
        [&](auto* filer) {
          if constexpr (!std::is_const_v<Impl>)
            d.center = filer->readPoint3d();
        },
        [&](QvDbDxfFiler* filer) {
          if (v <= kDwgAC1004)
            filer->writePoint2d(10, QvGePoint2d(d.center.x, d.center.y));
          else
            filer->writePoint3d(10, d.center);
        });
    io.real(d.width, QvDxfGroup(40).r12Only());
    io.real(d.height, QvDxfGroup(41).r12Only());
    io.dxf(
        QvDxfGroup(68).r12Only(),
        [&](auto* filer) {
          if constexpr (!std::is_const_v<Impl>)
            d.storedStatusNumber = filer->readInt16();
        },
        [&](QvDbDxfFiler* filer) {
          if (v > 13)
            filer->writeInt16(68, statusNumber);
        });
    io.dxf(
        QvDxfGroup(69).r12Only(),
        [&](auto* filer) {
          if constexpr (!std::is_const_v<Impl>)
            d.storedListNumber = filer->readInt16();
        },
        [&](QvDbDxfFiler* filer) { filer->writeInt16(69, listNumber); });
  }
};

void limitRenderMode(QvDbViewportImpl& d)
{
  if (d.renderMode > kViewportHighestRenderMode)
    d.renderMode = 0;
}

// The round trip of a viewport read from DXF needs the extended data and the extension
// dictionary's xrecords, which the file gives later: it runs once the file is read.
class ViewportRoundTripResolver : public QvDxfLoadResolver
{
public:
  explicit ViewportRoundTripResolver(const QvDbObjectId& viewportId)
      : m_viewportId(viewportId)
  {
  }
  void resolve(QvDbDatabase*) override
  {
    const QvSmartPtr<QvDbObject> object = m_viewportId.fetchObject(kForWrite);
    if (const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(object.get()))
      readViewportRoundTrip(viewport.get());
  }

private:
  QvDbObjectId m_viewportId;
};

void queueRoundTrip(QvDbDxfFiler* filer, const QvDbViewportImpl& d)
{
  if (filer->dwgVersion() <= kLastVersionWithRoundTrip && filer->controller() && !d.objectId().isNullId())
    filer->controller()->addLoadResolver(std::make_unique<ViewportRoundTripResolver>(d.objectId()));
}

}

int QvDbViewport::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbViewportImpl* d = impl();
  d->frozenLayers.setLength(0);
  readDwgFields<ViewportDwgFields>(filer, *d);
  limitRenderMode(*d);
  checkViewFromFile(filer, d->objectId(), *d);
  return eOk;
}

void QvDbViewport::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  writeDwgFields<ViewportDwgFields>(filer, std::as_const(*impl()));
}

int QvDbViewport::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  if (!filer->atSubclass(classDescriptor()->className()))
    return eOk;
  QvDbViewportImpl* d = impl();
  d->frozenLayers.setLength(0);
  d->storedStatusNumber = -1;
  d->storedListNumber = -1;
  while (!filer->atFieldsEnd())
    readDxfFields<ViewportDxfFields>(filer, filer->nextCode(), kDxfCurrent, *d);
  limitRenderMode(*d);
  checkViewFromFile(filer, d->objectId(), *d);
  queueRoundTrip(filer, *d);
  return eOk;
}

void QvDbViewport::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  if (filer->dwgVersion() <= 13)
    return;
  QvDbEntity::writeDxfData(filer);
  filer->writeSubclassMarker(classDescriptor()->className());
  QvDxfOut io(filer, kDxfCurrent);
  ViewportDxfFields{statusNumber(), listNumber()}(io, std::as_const(*impl()));
}

int QvDbViewport::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  QvDbViewportImpl* d = impl();
  d->ucsSavedWithViewport = 0;
  d->storedStatusNumber = -1;
  d->storedListNumber = -1;
  if (const int result = QvDbEntity::readDxfR12Data(filer))
    return result;
  queueRoundTrip(filer, *d);
  return eOk;
}

bool QvDbViewport::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  return readDxfFields<ViewportR12Fields>(filer, code, kDxfR12, *impl()) || QvDbEntity::readDxfR12Group(code, filer);
}

void QvDbViewport::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfR12Data(filer);
  QvDxfOut io(filer, kDxfR12);
  ViewportR12Fields{statusNumber(), listNumber()}(io, std::as_const(*impl()));
}
