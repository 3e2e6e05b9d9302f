#include "entities/annotation/QvDbLeader.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/QvDimArrowheads.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiBaseVectorizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbLeader, QvDbCurve, 45)
QV_DEFINE_DB_FACTORY(QvDbLeader, QvDbLeaderImpl)

namespace {

constexpr const char16_t* kLeaderMarker = u"AcDbLeader";
// The fewest bits of a vertex in DWG: three bit doubles.
constexpr std::uint32_t kVertexBits = 6;
// Arrow kinds of the DWG form: none, a block (R14 and older), a block.
constexpr std::int16_t kArrowNone = 0;
constexpr std::int16_t kArrowBlockR14 = 4;
constexpr std::int16_t kArrowBlock = 8;
// The override groups of the arrow blocks, and the extended-data string.
constexpr int kDimblkCode = 5;
constexpr int kDimblk1Code = 6;
constexpr int kDimldrblkCode = 341;
constexpr int kXDataString = 1000;

// The override group that names the arrow block in R13 and R14 files.
int arrowNameCode(const QvDbObjectId& styleId, const QvDbObject* leader)
{
  return effectiveDIMSAH(styleId, leader) ? kDimblk1Code : kDimblkCode;
}

}

// ---- Hookline ----

void QvDbLeaderImpl::recomputeHookline()
{
  hasHookline = false;
  const std::uint32_t count = vertices.length();
  if ((annotationType != kLeaderAnnotationMText && annotationType != kLeaderAnnotationTolerance) || splinePath ||
      count < 2)
    return;
  const QvGeVector3d last = vertices[count - 2] - vertices[count - 1];
  const double lengths = last.norm() * horizontalDirection.norm();
  if (lengths <= 0.0)
    return;
  const double angle = std::acos(std::clamp(last.dot(horizontalDirection) / lengths, -1.0, 1.0));
  hasHookline = angle > std::numbers::pi / 12.0 && angle < 11.0 * std::numbers::pi / 12.0;
}

void QvDbLeaderImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  // Releases before R13 have no leaders: the entities of its drawing take its place.
  if (version < kDwgAC1012) {
    replaceByExplosion(object, version);
    return;
  }
  if (version > kDwgR14)
    return;
  QvString name = arrowheadBlockNameOf(effectiveDIMLDRBLK(dimStyleId, object));
  name.toUpperInPlace();
  const QvSmartPtr<QvResBuf> value = newResBufString(kXDataString, name);
  setDimVarOverride(object, arrowNameCode(dimStyleId, object), value.get());
  setStatus(kStatusGraphicsChanged, false);
}

void QvDbLeaderImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::readRoundTripData(object, mode, version);
  if (version > kDwgR14 || getDimVarOverride(object, kDimldrblkCode))
    return;
  const QvSmartPtr<QvResBuf> named = getDimVarOverride(object, arrowNameCode(dimStyleId, object));
  if (!named || named->restype() != kXDataString || named->getString().isEmpty())
    return;
  setDIMLDRBLKOverride(object, getArrowheadBlockId(database(), named->getString()));
  setStatus(kStatusGraphicsChanged, false);
}

// ---- Accessors ----

QvGePoint3d QvDbLeader::projected(const QvGePoint3d& point) const
{
  const QvDbLeaderImpl* d = impl();
  const QvGePlane plane(d->planeOrigin, d->horizontalDirection, d->normal.cross(d->horizontalDirection));
  return point.projectOntoPlane(plane);
}

QvGeVector3d QvDbLeader::getNormalVector() const
{
  requireReadAccess();
  return impl()->normal;
}

int QvDbLeader::vertexCount() const
{
  requireReadAccess();
  return int(impl()->vertices.length());
}

bool QvDbLeader::appendVertex(const QvGePoint3d& point)
{
  requireWriteAccess();
  QvDbLeaderImpl* d = impl();
  const QvGePoint3d onPlane = projected(point);
  if (!d->vertices.isEmpty() && d->vertices.last().coincides(onPlane))
    return false;
  d->vertices.append(onPlane);
  return true;
}

void QvDbLeader::removeLastVertex()
{
  requireWriteAccess();
  QvDbLeaderImpl* d = impl();
  if (!d->vertices.isEmpty())
    d->vertices.setLength(d->vertices.length() - 1);
}

