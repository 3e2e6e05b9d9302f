#include "entities/QvDb2dPolyline.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDbHostAppServices.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvPolylineBaseImpl.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDb2dPolyline, QvDbCurve, 15)
QV_DEFINE_DB_FACTORY(QvDb2dPolyline, QvDb2dPolylineImpl)

namespace {

constexpr double kBulgeTolerance = 1e-10;
// R10 (AC1006) files lack the thickness group.
constexpr int kDwgAC1006 = 13;

constexpr int kMessageVerticesAdded = 359;
constexpr int kFewestVertices = 2;

// DWG: flags, curve type, default widths, thickness, elevation and normal, then the
// vertex list and the SEQEND. DXF: a placeholder position carrying the elevation, then
// thickness, flags, default widths, the mesh counts a 2D polyline leaves at 0, normal and
// curve type. R12 files give the position's coordinates apart, may repeat the elevation
// as group 38, lack the position before AC1005 and the thickness before AC1007.
struct Polyline2dFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& data = const_cast<QvDb2dPolylineImpl&>(static_cast<const QvDb2dPolylineImpl&>(d));
    io.int16As(d.flags);
    io.int16As(d.curveType);
    io.real(d.defaultStartWidth);
    io.real(d.defaultEndWidth);
    dwgThicknessField(io, d);
    io.real(d.elevation);
    io.dwg([&](QvDbDwgFiler* filer) { data.normal = filer->readExtrusionByVersion(); },
           [&](QvDbDwgFiler* filer) { filer->writeExtrusionByVersion(d.normal); });
    io.dwg([&](QvDbDwgFiler* filer) { data.readDwgWithSequenceEnd(filer); },
           [&](QvDbDwgFiler* filer) { d.writeDwgWithSequenceEnd(filer); });

