#include "entities/annotation/QvDbLeader.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeNurbCurve3d.h"

#include <cmath>

// A straight leader is parameterised like a polyline: vertex i at parameter i, and
// i + f the fraction f along the segment from vertex i. A spline leader answers through
// its spline. The hook point, the trimming and the line under the text are no part of
// the curve.

namespace {

// The spline of a spline leader: eDegenerateGeometry when it has fewer than two vertices
// or fewer than two distinct ones.
int leaderSpline(const QvDbLeader& leader, const QvGePoint3dArray& vertices, QvGeNurbCurve3d& curve)
{
  if (vertices.length() < 2 || !leader.buildLeaderSpline(vertices, curve))
    return eDegenerateGeometry;
  return eOk;
}

// Runs a query of the spline; errors of the geometry library become result codes.
template <class Query>
int splineQuery(const QvDbLeader& leader, const QvGePoint3dArray& vertices, Query query)
{
  QvGeNurbCurve3d curve;
  if (const int result = leaderSpline(leader, vertices, curve))
    return result;
  try {
    query(curve);
  }
  catch (const QvError& error) {
    return error.resultCode();
  }
  return eOk;
}

}

int QvDbLeader::startParameter(double& parameter) const
{
  parameter = 0.0;
  return eOk;
}

int QvDbLeader::endParameter(double& parameter) const
{
  requireReadAccess();
  const QvGePoint3dArray& p = impl()->vertices;
  if (p.length() < 2)
    return eDegenerateGeometry;
  if (!impl()->splinePath) {
    parameter = double(p.length() - 1);
    return eOk;
  }
  double chords = 0.0;
  for (std::uint32_t i = 0; i + 1 < p.length(); ++i)
    chords += p[i + 1].distance(p[i]);
  parameter = chords;
  return eOk;
}

int QvDbLeader::startPointOut(QvGePoint3d& point) const
{
  requireReadAccess();
  if (impl()->vertices.isEmpty())
    return eDegenerateGeometry;
  point = impl()->vertices.first();
  return eOk;
}

int QvDbLeader::endPointOut(QvGePoint3d& point) const
{
  requireReadAccess();
  if (impl()->vertices.isEmpty())
    return eDegenerateGeometry;
  point = impl()->vertices.last();
  return eOk;
}

int QvDbLeader::pointForParameter(double parameter, QvGePoint3d& point) const
{
  requireReadAccess();
  const QvGePoint3dArray& p = impl()->vertices;
  if (impl()->splinePath)
    return splineQuery(*this, p, [&](const QvGeNurbCurve3d& curve) { point = curve.evaluate(parameter); });
  const double whole = std::floor(parameter);
  const std::int64_t count = p.length();
  if (!(whole >= 0.0) || whole > double(count - 1))
    return eInvalidInput;
  const std::uint32_t i = std::uint32_t(whole);
  point = i + 1 < p.length() ? p[i] + (p[i + 1] - p[i]) * (parameter - whole) : p[i];
  return eOk;
}

int QvDbLeader::parameterForPoint(const QvGePoint3d& point, double& parameter) const
{
  requireReadAccess();
  const QvGePoint3dArray& p = impl()->vertices;
  if (impl()->splinePath)
    return splineQuery(*this, p, [&](const QvGeNurbCurve3d& curve) { parameter = curve.paramAtPoint(point); });
  if (p.length() < 2)
    return eInvalidInput;
  for (std::uint32_t i = 0; i + 1 < p.length(); ++i) {
    if (!QvGeLineSeg3d(p[i], p[i + 1]).containsPoint(point))
      continue;
    // A segment of no length has no fraction to give.
    const double length = p[i + 1].distance(p[i]);
    if (length <= 0.0)
      return eDegenerateGeometry;
    parameter = double(i) + point.distance(p[i]) / length;
    return eOk;
  }
  return eInvalidInput;
}

int QvDbLeader::distanceForParameter(double parameter, double& distance) const
{
  requireReadAccess();
  const QvGePoint3dArray& p = impl()->vertices;
  if (p.length() < 2)
    return eDegenerateGeometry;
  if (impl()->splinePath)
    return splineQuery(*this, p, [&](const QvGeNurbCurve3d& curve) {
      distance = curve.lengthBetween(curve.startParameter(), parameter);
    });
  if (parameter < 0.0 || parameter > double(p.length()))
    return eInvalidInput;
  double length = 0.0;
  double left = parameter;
  for (std::uint32_t i = 0; i + 1 < p.length(); ++i) {
    const double segment = p[i + 1].distance(p[i]);
    if (left <= 1.0) {
      length += segment * left;
      break;
    }
    length += segment;
    left -= 1.0;
  }
  distance = length;
  return eOk;
}

int QvDbLeader::parameterForDistance(double distance, double& parameter) const
{
  requireReadAccess();
  const QvGePoint3dArray& p = impl()->vertices;
  if (p.length() < 2)
    return eDegenerateGeometry;
  if (impl()->splinePath)
    return splineQuery(*this, p, [&](const QvGeNurbCurve3d& curve) {
      parameter = curve.paramAtDistance(curve.startParameter(), distance, true);
    });
  if (distance < 0.0)
    return eInvalidInput;
  double at = 0.0;
  double left = distance;
  for (std::uint32_t i = 0; i + 1 < p.length(); ++i) {
    const double segment = p[i + 1].distance(p[i]);
    if (left <= segment) {
      if (segment <= 0.0)
        return eDegenerateGeometry;
      parameter = at + left / segment;
      return eOk;
    }
    at += 1.0;
    left -= segment;
  }
  return eInvalidInput;
}

int QvDbLeader::firstDerivative(double parameter, QvGeVector3d& derivative) const
{
  requireReadAccess();
  const QvGePoint3dArray& p = impl()->vertices;
  if (p.length() < 2)
    return eDegenerateGeometry;
  if (impl()->splinePath)
    return splineQuery(*this, p, [&](const QvGeNurbCurve3d& curve) {
      QvGeVector3dArray derivatives;
      curve.evaluateWithDerivatives(parameter, 1, derivatives);
      derivative = derivatives[0];
    });
  const std::uint32_t n = p.length();
  if (parameter < 0.0 || parameter > double(n))
    return eInvalidInput;
  if (parameter >= double(n - 1)) {
    derivative = p[n - 1] - p[n - 2];
    return eOk;
  }
  const std::uint32_t i = std::uint32_t(parameter);
  derivative = p[i + 1] - p[i];
  return eOk;
}

int QvDbLeader::secondDerivative(double, QvGeVector3d&) const
{
  requireReadAccess();
  return eNotApplicable;
}
