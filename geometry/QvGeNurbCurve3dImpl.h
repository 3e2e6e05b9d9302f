#pragma once
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeNurbCurveImpl.h"

#include <cstdint>

// The implementation object of the 3D NURBS curve: the shared template with the
// cubic interpolation of fit data.
class QvGeNurbCurve3dImpl : public QvGeNurbCurveImpl<QvGePoint3d, QvGeVector3d, QvGeLine3d, QvGePoint3dArray>
{
public:
  // With fit points and no control points: the cubic through every fit point, with
  // chord-length parameters, clamped ends and at each end the given tangent or a
  // zero second derivative. A single fit point gives the curve that stays there; a
  // singular system (coincident consecutive fit points) reports code 82 and leaves
  // the curve without control data.
  void ensureControlData() override;

  // N(i, d) at u on the curve's own knots, and its first and second derivatives; a
  // term whose knot difference lies within the knot tolerance is dropped.
  double basisValue(std::int32_t i, std::int32_t d, double u) const;
  double basisFirstDerivative(std::int32_t i, std::int32_t d, double u) const;
  double basisSecondDerivative(std::int32_t i, std::int32_t d, double u) const;
};
