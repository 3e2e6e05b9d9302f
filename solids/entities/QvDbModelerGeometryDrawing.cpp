#include "solids/entities/QvDbModelerGeometryImpl.h"

// A solid draws every edge of its model once, a region the edges of its face loops.

bool QvDbModelerGeometryImpl::drawInWorld(QvGiWorldDraw* worldDraw)
{
  return modelerGeometry()->drawInWorld(worldDraw, kModelerDrawEdges);
}

bool QvDbModelerGeometryImpl::drawFaceEdges(QvGiWorldDraw* worldDraw)
{
  modelerGeometry()->drawInWorld(worldDraw, kModelerDrawFaceEdges);
  return true;
}