QvGePoint3d QvDbLeader::firstVertex() const
{
  return vertexAt(0);
}

QvGePoint3d QvDbLeader::lastVertex() const
{
  requireReadAccess();
  const QvGePoint3dArray& vertices = impl()->vertices;
  if (vertices.isEmpty())
    throw QvError_InvalidIndex();
  return vertices.last();
}

QvGePoint3d QvDbLeader::vertexAt(int index) const
{
  requireReadAccess();
  const QvGePoint3dArray& vertices = impl()->vertices;
  if (index < 0 || std::uint32_t(index) >= vertices.length())
    throw QvError_InvalidIndex();
  return vertices[std::uint32_t(index)];
}

bool QvDbLeader::setVertexAt(int index, const QvGePoint3d& point)
{
  requireWriteAccess();
  QvGePoint3dArray& vertices = impl()->vertices;
  if (index < 0 || std::uint32_t(index) >= vertices.length())
    throw QvError_InvalidIndex();
  const std::uint32_t at = std::uint32_t(index);
  const QvGePoint3d onPlane = projected(point);
  if ((at > 0 && vertices[at - 1].coincides(onPlane)) ||
      (at + 1 < vertices.length() && vertices[at + 1].coincides(onPlane)))
    return false;
  vertices.setAt(at, onPlane);
  return true;
}

bool QvDbLeader::isArrowheadOn() const
{
  requireReadAccess();
  return impl()->arrowheadOn;
}

void QvDbLeader::setArrowheadOn()
{
  requireWriteAccess();
  impl()->arrowheadOn = true;
}

void QvDbLeader::setArrowheadOff()
{
  requireWriteAccess();
  impl()->arrowheadOn = false;
}

bool QvDbLeader::hasHookline() const
{
  requireReadAccess();
  return impl()->hasHookline;
}

bool QvDbLeader::isHookAlongDirection() const
{
  requireReadAccess();
  return impl()->hookAlongDirection;
}

void QvDbLeader::setSplinePath()
{
  requireWriteAccess();
  impl()->splinePath = true;
}

void QvDbLeader::setStraightPath()
{
  requireWriteAccess();
  impl()->splinePath = false;
}

bool QvDbLeader::isSplinePath() const
{
  requireReadAccess();
  return impl()->splinePath;
}

QvDbObjectId QvDbLeader::getDimensionStyleId() const
{
  requireReadAccess();
  return impl()->dimStyleId;
}

void QvDbLeader::setDimensionStyleId(const QvDbObjectId& styleId)
{
  requireWriteAccess();
  impl()->dimStyleId = styleId;
}

QvString QvDbLeader::dimensionStyleName() const
{
  requireReadAccess();
  return impl()->dimStyleName();
}

std::uint8_t QvDbLeader::annotationType() const
{
  requireReadAccess();
  return impl()->annotationType;
}

QvDbObjectId QvDbLeader::getAnnotationId() const
{
  requireReadAccess();
  return impl()->annotationId;
}

QvGeVector3d QvDbLeader::getHorizontalDirection() const
{
  requireReadAccess();
  return impl()->horizontalDirection;
}

QvGeVector3d QvDbLeader::getAnnotationOffset() const
{
  requireReadAccess();
  return impl()->annotationOffset;
}

void QvDbLeader::setAnnotationOffset(const QvGeVector3d& offset)
{
  requireWriteAccess();
  impl()->annotationOffset = offset;
}

QvGeVector3d QvDbLeader::getBlockOffset() const
{
  requireReadAccess();
  return impl()->blockOffset;
}

double QvDbLeader::annotationHeight() const
{
  requireReadAccess();
  return impl()->annotationHeight;
}

double QvDbLeader::annotationWidth() const
{
  requireReadAccess();
  return impl()->annotationWidth;
}

std::int16_t QvDbLeader::byBlockColorIndex() const
{
  requireReadAccess();
  return impl()->byBlockColorIndex;
}

void QvDbLeader::setLeaderPlane(const QvGePlane& plane)
{
  requireWriteAccess();
  QvDbLeaderImpl* d = impl();
  d->planeOrigin = plane.origin();
  d->horizontalDirection = plane.uAxis();
  d->normal = plane.uAxis().cross(plane.vAxis());
}

// ---- Effective variables and overrides ----

