#include "entities/QvDbPolygonMesh.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/QvDbFace.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbPolygonMeshVertex, QvDbVertex, 12)
QV_DEFINE_DB_FACTORY(QvDbPolygonMeshVertex, QvDbPolygonMeshVertexImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbPolygonMesh, QvDbEntity, 30)
QV_DEFINE_DB_FACTORY(QvDbPolygonMesh, QvDbPolygonMeshImpl)

namespace {

constexpr double kElevationTolerance = 1e-10;

// DWG: flags, surface type, the counts and densities, then the vertex list and the
// SEQEND. DXF: a placeholder position, the flags with the mesh bit set, then the counts,
// densities and surface type, each left out when 0. The mesh keeps no normal or widths.
struct PolygonMeshFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.int16As(d.flags);
    io.int16As(d.curveType);
    io.int16(d.mCount);
    io.int16(d.nCount);
    io.int16(d.mDensity);
    io.int16(d.nDensity);
    io.dwg([&](auto* filer) { const_cast<QvDbPolygonMeshImpl&>(static_cast<const QvDbPolygonMeshImpl&>(d)).readDwgWithSequenceEnd(filer); },
           [&](auto* filer) { d.writeDwgWithSequenceEnd(filer); });
    io.dxfOut(QvDxfGroup(66), [](QvDbDxfFiler* filer) { filer->writeInt16(66, 1); });
    io.dxfOut(QvDxfGroup(10), [](QvDbDxfFiler* filer) {
      if (filer->dwgVersion() > kDwgAC1004)
        filer->writePoint3d(10, QvGePoint3d::originPoint);
    });
    io.dxf(QvDxfGroup(70), [&](QvDbDxfFiler* filer) { const_cast<std::uint16_t&>(d.flags) = filer->readUInt16(); },
           [&](QvDbDxfFiler* filer) { filer->writeInt16(70, std::int16_t(d.flags | kPolylinePolygonMesh)); });
    io.dxf(QvDxfGroup(40), [](QvDbDxfFiler* filer) { filer->readDouble(); }, [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(41), [](QvDbDxfFiler* filer) { filer->readDouble(); }, [](QvDbDxfFiler*) {});
    io.dxf(
        QvDxfGroup(210),
        [](QvDbDxfFiler* filer) {
          if (filer->dwgVersion() <= kDwgR12)
            filer->readDouble();
          else
            filer->readVector3d();
        },
           [](QvDbDxfFiler* filer) {
             if (filer->includesDefaultValues() && filer->dwgVersion() > kDwgR12)
               filer->writeVector3d(210, QvGeVector3d::zAxisVector);
           });
    io.int16(d.mCount, QvDxfGroup(71).dxfOnly().orDefault(0));
    io.int16(d.nCount, QvDxfGroup(72).dxfOnly().orDefault(0));
    io.int16(d.mDensity, QvDxfGroup(73).dxfOnly().orDefault(0));
    io.int16(d.nDensity, QvDxfGroup(74).dxfOnly().orDefault(0));
    io.int16As(d.curveType, QvDxfGroup(75).dxfOnly().orDefault(0));
  }
};

}

QV_ENTITY_FIELDS_FILING(QvDbPolygonMesh, QvOldStylePolyline<QvDbEntity>, meshImpl, PolygonMeshFields)

// ---- Vertex ----

QvSmartPtr<QvDbPolygonMeshVertex> QvDbPolygonMeshVertex::instantiate()
{
  return makeThroughClass();
}

int QvDbPolygonMeshVertex::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  QvDbPolygonMeshVertexImpl* d = meshVertexImpl();
  d->r12SecondElevation = 0.0;
  d->r12ElevationSeen = false;
  if (const int result = QvDbPointVertex::readDxfR12Data(filer))
    return result;
  if (std::fabs(d->r12SecondElevation) > kElevationTolerance && !d->r12ElevationSeen)
    d->position.z = d->r12SecondElevation;
  return eOk;
}