    io.dxfOut(QvDxfGroup(66), [](QvDbDxfFiler* filer) { filer->writeInt16(66, 1); });
    io.dxf(QvDxfGroup(10).currentOnly(), [&](QvDbDxfFiler* filer) { data.elevation = filer->readPoint3d().z; },
           [&](QvDbDxfFiler* filer) { filer->writePoint3d(10, QvGePoint3d(0.0, 0.0, d.elevation)); });
    io.dxf(QvDxfGroup(10).r12Only(), [](QvDbDxfFiler* filer) { filer->readDouble(); },
           [&](QvDbDxfFiler* filer) {
             if (filer->dwgVersion() > kDwgAC1004)
               filer->writePoint3d(10, QvGePoint3d(0.0, 0.0, d.elevation));
           });
    io.dxf(QvDxfGroup(20).r12Only(), [](QvDbDxfFiler* filer) { filer->readDouble(); }, [](QvDbDxfFiler*) {});
    io.dxf(
        QvDxfGroup(30).r12Only(),
        [&](QvDbDxfFiler* filer) {
          data.elevation = filer->readDouble();
          data.r12ElevationSeen = true;
        },
        [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(38).r12Only(), [&](QvDbDxfFiler* filer) { data.r12SecondElevation = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(39), [&](QvDbDxfFiler* filer) { planarOf(data).thickness = filer->readDouble(); },
           [&](QvDbDxfFiler* filer) {
             if (filer->dwgVersion() > kDwgAC1006)
               filer->writeDoubleIfNotDefault(39, planarOf(d).thickness, 0.0);
           });
    io.int16As(d.flags, QvDxfGroup(70).dxfOnly().orDefault(0));
    io.real(d.defaultStartWidth, QvDxfGroup(40).dxfOnly().orDefault(0.0));
    io.real(d.defaultEndWidth, QvDxfGroup(41).dxfOnly().orDefault(0.0));
    io.dxf(QvDxfGroup(71), [](QvDbDxfFiler* filer) { filer->readInt16(); }, [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(72), [](QvDbDxfFiler* filer) { filer->readInt16(); }, [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(73), [](QvDbDxfFiler* filer) { filer->readInt16(); }, [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(74), [](QvDbDxfFiler* filer) { filer->readInt16(); }, [](QvDbDxfFiler*) {});
    // R10 and older end here.
    if (Io::kDwg || io.version() >= kDwgAC1005) {
      io.dxf(
          QvDxfGroup(210),
          [&](QvDbDxfFiler* filer) {
            if (filer->dwgVersion() <= kDwgR12)
              data.normal.x = filer->readDouble();
            else
              data.normal = filer->readVector3d();
          },
          [&](QvDbDxfFiler* filer) { filer->writeVector3dIfNotDefault(210, d.normal, QvGeVector3d::zAxisVector, 16); });
      io.dxf(QvDxfGroup(220).r12Only(), [&](QvDbDxfFiler* filer) { data.normal.y = filer->readDouble(); },
             [](QvDbDxfFiler*) {});
      io.dxf(QvDxfGroup(230).r12Only(), [&](QvDbDxfFiler* filer) { data.normal.z = filer->readDouble(); },
             [](QvDbDxfFiler*) {});
      io.int16As(d.curveType, QvDxfGroup(75).dxfOnly().orDefault(0));
    }
  }
};

// The segment of two vertices' stored positions in the plane, with the first's bulge.
QvDbPolylineSegment segmentOf(const QvDb2dVertex* from, const QvDb2dVertex* to)
{
  const QvGePoint3d a = from->position();
  const QvGePoint3d b = to->position();
  const double bulge = std::fabs(from->bulge()) > kBulgeTolerance ? from->bulge() : 0.0;
  return QvDbPolylineSegment(QvGePoint2d(a.x, a.y), QvGePoint2d(b.x, b.y), bulge);
}

}

QV_CHECKED_FIELDS_FILING(QvDb2dPolyline, QvOldStylePolyline<QvDbCurve>, poly2dImpl, Polyline2dFields)

// ---- Record ----

bool QvDb2dPolylineImpl::acceptsEntityClass(const QvRxClass* entityClass) const
{
  return classInherits(entityClass, QvDb2dVertex::classDescriptor());
}

int QvDb2dPolylineImpl::finishLoad(QvDbEntity* entity)
{
  if (std::fabs(r12SecondElevation) > kBulgeTolerance && !r12ElevationSeen)
    elevation = r12SecondElevation;
  r12SecondElevation = 0.0;
  r12ElevationSeen = false;
  return QvDbPlanarImpl<QvPolylineBaseImpl>::finishLoad(entity);
}

int QvDb2dPolylineImpl::polyType() const
{
  if (flags & kPolylineCurveFit)
    return k2dFitCurvePoly;
  if (!(flags & kPolylineSplineFit))
    return k2dSimplePoly;
  return curveType == kPolylineQuadraticCurve ? k2dQuadSplinePoly : k2dCubicSplinePoly;
}

void QvDb2dPolylineImpl::audit(QvDbAuditInfo* info)
{
  QvDbPlanarImpl<QvPolylineBaseImpl>::audit(info);
  const std::vector<QvSmartPtr<QvDbEntity>> members = openMembers(kForRead);
  const int count = int(members.size() < std::size_t(kFewestVertices) ? members.size() : kFewestVertices);
  if (count >= kFewestVertices)
    return;
  const int missing = kFewestVertices - count;
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead);
  info->printError(self.get(), auditMessage(database(), kMessageHasOnlyVertices, count),
                   auditMessage(database(), kMessageNotAtLeast, kFewestVertices),
                   auditMessage(database(), kMessageVerticesAdded, missing));
  info->addErrorsFound(1);
  if (!info->repairsErrors())
    return;
  // A lone vertex is repeated; an empty polyline gets two at the origin.
  QvGePoint3d position;
  if (count == 1)
    if (const QvSmartPtr<QvDb2dVertex> vertex(kQvNoCheck, members[0].get()); vertex)
      position = vertex->position();
  for (int i = 0; i < missing; ++i) {
    QvSmartPtr<QvDb2dVertex> vertex = QvDb2dVertex::instantiate();
    vertex->putVertexPosition(position);
    addEntityId(vertex.get());
  }
  info->addErrorsFixed(1);
}

// ---- Accessors ----

QvSmartPtr<QvDb2dPolyline> QvDb2dPolyline::instantiate()
{
  return makeThroughClass();
}

int QvDb2dPolyline::readDxf(QvDbDxfFiler* filer)
{
  if (const int result = QvOldStylePolyline<QvDbCurve>::readDxf(filer))
    return result;
  const QvDb2dPolylineImpl* d = poly2dImpl();
  for (const QvSmartPtr<QvDbEntity>& member : d->openMembers(kForWrite)) {
    const QvSmartPtr<QvDb2dVertex> vertex(kQvNoCheck, member.get());
    if (!vertex)
      continue;
    if (vertex->startWidth() < 0.0)
      vertex->setStartWidth(d->defaultStartWidth);
    if (vertex->endWidth() < 0.0)
      vertex->setEndWidth(d->defaultEndWidth);
  }
  return eOk;
}

void QvDb2dPolyline::writeDxfR12Fields(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  writeDxfFields<Polyline2dFields>(filer, kDxfR12, std::as_const(*poly2dImpl()));
}

int QvDb2dPolyline::polyType() const
{
  requireReadAccess();
  return poly2dImpl()->polyType();
}

void QvDb2dPolyline::setPolyType(int type)
{
  requireWriteAccess();
  QvDb2dPolylineImpl* d = poly2dImpl();
  const std::uint16_t fitBits = kPolylineCurveFit | kPolylineSplineFit;
  switch (type) {
  case k2dSimplePoly:
    d->flags &= std::uint16_t(~fitBits);
    break;
  case k2dFitCurvePoly:
    d->flags = std::uint16_t((d->flags & ~fitBits) | kPolylineCurveFit);
    break;
  case k2dQuadSplinePoly:
  case k2dCubicSplinePoly:
    d->flags = std::uint16_t((d->flags & ~fitBits) | kPolylineSplineFit);
    d->curveType = type == k2dQuadSplinePoly ? kPolylineQuadraticCurve : kPolylineCubicCurve;
    break;
  default:
    break;
  }
}

bool QvDb2dPolyline::isClosed() const
{
  requireReadAccess();
  return (poly2dImpl()->flags & kPolylineClosed) != 0;
}

void QvDb2dPolyline::makeClosed()
{
  requireWriteAccess();
  poly2dImpl()->flags |= kPolylineClosed;
}

void QvDb2dPolyline::makeOpen()
{
  requireWriteAccess();
  poly2dImpl()->flags &= std::uint16_t(~kPolylineClosed);
}

bool QvDb2dPolyline::isLinetypeGenerationOn() const
{
  requireReadAccess();
  return (poly2dImpl()->flags & kPolylineLinetypeGeneration) != 0;
}

void QvDb2dPolyline::setLinetypeGenerationOn(bool on)
{
  requireWriteAccess();
  std::uint16_t& flags = poly2dImpl()->flags;
  flags = on ? std::uint16_t(flags | kPolylineLinetypeGeneration) : std::uint16_t(flags & ~kPolylineLinetypeGeneration);
}

double QvDb2dPolyline::defaultStartWidth() const
{
  requireReadAccess();
  return poly2dImpl()->defaultStartWidth;
}

double QvDb2dPolyline::defaultEndWidth() const
{
  requireReadAccess();
  return poly2dImpl()->defaultEndWidth;
}

void QvDb2dPolyline::setDefaultStartWidth(double width)
{
  requireWriteAccess();
  poly2dImpl()->defaultStartWidth = width;
}

void QvDb2dPolyline::setDefaultEndWidth(double width)
{
  requireWriteAccess();
  poly2dImpl()->defaultEndWidth = width;
}

double QvDb2dPolyline::elevation() const
{
  requireReadAccess();
  return poly2dImpl()->elevation;
}

void QvDb2dPolyline::putElevation(double elevation)
{
  requireWriteAccess();
  poly2dImpl()->elevation = elevation;
}

double QvDb2dPolyline::thickness() const
{
  return get2dEntityThickness(this, poly2dImpl());
}

void QvDb2dPolyline::setThickness(double thickness)
{
  put2dEntityThickness(this, poly2dImpl(), thickness);
}

QvGeVector3d QvDb2dPolyline::normal() const
{
  requireReadAccess();
  return poly2dImpl()->normal;
}

void QvDb2dPolyline::setNormal(const QvGeVector3d& normal)
{
  const double length = normal.norm();
  if (!(length > geGlobalTolerance.equalPoint))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  poly2dImpl()->normal = normal / length;
}

QvDbObjectId QvDb2dPolyline::addVertexEntity(QvDb2dVertex* vertex)
{
  requireWriteAccess();
  return poly2dImpl()->addEntityId(vertex);
}

QvSmartPtr<QvDbObjectIterator> QvDb2dPolyline::vertexIterator() const
{
  requireReadAccess();
  return poly2dImpl()->makeIterator();
}

QvGePoint3d QvDb2dPolyline::vertexPositionInWorld(const QvDb2dVertex* vertex) const
{
  requireReadAccess();
  const QvGePoint3d stored = vertex->position();
  return multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(poly2dImpl()->normal),
                             QvGePoint3d(stored.x, stored.y, poly2dImpl()->elevation));
}

std::vector<QvSmartPtr<QvDb2dVertex>> QvDb2dPolyline::curveVertices() const
{
  requireReadAccess();
  std::vector<QvSmartPtr<QvDb2dVertex>> vertices;
  for (const QvSmartPtr<QvDbEntity>& member : poly2dImpl()->openMembers(kForRead)) {
    QvSmartPtr<QvDb2dVertex> vertex(kQvNoCheck, member.get());
    if (vertex && vertex->vertexType() != k2dControlVertex)
      vertices.push_back(std::move(vertex));
  }
  return vertices;
}

void QvDb2dPolyline::fillLightweight(QvDbPolyline* target) const
{
  requireReadAccess();
  const QvDb2dPolylineImpl* d = poly2dImpl();
  target->setPropertiesFrom(this);
  target->setClosed((d->flags & kPolylineClosed) != 0);
  target->setPlinegen((d->flags & kPolylineLinetypeGeneration) != 0);
  target->setElevation(d->elevation);
  target->setThickness(planarOf(*d).thickness);
  target->setNormal(d->normal);
  for (const QvSmartPtr<QvDb2dVertex>& vertex : curveVertices()) {
    const QvGePoint3d position = vertex->position();
    target->insertVertexAt(target->numVerts(), QvGePoint2d(position.x, position.y), vertex->bulge(),
                           vertex->startWidth(), vertex->endWidth());
  }
  // Vertices without widths leave the lightweight polyline none of its own, as its files do.
  if (!target->hasWidth())
    target->setConstantWidth(0.0);
}

QvSmartPtr<QvDbPolyline> QvDb2dPolyline::curveOutline() const
{
  QvSmartPtr<QvDbPolyline> outline = QvDbPolyline::instantiate();
  fillLightweight(outline.get());
  return outline;
}

// ---- Drawing, explode, transform ----

bool QvDb2dPolyline::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  const QvSmartPtr<QvDbPolyline> outline = curveOutline();
  if (outline->numVerts() > 0)
    outline->drawInWorld(worldDraw);
  return true;
}

