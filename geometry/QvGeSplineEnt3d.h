#pragma once
#include "geometry/QvGeCurve3d.h"

// The base of the 3D curves given by control points; it has no instances of its own.
class QvGeSplineEnt3d : public QvGeCurve3d
{
public:
  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;

protected:
  QvGeSplineEnt3d() = default;
  QvGeSplineEnt3d(const QvGeSplineEnt3d&) = default;
  QvGeSplineEnt3d& operator=(const QvGeSplineEnt3d&) = default;
};
