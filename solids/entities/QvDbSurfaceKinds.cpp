#include "solids/entities/QvDbSurface.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
#include "fileio/dwg/QvDwgFileStream.h"

// The filing of the surface kinds that keep what they were made from.

QV_DEFINE_MEMBERS_WITH(QvDbExtrudedSurface, QvDbSurface, u"AcDbExtrudedSurface", &QvDbExtrudedSurface::createInstance,
                       (QvClassFilingData{26, 0, 4093, u"EXTRUDEDSURFACE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbExtrudedSurface, QvDbExtrudedSurfaceImpl)
QV_DEFINE_MEMBERS_WITH(QvDbRevolvedSurface, QvDbSurface, u"AcDbRevolvedSurface", &QvDbRevolvedSurface::createInstance,
                       (QvClassFilingData{26, 0, 4093, u"REVOLVEDSURFACE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbRevolvedSurface, QvDbRevolvedSurfaceImpl)
QV_DEFINE_MEMBERS_WITH(QvDbLoftedSurface, QvDbSurface, u"AcDbLoftedSurface", &QvDbLoftedSurface::createInstance,
                       (QvClassFilingData{26, 0, 4093, u"LOFTEDSURFACE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbLoftedSurface, QvDbLoftedSurfaceImpl)
QV_DEFINE_MEMBERS_WITH(QvDbSweptSurface, QvDbSurface, u"AcDbSweptSurface", &QvDbSweptSurface::createInstance,
                       (QvClassFilingData{26, 0, 4093, u"SWEPTSURFACE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbSweptSurface, QvDbSweptSurfaceImpl)

namespace {

constexpr const char16_t* kExtrudedMarker = u"AcDbExtrudedSurface";
constexpr const char16_t* kRevolvedMarker = u"AcDbRevolvedSurface";
constexpr const char16_t* kLoftedMarker = u"AcDbLoftedSurface";
constexpr const char16_t* kSweptMarker = u"AcDbSweptSurface";
// Group codes of source records: a profile or cross section, a guide or swept path, a
// loft path.
constexpr int kProfileCode = 90;
constexpr int kGuideCode = 91;
constexpr int kLoftPathCode = 92;
// The fewest bits of a source record in a file: its type code.
constexpr std::uint64_t kSourceBits = 32;

// A count of records read from a file, checked against what the record has left.
std::size_t checkedCount(QvDbDwgFiler* filer, std::int32_t count)
{
  const auto* stream = filer->filerKind() == kFileFiler ? dynamic_cast<QvDwgFileStream*>(filer) : nullptr;
  if (count < 0 || (stream && std::uint64_t(count) * kSourceBits > stream->bits().bitsRemaining()))
    throw QvError(eDwgObjectImproperlyRead);
  return std::size_t(count);
}

// The reads of a kind's own groups up to the end of its fields, which answer a result
// code; an error raised while reading gives eBadDxfSequence.
template <class Read> int readOwnGroups(QvDbDxfFiler* filer, Read read)
{
  try {
    while (!filer->atFieldsEnd()) {
      if (const int result = read(filer->nextCode()))
        return result;
    }
  } catch (const QvError&) {
    return eBadDxfSequence;
  }
  return eOk;
}

// The loft settings' groups of the lofted surface.
struct LoftDxfFields
{
  template <class Io, class Params> void operator()(Io& io, Params& d) const
  {
    io.int16As(d.normals, 70);
    io.real(d.startDraftAngle, 41);
    io.real(d.endDraftAngle, 42);
    io.real(d.startDraftMagnitude, 43);
    io.real(d.endDraftMagnitude, 44);
    io.boolean(d.arcLengthParameters, 290);
    io.boolean(d.noTwist, 291);
    io.boolean(d.alignDirection, 292);
  }
};

struct LoftDxfFlags
{
  template <class Io, class Params> void operator()(Io& io, Params& d) const
  {
    io.boolean(d.closed, 294);
    io.boolean(d.solid, 295);
    io.boolean(d.ruled, 296);
    io.boolean(d.virtualGuide, 297);
  }
};

// The revolved surface's groups after its transform.
struct RevolveDxfTail
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    io.real(d.options.draftAngle, 43);
    io.real(d.startDraftDistance, 44);
    io.real(d.endDraftDistance, 45);
    io.real(d.options.twistAngle, 46);
    io.boolean(d.solid, 290);
    io.boolean(d.options.closeToAxis, 291);
  }
};

struct RevolveDxfHead
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    io.point3d(d.axisPoint, 10);
    io.vector3d(d.axisDirection, 11);
    io.real(d.revolveAngle, 40);
    io.real(d.startAngle, 41);
  }
};

} // namespace

// ---- Extruded ----

int QvDbExtrudedSurface::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSurface::readDwgData(filer))
    return result;
  QvDbExtrudedSurfaceImpl* d = impl();
  d->options.readDwg(filer);
  d->extrusion = filer->readVector3d();
  readMatrixDwg(filer, d->transform);
  d->source.readDwg(filer);
  return eOk;
}

void QvDbExtrudedSurface::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSurface::writeDwgData(filer);
  const QvDbExtrudedSurfaceImpl* d = impl();
  d->options.writeDwg(filer);
  filer->writeVector3d(d->extrusion);
  writeMatrixDwg(filer, d->transform);
  d->source.writeDwg(filer);
}

int QvDbExtrudedSurface::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbSurface::readDxfData(filer))
    return result;
  QvDbExtrudedSurfaceImpl* d = impl();
  if (!filer->atSubclass(kExtrudedMarker))
    return eOk;
  return readOwnGroups(filer, [&](int code) {
    switch (code) {
    case 10:
      d->extrusion = filer->readVector3d();
      break;
    case 40:
      readMatrixDxf(filer, 40, d->transform);
      break;
    case 42:
      filer->pushBackItem();
      d->options.readDxf(filer);
      break;
    case kProfileCode:
      return d->source.readDxf(filer, filer->readInt32());
    }
    return int(eOk);
  });
}

void QvDbExtrudedSurface::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSurface::writeDxfData(filer);
  const QvDbExtrudedSurfaceImpl* d = impl();
  filer->writeSubclassMarker(kExtrudedMarker);
  d->source.writeDxf(filer, kProfileCode);
  filer->writeVector3d(10, d->extrusion);
  writeMatrixDxf(filer, 40, d->transform);
  d->options.writeDxf(filer);
}

const QvDbSurfaceSource& QvDbExtrudedSurface::source() const
{
  requireReadAccess();
  return impl()->source;
}

QvGeVector3d QvDbExtrudedSurface::extrusion() const
{
  requireReadAccess();
  return impl()->extrusion;
}

QvGeMatrix4x4 QvDbExtrudedSurface::transform() const
{
  requireReadAccess();
  return impl()->transform;
}

const QvDbSurfaceSweepParams& QvDbExtrudedSurface::options() const
{
  requireReadAccess();
  return impl()->options;
}

// ---- Revolved ----

int QvDbRevolvedSurface::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSurface::readDwgData(filer))
    return result;
  QvDbRevolvedSurfaceImpl* d = impl();
  d->options.draftAngle = filer->readDouble();
  d->startDraftDistance = filer->readDouble();
  d->endDraftDistance = filer->readDouble();
  d->options.twistAngle = filer->readDouble();
  d->solid = filer->readBool();
  d->options.closeToAxis = filer->readBool();
  d->axisPoint = filer->readPoint3d();
  d->axisDirection = filer->readVector3d();
  d->revolveAngle = filer->readDouble();
  d->startAngle = filer->readDouble();
  readMatrixDwg(filer, d->transform);
  d->source.readDwg(filer);
  return eOk;
}