int QvDb2dPolyline::explode(QvArray<QvRxObjectPtr>& pieces) const
{
  const std::vector<QvSmartPtr<QvDb2dVertex>> vertices = curveVertices();
  if (vertices.empty())
    return eDegenerateGeometry;
  const QvDb2dPolylineImpl* d = poly2dImpl();
  const QvGeMatrix4x4 toWorld =
      QvGeMatrix4x4::frameOfNormal(d->normal) * QvGeMatrix4x4::translationOf(QvGeVector3d(0.0, 0.0, d->elevation));
  const auto world = [&](const QvGePoint2d& point) {
    return multiplyMatrixPoint(toWorld, QvGePoint3d(point.x, point.y, 0.0));
  };
  // A closed polyline, or a lone vertex, ends with the segment back to the first.
  const std::size_t segments = (d->flags & kPolylineClosed) || vertices.size() == 1 ? vertices.size() : vertices.size() - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const QvDbPolylineSegment segment = segmentOf(vertices[i].get(), vertices[(i + 1) % vertices.size()].get());
    if (segment.isArc()) {
      const double start = segment.startAngle();
      const double end = start + segment.sweep();
      QvSmartPtr<QvDbArc> arc = QvDbArc::instantiate();
      arc->setPropertiesFrom(this);
      arc->putNormal(d->normal);
      arc->putCenter(world(segment.center()));
      arc->putRadius(segment.radius());
      arc->putStartAngle(segment.sweep() > 0.0 ? start : end);
      arc->putEndAngle(segment.sweep() > 0.0 ? end : start);
      arc->putThickness(planarOf(*d).thickness);
      pieces.append(QvRxObjectPtr(arc.get()));
      continue;
    }
    QvSmartPtr<QvDbLine> line = QvDbLine::instantiate();
    line->setPropertiesFrom(this);
    line->putStartPoint(world(segment.startPoint()));
    line->putEndPoint(world(segment.endPoint()));
    line->putNormal(d->normal);
    line->putThickness(planarOf(*d).thickness);
    pieces.append(QvRxObjectPtr(line.get()));
  }
  return eOk;
}

