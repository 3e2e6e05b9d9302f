#include "entities/QvDbTrace.h"

#include "entities/QvDbLoadChecks.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbFace.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbSolid, QvDbEntity, 31)
QV_DEFINE_DB_FACTORY(QvDbSolid, QvDbSolidImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbTrace, QvDbEntity, 32)
QV_DEFINE_DB_FACTORY(QvDbTrace, QvDbTraceImpl)

namespace {

constexpr double kZeroOffsetTolerance = 1e-10;

// The file view of the record: corners in the normal's plane system.
struct TraceFile
{
  QvGeVector3d normal;
  double thickness = 0.0;
  QvGePoint3d corners[4];

  static TraceFile of(const QvDbTraceImpl& d)
  {
    TraceFile file{d.normal, d.QvDb2dEntityImpl::thickness, {}};
    for (int i = 0; i < 4; ++i)
      file.corners[i] = d.cornerPointInOcs(i);
    return file;
  }
  // The record takes the fields read; the normal a file gives is checked first.
  void storeInto(QvDbTraceImpl& d) const
  {
    d.normal = QvDbEntityImpl::auditNormalVector(normal, loadAuditOf(&d), d.objectId());
    d.QvDb2dEntityImpl::thickness = thickness;
    for (int i = 0; i < 4; ++i)
      d.corners[i] = corners[i];
    d.convertCornersToWorld();
  }
};

// DWG: thickness, the elevation, the corners in the plane, the normal. DXF: the corners
// with the first one's elevation, the thickness and the normal.
struct TraceFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& f) const
  {
    io.dwg([&](auto* filer) { f.thickness = filer->readThickness(); },
           [&](auto* filer) { filer->writeThickness(f.thickness); });
    io.dwg(
        [&](auto* filer) {
          const double elevation = filer->readDouble();
          for (QvGePoint3d& corner : f.corners) {
            const QvGePoint2d point = filer->readPoint2d();
            corner.set(point.x, point.y, elevation);
          }
        },
        [&](auto* filer) {
          filer->writeDouble(f.corners[0].z);
          for (const QvGePoint3d& corner : f.corners)
            filer->writePoint2d(QvGePoint2d(corner.x, corner.y));
        });
    io.dwg([&](auto* filer) { f.normal = filer->readExtrusionByVersion(); },
           [&](auto* filer) { filer->writeExtrusionByVersion(f.normal); });

    io.point3d(f.corners[0], QvDxfGroup(10).currentOnly().dxfOnly());
    for (int i = 1; i < 4; ++i) {
      io.dxf(
          QvDxfGroup(10 + i).currentOnly(),
          [&, i](auto* filer) {
            f.corners[i] = filer->readPoint3d();
            f.corners[i].z = f.corners[0].z;
          },
          [&, i](auto* filer) { filer->writePoint3d(10 + i, f.corners[i]); });
    }
    io.real(f.thickness, QvDxfGroup(39).dxfOnly().orDefault(0.0));
    const bool planeOnly = io.version() <= kDwgAC1004;
    io.dxfOut(QvDxfGroup(38).r12Only(), [&](auto* filer) {
      if (planeOnly && f.corners[0].z != 0.0)
        filer->writeDouble(38, f.corners[0].z);
    });
    io.dxfOut(QvDxfGroup(10).r12Only(), [&](auto* filer) {
      for (int i = 0; i < 4; ++i) {
        if (planeOnly)
          filer->writePoint2d(10 + i, QvGePoint2d(f.corners[i].x, f.corners[i].y));
        else
          filer->writePoint3d(10 + i, f.corners[i]);
      }
    });
    io.dxf(QvDxfGroup(210).currentOnly(), [&](auto* filer) { f.normal = filer->readVector3d(); },
           [&](auto* filer) { writeNormal(filer, f.normal); });
    io.dxfOut(QvDxfGroup(210).r12Only(), [&](auto* filer) {
      if (!planeOnly)
        writeNormal(filer, f.normal);
    });
  }

  static void writeNormal(QvDbDxfFiler* filer, const QvGeVector3d& normal)
  {
    if (filer->includesDefaultValues() || !normal.isEqualWithin(QvGeVector3d::zAxisVector))
      filer->writeVector3d(210, normal, 16);
  }
};

// What an R12 record gives: each coordinate apart, an elevation and the normal's parts,
// which start at zero.
struct TraceR12Groups
{
  TraceFile file;
  QvGeVector3d normal = QvGeVector3d::zeroVector;
  double elevation = 0.0;

