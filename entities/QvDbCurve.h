#pragma once
#include "database/core/QvDbEntity.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

#include <memory>

class QvGeCurve3d;

// The result code of a transformation a curve cannot follow.
inline constexpr int eCannotScaleNonUniformly = 75;

// The length of a smooth curve between two parameters (from ≤ to): its speed integrated
// by Gauss-Legendre rules, halving the interval where they disagree, to about 1e-12 of the
// length.
double curveLengthBetween(const QvGeCurve3d& curve, double from, double to);
// The parameter in [from, to] at which the length from `from` reaches the distance
// (clamped to the interval).
double curveParameterAtLength(const QvGeCurve3d& curve, double from, double to, double distance);

// An entity that is a curve: the base of lines, arcs, circles, ellipses, splines,
// polylines, rays and construction lines. Its operations answer a result code (0 on
// success) and deliver points and vectors in world coordinates through their
// out-parameters, which a failure leaves as they were.
class QvDbCurve : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbCurve);

  // Whether the start and end points coincide; a point that cannot be had counts as the
  // origin.
  virtual bool isClosedCurve() const;
  virtual bool isPeriodicCurve() const { return false; }
  virtual int startParameter(double& parameter) const = 0;
  virtual int endParameter(double& parameter) const = 0;
  virtual int startPointOut(QvGePoint3d& point) const = 0;
  virtual int endPointOut(QvGePoint3d& point) const = 0;
  virtual int pointForParameter(double parameter, QvGePoint3d& point) const = 0;
  // eInvalidInput for a point off the curve.
  virtual int parameterForPoint(const QvGePoint3d& point, double& parameter) const = 0;
  // The length along the curve from its start.
  virtual int distanceForParameter(double parameter, double& distance) const = 0;
  virtual int parameterForDistance(double distance, double& parameter) const = 0;
  // The composites: the first step's failure is the answer, else the second step's.
  virtual int distanceForPoint(const QvGePoint3d& point, double& distance) const;
  virtual int pointForDistance(double distance, QvGePoint3d& point) const;
  virtual int firstDerivativeAtPoint(const QvGePoint3d& point, QvGeVector3d& derivative) const;
  virtual int firstDerivative(double parameter, QvGeVector3d& derivative) const = 0;
  virtual int secondDerivativeAtPoint(const QvGePoint3d& point, QvGeVector3d& derivative) const;
  virtual int secondDerivative(double parameter, QvGeVector3d& derivative) const { return eNotImplemented; }
  // The area the closed curve bounds (an open one: closed by its chord).
  virtual int areaOut(double& area) const { return eNotImplemented; }
  // New curves of the pieces between the sorted parameters, appended to the array. The
  // base forwards to the class's QvDbCurvePE extension: eNotImplemented without one.
  virtual int splitAtParameters(const QvGeDoubleArray& parameters, QvArray<QvRxObjectPtr>& pieces) const;

protected:
  explicit QvDbCurve(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};

// The parameter operations that every concrete curve gives, declared in its class body.
#define QV_DECLARE_CURVE_PARAMETER_OPERATIONS()                                              \
  int startParameter(double& parameter) const override;                                      \
  int endParameter(double& parameter) const override;                                        \
  int startPointOut(QvGePoint3d& point) const override;                                      \
  int endPointOut(QvGePoint3d& point) const override;                                        \
  int pointForParameter(double parameter, QvGePoint3d& point) const override;                \
  int parameterForPoint(const QvGePoint3d& point, double& parameter) const override;         \
  int distanceForParameter(double parameter, double& distance) const override;               \
  int parameterForDistance(double distance, double& parameter) const override;               \
  int firstDerivative(double parameter, QvGeVector3d& derivative) const override;            \
  int secondDerivative(double parameter, QvGeVector3d& derivative) const override;

// A curve whose operations come from the geometry library's curve of the same shape:
// the parameter is that curve's own, the distance its arc length.
class QvDbGeCurveBased : public QvDbCurve
{
public:
  // A parameter outside the range gives eInvalidInput.
  QV_DECLARE_CURVE_PARAMETER_OPERATIONS()

  // The curve in world coordinates, after the read check; null when the entity holds
  // none it can describe (a spline without data).
  virtual std::unique_ptr<QvGeCurve3d> worldCurve() const = 0;

protected:
  using QvDbCurve::QvDbCurve;

private:
  int derivative(double parameter, int order, QvGeVector3d& derivative) const;
};
