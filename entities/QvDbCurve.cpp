#include "entities/QvDbCurve.h"

#include "entities/QvDbCurvePE.h"
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeParamRange.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_MEMBERS_WITH(QvDbCurve, QvDbEntity, u"AcDbCurve", nullptr, (QvClassFilingData{19, 0, 0, u"", u""}))

namespace {

// How far a point may lie from the curve and still be on it, relative to the curve's size.
constexpr double kOnCurveTolerance = 1e-9;
// The range test of parameters, relative to the range.
constexpr double kRelativeParameterTolerance = 1e-10;

bool outsideRange(const QvGeParamRange& range, double parameter)
{
  const double slack = kRelativeParameterTolerance * std::max(1.0, std::fabs(range.upper - range.lower));
  return (range.boundedBelow && parameter < range.lower - slack) ||
         (range.boundedAbove && parameter > range.upper + slack);
}

}

int QvDbCurve::splitAtParameters(const QvGeDoubleArray& parameters, QvArray<QvRxObjectPtr>& pieces) const
{
  const QvSmartPtr<QvDbCurvePE> extension(kQvNoCheck, this);
  return extension ? extension->splitAtParameters(this, parameters, pieces) : eNotImplemented;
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

// ---- Lengths along a curve ----

namespace {

// The 7-point Gauss-Legendre nodes and weights on [-1, 1], by symmetry from the middle.
constexpr double kGaussNodes[] = {0.0, 0.4058451513773972, 0.7415311855993945, 0.9491079123427585};
constexpr double kGaussWeights[] = {0.4179591836734694, 0.3818300505051189, 0.2797053914892767,
                                    0.1294849661688697};
constexpr int kMaxHalvings = 24;

double speedAt(const QvGeCurve3d& curve, double parameter)
{
  QvGeVector3dArray derivatives;
  curve.evaluateWithDerivatives(parameter, 1, derivatives);
  return derivatives.isEmpty() ? 0.0 : derivatives[0].norm();
}

double gaussLength(const QvGeCurve3d& curve, double from, double to)
{
  const double middle = 0.5 * (from + to);
  const double half = 0.5 * (to - from);
  double sum = kGaussWeights[0] * speedAt(curve, middle);
  for (int i = 1; i < 4; ++i)
    sum += kGaussWeights[i] * (speedAt(curve, middle - half * kGaussNodes[i]) + speedAt(curve, middle + half * kGaussNodes[i]));
  return sum * half;
}

double adaptiveLength(const QvGeCurve3d& curve, double from, double to, double whole, double tolerance, int depth)
{
  const double middle = 0.5 * (from + to);
  const double left = gaussLength(curve, from, middle);
  const double right = gaussLength(curve, middle, to);
  if (depth >= kMaxHalvings || std::fabs(left + right - whole) <= tolerance)
    return left + right;
  return adaptiveLength(curve, from, middle, left, 0.5 * tolerance, depth + 1) +
         adaptiveLength(curve, middle, to, right, 0.5 * tolerance, depth + 1);
}

}

double curveLengthBetween(const QvGeCurve3d& curve, double from, double to)
{
  if (!(to > from))
    return 0.0;
  const double whole = gaussLength(curve, from, to);
  return adaptiveLength(curve, from, to, whole, 1e-12 * std::max(whole, 1e-300), 0);
}

double curveParameterAtLength(const QvGeCurve3d& curve, double from, double to, double distance)
{
  if (distance <= 0.0)
    return from;
  // Newton steps kept inside a shrinking bracket, bisecting when a step leaves it.
  double low = from;
  double high = to;
  double parameter = from + (to - from) * std::min(1.0, distance / std::max(curveLengthBetween(curve, from, to), 1e-300));
  for (int step = 0; step < 100 && high - low > 1e-15 * std::max(1.0, std::fabs(high)); ++step) {
    const double error = curveLengthBetween(curve, from, parameter) - distance;
    if (std::fabs(error) <= 1e-12 * std::max(1.0, distance))
      return parameter;
    (error > 0.0 ? high : low) = parameter;
    const double speed = speedAt(curve, parameter);
    double next = speed > 0.0 ? parameter - error / speed : 0.5 * (low + high);
    if (!(next > low && next < high))
      next = 0.5 * (low + high);
    parameter = next;
  }
  return parameter;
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
    QvGePoint3d start;
    const bool hasStart = curve.getStartPoint(start);
    const double size =
        std::max(1.0, point.distance(QvGePoint3d::originPoint) + start.distance(QvGePoint3d::originPoint));
    // The ends first: a search rounded past an end would put them a period away.
    if (hasStart && start.distance(point) <= kOnCurveTolerance * size) {
      parameter = range.lower;
      return eOk;
    }
    QvGePoint3d end;
    if (curve.getEndPoint(end) && end.distance(point) <= kOnCurveTolerance * size) {
      parameter = range.upper;
      return eOk;
    }
    const double found = curve.paramAtPoint(point);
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
    distance = curveLengthBetween(curve, range.lower, parameter);
    return eOk;
  });
}

int QvDbGeCurveBased::parameterForDistance(double distance, double& parameter) const
{
  return onWorldCurve(this, [&](const QvGeCurve3d& curve, const QvGeParamRange& range) {
    const double length = curveLengthBetween(curve, range.lower, range.upper);
    if (distance < 0.0 || distance > length * (1.0 + kRelativeParameterTolerance))
      return eInvalidInput;
    parameter = curveParameterAtLength(curve, range.lower, range.upper, distance);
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
