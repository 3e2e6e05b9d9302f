#include "geometry/QvGeSplineEnt3d.h"

bool QvGeSplineEnt3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeSplineEnt3d || QvGeCurve3d::matchesKind(kind);
}

QvGeKind QvGeSplineEnt3d::kind() const
{
  return kGeSplineEnt3d;
}
