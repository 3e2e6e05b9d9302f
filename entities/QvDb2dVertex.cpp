#include "entities/QvDb2dVertex.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDbCurve.h"
#include "geometry/QvGeMatrix4x4.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDb2dVertex, QvDbVertex, 10)
QV_DEFINE_DB_FACTORY(QvDb2dVertex, QvDb2dVertexImpl)

namespace {

// The mark of a width a DXF record leaves out.
constexpr double kWidthNotGiven = -1.0;

// The widths the owner writes for vertices that leave theirs out: its default widths.
// A vertex outside any polyline compares with 0; another owner is an error.
void ownerDefaultWidths(const QvDb2dVertexImpl& d, double& start, double& end)
{
  start = end = 0.0;
  const QvDbObjectId ownerId = d.ownerId();
  if (ownerId.isNullId())
    return;
  const QvSmartPtr<QvDbObject> owner = ownerId.fetchObject(kForRead);
  if (!owner)
    return;
  const QvSmartPtr<QvDb2dPolyline> polyline(kQvNoCheck, owner.get());
  if (!polyline)
    throw QvError(eNotThatKindOfClass);
  start = polyline->defaultStartWidth();
  end = polyline->defaultEndWidth();
}

// DWG: one negative width stands for two equal ones in drawing files.
void readDwgWidths(QvDb2dVertexImpl& d, QvDbDwgFiler* filer)
{
  d.startWidth = filer->readDouble();
  if (d.startWidth < 0.0)
    d.endWidth = d.startWidth = -d.startWidth;
  else
    d.endWidth = filer->readDouble();
}

void writeDwgWidths(const QvDb2dVertexImpl& d, QvDbDwgFiler* filer)
{
  if (filer->filerKind() == kFileFiler && d.startWidth != 0.0 && d.startWidth == d.endWidth) {
    filer->writeDouble(-std::fabs(d.startWidth));
    return;
  }
  filer->writeDouble(std::fabs(d.startWidth));
  filer->writeDouble(d.endWidth);
}

// DWG: flags, position, widths, bulge and tangent. DXF: the position (R12 files give its
// coordinates as groups of their own, R10 and older in the plane only), the widths
// unless they equal the owner's defaults, bulge, flags and tangent.
struct Vertex2dFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    auto& data = const_cast<QvDb2dVertexImpl&>(static_cast<const QvDb2dVertexImpl&>(d));
    io.uint8(d.flags);
    io.point3d(d.position);
    io.dwg([&](QvDbDwgFiler* filer) { readDwgWidths(data, filer); },
           [&](QvDbDwgFiler* filer) { writeDwgWidths(d, filer); });
    io.real(d.bulge);
    io.real(d.tangent);
    io.dxf(QvDxfGroup(10).currentOnly(), [&](QvDbDxfFiler* filer) { data.position = filer->readPoint3d(); },
           [&](QvDbDxfFiler* filer) { filer->writePoint3d(10, d.position); });
    io.dxf(QvDxfGroup(10).r12Only(), [&](QvDbDxfFiler* filer) { data.position.x = filer->readDouble(); },
           [&](QvDbDxfFiler* filer) {
             if (filer->dwgVersion() < kDwgAC1005)
               filer->writePoint2d(10, QvGePoint2d(d.position.x, d.position.y));
             else
               filer->writePoint3d(10, d.position);
           });
    io.dxf(QvDxfGroup(20).r12Only(), [&](QvDbDxfFiler* filer) { data.position.y = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(30).r12Only(), [&](QvDbDxfFiler* filer) { data.position.z = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.dxf(QvDxfGroup(40), [&](QvDbDxfFiler* filer) { data.startWidth = filer->readDouble(); },
           [&](QvDbDxfFiler* filer) {
             double start = 0.0;
             double end = 0.0;
             ownerDefaultWidths(d, start, end);
             if (d.startWidth != start || filer->includesDefaultValues())
               filer->writeDouble(40, d.startWidth);
             if (d.endWidth != end || filer->includesDefaultValues())
               filer->writeDouble(41, d.endWidth);
           });
    io.dxf(QvDxfGroup(41), [&](QvDbDxfFiler* filer) { data.endWidth = filer->readDouble(); },
           [](QvDbDxfFiler*) {});
    io.real(d.bulge, QvDxfGroup(42).dxfOnly().orDefault(0.0));
    io.uint8As(d.flags, QvDxfGroup(70).dxfOnly().orDefault(0));
    io.real(d.tangent, QvDxfGroup(50).dxfOnly().orDefault(0.0));
    io.dxf(QvDxfGroup(67).r12Only(), [](QvDbDxfFiler* filer) { filer->readInt16(); }, [](QvDbDxfFiler*) {});
  }
};

void markWidthsNotGiven(QvDb2dVertexImpl& d)
{
  d.startWidth = kWidthNotGiven;
  d.endWidth = kWidthNotGiven;
}

}

QV_VERTEX_FIELDS_FILING(QvDb2dVertex, QvDb2dVertexImpl, vertex2dImpl, Vertex2dFields)

int QvDb2dVertexImpl::vertexType() const
{
  if (flags & kVertexControlPoint)
    return k2dControlVertex;
  if (flags & kVertexSplineFit)
    return k2dSplineFitVertex;
  if (flags & kVertexCurveFit)
    return k2dCurveFitVertex;
  return k2dSimpleVertex;
}

QvSmartPtr<QvDb2dVertex> QvDb2dVertex::instantiate()
{
  return makeThroughClass();
}

int QvDb2dVertex::readDxfData(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  markWidthsNotGiven(*vertex2dImpl());
  return QvDbVertex::readDxfData(filer);
}

int QvDb2dVertex::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  markWidthsNotGiven(*vertex2dImpl());
  return QvDbVertex::readDxfR12Data(filer);
}