void QvDbRevolvedSurface::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSurface::writeDwgData(filer);
  const QvDbRevolvedSurfaceImpl* d = impl();
  filer->writeDouble(d->options.draftAngle);
  filer->writeDouble(d->startDraftDistance);
  filer->writeDouble(d->endDraftDistance);
  filer->writeDouble(d->options.twistAngle);
  filer->writeBool(d->solid);
  filer->writeBool(d->options.closeToAxis);
  filer->writePoint3d(d->axisPoint);
  filer->writeVector3d(d->axisDirection);
  filer->writeDouble(d->revolveAngle);
  filer->writeDouble(d->startAngle);
  writeMatrixDwg(filer, d->transform);
  d->source.writeDwg(filer);
}

int QvDbRevolvedSurface::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbSurface::readDxfData(filer))
    return result;
  QvDbRevolvedSurfaceImpl* d = impl();
  if (!filer->atSubclass(kRevolvedMarker))
    return eOk;
  return readOwnGroups(filer, [&](int code) {
    if (code == 42)
      return readMatrixDxf(filer, 42, d->transform) ? int(eOk) : int(eBadDxfSequence);
    if (code == kProfileCode)
      return d->source.readDxf(filer, filer->readInt32());
    if (!readDxfFields<RevolveDxfHead>(filer, code, kDxfCurrent, *d))
      readDxfFields<RevolveDxfTail>(filer, code, kDxfCurrent, *d);
    return int(eOk);
  });
}