#define QV_LEADER_DIMENSION_VARIABLE(Name, VARIABLE, Type, Parameter)      \
  Type QvDbLeader::getEffective##Name() const                              \
  {                                                                        \
    requireReadAccess();                                                   \
    return effective##VARIABLE(impl()->dimStyleId, this);                  \
  }                                                                        \
  void QvDbLeader::set##Name##Override(Parameter value)                    \
  {                                                                        \
    requireWriteAccess();                                                  \
    set##VARIABLE##Override(this, value);                                  \
  }
QV_LEADER_DIMENSION_VARIABLE(Dimasz, DIMASZ, double, double)
QV_LEADER_DIMENSION_VARIABLE(Dimgap, DIMGAP, double, double)
QV_LEADER_DIMENSION_VARIABLE(Dimlwd, DIMLWD, std::int32_t, std::int32_t)
QV_LEADER_DIMENSION_VARIABLE(Dimsah, DIMSAH, bool, bool)
QV_LEADER_DIMENSION_VARIABLE(Dimscale, DIMSCALE, double, double)
QV_LEADER_DIMENSION_VARIABLE(Dimtad, DIMTAD, std::int16_t, std::int16_t)
QV_LEADER_DIMENSION_VARIABLE(Dimtxt, DIMTXT, double, double)
QV_LEADER_DIMENSION_VARIABLE(Dimclrd, DIMCLRD, QvCmColor, const QvCmColor&)
QV_LEADER_DIMENSION_VARIABLE(Dimldrblk, DIMLDRBLK, QvDbObjectId, const QvDbObjectId&)
QV_LEADER_DIMENSION_VARIABLE(Dimtxsty, DIMTXSTY, QvDbObjectId, const QvDbObjectId&)
#undef QV_LEADER_DIMENSION_VARIABLE

void QvDbLeader::setDimldrblkOverrideByName(const QvString& name)
{
  requireWriteAccess();
  setDimldrblkOverride(getArrowheadBlockId(owningDatabase(), name));
}

// ---- Transformation, close and defaults ----

int QvDbLeader::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  const QvDbLeaderImpl* d = impl();
  plane.setFromOriginAndAxes(d->planeOrigin, d->horizontalDirection, d->normal.cross(d->horizontalDirection));
  planarity = kPlanar;
  return eOk;
}

int QvDbLeader::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  QvDbLeaderImpl* d = impl();
  QvGeVector3d across = d->normal.cross(d->horizontalDirection);
  d->annotationOffset.applyMatrix(matrix);
  d->blockOffset.applyMatrix(matrix);
  for (std::uint32_t i = 0; i < d->vertices.length(); ++i)
    d->vertices.setAt(i, multiplyMatrixPoint(matrix, d->vertices[i]));
  d->planeOrigin = multiplyMatrixPoint(matrix, d->planeOrigin);
  d->normal.applyMatrix(matrix);
  d->normal.makeUnit();
  d->horizontalDirection.applyMatrix(matrix);
  const double s = d->horizontalDirection.norm();
  if (std::fabs(s) > 1e-10)
    d->horizontalDirection /= s;
  d->annotationWidth *= s;
  across.applyMatrix(matrix);
  d->annotationHeight *= across.norm();
  transformXData(matrix);
  return eOk;
}

void QvDbLeader::closeHook()
{
  const QvDbDatabase* database = impl()->database();
  if (graphicsChanged() && !isUndoing() && !impl()->objectId().wasErased() && !(database && database->isSaving()))
    impl()->recomputeHookline();
}

std::uint32_t QvDbLeader::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  return QvDbCurve::setDrawableAttributes(traits) | kAttributeChildrenByBlock;
}

int QvDbLeader::databaseDefaultsHook(QvDbDatabase* database, bool doSubents)
{
  if (database)
    impl()->dimStyleId = database->currentDIMSTYLE();
  return eOk;
}

// ---- Files ----

