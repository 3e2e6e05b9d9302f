#include "entities/annotation/QvDbLeader.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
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
  if (version < kDwgAC1012 || version > kDwgR14)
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

// ---- DWG ----

int QvDbLeader::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbCurve::readDwgData(filer))
    return result;
  QvDbLeaderImpl* d = impl();
  const int version = filer->dwgVersion();
  filer->readBool();
  d->annotationType = std::uint8_t(filer->readInt16());
  d->splinePath = filer->readInt16() != 0;
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kVertexBits);
  d->vertices.setLength(std::uint32_t(count));
  for (std::uint32_t i = 0; i < std::uint32_t(count); ++i)
    d->vertices.setAt(i, filer->readPoint3d());
  d->planeOrigin = filer->readPoint3d();
  d->normal = filer->readExtrusion();
  d->horizontalDirection = filer->readVector3d();
  d->blockOffset = filer->readVector3d();
  if (version > kDwgAC1012)
    d->annotationOffset = filer->readVector3d();
  if (version <= kDwgR14)
    filer->readDouble();
  d->annotationHeight = filer->readDouble();
  d->annotationWidth = filer->readDouble();
  d->hookAlongDirection = filer->readBool();
  d->arrowheadOn = filer->readBool();
  filer->readInt16();
  if (version <= kDwgR14) {
    filer->readDouble();
    filer->readBool();
    filer->readBool();
    filer->readInt16();
    d->byBlockColorIndex = filer->readInt16();
  }
  filer->readBool();
  filer->readBool();
  d->annotationId = filer->readHardPointerId();
  d->dimStyleId = filer->readHardPointerId();
  d->recomputeHookline();
  return eOk;
}

void QvDbLeader::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbCurve::writeDwgData(filer);
  const QvDbLeaderImpl* d = impl();
  const int version = filer->dwgVersion();
  filer->writeBool(false);
  filer->writeInt16(d->annotationType);
  filer->writeInt16(d->splinePath ? 1 : 0);
  filer->writeInt32(std::int32_t(d->vertices.length()));
  for (const QvGePoint3d& vertex : d->vertices)
    filer->writePoint3d(vertex);
  filer->writePoint3d(d->planeOrigin);
  filer->writeExtrusion(d->normal);
  filer->writeVector3d(d->horizontalDirection);
  filer->writeVector3d(d->blockOffset);
  if (version > kDwgAC1012)
    filer->writeVector3d(d->annotationOffset);
  const double scale = getEffectiveDimscale();
  if (version <= kDwgR14)
    filer->writeDouble(getEffectiveDimgap() * scale);
  filer->writeDouble(d->annotationHeight);
  filer->writeDouble(d->annotationWidth);
  filer->writeBool(d->hookAlongDirection);
  filer->writeBool(d->arrowheadOn);
  const std::int16_t arrowKind =
      getEffectiveDimldrblk().isNullId() ? kArrowNone : (version > kDwgAC1012 ? kArrowBlock : kArrowBlockR14);
  filer->writeInt16(arrowKind);
  if (version <= kDwgR14) {
    filer->writeDouble(getEffectiveDimasz() * scale);
    filer->writeBool(false);
    filer->writeBool(false);
    filer->writeInt16(0);
    filer->writeInt16(d->byBlockColorIndex != -1 ? d->byBlockColorIndex : colorIndex());
  }
  filer->writeBool(false);
  filer->writeBool(false);
  filer->writeHardPointerId(d->annotationId);
  filer->writeHardPointerId(d->dimStyleId);
}

// ---- DXF ----

int QvDbLeader::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbCurve::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kLeaderMarker))
    return eOk;
  QvDbLeaderImpl* d = impl();
  d->vertices.clear();
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 3: {
      const QvString name = filer->readString();
      const QvDbDatabase* database = d->database() ? d->database() : filer->database();
      if (!database)
        throw QvError(eNoDatabase);
      d->dimStyleId = symbolTableRecordId(database->dimStyleTableId(), name);
      break;
    }
    case 10: d->vertices.append(filer->readPoint3d()); break;
    case 40: d->annotationHeight = filer->readDouble(); break;
    case 41: d->annotationWidth = filer->readDouble(); break;
    case 71: d->arrowheadOn = filer->readInt16() != 0; break;
    case 72: d->splinePath = filer->readInt16() != 0; break;
    case 73: d->annotationType = std::uint8_t(filer->readInt16()); break;
    case 74: d->hookAlongDirection = filer->readInt16() != 0; break;
    case 75: d->hasHookline = filer->readInt16() != 0; break;
    // The count comes from the points themselves.
    case 76: filer->readInt16(); break;
    case 77: d->byBlockColorIndex = filer->readInt16(); break;
    case 210: d->normal = filer->readVector3d(); break;
    case 211: d->horizontalDirection = filer->readVector3d(); break;
    case 212: d->blockOffset = filer->readVector3d(); break;
    case 213: d->annotationOffset = filer->readVector3d(); break;
    case 340: d->annotationId = filer->readObjectId(); break;
    default: break;
    }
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
  const QvDbLeaderImpl* d = impl();
  filer->writeSubclassMarker(kLeaderMarker);
  filer->writeString(3, d->dimStyleName());
  if (!d->arrowheadOn)
    filer->writeInt16(71, 0);
  if (d->splinePath)
    filer->writeInt16(72, 1);
  if (d->annotationType != kLeaderAnnotationNone)
    filer->writeInt16(73, d->annotationType);
  if (!d->hookAlongDirection)
    filer->writeInt16(74, 0);
  if (d->hasHookline)
    filer->writeInt16(75, 1);
  filer->writeDoubleIfNotDefault(40, d->annotationHeight, 0.0);
  filer->writeDoubleIfNotDefault(41, d->annotationWidth, 0.0);
  const std::uint32_t count = d->vertices.length();
  filer->writeInt16(76, std::int16_t(count + (d->hasHookline ? 1 : 0)));
  for (std::uint32_t i = 0; i < count; ++i) {
    if (d->hasHookline && i + 1 == count) {
      const double length = d->hookAlongDirection ? getEffectiveDimasz() : -getEffectiveDimasz();
      filer->writePoint3d(10, d->vertices[i] + d->horizontalDirection * length);
    }
    filer->writePoint3d(10, d->vertices[i]);
  }
  if (d->byBlockColorIndex != -1 && getEffectiveDimclrd().isByBlock())
    filer->writeInt16(77, d->byBlockColorIndex);
  filer->writeIdIfSet(340, d->annotationId);
  filer->writeVector3dIfNotDefault(211, d->horizontalDirection, QvGeVector3d::xAxisVector);
  filer->writeVector3dIfNotDefault(212, d->blockOffset, QvGeVector3d::zeroVector);
  filer->writeVector3dIfNotDefault(213, d->annotationOffset, QvGeVector3d::zeroVector);
  filer->writeVector3dIfNotDefault(210, d->normal, QvGeVector3d::zAxisVector);
}