void QvDbRevolvedSurface::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSurface::writeDxfData(filer);
  const QvDbRevolvedSurfaceImpl* d = impl();
  filer->writeSubclassMarker(kRevolvedMarker);
  d->source.writeDxf(filer, kProfileCode);
  writeDxfFields<RevolveDxfHead>(filer, kDxfCurrent, *d);
  writeMatrixDxf(filer, 42, d->transform);
  writeDxfFields<RevolveDxfTail>(filer, kDxfCurrent, *d);
}

const QvDbSurfaceSource& QvDbRevolvedSurface::source() const
{
  requireReadAccess();
  return impl()->source;
}

QvGePoint3d QvDbRevolvedSurface::axisPoint() const
{
  requireReadAccess();
  return impl()->axisPoint;
}

QvGeVector3d QvDbRevolvedSurface::axisDirection() const
{
  requireReadAccess();
  return impl()->axisDirection;
}

double QvDbRevolvedSurface::revolveAngle() const
{
  requireReadAccess();
  return impl()->revolveAngle;
}

double QvDbRevolvedSurface::startAngle() const
{
  requireReadAccess();
  return impl()->startAngle;
}

QvGeMatrix4x4 QvDbRevolvedSurface::transform() const
{
  requireReadAccess();
  return impl()->transform;
}

const QvDbSurfaceRevolveParams& QvDbRevolvedSurface::options() const
{
  requireReadAccess();
  return impl()->options;
}

// ---- Lofted ----

int QvDbLoftedSurface::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSurface::readDwgData(filer))
    return result;
  QvDbLoftedSurfaceImpl* d = impl();
  QvDbSurfaceLoftParams& o = d->options;
  readMatrixDwg(filer, d->transform);
  const std::size_t sections = checkedCount(filer, filer->readInt32());
  const std::size_t guides = checkedCount(filer, filer->readInt32());
  const bool hasPath = filer->readBool();
  for (double* value : {&o.startDraftAngle, &o.endDraftAngle, &o.startDraftMagnitude, &o.endDraftMagnitude})
    *value = filer->readDouble();
  for (bool* flag : {&o.arcLengthParameters, &o.noTwist, &o.alignDirection, &d->simpleSurfaces, &o.closed, &o.solid,
                     &o.ruled, &o.virtualGuide})
    *flag = filer->readBool();
  o.normals = filer->readInt16();
  d->crossSections.assign(sections, QvDbSurfaceSource());
  d->guides.assign(guides, QvDbSurfaceSource());
  for (QvDbSurfaceSource& source : d->crossSections)
    source.readDwg(filer);
  for (QvDbSurfaceSource& source : d->guides)
    source.readDwg(filer);
  d->path = QvDbSurfaceSource();
  if (hasPath)
    d->path.readDwg(filer);
  return eOk;
}

void QvDbLoftedSurface::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSurface::writeDwgData(filer);
  const QvDbLoftedSurfaceImpl* d = impl();
  const QvDbSurfaceLoftParams& o = d->options;
  writeMatrixDwg(filer, d->transform);
  filer->writeInt32(std::int32_t(d->crossSections.size()));
  filer->writeInt32(std::int32_t(d->guides.size()));
  filer->writeBool(!d->path.isEmpty());
  for (double value : {o.startDraftAngle, o.endDraftAngle, o.startDraftMagnitude, o.endDraftMagnitude})
    filer->writeDouble(value);
  for (bool flag : {o.arcLengthParameters, o.noTwist, o.alignDirection, d->simpleSurfaces, o.closed, o.solid, o.ruled,
                    o.virtualGuide})
    filer->writeBool(flag);
  filer->writeInt16(std::int16_t(o.normals));
  for (const QvDbSurfaceSource& source : d->crossSections)
    source.writeDwg(filer);
  for (const QvDbSurfaceSource& source : d->guides)
    source.writeDwg(filer);
  if (!d->path.isEmpty())
    d->path.writeDwg(filer);
}

int QvDbLoftedSurface::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbSurface::readDxfData(filer))
    return result;
  QvDbLoftedSurfaceImpl* d = impl();
  if (!filer->atSubclass(kLoftedMarker))
    return eOk;
  d->crossSections.clear();
  d->guides.clear();
  return readOwnGroups(filer, [&](int code) {
    switch (code) {
    case 40:
      return readMatrixDxf(filer, 40, d->transform) ? int(eOk) : int(eBadDxfSequence);
    case 293:
      d->simpleSurfaces = filer->readBool();
      return int(eOk);
    case kProfileCode:
      return d->crossSections.emplace_back().readDxf(filer, filer->readInt32());
    case kGuideCode:
      return d->guides.emplace_back().readDxf(filer, filer->readInt32());
    case kLoftPathCode:
      return d->path.readDxf(filer, filer->readInt32());
    }
    if (!readDxfFields<LoftDxfFields>(filer, code, kDxfCurrent, d->options))
      readDxfFields<LoftDxfFlags>(filer, code, kDxfCurrent, d->options);
    return int(eOk);
  });
}

