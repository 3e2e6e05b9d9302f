#include "geometry/QvGeSplineEnt2d.h"

bool QvGeSplineEnt2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeSplineEnt2d || QvGeCurve2d::matchesKind(kind);
}

QvGeKind QvGeSplineEnt2d::kind() const
{
  return kGeSplineEnt2d;
}