namespace {

// The leader's fields in DWG filing order, then its DXF groups. Files write some values
// from the effective dimension variables of the leader entity (the gap, arrow size and
// kind, DIMCLRD); R14 and older DWG files give the by-block colour, in-memory copies keep
// it at every version. DXF writes the hook point before the last vertex of a leader with a
// hookline, which a reader leaves out.
struct LeaderFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& data = const_cast<QvDbLeaderImpl&>(d);
    const int version = io.version();
    io.dwg([](QvDbDwgFiler* filer) { filer->readBool(); }, [](QvDbDwgFiler* filer) { filer->writeBool(false); });
    io.int16As(d.annotationType);
    io.int16As(d.splinePath);
    io.dwg(
        [&](QvDbDwgFiler* filer) {
          const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kVertexBits);
          data.vertices.setLength(std::uint32_t(count));
          for (std::uint32_t i = 0; i < std::uint32_t(count); ++i)
            data.vertices.setAt(i, filer->readPoint3d());
        },
        [&](QvDbDwgFiler* filer) {
          filer->writeInt32(std::int32_t(d.vertices.length()));
          for (const QvGePoint3d& vertex : d.vertices)
            filer->writePoint3d(vertex);
        });
    io.point3d(d.planeOrigin);
    io.dwg([&](QvDbDwgFiler* filer) { data.normal = filer->readExtrusion(); },
           [&](QvDbDwgFiler* filer) { filer->writeExtrusion(d.normal); });
    io.vector3d(d.horizontalDirection);
    io.vector3d(d.blockOffset);
    if (version > kDwgAC1012)
      io.vector3d(d.annotationOffset);
    if (version <= kDwgR14)
      io.dwg([](QvDbDwgFiler* filer) { filer->readDouble(); },
             [&](QvDbDwgFiler* filer) { filer->writeDouble(leader->getEffectiveDimgap() * leader->getEffectiveDimscale()); });
    io.real(d.annotationHeight);
    io.real(d.annotationWidth);
    io.boolean(d.hookAlongDirection);
    io.boolean(d.arrowheadOn);
    io.dwg([](QvDbDwgFiler* filer) { filer->readInt16(); },
           [&](QvDbDwgFiler* filer) {
             filer->writeInt16(leader->getEffectiveDimldrblk().isNullId()
                                   ? kArrowNone
                                   : (filer->dwgVersion() > kDwgAC1012 ? kArrowBlock : kArrowBlockR14));
           });
    if (version <= kDwgR14)
      io.dwg(
          [&](QvDbDwgFiler* filer) {
            filer->readDouble();
            filer->readBool();
            filer->readBool();
            filer->readInt16();
            data.byBlockColorIndex = filer->readInt16();
          },
          [&](QvDbDwgFiler* filer) {
            filer->writeDouble(leader->getEffectiveDimasz() * leader->getEffectiveDimscale());
            filer->writeBool(false);
            filer->writeBool(false);
            filer->writeInt16(0);
            filer->writeInt16(d.byBlockColorIndex != -1 || filer->filerKind() != kFileFiler ? d.byBlockColorIndex
                                                                                           : leader->colorIndex());
          });
    else
      io.dwg(
          [&](QvDbDwgFiler* filer) {
            if (filer->filerKind() != kFileFiler)
              data.byBlockColorIndex = filer->readInt16();
          },
          [&](QvDbDwgFiler* filer) {
            if (filer->filerKind() != kFileFiler)
              filer->writeInt16(d.byBlockColorIndex);
          });
    io.dwg(
        [](QvDbDwgFiler* filer) {
          filer->readBool();
          filer->readBool();
        },
        [](QvDbDwgFiler* filer) {
          filer->writeBool(false);
          filer->writeBool(false);
        });
    io.hardPointer(d.annotationId);
    io.hardPointer(d.dimStyleId);

    io.dxf(
        QvDxfGroup(3),
        [&](QvDbDxfFiler* filer) {
          const QvString name = filer->readString();
          const QvDbDatabase* database = data.database() ? data.database() : filer->database();
          if (!database)
            throw QvError(eNoDatabase);
          data.dimStyleId = symbolTableRecordId(database->dimStyleTableId(), name);
        },
        [&](QvDbDxfFiler* filer) { filer->writeString(3, d.dimStyleName()); });
    // Flags other than their usual value.
    const auto flag = [&](int code, bool& value, bool usual) {
      io.dxf(QvDxfGroup(code), [&value](QvDbDxfFiler* filer) { value = filer->readInt16() != 0; },
             [code, &value, usual](QvDbDxfFiler* filer) {
               if (value != usual)
                 filer->writeInt16(code, value ? 1 : 0);
             });
    };
    flag(71, data.arrowheadOn, true);
    flag(72, data.splinePath, false);
    io.dxf(QvDxfGroup(73), [&](QvDbDxfFiler* filer) { data.annotationType = std::uint8_t(filer->readInt16()); },
           [&](QvDbDxfFiler* filer) {
             if (d.annotationType != kLeaderAnnotationNone)
               filer->writeInt16(73, d.annotationType);
           });
    flag(74, data.hookAlongDirection, true);
    flag(75, data.hasHookline, false);
    io.real(d.annotationHeight, QvDxfGroup(40).dxfOnly().orDefault(0.0));
    io.real(d.annotationWidth, QvDxfGroup(41).dxfOnly().orDefault(0.0));
    // The count comes from the points themselves.
    io.dxf(QvDxfGroup(76), [](QvDbDxfFiler* filer) { filer->readInt16(); },
           [&](QvDbDxfFiler* filer) {
             filer->writeInt16(76, std::int16_t(d.vertices.length() + (d.hasHookline ? 1 : 0)));
           });
    io.dxf(QvDxfGroup(10), [&](QvDbDxfFiler* filer) { data.vertices.append(filer->readPoint3d()); },
           [&](QvDbDxfFiler* filer) {
             const std::uint32_t count = d.vertices.length();
             for (std::uint32_t i = 0; i < count; ++i) {
               if (d.hasHookline && i + 1 == count) {
                 const double asz = leader->getEffectiveDimasz();
                 filer->writePoint3d(10, d.vertices[i] + d.horizontalDirection * (d.hookAlongDirection ? asz : -asz));
               }
               filer->writePoint3d(10, d.vertices[i]);
             }
           });
    io.dxf(QvDxfGroup(77), [&](QvDbDxfFiler* filer) { data.byBlockColorIndex = filer->readInt16(); },
           [&](QvDbDxfFiler* filer) {
             if (d.byBlockColorIndex != -1 && leader->getEffectiveDimclrd().isByBlock())
               filer->writeInt16(77, d.byBlockColorIndex);
           });
    io.dxf(QvDxfGroup(340), [&](QvDbDxfFiler* filer) { data.annotationId = filer->readObjectId(); },
           [&](QvDbDxfFiler* filer) { filer->writeIdIfSet(340, d.annotationId); });
    const auto vector = [&](int code, QvGeVector3d& value, const QvGeVector3d& usual) {
      io.dxf(QvDxfGroup(code), [&value](QvDbDxfFiler* filer) { value = filer->readVector3d(); },
             [code, &value, &usual](QvDbDxfFiler* filer) { filer->writeVector3dIfNotDefault(code, value, usual); });
    };
    vector(211, data.horizontalDirection, QvGeVector3d::xAxisVector);
    vector(212, data.blockOffset, QvGeVector3d::zeroVector);
    vector(213, data.annotationOffset, QvGeVector3d::zeroVector);
    vector(210, data.normal, QvGeVector3d::zAxisVector);
  }

  const QvDbLeader* leader;
};

}

