#pragma once
#include "geometry/QvGeCurve2d.h"

// The base of the 2D curves given by vertex or control-point lists.
class QvGeSplineEnt2d : public QvGeCurve2d
{
public:
  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;

protected:
  QvGeSplineEnt2d() = default;
  QvGeSplineEnt2d(const QvGeSplineEnt2d&) = default;
  QvGeSplineEnt2d& operator=(const QvGeSplineEnt2d&) = default;
};