bool QvDbPolygonMeshVertex::readDxfR12Group(int code, QvDbDxfFiler* filer)
{
  QvDbPolygonMeshVertexImpl* d = meshVertexImpl();
  switch (code) {
  case 10:
    d->position.x = filer->readDouble();
    return true;
  case 20:
    d->position.y = filer->readDouble();
    return true;
  case 30:
    d->position.z = filer->readDouble();
    d->r12ElevationSeen = true;
    return true;
  case 38:
    d->r12SecondElevation = filer->readDouble();
    return true;
  case 67:
    filer->readInt16();
    return true;
  default:
    return QvDbPointVertex::readDxfR12Group(code, filer);
  }
}

int QvDbPolygonMeshVertex::erasePermission(bool erasing) const
{
  return erasing ? eObjectCannotBeErased : eOk;
}

// ---- Mesh ----

bool QvDbMeshGrid::faceIsReal(int row, int column) const
{
  return !isFiller(row, column) && !isFiller(row, column + 1) && !isFiller(row + 1, column) &&
         !isFiller(row + 1, column + 1);
}

bool QvDbPolygonMeshImpl::acceptsEntityClass(const QvRxClass* entityClass) const
{
  return classInherits(entityClass, QvDbPolygonMeshVertex::classDescriptor());
}

QvSmartPtr<QvDbPolygonMesh> QvDbPolygonMesh::instantiate()
{
  return makeThroughClass();
}

std::int16_t QvDbPolygonMesh::mSize() const
{
  requireReadAccess();
  return meshImpl()->mCount;
}

std::int16_t QvDbPolygonMesh::nSize() const
{
  requireReadAccess();
  return meshImpl()->nCount;
}

void QvDbPolygonMesh::setMSize(std::int16_t count)
{
  requireWriteAccess();
  meshImpl()->mCount = count;
}

void QvDbPolygonMesh::setNSize(std::int16_t count)
{
  requireWriteAccess();
  meshImpl()->nCount = count;
}

std::int16_t QvDbPolygonMesh::mSurfaceDensity() const
{
  requireReadAccess();
  return meshImpl()->mDensity;
}

std::int16_t QvDbPolygonMesh::nSurfaceDensity() const
{
  requireReadAccess();
  return meshImpl()->nDensity;
}

void QvDbPolygonMesh::setMSurfaceDensity(std::int16_t count)
{
  requireWriteAccess();
  meshImpl()->mDensity = count;
}

void QvDbPolygonMesh::setNSurfaceDensity(std::int16_t count)
{
  requireWriteAccess();
  meshImpl()->nDensity = count;
}

std::int16_t QvDbPolygonMesh::surfaceType() const
{
  requireReadAccess();
  return std::int16_t(meshImpl()->curveType);
}

void QvDbPolygonMesh::setSurfaceType(std::int16_t type)
{
  requireWriteAccess();
  meshImpl()->curveType = std::uint16_t(type);
}

bool QvDbPolygonMesh::isMClosed() const
{
  requireReadAccess();
  return (meshImpl()->flags & kPolylineClosed) != 0;
}

bool QvDbPolygonMesh::isNClosed() const
{
  requireReadAccess();
  return (meshImpl()->flags & kPolylineMeshClosedN) != 0;
}

void QvDbPolygonMesh::makeMClosed()
{
  requireWriteAccess();
  meshImpl()->flags |= kPolylineClosed;
}

void QvDbPolygonMesh::makeNClosed()
{
  requireWriteAccess();
  meshImpl()->flags |= kPolylineMeshClosedN;
}

QvDbObjectId QvDbPolygonMesh::appendVertex(QvDbPolygonMeshVertex* vertex, int vertexType)
{
  requireWriteAccess();
  vertex->setVertexType(vertexType);
  if (vertexType == k3dFitVertex)
    meshImpl()->flags |= kPolylineSplineFit;
  return meshImpl()->addEntityId(vertex);
}

QvSmartPtr<QvDbObjectIterator> QvDbPolygonMesh::vertexIterator() const
{
  requireReadAccess();
  return meshImpl()->makeIterator();
}