void QvDbLoftedSurface::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSurface::writeDxfData(filer);
  const QvDbLoftedSurfaceImpl* d = impl();
  filer->writeSubclassMarker(kLoftedMarker);
  writeMatrixDxf(filer, 40, d->transform);
  for (const QvDbSurfaceSource& source : d->crossSections)
    source.writeDxf(filer, kProfileCode);
  for (const QvDbSurfaceSource& source : d->guides)
    source.writeDxf(filer, kGuideCode);
  if (!d->path.isEmpty())
    d->path.writeDxf(filer, kLoftPathCode);
  writeDxfFields<LoftDxfFields>(filer, kDxfCurrent, d->options);
  filer->writeBool(293, d->simpleSurfaces);
  writeDxfFields<LoftDxfFlags>(filer, kDxfCurrent, d->options);
}

const std::vector<QvDbSurfaceSource>& QvDbLoftedSurface::crossSections() const
{
  requireReadAccess();
  return impl()->crossSections;
}

const std::vector<QvDbSurfaceSource>& QvDbLoftedSurface::guides() const
{
  requireReadAccess();
  return impl()->guides;
}

const QvDbSurfaceSource& QvDbLoftedSurface::path() const
{
  requireReadAccess();
  return impl()->path;
}

QvGeMatrix4x4 QvDbLoftedSurface::transform() const
{
  requireReadAccess();
  return impl()->transform;
}

const QvDbSurfaceLoftParams& QvDbLoftedSurface::options() const
{
  requireReadAccess();
  return impl()->options;
}

// ---- Swept ----

int QvDbSweptSurface::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSurface::readDwgData(filer))
    return result;
  QvDbSweptSurfaceImpl* d = impl();
  d->options.readDwg(filer);
  readMatrixDwg(filer, d->sweepTransform);
  readMatrixDwg(filer, d->pathTransform);
  d->sweepSource.readDwg(filer);
  d->pathSource.readDwg(filer);
  return eOk;
}

void QvDbSweptSurface::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSurface::writeDwgData(filer);
  const QvDbSweptSurfaceImpl* d = impl();
  d->options.writeDwg(filer);
  writeMatrixDwg(filer, d->sweepTransform);
  writeMatrixDwg(filer, d->pathTransform);
  d->sweepSource.writeDwg(filer);
  d->pathSource.writeDwg(filer);
}

int QvDbSweptSurface::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbSurface::readDxfData(filer))
    return result;
  QvDbSweptSurfaceImpl* d = impl();
  if (!filer->atSubclass(kSweptMarker))
    return eOk;
  return readOwnGroups(filer, [&](int code) {
    switch (code) {
    case 40:
      readMatrixDxf(filer, 40, d->sweepTransform);
      break;
    case 41:
      readMatrixDxf(filer, 41, d->pathTransform);
      break;
    case 42:
      filer->pushBackItem();
      d->options.readDxf(filer);
      break;
    case kProfileCode:
      return d->sweepSource.readDxf(filer, filer->readInt32());
    case kGuideCode:
      return d->pathSource.readDxf(filer, filer->readInt32());
    }
    return int(eOk);
  });
}

void QvDbSweptSurface::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSurface::writeDxfData(filer);
  const QvDbSweptSurfaceImpl* d = impl();
  filer->writeSubclassMarker(kSweptMarker);
  d->sweepSource.writeDxf(filer, kProfileCode);
  d->pathSource.writeDxf(filer, kGuideCode);
  writeMatrixDxf(filer, 40, d->sweepTransform);
  writeMatrixDxf(filer, 41, d->pathTransform);
  d->options.writeDxf(filer);
}

const QvDbSurfaceSource& QvDbSweptSurface::sweepSource() const
{
  requireReadAccess();
  return impl()->sweepSource;
}

const QvDbSurfaceSource& QvDbSweptSurface::pathSource() const
{
  requireReadAccess();
  return impl()->pathSource;
}

const QvDbSurfaceSweepParams& QvDbSweptSurface::options() const
{
  requireReadAccess();
  return impl()->options;
}