QvGePoint3d QvDb2dVertex::position() const
{
  requireReadAccess();
  return vertex2dImpl()->position;
}

void QvDb2dVertex::putVertexPosition(const QvGePoint3d& position)
{
  requireWriteAccess();
  vertex2dImpl()->position = position;
}

int QvDb2dVertex::vertexType() const
{
  requireReadAccess();
  return vertex2dImpl()->vertexType();
}

double QvDb2dVertex::startWidth() const
{
  requireReadAccess();
  return vertex2dImpl()->startWidth;
}

double QvDb2dVertex::endWidth() const
{
  requireReadAccess();
  return vertex2dImpl()->endWidth;
}

void QvDb2dVertex::setStartWidth(double width)
{
  requireWriteAccess();
  vertex2dImpl()->startWidth = width;
}

void QvDb2dVertex::setEndWidth(double width)
{
  requireWriteAccess();
  vertex2dImpl()->endWidth = width;
}

double QvDb2dVertex::bulge() const
{
  requireReadAccess();
  return vertex2dImpl()->bulge;
}

void QvDb2dVertex::setBulge(double bulge)
{
  requireWriteAccess();
  vertex2dImpl()->bulge = bulge;
}

double QvDb2dVertex::tangent() const
{
  requireReadAccess();
  return vertex2dImpl()->tangent;
}

std::uint8_t QvDb2dVertex::flags() const
{
  requireReadAccess();
  return vertex2dImpl()->flags;
}

void QvDb2dVertex::setFlags(std::uint8_t flags)
{
  requireWriteAccess();
  vertex2dImpl()->flags = flags;
}

void QvDb2dVertex::clearTangentUsed()
{
  requireWriteAccess();
  vertex2dImpl()->flags &= std::uint8_t(~kVertexTangentUsed);
}

int QvDb2dVertex::transformInPlace(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal() || matrix.hasProjectiveRow())
    return eCannotScaleNonUniformly;
  requireWriteAccess();
  transformInPlane(matrix, matrix.axisScale());
  transformXData(matrix);
  return eOk;
}

void QvDb2dVertex::transformInPlane(const QvGeMatrix4x4& matrix, double scale)
{
  requireWriteAccess();
  QvDb2dVertexImpl* d = vertex2dImpl();
  d->position = multiplyMatrixPoint(matrix, d->position);
  d->startWidth *= scale;
  d->endWidth *= scale;
  if (d->flags & kVertexTangentUsed) {
    const QvGeVector3d direction =
        multiplyMatrixVector(matrix, QvGeVector3d(std::cos(d->tangent), std::sin(d->tangent), 0.0));
    d->tangent = std::atan2(direction.y, direction.x);
  }
}