int QvDbPolygonMesh::collectGrid(QvDbMeshGrid& grid) const
{
  requireReadAccess();
  const QvDbPolygonMeshImpl* d = meshImpl();
  const bool surface = d->curveType != 0;
  const int m = surface ? d->mDensity : d->mCount;
  const int n = surface ? d->nDensity : d->nCount;
  if (m <= 1 || n <= 1)
    return eDegenerateGeometry;
  // The vertices present bound the grid, whatever the counts claim.
  const int wanted = surface ? k3dFitVertex : k3dSimpleVertex;
  const std::size_t capacity = std::size_t(m) * std::size_t(n);
  QvGePoint3dArray positions;
  for (const QvSmartPtr<QvDbEntity>& member : d->openMembers(kForRead)) {
    if (positions.length() == capacity)
      break;
    const QvSmartPtr<QvDbPointVertex> vertex(kQvNoCheck, member.get());
    if (vertex && vertex->vertexType() == wanted)
      positions.append(vertex->position());
  }
  if (positions.isEmpty())
    return eDegenerateGeometry;
  const bool closedM = (d->flags & kPolylineClosed) != 0;
  const bool closedN = (d->flags & kPolylineMeshClosedN) != 0;
  const int filledRows = int((positions.length() + std::uint32_t(n) - 1) / std::uint32_t(n));
  grid.columns = closedN ? n + 1 : n;
  grid.rows = closedM ? filledRows + 1 : filledRows;
  grid.points.clear();
  grid.filler.clear();
  grid.points.reserve(std::uint32_t(grid.rows * grid.columns));
  const auto append = [&](const QvGePoint3d& point, bool filler) {
    grid.points.append(point);
    grid.filler.push_back(filler);
  };
  for (int row = 0; row < filledRows; ++row) {
    for (int column = 0; column < n; ++column) {
      const std::uint32_t index = std::uint32_t(row * n + column);
      const bool filler = index >= positions.length();
      append(filler ? QvGePoint3d::originPoint : positions[index], filler);
    }
    if (closedN)
      append(positions[std::uint32_t(row * n)], false);
  }
  if (closedM)
    for (int column = 0; column < grid.columns; ++column)
      append(grid.at(0, column), grid.isFiller(0, column));
  return eOk;
}

bool QvDbPolygonMesh::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  QvDbMeshGrid grid;
  if (collectGrid(grid) != eOk)
    return true;
  if (QvDbDatabase* database = meshImpl()->database())
    worldDraw->traitsInterface().setLinetypeId(database->continuousLinetypeId());
  // Faces with a filler point among their corners are hidden.
  std::vector<std::uint8_t> visibility;
  FaceAttributes faces;
  if (std::find(grid.filler.begin(), grid.filler.end(), true) != grid.filler.end() && grid.rows > 1 &&
      grid.columns > 1) {
    for (int row = 0; row + 1 < grid.rows; ++row)
      for (int column = 0; column + 1 < grid.columns; ++column)
        visibility.push_back(grid.faceIsReal(row, column) ? 1 : 0);
    faces.visibility = visibility.data();
  }
  worldDraw->geometryInterface().drawMesh(std::uint32_t(grid.rows), std::uint32_t(grid.columns), grid.points.begin(),
                                          nullptr, visibility.empty() ? nullptr : &faces, nullptr);
  return true;
}

int QvDbPolygonMesh::explode(QvArray<QvRxObjectPtr>& pieces) const
{
  QvDbMeshGrid grid;
  if (const int result = collectGrid(grid))
    return result;
  for (int row = 0; row + 1 < grid.rows; ++row) {
    for (int column = 0; column + 1 < grid.columns; ++column) {
      if (!grid.faceIsReal(row, column))
        continue;
      QvSmartPtr<QvDbFace> face = QvDbFace::instantiate();
      face->setPropertiesFrom(this);
      face->setVertexAt(0, grid.at(row, column));
      face->setVertexAt(1, grid.at(row, column + 1));
      face->setVertexAt(2, grid.at(row + 1, column + 1));
      face->setVertexAt(3, grid.at(row + 1, column));
      pieces.append(QvRxObjectPtr(face.get()));
    }
  }
  return eOk;
}

int QvDbPolygonMesh::containingPlane(QvGePlane&, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  planarity = kNonPlanar;
  return eNonCoplanarGeometry;
}

int QvDbPolygonMesh::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  for (const QvSmartPtr<QvDbEntity>& member : meshImpl()->openMembers(kForWrite))
    member->transformInPlace(matrix);
  transformXData(matrix);
  return eOk;
}
