#pragma once
#include "entities/QvDbVertex.h"

// Bits of a vertex's flags byte.
enum QvDbVertexFlag : std::uint8_t
{
  kVertexCurveFit = 0x01,
  kVertexTangentUsed = 0x02,
  kVertexSplineFit = 0x08,
  kVertexControlPoint = 0x10,
  kVertex3dPolyline = 0x20,
  kVertexPolygonMesh = 0x40,
  kVertexPolyFaceMesh = 0x80,
};

// The kinds of a vertex of a 3D polyline or mesh, from its flags.
enum QvDb3dVertexType : int
{
  k3dSimpleVertex = 0,
  k3dControlVertex = 1,
  k3dFitVertex = 2,
};

// The record of the vertices with a position in world coordinates: those of 3D
// polylines, polygon meshes and polyface meshes.
class QvDb3dPolylineVertexImpl : public QvDbVertexImpl
{
public:
  explicit QvDb3dPolylineVertexImpl(std::uint8_t initialFlags = kVertex3dPolyline)
      : flags(initialFlags)
  {
  }
  void readVertexFields(QvDbDxfFiler* filer) override;
  void writeVertexFields(QvDbDxfFiler* filer) const override;
  int vertexType() const;

  std::uint8_t flags;
  QvGePoint3d position;
};

// The vertices with a position in world coordinates: the 3D polyline's and the mesh
// vertices, which share its record.
class QvDbPointVertex : public QvDbVertex
{
public:
  QV_DECLARE_VERTEX_FIELDS_FILING();

  QvGePoint3d position() const;
  void putVertexPosition(const QvGePoint3d& position);
  // 0 simple, 1 control point, 2 fit vertex.
  int vertexType() const;
  // Clears the control and fit bits and sets the type's; a type outside 0 to 2 throws
  // eInvalidInput after the bits were cleared.
  void setVertexType(int type);
  std::uint8_t flags() const;
  // The position and the extended data follow any matrix.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  QvDb3dPolylineVertexImpl* pointImpl() const { return static_cast<QvDb3dPolylineVertexImpl*>(objectImpl()); }

protected:
  explicit QvDbPointVertex(QvDbObjectImpl* impl)
      : QvDbVertex(impl)
  {
  }
};

// The vertex of a 3D polyline.
class QvDb3dPolylineVertex : public QvDbPointVertex
{
  QV_DECLARE_MEMBERS(QvDb3dPolylineVertex);
  QV_DECLARE_DB_FACTORY(QvDb3dPolylineVertex);

  // A new vertex through its registered class (eNotInitializedYet when it is not).
  static QvSmartPtr<QvDb3dPolylineVertex> instantiate();

protected:
  explicit QvDb3dPolylineVertex(QvDbObjectImpl* impl)
      : QvDbPointVertex(impl)
  {
  }
};

class QvDbPolyFaceMeshVertexImpl : public QvDb3dPolylineVertexImpl
{
public:
  QvDbPolyFaceMeshVertexImpl()
      : QvDb3dPolylineVertexImpl(kVertexPolygonMesh | kVertexPolyFaceMesh)
  {
  }
};

// A vertex of a polyface mesh, which its face records name by position (from 1).
class QvDbPolyFaceMeshVertex : public QvDbPointVertex
{
  QV_DECLARE_MEMBERS(QvDbPolyFaceMeshVertex);
  QV_DECLARE_DB_FACTORY(QvDbPolyFaceMeshVertex);

  static QvSmartPtr<QvDbPolyFaceMeshVertex> instantiate();

protected:
  explicit QvDbPolyFaceMeshVertex(QvDbObjectImpl* impl)
      : QvDbPointVertex(impl)
  {
  }
};