int QvDb2dPolyline::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  const QvDb2dPolylineImpl* d = poly2dImpl();
  plane.setFromOriginNormal(QvGePoint3d(0.0, 0.0, d->elevation), d->normal);
  planarity = kPlanar;
  return eOk;
}

int QvDb2dPolyline::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal() || matrix.hasProjectiveRow())
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  QvDb2dPolylineImpl* d = poly2dImpl();
  const double scale = matrix.axisScale();
  d->defaultStartWidth *= scale;
  d->defaultEndWidth *= scale;
  const QvGeMatrix4x4 fromPlane = QvGeMatrix4x4::frameOfNormal(d->normal);
  d->transformPlanarData(matrix);
  const QvGeMatrix4x4 planeToPlane = QvGeMatrix4x4::inverseFrameOfNormal(d->normal) * matrix * fromPlane;
  d->elevation = multiplyMatrixPoint(planeToPlane, QvGePoint3d(0.0, 0.0, d->elevation)).z;
  for (const QvSmartPtr<QvDbEntity>& member : d->openMembers(kForWrite)) {
    if (const QvSmartPtr<QvDb2dVertex> vertex(kQvNoCheck, member.get()); vertex) {
      vertex->transformInPlane(planeToPlane, scale);
      vertex->transformXData(matrix);
    }
  }
  transformXData(matrix);
  return eOk;
}

