#include "entities/QvDb3dPolylineVertex.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"
#include "geometry/QvGeMatrix4x4.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDb3dPolylineVertex, QvDbVertex, 11)
QV_DEFINE_DB_FACTORY(QvDb3dPolylineVertex, QvDb3dPolylineVertexImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbPolyFaceMeshVertex, QvDbVertex, 13)
QV_DEFINE_DB_FACTORY(QvDbPolyFaceMeshVertex, QvDbPolyFaceMeshVertexImpl)

namespace {

// DWG: the flags byte, then the position. DXF files before AC1005 carry the position in
// the plane only; a flags group of 0 is left out.
struct PointVertexFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.uint8(d.flags);
    if (io.version() >= kDwgAC1005)
      io.point3d(d.position, QvDxfGroup(10));
    else
      io.dxfOut(QvDxfGroup(10), [&](auto* filer) { filer->writePoint2d(10, QvGePoint2d(d.position.x, d.position.y)); });
    io.uint8As(d.flags, QvDxfGroup(70).dxfOnly().orDefault(0));
  }
};

}

QV_VERTEX_FIELDS_FILING(QvDbPointVertex, QvDb3dPolylineVertexImpl, pointImpl, PointVertexFields)

int QvDb3dPolylineVertexImpl::vertexType() const
{
  if (flags & kVertexControlPoint)
    return k3dControlVertex;
  if (flags & kVertexSplineFit)
    return k3dFitVertex;
  return k3dSimpleVertex;
}

QvSmartPtr<QvDb3dPolylineVertex> QvDb3dPolylineVertex::instantiate()
{
  return makeThroughClass();
}

QvSmartPtr<QvDbPolyFaceMeshVertex> QvDbPolyFaceMeshVertex::instantiate()
{
  return makeThroughClass();
}

QvGePoint3d QvDbPointVertex::position() const
{
  requireReadAccess();
  return pointImpl()->position;
}

void QvDbPointVertex::putVertexPosition(const QvGePoint3d& position)
{
  requireWriteAccess();
  pointImpl()->position = position;
}

int QvDbPointVertex::vertexType() const
{
  requireReadAccess();
  return pointImpl()->vertexType();
}

void QvDbPointVertex::setVertexType(int type)
{
  requireWriteAccess();
  std::uint8_t& flags = pointImpl()->flags;
  flags &= std::uint8_t(~(kVertexSplineFit | kVertexControlPoint));
  switch (type) {
  case k3dSimpleVertex:
    break;
  case k3dControlVertex:
    flags |= kVertexControlPoint;
    break;
  case k3dFitVertex:
    flags |= kVertexSplineFit;
    break;
  default:
    throw QvError(eInvalidInput);
  }
}

std::uint8_t QvDbPointVertex::flags() const
{
  requireReadAccess();
  return pointImpl()->flags;
}

int QvDbPointVertex::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  pointImpl()->position.applyMatrix(matrix);
  transformXData(matrix);
  return eOk;
}