  bool take(int code, QvDbDxfFiler* filer)
  {
    const int corner = code % 10;
    const int axis = code / 10 - 1;
    if (code >= 10 && code <= 33 && corner <= 3) {
      double& value = axis == 0 ? file.corners[corner].x : axis == 1 ? file.corners[corner].y : file.corners[corner].z;
      value = filer->readDouble();
      return true;
    }
    switch (code) {
    case 38:
      elevation = filer->readDouble();
      return true;
    case 210:
      normal.x = filer->readDouble();
      return true;
    case 220:
      normal.y = filer->readDouble();
      return true;
    case 230:
      normal.z = filer->readDouble();
      return true;
    default:
      return false;
    }
  }
};

} // namespace

// ---- Record ----

bool QvDbTraceImpl::hasPlaneSystem() const
{
  return !normal.isEqualWithin(QvGeVector3d::zAxisVector);
}

QvGePoint3d QvDbTraceImpl::cornerPointInOcs(int index) const
{
  QvGePoint3d point = corners[checkedCornerIndex(index)];
  if (hasPlaneSystem())
    point.applyMatrix(QvGeMatrix4x4::inverseFrameOfNormal(normal));
  return point;
}

void QvDbTraceImpl::convertCornersToWorld()
{
  if (!hasPlaneSystem())
    return;
  const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(normal);
  for (QvGePoint3d& corner : corners)
    corner.applyMatrix(frame);
}

int QvDbTraceImpl::transformPlanarData(const QvGeMatrix4x4& matrix)
{
  QvDb2dEntityImpl::transformPlanarData(matrix);
  for (QvGePoint3d& corner : corners)
    corner.applyMatrix(matrix);
  return eOk;
}

void QvDbTraceImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  const QvGeVector3d checked = auditNormalVector(normal, info, objectId());
  if (info->repairsErrors())
    normal = checked;
}

// ---- Shared operations ----

int QvDbTraceBase::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  QvDbTraceImpl* d = traceImpl();
  TraceFile file = TraceFile::of(*d);
  readDwgFields<TraceFields>(filer, file);
  file.storeInto(*d);
  return eOk;
}

void QvDbTraceBase::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  writeDwgFields<TraceFields>(filer, TraceFile::of(*traceImpl()));
}

int QvDbTraceBase::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  QvDbTraceImpl* d = traceImpl();
  if (!filer->atSubclass(u"AcDbTrace"))
    return eOk;
  TraceFile file = TraceFile::of(*d);
  while (!filer->atFieldsEnd())
    readDxfFields<TraceFields>(filer, filer->nextCode(), kDxfCurrent, file);
  file.storeInto(*d);
  return eOk;
}

void QvDbTraceBase::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  writeDxfSection<TraceFields>(filer, u"AcDbTrace", TraceFile::of(*traceImpl()));
}

int QvDbTraceBase::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  QvDbTraceImpl* d = traceImpl();
  const QvDbObjectId modelSpace = modelSpaceRecordId(d->database());
  if (!modelSpace.isNullId())
    assignOwner(modelSpace);
  TraceR12Groups groups{TraceFile::of(*d)};
  while (!filer->atObjectEnd() && !filer->atExtendedData()) {
    const int code = filer->nextCode();
    if (!groups.take(code, filer))
      QvDbEntity::readDxfR12Group(code, filer);
  }
  if (!groups.normal.isZeroLength(geZeroTolerance))
    groups.file.normal = groups.normal;
  if (std::fabs(groups.elevation) > kZeroOffsetTolerance) {
    for (QvGePoint3d& corner : groups.file.corners)
      corner.z = groups.elevation;
  }
  groups.file.thickness = d->QvDb2dEntityImpl::thickness;
  groups.file.storeInto(*d);
  return eOk;
}

bool QvDbTraceBase::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  return QvDbEntity::readDxfR12Group(code, filer);
}

void QvDbTraceBase::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfR12Data(filer);
  writeDxfFields<TraceFields>(filer, kDxfR12, TraceFile::of(*traceImpl()));
}

void QvDbTraceBase::putCornerPoint(int index, const QvGePoint3d& point)
{
  const std::size_t at = checkedCornerIndex(index);
  requireWriteAccess();
  traceImpl()->corners[at] = point;
}

QvGePoint3d QvDbTraceBase::getPointAt(int index) const
{
  const std::size_t at = checkedCornerIndex(index);
  requireReadAccess();
  return traceImpl()->corners[at];
}

QvGeVector3d QvDbTraceBase::normal() const
{
  requireReadAccess();
  return traceImpl()->normal;
}

void QvDbTraceBase::setNormal(const QvGeVector3d& normal)
{
  if (normal.isZeroLength())
    throw QvError(eInvalidInput);
  requireWriteAccess();
  traceImpl()->normal = normal.unitCopy();
}