int QvDbLeader::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbCurve::readDwgData(filer))
    return result;
  QvDwgIn io(filer);
  LeaderFields{this}(io, *impl());
  impl()->recomputeHookline();
  return eOk;
}

void QvDbLeader::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbCurve::writeDwgData(filer);
  QvDwgOut io(filer);
  LeaderFields{this}(io, std::as_const(*impl()));
}

int QvDbLeader::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbCurve::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kLeaderMarker))
    return eOk;
  QvDbLeaderImpl* d = impl();
  d->vertices.clear();
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    QvDxfIn io(filer, code, kDxfCurrent);
    LeaderFields{this}(io, *d);
    if (!io.taken())
      QvDbEntity::readDxfR12Group(code, filer);
  }
  if (d->vertices.isEmpty())
    return eDegenerateGeometry;
  // The hook point written before the last vertex is not kept.
  const std::uint32_t count = d->vertices.length();
  if (count >= 3 && d->hasHookline) {
    d->vertices.setAt(count - 2, d->vertices[count - 1]);
    d->vertices.setLength(count - 1);
  }
  return eOk;
}

void QvDbLeader::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbCurve::writeDxfData(filer);
  filer->writeSubclassMarker(kLeaderMarker);
  QvDxfOut io(filer, kDxfCurrent);
  LeaderFields{this}(io, std::as_const(*impl()));
}
