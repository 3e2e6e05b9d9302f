#include "entities/QvDbLine.h"

#include "database/classes/QvDbClassTable.h"
#include "fileio/dwg/QvDwgFileStream.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbLine, QvDbCurve, 19)
QV_DEFINE_DB_FACTORY(QvDbLine, QvDbLineImpl)

namespace {

// A drawing file of AC1500 and later packs the end points: a bit for both z being 0,
// then each coordinate of the start as a raw double and that of the end against it.
void readEndPoints(QvDbLineImpl& d, QvDbDwgFiler* filer)
{
  QvDwgStream* bits = dwgStreamOf(filer);
  if (!bits || filer->dwgVersion() < kDwgAC1500) {
    d.start = filer->readPoint3d();
    d.end = filer->readPoint3d();
    return;
  }
  const bool flat = bits->readBit();
  d.start.x = bits->readRawDouble();
  d.end.x = bits->readDefaultedDouble(d.start.x);
  d.start.y = bits->readRawDouble();
  d.end.y = bits->readDefaultedDouble(d.start.y);
  d.start.z = flat ? 0.0 : bits->readRawDouble();
  d.end.z = flat ? 0.0 : bits->readDefaultedDouble(d.start.z);
}

void writeEndPoints(const QvDbLineImpl& d, QvDbDwgFiler* filer)
{
  QvDwgStream* bits = dwgStreamOf(filer);
  if (!bits || filer->dwgVersion() < kDwgAC1500) {
    filer->writePoint3d(d.start);
    filer->writePoint3d(d.end);
    return;
  }
  const bool flat = d.start.z == 0.0 && d.end.z == 0.0;
  bits->writeBit(flat);
  bits->writeRawDouble(d.start.x);
  bits->writeDefaultedDouble(d.end.x, d.start.x);
  bits->writeRawDouble(d.start.y);
  bits->writeDefaultedDouble(d.end.y, d.start.y);
  if (!flat) {
    bits->writeRawDouble(d.start.z);
    bits->writeDefaultedDouble(d.end.z, d.start.z);
  }
}

struct LineFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    dxfThicknessField(io, d);
    io.point3d(d.start, QvDxfGroup(10).dxfOnly());
    io.point3d(d.end, QvDxfGroup(11).dxfOnly());
    io.dwg([&](QvDbDwgFiler* filer) { readEndPoints(const_cast<QvDbLineImpl&>(d), filer); },
           [&](QvDbDwgFiler* filer) { writeEndPoints(d, filer); });
    dwgThicknessField(io, d);
    normalField(io, d);
  }
};

}

QV_CHECKED_FIELDS_FILING(QvDbLine, QvDbCurve, impl, LineFields)

int QvDbLineImpl::transformPlanarData(const QvGeMatrix4x4& matrix)
{
  start.applyMatrix(matrix);
  end.applyMatrix(matrix);
  return QvDb2dEntityImpl::transformPlanarData(matrix);
}

QvGePoint3d QvDbLine::startPoint() const
{
  requireReadAccess();
  return impl()->start;
}

QvGePoint3d QvDbLine::endPoint() const
{
  requireReadAccess();
  return impl()->end;
}

void QvDbLine::putStartPoint(const QvGePoint3d& point)
{
  requireWriteAccess();
  impl()->start = point;
}

void QvDbLine::putEndPoint(const QvGePoint3d& point)
{
  requireWriteAccess();
  impl()->end = point;
}

QvGeVector3d QvDbLine::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

void QvDbLine::putNormal(const QvGeVector3d& normal)
{
  requireWriteAccess();
  impl()->normal = normal.unitCopy();
}

double QvDbLine::thickness() const
{
  return get2dEntityThickness(this, impl());
}

void QvDbLine::putThickness(double thickness)
{
  put2dEntityThickness(this, impl(), thickness);
}

bool QvDbLine::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvGePoint3d points[2] = {impl()->start, impl()->end};
  worldDraw->geometryInterface().drawPolyline(2, points, &impl()->normal);
  return true;
}

int QvDbLine::transformInPlace(const QvGeMatrix4x4& matrix)
{
  return transformPlanarEntityInPlace(this, impl(), matrix);
}

// ---- Curve operations: the parameter is the distance from the start ----

int QvDbLine::startParameter(double& parameter) const
{
  requireReadAccess();
  parameter = 0.0;
  return eOk;
}

int QvDbLine::endParameter(double& parameter) const
{
  requireReadAccess();
  parameter = impl()->start.distance(impl()->end);
  return eOk;
}

int QvDbLine::startPointOut(QvGePoint3d& point) const
{
  point = startPoint();
  return eOk;
}

int QvDbLine::endPointOut(QvGePoint3d& point) const
{
  point = endPoint();
  return eOk;
}

int QvDbLine::pointForParameter(double parameter, QvGePoint3d& point) const
{
  double length = 0.0;
  endParameter(length);
  if (parameter < 0.0 || parameter > length)
    return eInvalidInput;
  QvGeVector3d direction;
  if (const int result = firstDerivative(parameter, direction))
    return result;
  point = impl()->start + direction * parameter;
  return eOk;
}

int QvDbLine::parameterForPoint(const QvGePoint3d& point, double& parameter) const
{
  QvGeVector3d direction;
  if (const int result = firstDerivative(0.0, direction))
    return result;
  const QvGeVector3d offset = point - impl()->start;
  const double along = offset.dot(direction);
  double length = 0.0;
  endParameter(length);
  if (along < -1e-10 || along > length + 1e-10 || (offset - direction * along).norm() > 1e-9 * std::max(1.0, length))
    return eInvalidInput;
  parameter = along;
  return eOk;
}

int QvDbLine::distanceForParameter(double parameter, double& distance) const
{
  double length = 0.0;
  endParameter(length);
  if (parameter < 0.0 || parameter > length)
    return eInvalidInput;
  distance = parameter;
  return eOk;
}

int QvDbLine::parameterForDistance(double distance, double& parameter) const
{
  return distanceForParameter(distance, parameter);
}

int QvDbLine::firstDerivative(double parameter, QvGeVector3d& derivative) const
{
  requireReadAccess();
  const QvGeVector3d direction = impl()->end - impl()->start;
  if (direction.isZeroLength())
    return eDegenerateGeometry;
  derivative = direction.unitCopy();
  return eOk;
}

int QvDbLine::secondDerivative(double parameter, QvGeVector3d& derivative) const
{
  requireReadAccess();
  derivative = QvGeVector3d::zeroVector;
  return eOk;
}

int QvDbLine::areaOut(double& area) const
{
  requireReadAccess();
  area = 0.0;
  return eOk;
}
