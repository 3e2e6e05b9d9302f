#pragma once
#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvPolylineBaseImpl.h"
#include "geometry/QvGeArrays.h"

#include <vector>

// The answer of a polygon mesh vertex asked whether it may be erased.
inline constexpr int eObjectCannotBeErased = 64;

class QvDbPolygonMeshVertexImpl : public QvDb3dPolylineVertexImpl
{
public:
  QvDbPolygonMeshVertexImpl()
      : QvDb3dPolylineVertexImpl(kVertexPolygonMesh)
  {
  }
  // What an R12 record gave while it is read.
  double r12SecondElevation = 0.0;
  bool r12ElevationSeen = false;
};

// A vertex of a polygon mesh. It keeps its place in the mesh's grid: it refuses to be
// erased.
class QvDbPolygonMeshVertex : public QvDbPointVertex
{
  QV_DECLARE_MEMBERS(QvDbPolygonMeshVertex);
  QV_DECLARE_DB_FACTORY(QvDbPolygonMeshVertex);

  static QvSmartPtr<QvDbPolygonMeshVertex> instantiate();

  // R12 records give the position's coordinates as groups of their own; a group 38 is
  // its Z when no group 30 came.
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  int erasePermission(bool erasing) const override;

protected:
  explicit QvDbPolygonMeshVertex(QvDbObjectImpl* impl)
      : QvDbPointVertex(impl)
  {
  }
  bool readDxfR12Group(int code, QvDbDxfFiler* filer) override;

private:
  QvDbPolygonMeshVertexImpl* meshVertexImpl() const { return static_cast<QvDbPolygonMeshVertexImpl*>(objectImpl()); }
};

class QvDbPolygonMeshImpl : public QvPolylineBaseImpl
{
public:
  QvDbPolygonMeshImpl() { flags = kPolylinePolygonMesh; }
  bool acceptsEntityClass(const QvRxClass* entityClass) const override;

  std::int16_t mCount = 0;
  std::int16_t nCount = 0;
  std::int16_t mDensity = 0;
  std::int16_t nDensity = 0;
};

// The grid a polygon mesh draws: rows of points, the origin standing in for the vertices
// an incomplete last row lacks (fillers), a row's first point repeated at its end when
// the mesh is closed in N and the first row repeated last when closed in M.
struct QvDbMeshGrid
{
  int rows = 0;
  int columns = 0;
  QvGePoint3dArray points;
  std::vector<bool> filler;

  const QvGePoint3d& at(int row, int column) const { return points[std::uint32_t(row * columns + column)]; }
  bool isFiller(int row, int column) const { return filler[std::size_t(row * columns + column)]; }
  // A face by the corner of its lowest row and column; false when a corner is a filler.
  bool faceIsReal(int row, int column) const;
};

// The old-style M by N surface mesh: a POLYLINE header owning its vertices row after row
// and a SEQEND. A plain mesh uses its simple vertices and its M and N counts; a mesh with
// a surface type uses the stored surface vertices and its M and N densities.
class QvDbPolygonMesh : public QvOldStylePolyline<QvDbEntity>
{
  QV_DECLARE_MEMBERS(QvDbPolygonMesh);
  QV_DECLARE_DB_FACTORY(QvDbPolygonMesh);
  QV_DECLARE_ENTITY_FIELDS_FILING();

  static QvSmartPtr<QvDbPolygonMesh> instantiate();

  std::int16_t mSize() const;
  std::int16_t nSize() const;
  void setMSize(std::int16_t count);
  void setNSize(std::int16_t count);
  std::int16_t mSurfaceDensity() const;
  std::int16_t nSurfaceDensity() const;
  void setMSurfaceDensity(std::int16_t count);
  void setNSurfaceDensity(std::int16_t count);
  std::int16_t surfaceType() const;
  void setSurfaceType(std::int16_t type);
  bool isMClosed() const;
  bool isNClosed() const;
  void makeMClosed();
  void makeNClosed();
  // Gives the vertex the type (0 simple, 1 control, 2 fit; another throws eInvalidInput)
  // and appends it; a fit vertex marks the mesh as fitted. Its id, null while the mesh
  // has none.
  QvDbObjectId appendVertex(QvDbPolygonMeshVertex* vertex, int vertexType = k3dSimpleVertex);
  QvSmartPtr<QvDbObjectIterator> vertexIterator() const;
  // The grid of the vertices present: rows the vertices never reach are left out, so the
  // counts of a file reserve nothing. eDegenerateGeometry for fewer than 2 rows or
  // columns, or no usable vertex.
  int collectGrid(QvDbMeshGrid& grid) const;

  // The grid's edges between vertices, in the continuous linetype; nothing without a grid.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // A 3D face for every face of the grid without a filler corner.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override;
  // A mesh is no plane: eNonCoplanarGeometry, the planarity kNonPlanar.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;
  // The vertices follow any matrix, then the extended data.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  QvDbPolygonMeshImpl* meshImpl() const { return static_cast<QvDbPolygonMeshImpl*>(objectImpl()); }

protected:
  explicit QvDbPolygonMesh(QvDbObjectImpl* impl)
      : QvOldStylePolyline<QvDbEntity>(impl)
  {
  }
};
