#include "graphics/gi/QvGiLinetypeCurves.h"

#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeTolerance.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>

QvGeCachingCurve3d::QvGeCachingCurve3d(const QvGeCurve3d& curve, double deviation)
    : m_curve(&curve)
{
  QvGeParamRange range;
  curve.getParamRange(range);
  if (!range.isBounded())
    return;
  // A deviation of no size would sample without end; a millionth of the curve's size
  // stands in for it.
  if (!(deviation > 0.0) || !std::isfinite(deviation)) {
    QvGeBoundBlock3d block;
    curve.boundingBlock(block);
    deviation = std::max(block.minPoint().distance(block.maxPoint()) * 1e-6, kLinetypePointTolerance);
  }
  curve.samplePointsBetween(range.lower, range.upper, deviation, m_points, &m_params);
  for (std::uint32_t i = 1; i < m_points.length(); ++i)
    m_lengths.append(m_points[i - 1].distance(m_points[i]));
}

bool QvGeCachingCurve3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeCachingCurve3d || QvGeCurve3d::matchesKind(kind);
}

std::uint32_t QvGeCachingCurve3d::spanOf(double t) const
{
  const std::uint32_t count = m_points.length();
  if (count == 0)
    throw QvError(eDegenerateGeometry);
  if (count < 2)
    return 0;
  std::uint32_t lo = 0;
  std::uint32_t hi = count - 1;
  double s = t;
  while (lo + 1 < hi) {
    if (s + kLinetypePointTolerance < m_params[lo] || s - kLinetypePointTolerance > m_params[hi])
      throw QvError(eDegenerateGeometry);
    s = std::clamp(s, m_params[lo], m_params[hi]);
    const std::uint32_t mid = (lo + hi) / 2;
    if (s > m_params[mid])
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// The length of [from, to] within one span, in proportion to its parameter.
double QvGeCachingCurve3d::spanLength(std::uint32_t span, double from, double to) const
{
  const double width = m_params[span + 1] - m_params[span];
  return width > 0.0 ? (to - from) * m_lengths[span] / width : 0.0;
}

double QvGeCachingCurve3d::lengthBetween(double from, double to, const QvGeTolerance&) const
{
  const std::uint32_t i = spanOf(from);
  const std::uint32_t j = spanOf(to);
  if (m_points.length() < 2)
    return 0.0;
  if (i == j)
    return spanLength(i, from, to);
  double length = spanLength(i, from, m_params[i + 1]);
  for (std::uint32_t k = i + 1; k < j; ++k)
    length += m_lengths[k];
  return length + spanLength(j, m_params[j], to);
}

double QvGeCachingCurve3d::paramAtDistance(double datum, double length, bool forward, const QvGeTolerance&) const
{
  const std::uint32_t i = spanOf(datum);
  const std::uint32_t count = m_points.length();
  if (count < 2)
    return datum;
  const QvGePoint3d p = evaluate(datum);
  double d = length;
  if (forward) {
    const std::uint32_t j = i + 1;
    const double rest = p.distance(m_points[j]);
    if (d < rest + kLinetypePointTolerance)
      return rest > 0.0 ? datum + d * (m_params[j] - datum) / rest : datum;
    if (j == count - 1)
      return m_params[count - 1];
    d -= rest;
    for (std::uint32_t k = j; k + 1 < count; ++k) {
      if (d <= m_lengths[k] + kLinetypePointTolerance)
        return m_lengths[k] > 0.0 ? m_params[k] + d * (m_params[k + 1] - m_params[k]) / m_lengths[k] : m_params[k];
      d -= m_lengths[k];
    }
    return m_params[count - 1];
  }
  const double rest = p.distance(m_points[i]);
  if (d < rest + kLinetypePointTolerance)
    return rest > 0.0 ? datum - d * (datum - m_params[i]) / rest : datum;
  d -= rest;
  for (std::uint32_t k = i; k-- > 0;) {
    if (d <= m_lengths[k] + kLinetypePointTolerance)
      return m_lengths[k] > 0.0 ? m_params[k + 1] - d * (m_params[k + 1] - m_params[k]) / m_lengths[k]
                                : m_params[k + 1];
    d -= m_lengths[k];
  }
  return m_params[0];
}

bool QvGeCachingCurve3d::getStartPoint(QvGePoint3d& p) const
{
  if (m_points.isEmpty())
    return false;
  p = m_points.first();
  return true;
}

bool QvGeCachingCurve3d::getEndPoint(QvGePoint3d& p) const
{
  if (m_points.isEmpty())
    return false;
  p = m_points.last();
  return true;
}

QvGePoint3d QvGeCachingCurve3d::evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const
{
  const std::uint32_t i = spanOf(t);
  derivatives.clear();
  const bool spanned = m_points.length() >= 2 && m_params[i + 1] > m_params[i];
  for (int k = 0; k < count; ++k)
    derivatives.append(k == 0 && spanned ? (m_points[i + 1] - m_points[i]) / (m_params[i + 1] - m_params[i])
                                         : QvGeVector3d());
  return evaluate(t);
}

QvGePoint3d QvGeCachingCurve3d::evaluate(double t) const
{
  const std::uint32_t i = spanOf(t);
  if (m_points.length() < 2 || !(m_params[i + 1] > m_params[i]))
    return m_points[i];
  return m_points[i] + (m_points[i + 1] - m_points[i]) * ((t - m_params[i]) / (m_params[i + 1] - m_params[i]));
}

void QvGeCachingCurve3d::samplePointsBetween(double, double, double, QvGePoint3dArray&, QvGeDoubleArray*) const
{
  throw QvError(eNotImplemented);
}

double QvGeLengthScaledCurve3d::lengthBetween(double from, double to, const QvGeTolerance& tol) const
{
  return m_curve->lengthBetween(from, to, tol) * m_factor;
}

double QvGeLengthScaledCurve3d::paramAtDistance(double datum, double length, bool forward,
                                                const QvGeTolerance& tol) const
{
  return m_curve->paramAtDistance(datum, length / m_factor, forward, tol);
}

bool QvGeLengthScaledCurve3d::getStartPoint(QvGePoint3d&) const
{
  throw QvError(eNotImplemented);
}

bool QvGeLengthScaledCurve3d::getEndPoint(QvGePoint3d&) const
{
  throw QvError(eNotImplemented);
}

QvGePoint3d QvGeLengthScaledCurve3d::evaluateWithDerivatives(double, int, QvGeVector3dArray&) const
{
  throw QvError(eNotImplemented);
}

QvGePoint3d QvGeLengthScaledCurve3d::evaluate(double) const
{
  throw QvError(eNotImplemented);
}

void QvGeLengthScaledCurve3d::samplePointsBetween(double, double, double, QvGePoint3dArray&, QvGeDoubleArray*) const
{
  throw QvError(eNotImplemented);
}
