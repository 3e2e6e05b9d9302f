#include "entities/QvDb2dEntityImpl.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawableTraits.h"

#include <cmath>

int QvDb2dEntityImpl::transformPlanarData(const QvGeMatrix4x4& matrix)
{
  normal.applyMatrix(matrix);
  thickness *= normal.norm();
  normal.makeUnit();
  return eOk;
}

int transformPlanarEntityInPlace(QvDbEntity* entity, QvDb2dEntityImpl* planar, const QvGeMatrix4x4& matrix)
{
  entity->requireWriteAccess();
  const int result = planar->transformPlanarData(matrix);
  if (result == eOk)
    entity->transformXData(matrix);
  return result;
}

double movedPlaneAngle(const QvGeMatrix4x4& matrix, const QvGeVector3d& oldNormal, const QvGeVector3d& newNormal,
                       double angle)
{
  const QvGeVector3d moved = multiplyMatrixVector(
      matrix, multiplyMatrixVector(QvGeMatrix4x4::frameOfNormal(oldNormal),
                                   QvGeVector3d(std::cos(angle), std::sin(angle), 0.0)));
  const QvGeVector3d planar = multiplyMatrixVector(QvGeMatrix4x4::inverseFrameOfNormal(newNormal), moved);
  return std::atan2(planar.y, planar.x);
}

double get2dEntityThickness(const QvDbEntity* entity, const QvDb2dEntityImpl* planar)
{
  entity->requireReadAccess();
  return planar->thickness;
}

void put2dEntityThickness(QvDbEntity* entity, QvDb2dEntityImpl* planar, double thickness)
{
  entity->requireWriteAccess();
  planar->thickness = thickness;
}

QvDbFillModeScope::QvDbFillModeScope(QvGiWorldDraw* worldDraw, const QvDbDatabase* database, const QvGePoint3d& origin,
                                     const QvGeVector3d& normal)
    : m_traits(worldDraw->traitsInterface())
    , m_filled(!database || database->databaseImpl()->header().FILLMODE)
{
  m_traits.setFillKind(m_filled ? kFillAlways : kFillNever);
  if (!m_filled)
    return;
  QvGeVector3d uAxis;
  arbitraryAxisOrthoVector(normal, uAxis);
  const QvGePlane plane(origin, uAxis, normal.cross(uAxis));
  m_traits.setFillBasePlane(&plane);
}

QvDbFillModeScope::~QvDbFillModeScope()
{
  if (m_filled)
    m_traits.setFillBasePlane(nullptr);
}

QvDbDatabase* drawingDatabase(QvDbDatabase* own, QvGiWorldDraw* worldDraw)
{
  if (own || !worldDraw->drawContext())
    return own;
  return worldDraw->drawContext()->database();
}