double QvDbTraceBase::thickness() const
{
  return get2dEntityThickness(this, traceImpl());
}

void QvDbTraceBase::setThickness(double thickness)
{
  put2dEntityThickness(this, traceImpl(), thickness);
}

int QvDbTraceBase::transformInPlace(const QvGeMatrix4x4& matrix)
{
  return transformPlanarEntityInPlace(this, traceImpl(), matrix);
}

void QvDbTraceBase::drawShellOf(QvGiWorldDraw* worldDraw, const QvGePoint3d* base, int count,
                                std::span<const std::int32_t> flatFaces, std::span<const std::int32_t> prismFaces,
                                bool markSubentity) const
{
  requireReadAccess();
  const QvDbTraceImpl* d = traceImpl();
  const double thickness = d->QvDb2dEntityImpl::thickness;
  const bool extruded = std::fabs(thickness) > kZeroOffsetTolerance;
  const QvGeVector3d extrusion = d->normal * thickness;
  if (worldDraw->regenKind() == kGiForExtents) {
    QvGeExtents3d box;
    for (const QvGePoint3d& corner : d->corners) {
      box.addPoint(corner);
      if (extruded)
        box.addPoint(corner + extrusion);
    }
    worldDraw->worldGeometry().reportExtents(box.minPoint(), box.maxPoint());
    return;
  }
  QvDbDatabase* database = drawingDatabase(d->database(), worldDraw);
  QvGiSubEntityTraits& traits = worldDraw->traitsInterface();
  if (database)
    traits.setLinetypeId(continuousLinetypeId(database));
  if (markSubentity)
    traits.setSubentMarker(-1);
  const QvDbFillModeScope fill(worldDraw, database, base[0], d->normal);
  QvGiGeometry& geometry = worldDraw->geometryInterface();
  if (!extruded) {
    geometry.drawShell(count, base, std::int32_t(flatFaces.size()), flatFaces.data(), nullptr, nullptr, nullptr);
    return;
  }
  // Slots a triangle leaves unused hold the origin; no face refers to them.
  QvGePoint3d prism[8];
  for (int i = 0; i < count; ++i) {
    prism[i] = base[i];
    prism[4 + i] = base[i] + extrusion;
  }
  geometry.drawShell(8, prism, std::int32_t(prismFaces.size()), prismFaces.data(), nullptr, nullptr, nullptr);
}

// ---- Trace and solid ----

QvSmartPtr<QvDbTrace> QvDbTrace::instantiate()
{
  return makeThroughClass();
}

bool QvDbTrace::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  // The corners in file order; the faces walk them 1, 2, 4, 3.
  static constexpr std::int32_t kFlat[] = {4, 0, 1, 3, 2};
  static constexpr std::int32_t kPrism[] = {4, 0, 1, 3, 2, 4, 0, 1, 5, 4, 4, 4, 5, 7, 6,
                                            4, 2, 3, 7, 6, 4, 0, 4, 6, 2, 4, 1, 5, 7, 3};
  drawShellOf(worldDraw, traceImpl()->corners, 4, kFlat, kPrism, true);
  return true;
}

int QvDbTrace::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  const QvDbTraceImpl* d = traceImpl();
  plane.setFromOriginNormal(d->corners[0], d->normal);
  planarity = kPlanar;
  return eOk;
}

QvSmartPtr<QvDbSolid> QvDbSolid::instantiate()
{
  return makeThroughClass();
}

bool QvDbSolid::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  // The vertices in perimeter order: a fourth corner on the first makes a triangle.
  static constexpr std::int32_t kFlat[] = {4, 0, 1, 2, 3};
  static constexpr std::int32_t kQuadPrism[] = {4, 0, 1, 2, 3, 4, 0, 1, 5, 4, 4, 4, 5, 6, 7,
                                                4, 2, 3, 7, 6, 4, 0, 3, 7, 4, 4, 1, 2, 6, 5};
  static constexpr std::int32_t kTrianglePrism[] = {3, 0, 1, 2, 4, 0, 1, 5, 4, 4, 0, 2, 6, 4,
                                                    4, 1, 2, 6, 5, 3, 4, 5, 6};
  const QvGePoint3d* c = traceImpl()->corners;
  if (c[3].coincides(c[0])) {
    static constexpr std::int32_t kFlatTriangle[] = {3, 0, 1, 2};
    const QvGePoint3d triangle[3] = {c[0], c[1], c[2]};
    drawShellOf(worldDraw, triangle, 3, kFlatTriangle, kTrianglePrism, false);
  }
  else {
    const QvGePoint3d outline[4] = {c[0], c[1], c[3], c[2]};
    drawShellOf(worldDraw, outline, 4, kFlat, kQuadPrism, false);
  }
  return true;
}
