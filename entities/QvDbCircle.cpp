#include "entities/QvDbCircle.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditMessages.h"
#include "entities/QvDbArc.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"

#include <numbers>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbCircle, QvDbCurve, 18)
QV_DEFINE_DB_FACTORY(QvDbCircle, QvDbCircleImpl)

QV_CHECKED_FIELDS_FILING(QvDbCircle, QvDbCurve, impl, QvCircleFields)

QvGePoint3d QvDbCircleImpl::worldCenter() const
{
  return multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(normal), center);
}

void QvDbCircleImpl::setWorldCenter(const QvGePoint3d& point)
{
  center = multiplyMatrixPoint(QvGeMatrix4x4::inverseFrameOfNormal(normal), point);
}

int QvDbCircleImpl::transformPlanarData(const QvGeMatrix4x4& matrix)
{
  if (!matrix.isConformal())
    return eCannotScaleNonUniformly;
  const QvGePoint3d world = multiplyMatrixPoint(matrix, worldCenter());
  const QvGeVector3d inPlane = QvGeMatrix4x4::frameOfNormal(normal).xColumn();
  radius *= multiplyMatrixVector(matrix, inPlane).norm();
  if (const int result = QvDb2dEntityImpl::transformPlanarData(matrix))
    return result;
  setWorldCenter(world);
  return eOk;
}

void QvDbCircleImpl::audit(QvDbAuditInfo* info)
{
  QvDbPlanarImpl<>::audit(info);
  if (radius > 0.0)
    return;
  const QvDbDatabase* owner = database();
  info->addErrorsFound(1);
  info->printError(objectId().fetchObject(kForRead, true).get(), auditMessage(owner, kMessageNameAndReal, u"Radius", radius),
                   auditMessage(owner, kMessageNotPositive), auditMessage(owner, kMessageSetToReal, 1.0));
  if (info->repairsErrors()) {
    radius = 1.0;
    info->addErrorsFixed(1);
  }
}

QvDbCircleImpl* circleRecordOf(const QvDbEntity* entity)
{
  if (QvDbCircle::cast(entity) || QvDbArc::cast(entity))
    return static_cast<QvDbCircleImpl*>(entity->objectImpl());
  return nullptr;
}

QvGePoint3d QvDbCircle::centerPoint(const QvDbEntity* circleOrArc)
{
  circleOrArc->requireReadAccess();
  QvDbCircleImpl* d = circleRecordOf(circleOrArc);
  if (!d)
    throw QvError(eNotThatKindOfClass);
  return d->worldCenter();
}

double QvDbCircle::radiusValue(const QvDbEntity* circleOrArc)
{
  circleOrArc->requireReadAccess();
  QvDbCircleImpl* d = circleRecordOf(circleOrArc);
  if (!d)
    throw QvError(eNotThatKindOfClass);
  return d->radius;
}

QvGePoint3d QvDbCircle::center() const
{
  return centerPoint(this);
}

void QvDbCircle::putCenter(const QvGePoint3d& point)
{
  requireWriteAccess();
  impl()->setWorldCenter(point);
}

double QvDbCircle::radius() const
{
  return radiusValue(this);
}

void QvDbCircle::putRadius(double radius)
{
  if (!(radius > 0.0))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  impl()->radius = radius;
}

QvGeVector3d QvDbCircle::normal() const
{
  requireReadAccess();
  return impl()->normal;
}

// The centre stays where it is in the world.
void QvDbCircle::putNormal(const QvGeVector3d& normal)
{
  requireWriteAccess();
  const QvGePoint3d world = impl()->worldCenter();
  impl()->normal = normal.unitCopy();
  impl()->setWorldCenter(world);
}

double QvDbCircle::thickness() const
{
  return get2dEntityThickness(this, impl());
}

void QvDbCircle::putThickness(double thickness)
{
  put2dEntityThickness(this, impl(), thickness);
}

bool QvDbCircle::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  worldDraw->geometryInterface().drawCircle(impl()->worldCenter(), impl()->radius, impl()->normal);
  return true;
}

int QvDbCircle::transformInPlace(const QvGeMatrix4x4& matrix)
{
  return transformPlanarEntityInPlace(this, impl(), matrix);
}

std::unique_ptr<QvGeCurve3d> QvDbCircle::worldCurve() const
{
  requireReadAccess();
  const QvDbCircleImpl* d = impl();
  auto circle = std::make_unique<QvGeCircArc3d>();
  circle->assignArc(d->worldCenter(), d->normal, QvGeMatrix4x4::frameOfNormal(d->normal).xColumn(), d->radius, 0.0,
                    2.0 * std::numbers::pi);
  return circle;
}

int QvDbCircle::areaOut(double& area) const
{
  const double r = radius();
  area = std::numbers::pi * r * r;
  return eOk;
}
