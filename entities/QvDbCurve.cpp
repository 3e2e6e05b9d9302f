#include "entities/QvDbCurve.h"

#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeParamRange.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_MEMBERS_WITH(QvDbCurve, QvDbEntity, u"AcDbCurve", nullptr, (QvClassFilingData{19, 0, 0, u"", u""}))

namespace {

// How far a point may lie from the curve and still be on it, relative to the curve's size.
constexpr double kOnCurveTolerance = 1e-9;
// The range test of parameters, relative to the range.
constexpr double kParameterTolerance = 1e-10;

bool outsideRange(const QvGeParamRange& range, double parameter)
{
  const double slack = kParameterTolerance * std::max(1.0, std::fabs(range.upper - range.lower));
  return (range.boundedBelow && parameter < range.lower - slack) ||
         (range.boundedAbove && parameter > range.upper + slack);
}

}

bool QvDbCurve::isClosedCurve() const
{
  QvGePoint3d start;
  QvGePoint3d end;
  startPointOut(start);
  endPointOut(end);
  return start.coincides(end);
}

int QvDbCurve::distanceForPoint(const QvGePoint3d& point, double& distance) const
{
  double parameter = 0.0;
  if (const int result = parameterForPoint(point, parameter))
    return result;
  return distanceForParameter(parameter, distance);
}

int QvDbCurve::pointForDistance(double distance, QvGePoint3d& point) const
{
  double parameter = 0.0;
  if (const int result = parameterForDistance(distance, parameter))
    return result;
  return pointForParameter(parameter, point);
}

int QvDbCurve::firstDerivativeAtPoint(const QvGePoint3d& point, QvGeVector3d& derivative) const
{
  double parameter = 0.0;
  if (const int result = parameterForPoint(point, parameter))
    return result;
  return firstDerivative(parameter, derivative);
}

int QvDbCurve::secondDerivativeAtPoint(const QvGePoint3d& point, QvGeVector3d& derivative) const
{
  double parameter = 0.0;
  if (const int result = parameterForPoint(point, parameter))
    return result;
  return secondDerivative(parameter, derivative);
}

// ---- Curves on the geometry library ----

namespace {

// Runs the step on the entity's world curve and its parameter range; an entity without
// a curve answers eDegenerateGeometry.
template <class Step>
int onWorldCurve(const QvDbGeCurveBased* entity, Step step)
{
  const std::unique_ptr<QvGeCurve3d> curve = entity->worldCurve();
  if (!curve)
    return eDegenerateGeometry;
  QvGeParamRange range;
  curve->getParamRange(range);
  return step(*curve, range);
}

}

int QvDbGeCurveBased::startParameter(double& parameter) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d&, const QvGeParamRange& range) {
    parameter = range.lower;
    return eOk;
  });
}

int QvDbGeCurveBased::endParameter(double& parameter) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d&, const QvGeParamRange& range) {
    parameter = range.upper;
    return eOk;
  });
}

int QvDbGeCurveBased::startPointOut(QvGePoint3d& point) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d& curve, const QvGeParamRange&) {
    return curve.getStartPoint(point) ? eOk : eDegenerateGeometry;
  });
}

int QvDbGeCurveBased::endPointOut(QvGePoint3d& point) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d& curve, const QvGeParamRange&) {
    return curve.getEndPoint(point) ? eOk : eDegenerateGeometry;
  });
}

int QvDbGeCurveBased::pointForParameter(double parameter, QvGePoint3d& point) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d& curve, const QvGeParamRange& range) {
    if (outsideRange(range, parameter))
      return eInvalidInput;
    point = curve.evaluate(parameter);
    return eOk;
  });
}

int QvDbGeCurveBased::parameterForPoint(const QvGePoint3d& point, double& parameter) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d& curve, const QvGeParamRange& range) {
    const double found = curve.paramAtPoint(point);
    QvGePoint3d start;
    curve.getStartPoint(start);
    const double size =
        std::max(1.0, point.distance(QvGePoint3d::originPoint) + start.distance(QvGePoint3d::originPoint));
    if (outsideRange(range, found) || curve.evaluate(found).distance(point) > kOnCurveTolerance * size)
      return eInvalidInput;
    parameter = found;
    return eOk;
  });
}

int QvDbGeCurveBased::distanceForParameter(double parameter, double& distance) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d& curve, const QvGeParamRange& range) {
    if (outsideRange(range, parameter))
      return eInvalidInput;
    distance = curve.lengthBetween(range.lower, parameter);
    return eOk;
  });
}

int QvDbGeCurveBased::parameterForDistance(double distance, double& parameter) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d& curve, const QvGeParamRange& range) {
    const double length = curve.lengthBetween(range.lower, range.upper);
    if (distance < 0.0 || distance > length * (1.0 + kParameterTolerance))
      return eInvalidInput;
    parameter = curve.paramAtDistance(range.lower, distance, true);
    return eOk;
  });
}

int QvDbGeCurveBased::firstDerivative(double parameter, QvGeVector3d& derivative) const
{
  return this->derivative(parameter, 1, derivative);
}

int QvDbGeCurveBased::secondDerivative(double parameter, QvGeVector3d& derivative) const
{
  return this->derivative(parameter, 2, derivative);
}

int QvDbGeCurveBased::derivative(double parameter, int order, QvGeVector3d& derivative) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d& curve, const QvGeParamRange& range) {
    if (outsideRange(range, parameter))
      return eInvalidInput;
    QvGeVector3dArray derivatives;
    curve.evaluateWithDerivatives(parameter, order, derivatives);
    if (derivatives.length() < std::uint32_t(order))
      return eNotImplemented;
    derivative = derivatives[order - 1];
    return eOk;
  });
}
