#include "entities/QvDb2dEntityImpl.h"

#include "geometry/QvGeMatrix4x4.h"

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
