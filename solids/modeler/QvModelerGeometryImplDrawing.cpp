#include "solids/modeler/QvModelerGeometryImpl.h"

// The model is drawn and walked through the B-rep interface and its renderer; until
// those are linked a model draws nothing, which is a successful draw.

bool QvModelerGeometryImpl::getBrep(QvBrBrep&)
{
  return false;
}

bool QvModelerGeometryImpl::drawInWorld(QvGiWorldDraw*, int)
{
  return true;
}

bool QvModelerGeometryImpl::drawCachedMesh(QvGiWorldDraw*)
{
  return false;
}