// ---- Curve operations ----

bool QvDb2dPolyline::isClosedCurve() const
{
  return isClosed();
}

int QvDb2dPolyline::startParameter(double& parameter) const
{
  requireReadAccess();
  parameter = 0.0;
  return eOk;
}

// Every curve operation runs on one outline of the curve's vertices (the fit vertices of a
// spline fit), so that parameters, points and distances agree with each other; the area
// counts the closing segment's arc of a closed polyline, as its shape has it.
int QvDb2dPolyline::endParameter(double& parameter) const
{
  double end = 0.0;
  curveOutline()->endParameter(end);
  if (end == 0.0)
    return eDegenerateGeometry;
  parameter = end;
  return eOk;
}

int QvDb2dPolyline::startPointOut(QvGePoint3d& point) const
{
  return curveOutline()->startPointOut(point);
}

int QvDb2dPolyline::endPointOut(QvGePoint3d& point) const
{
  return curveOutline()->endPointOut(point);
}

// A polyline of one vertex has the point at parameter and distance 0 only.
int QvDb2dPolyline::pointForParameter(double parameter, QvGePoint3d& point) const
{
  const QvSmartPtr<QvDbPolyline> outline = curveOutline();
  if (outline->numVerts() == 1 && parameter == 0.0)
    return outline->startPointOut(point);
  const int result = outline->pointForParameter(parameter, point);
  return result == eDegenerateGeometry ? eInvalidInput : result;
}

