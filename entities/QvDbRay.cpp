#include "entities/QvDbRay.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvRoundTripXrecord.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cmath>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbRay, QvDbCurve, 40)
QV_DEFINE_DB_FACTORY(QvDbRay, QvDbRayImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbXline, QvDbCurve, 41)
QV_DEFINE_DB_FACTORY(QvDbXline, QvDbXlineImpl)

void QvDbRayImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  if (version <= kDwgR12)
    replaceByExplosion(object, version);
}

namespace {

constexpr double kAxisTolerance = 1e-10;

// Neither class exists in R12: its DXF form carries nothing of them.
struct RayFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.point3d(d.basePoint, QvDxfGroup(10).currentOnly());
    io.vector3d(d.unitDir, QvDxfGroup(11).currentOnly().precise());
  }
};

}

// The file's direction is kept as read.
QV_ENTITY_FIELDS_FILING(QvDbRay, QvDbCurve, impl, RayFields)
QV_ENTITY_FIELDS_FILING(QvDbXline, QvDbCurve, impl, RayFields)

QvGePoint3d QvDbRay::basePoint() const
{
  requireReadAccess();
  return impl()->basePoint;
}

void QvDbRay::putBasePoint(const QvGePoint3d& point)
{
  requireWriteAccess();
  impl()->basePoint = point;
}

QvGeVector3d QvDbRay::unitDir() const
{
  requireReadAccess();
  return impl()->unitDir;
}

void QvDbRay::putUnitDir(const QvGeVector3d& direction)
{
  if (direction.isZeroLength())
    throw QvError(eInvalidInput);
  requireWriteAccess();
  impl()->unitDir = direction.unitCopy();
}

bool QvDbRay::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  worldDraw->geometryInterface().drawRay(impl()->basePoint, impl()->basePoint + impl()->unitDir);
  return true;
}

bool QvDbXline::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  worldDraw->geometryInterface().drawXline(impl()->basePoint, impl()->basePoint + impl()->unitDir);
  return true;
}

int QvDbRay::geometricExtents(QvGeExtents3d& extents) const
{
  requireReadAccess();
  return eInvalidExtents;
}

int QvDbRay::containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const
{
  requireReadAccess();
  const QvGeVector3d normal = impl()->unitDir.orthogonalVector().unitCopy();
  const QvGeVector3d uAxis = normal.orthogonalVector();
  plane.setFromOriginAndAxes(impl()->basePoint, uAxis, normal.cross(uAxis));
  planarity = kLinear;
  return eOk;
}

int QvDbRay::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  impl()->basePoint.applyMatrix(matrix);
  impl()->unitDir.applyMatrix(matrix);
  impl()->unitDir.makeUnit();
  transformXData(matrix);
  return eOk;
}

// ---- Curve operations ----

int QvDbRay::startParameter(double& parameter) const
{
  requireReadAccess();
  parameter = 0.0;
  return eOk;
}

int QvDbRay::endParameter(double& parameter) const
{
  requireReadAccess();
  return eNotApplicable;
}

int QvDbRay::startPointOut(QvGePoint3d& point) const
{
  point = basePoint();
  return eOk;
}

int QvDbRay::endPointOut(QvGePoint3d& point) const
{
  requireReadAccess();
  return eNotApplicable;
}

int QvDbRay::pointForParameter(double parameter, QvGePoint3d& point) const
{
  requireReadAccess();
  if (parameter < 0.0 && !isInfiniteBothWays())
    return eInvalidInput;
  point = impl()->basePoint + impl()->unitDir * parameter;
  return eOk;
}

int QvDbRay::parameterForPoint(const QvGePoint3d& point, double& parameter) const
{
  requireReadAccess();
  const QvGeVector3d offset = point - impl()->basePoint;
  const QvGeVector3d& direction = impl()->unitDir;
  if (std::fabs(direction.x) > kAxisTolerance)
    parameter = offset.x / direction.x;
  else if (std::fabs(direction.y) > kAxisTolerance)
    parameter = offset.y / direction.y;
  else if (std::fabs(direction.z) > kAxisTolerance)
    parameter = offset.z / direction.z;
  return offset.codirectionalWithin(direction) ? eOk : eInvalidInput;
}

int QvDbRay::distanceForParameter(double parameter, double& distance) const
{
  requireReadAccess();
  if (parameter < 0.0 && !isInfiniteBothWays())
    return eInvalidInput;
  distance = std::fabs(parameter);
  return eOk;
}

int QvDbRay::parameterForDistance(double distance, double& parameter) const
{
  requireReadAccess();
  if (distance < 0.0 && !isInfiniteBothWays())
    return eInvalidInput;
  parameter = distance;
  return eOk;
}

int QvDbRay::firstDerivative(double parameter, QvGeVector3d& derivative) const
{
  requireReadAccess();
  if (parameter < 0.0 && !isInfiniteBothWays())
    return eInvalidInput;
  derivative = impl()->unitDir;
  return eOk;
}

int QvDbRay::secondDerivative(double parameter, QvGeVector3d& derivative) const
{
  requireReadAccess();
  derivative = QvGeVector3d::zeroVector;
  return eOk;
}

int QvDbRay::areaOut(double& area) const
{
  requireReadAccess();
  area = 0.0;
  return eOk;
}