int QvDb2dPolyline::parameterForPoint(const QvGePoint3d& point, double& parameter) const
{
  return curveOutline()->parameterForPoint(point, parameter);
}

int QvDb2dPolyline::distanceForParameter(double parameter, double& distance) const
{
  const QvSmartPtr<QvDbPolyline> outline = curveOutline();
  if (outline->numVerts() == 1) {
    if (parameter != 0.0)
      return eInvalidInput;
    distance = 0.0;
    return eOk;
  }
  return outline->distanceForParameter(parameter, distance);
}

int QvDb2dPolyline::parameterForDistance(double distance, double& parameter) const
{
  const QvSmartPtr<QvDbPolyline> outline = curveOutline();
  if (outline->numVerts() == 1) {
    if (std::fabs(distance) > kBulgeTolerance)
      return eInvalidInput;
    parameter = 0.0;
    return eOk;
  }
  return outline->parameterForDistance(distance, parameter);
}

int QvDb2dPolyline::firstDerivative(double parameter, QvGeVector3d& derivative) const
{
  const int result = curveOutline()->firstDerivative(parameter, derivative);
  return result == eDegenerateGeometry ? eInvalidInput : result;
}

int QvDb2dPolyline::secondDerivative(double parameter, QvGeVector3d& derivative) const
{
  const int result = curveOutline()->secondDerivative(parameter, derivative);
  return result == eDegenerateGeometry ? eInvalidInput : result;
}

int QvDb2dPolyline::areaOut(double& area) const
{
  const QvSmartPtr<QvDbPolyline> outline = curveOutline();
  if (outline->numVerts() == 0)
    return eDegenerateGeometry;
  return outline->areaOut(area);
}

// ---- Replacement by lightweight polylines ----

void QvDb2dPolylineImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbPlanarImpl<QvPolylineBaseImpl>::readRoundTripData(object, mode, version);
  if (version <= kDwgR14)
    replaceOldPolyline(static_cast<QvDb2dPolyline*>(object));
}

bool replaceOldPolyline(QvDb2dPolyline* polyline)
{
  const QvDbDatabase* database = polyline->objectImpl()->database();
  const QvDbHostAppServices* host = database ? database->hostServices() : nullptr;
  if (!host || host->getPLINETYPE() != 2)
    return false;
  // The vertices and the SEQEND belong to the polyline: they are read to go with it.
  const std::vector<QvSmartPtr<QvDbEntity>> members = polyline->poly2dImpl()->openMembers(kForWrite);
  const QvDbObjectId sequenceEndId = polyline->poly2dImpl()->sequenceEndId;
  QvSmartPtr<QvDbPolyline> lightweight = QvDbPolyline::instantiate();
  if (lightweight->convertFrom(polyline, true) != eOk)
    return false;
  for (const QvSmartPtr<QvDbEntity>& member : members)
    member->setErased(true);
  if (const QvSmartPtr<QvDbObject> sequenceEnd = sequenceEndId.fetchObject(kForWrite))
    sequenceEnd->setErased(true);
  return true;
}

int replaceOldPolylinesAfterLoad(QvDbDatabase* database)
{
  const QvDbHostAppServices* host = database ? database->hostServices() : nullptr;
  if (!host || host->getPLINETYPE() != 2)
    return 0;
  std::vector<QvDbObjectId> ids;
  database->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) {
    if (!(stub->flags & (kStubErased | kStubLost | kStubRedirected)))
      ids.emplace_back(stub);
  });
  int replaced = 0;
  for (const QvDbObjectId& id : ids) {
    const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
    if (!object || !QvDb2dPolyline::cast(object.get()))
      continue;
    const QvSmartPtr<QvDb2dPolyline> polyline(id.openObjectOrThrow(kForWrite).get());
    if (replaceOldPolyline(polyline.get()))
      ++replaced;
  }
  return replaced;
}
