#include "geometry/QvGeNurbCurveImpl.h"

#include "geometry/QvGeLine2d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeNurbUtils.h"
#include "geometry/QvGePowerPolynomial.h"
#include "runtime/QvAllocator.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
double coordinate(const QvGePoint2d& p, int axis)
{
  return axis == 0 ? p.x : p.y;
}

double coordinate(const QvGePoint3d& p, int axis)
{
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

QvGeLine2d lineThrough(const QvGePoint2d& a, const QvGePoint2d& b)
{
  return QvGeLine2d(a, b);
}

QvGeLine3d lineThrough(const QvGePoint3d& a, const QvGePoint3d& b)
{
  return QvGeLine3d(a, b - a);
}

template <class Point>
auto asVector(const Point& p)
{
  return p - Point::originPoint;
}

double knotAt(const QvGeKnotSequence& knots, std::int64_t index)
{
  if (index < 0)
    throw QvError_InvalidIndex();
  return knots[static_cast<std::uint32_t>(index)];
}

// No chord tolerance is finer than this share of the control box (or than 5e-10):
// finer ones only subdivide rounding noise, without end for a tolerance of zero.
constexpr double kRelativeChordFloor = 1e-8;
constexpr double kAbsoluteChordFloor = 5e-10;
// Caps on one sampling call: points appended by subdivision, and whole periods of
// a closed curve.
constexpr std::uint32_t kSampleBudget = 1u << 20;
constexpr double kMaxSampledPeriods = 1e4;
// The search of the point inversion between two samples: the golden ratio's
// share, and a cap on steps that lies far beyond what a double can resolve.
constexpr double kGoldenSection = 0.6180339887498949;
constexpr int kMaxSearchSteps = 200;
}

template <class P, class V, class L, class A>
void* QvGeNurbCurveImpl<P, V, L, A>::operator new(std::size_t size)
{
  return allocateMemory(size);
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::operator delete(void* block)
{
  freeMemory(block);
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::checkKnots(const QvGeKnotSequence& knots)
{
  bool ordered = true;
  for (std::uint32_t i = 1; i < knots.length(); ++i)
    if (!(knots[i - 1] <= knots[i]) || !std::isfinite(knots[i - 1]) || !std::isfinite(knots[i]))
    {
      geErrorHook(eGeneralModelingFailure);
      ordered = false;
    }
  return ordered;
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::checkCounts(std::int64_t degree, std::uint64_t knotCount, std::uint64_t pointCount,
                                                 std::uint64_t weightCount)
{
  const bool valid = degree >= 0 && degree <= kGeNurbMaxDegree && pointCount > std::uint64_t(degree) &&
                     knotCount == pointCount + std::uint64_t(degree) + 1 &&
                     (weightCount == 0 || weightCount == pointCount);
  if (!valid)
    geErrorHook(eInvalidInput);
  return valid;
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::takeControlData(std::int32_t newDegree, const QvGeKnotSequence& newKnots,
                                                     const A& newPoints, const QvGeDoubleArray& newWeights)
{
  if (!checkKnots(newKnots) || !checkCounts(newDegree, newKnots.length(), newPoints.length(), newWeights.length()))
    return false;
  degree = newDegree;
  weights = newWeights;
  knots = newKnots;
  controlPoints = newPoints;
  emptySpanCache();
  return true;
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::assignControlData(std::int32_t newDegree, const QvGeKnotSequence& newKnots,
                                                       const A& newPoints, const QvGeDoubleArray& newWeights)
{
  if (!checkKnots(newKnots) || !checkCounts(newDegree, newKnots.length(), newPoints.length(), newWeights.length()))
    return false;
  dropFitData();
  return takeControlData(newDegree, newKnots, newPoints, newWeights);
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::dropFitData()
{
  ensureControlData();
  fitPoints.clear();
  flags |= kNurbStartTangentGiven | kNurbEndTangentGiven;
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::emptySpanCache()
{
  spanCachePoints.clear();
  spanCacheWeights.clear();
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::clearControlData()
{
  knots.values().clear();
  weights.clear();
  controlPoints.clear();
  emptySpanCache();
  paramRange.setUnbounded();
}

template <class P, class V, class L, class A>
double QvGeNurbCurveImpl<P, V, L, A>::firstParameter() const
{
  return knotAt(knots, degree);
}

template <class P, class V, class L, class A>
double QvGeNurbCurveImpl<P, V, L, A>::lastParameter() const
{
  return knotAt(knots, std::int64_t(knots.length()) - degree - 1);
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::isClampedStart() const
{
  for (std::int32_t i = 1; i <= degree; ++i)
    if (std::fabs(knotAt(knots, i) - knotAt(knots, 0)) > 1e-10)
      return false;
  return true;
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::isClampedEnd() const
{
  const std::int64_t n = knots.length();
  for (std::int64_t i = n - degree - 1; i <= n - 2; ++i)
    if (std::fabs(knotAt(knots, i) - knotAt(knots, n - 1)) > 1e-10)
      return false;
  return true;
}

template <class P, class V, class L, class A>
P QvGeNurbCurveImpl<P, V, L, A>::naturalStartPoint()
{
  ensureControlData();
  return isClampedStart() ? controlPoints.first() : pointAtClamped(firstParameter());
}

template <class P, class V, class L, class A>
P QvGeNurbCurveImpl<P, V, L, A>::naturalEndPoint()
{
  ensureControlData();
  return isClampedEnd() ? controlPoints.last() : pointAtClamped(lastParameter());
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::isNaturallyClosed(const QvGeTolerance& tol)
{
  return naturalStartPoint().coincides(naturalEndPoint(), tol);
}

template <class P, class V, class L, class A>
P QvGeNurbCurveImpl<P, V, L, A>::pointInSpan(double u, std::int32_t span) const
{
  const std::int64_t m = controlPoints.length();
  if (m == 0 || degree < 0 || degree > kGeNurbMaxDegree)
    throw QvError_InvalidIndex();
  const std::int64_t weightCount = weights.length();
  const bool rational = weightCount > 0;
  V d[kGeNurbMaxDegree + 1];
  double w[kGeNurbMaxDegree + 1];
  for (std::int32_t j = 0; j <= degree; ++j)
  {
    const std::int64_t index = std::int64_t(span) - degree + j;
    const std::uint32_t point = static_cast<std::uint32_t>(std::clamp<std::int64_t>(index, 0, m - 1));
    w[j] = rational ? weights[static_cast<std::uint32_t>(std::clamp<std::int64_t>(index, 0, weightCount - 1))] : 1.0;
    d[j] = asVector(controlPoints[point]) * w[j];
  }
  for (std::int32_t r = 1; r <= degree; ++r)
    for (std::int32_t j = degree; j >= r; --j)
    {
      const std::int64_t i = std::int64_t(span) - degree + j;
      const double a = knotAt(knots, i);
      const double b = knotAt(knots, i + degree - r + 1);
      // An empty knot interval keeps the later point; its threshold is fixed.
      const double alpha = std::fabs(b - a) > 1e-6 ? (u - a) / (b - a) : 1.0;
      d[j] = d[j] * alpha + d[j - 1] * (1.0 - alpha);
      w[j] = alpha * w[j] + (1.0 - alpha) * w[j - 1];
    }
  return P::originPoint + (rational ? d[degree] / w[degree] : d[degree]);
}

template <class P, class V, class L, class A>
P QvGeNurbCurveImpl<P, V, L, A>::pointAtClamped(double u)
{
  ensureControlData();
  const double k0 = firstParameter();
  const double k1 = lastParameter();
  if (k0 > k1)
  {
    geErrorHook(eNotApplicable);
    return P::originPoint;
  }
  if (u < k0)
    u = k0;
  else if (u >= k1)
    u = k1 - knots.tolerance();
  const std::int32_t span = findKnotSpan(u, knots.values(), degree);
  return span < 0 ? P::originPoint : pointInSpan(u, span);
}

template <class P, class V, class L, class A>
P QvGeNurbCurveImpl<P, V, L, A>::pointAtWrapped(double u)
{
  ensureControlData();
  const double k0 = firstParameter();
  const double k1 = lastParameter();
  const double period = k1 - k0;
  if ((u < k0 || u > k1) && period > 0.0 && isNaturallyClosed(fitTolerance))
    u += std::ceil((k0 - u) / period) * period;
  return pointAtClamped(u);
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::getParamRange(QvGeParamRange& range)
{
  ensureControlData();
  if (paramRange.isBounded())
  {
    range = paramRange;
    return;
  }
  range.lower = firstParameter();
  range.upper = lastParameter();
  range.boundedAbove = true;
  range.boundedBelow = true;
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::setParamRange(const QvGeParamRange& range)
{
  ensureControlData();
  if (!range.isBounded())
    return false;
  if (!isNaturallyClosed(fitTolerance) && (range.lower < knots.values().first() || range.upper > knots.values().last()))
    return false;
  paramRange = range;
  return true;
}

template <class P, class V, class L, class A>
double QvGeNurbCurveImpl<P, V, L, A>::startParameter()
{
  ensureControlData();
  return paramRange.isBounded() ? paramRange.lower : firstParameter();
}

template <class P, class V, class L, class A>
double QvGeNurbCurveImpl<P, V, L, A>::endParameter()
{
  ensureControlData();
  return paramRange.isBounded() ? paramRange.upper : lastParameter();
}

template <class P, class V, class L, class A>
P QvGeNurbCurveImpl<P, V, L, A>::startPoint()
{
  ensureControlData();
  return paramRange.isBounded() ? pointAtWrapped(paramRange.lower) : naturalStartPoint();
}

template <class P, class V, class L, class A>
P QvGeNurbCurveImpl<P, V, L, A>::endPoint()
{
  ensureControlData();
  return paramRange.isBounded() ? pointAtWrapped(paramRange.upper) : naturalEndPoint();
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::isClosedCurve(const QvGeTolerance& tol)
{
  return startPoint().coincides(endPoint(), tol);
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::getLine(L& line, const QvGeTolerance& tol)
{
  const P start = startPoint();
  const P end = endPoint();
  if (start.coincides(end, tol))
    return false;
  const L candidate = lineThrough(start, end);
  for (const P& point : controlPoints)
    if (!candidate.containsPoint(point, tol))
      return false;
  line = candidate;
  return true;
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::reverse()
{
  emptySpanCache();
  ensureControlData();
  fitPoints.clear();
  flags |= kNurbStartTangentGiven | kNurbEndTangentGiven;
  if (double* w = weights.writableData())
    std::reverse(w, w + weights.length());
  if (P* points = controlPoints.writableData())
    std::reverse(points, points + controlPoints.length());
  knots.reverse();
  if (paramRange.isBounded())
    paramRange.setBounded(-paramRange.upper, -paramRange.lower);
}

template <class P, class V, class L, class A>
bool QvGeNurbCurveImpl<P, V, L, A>::splitControlData(double u, ControlData& first, ControlData& second)
{
  ensureControlData();
  const std::int32_t p = degree;
  const double t = knots.tolerance();
  const std::int64_t n = knots.length();
  const std::int64_t m = controlPoints.length();
  first = ControlData();
  second = ControlData();
  if (std::fabs(u - firstParameter()) <= t)
  {
    second = {knots, controlPoints, weights};
    return true;
  }
  if (std::fabs(u - lastParameter()) <= t)
  {
    first = {knots, controlPoints, weights};
    return true;
  }
  if (!(u <= knotAt(knots, m) && u >= firstParameter()))
  {
    geErrorHook(eInvalidInput);
    return false;
  }
  for (std::uint32_t i = 0; i < knots.length(); ++i)
    if (std::fabs(knots[i] - u) <= 1e-10)
    {
      u = knots[i];
      break;
    }
  const std::int32_t s = findKnotSpan(u, knots.values(), p);
  if (s < p)
  {
    geErrorHook(eInvalidInput);
    return false;
  }
  std::int32_t r0 = 0;
  for (std::int64_t i = s; i >= 0 && r0 < p && std::fabs(knotAt(knots, i) - u) <= t; --i)
    ++r0;
  const std::int32_t inserted = p - r0;

  // Knot insertion on the homogeneous points (w·P, w), so that a rational curve
  // keeps its shape; a non-rational one has all weights 1.
  const bool rational = isRational();
  const auto homogeneousAt = [&](std::int64_t i) {
    const double w = rational ? weights[static_cast<std::uint32_t>(i)] : 1.0;
    return std::pair<V, double>(asVector(controlPoints[static_cast<std::uint32_t>(i)]) * w, w);
  };
  std::vector<std::pair<V, double>> q(static_cast<std::size_t>(m + inserted));
  for (std::int64_t i = 0; i <= s - p; ++i)
    q[i] = homogeneousAt(i);
  for (std::int64_t i = s - r0; i < m; ++i)
    q[i + inserted] = homogeneousAt(i);
  std::vector<std::pair<V, double>> r(static_cast<std::size_t>(p - r0 + 1));
  for (std::int32_t i = 0; i <= p - r0; ++i)
    r[i] = homogeneousAt(std::int64_t(s) - p + i);
  std::int64_t last = s - p;
  for (std::int32_t j = 1; j <= inserted; ++j)
  {
    last = std::int64_t(s) - p + j;
    for (std::int32_t i = 0; i <= p - j - r0; ++i)
    {
      const double low = knotAt(knots, last + i);
      const double alpha = (u - low) / (knotAt(knots, std::int64_t(i) + s + 1) - low);
      r[i].first = r[i + 1].first * alpha + r[i].first * (1.0 - alpha);
      r[i].second = alpha * r[i + 1].second + (1.0 - alpha) * r[i].second;
    }
    q[last] = r[0];
    q[std::int64_t(s) + inserted - j - r0] = r[p - j - r0];
  }
  for (std::int64_t i = last + 1; i < std::int64_t(s) - r0; ++i)
    q[i] = r[i - last];

  QvGeDoubleArray newKnots;
  newKnots.reserve(static_cast<std::uint32_t>(n + inserted));
  for (std::int64_t i = 0; i <= s; ++i)
    newKnots.append(knotAt(knots, i));
  for (std::int32_t i = 0; i < inserted; ++i)
    newKnots.append(u);
  for (std::int64_t i = std::int64_t(s) + 1; i < n; ++i)
    newKnots.append(knotAt(knots, i));

  const auto appendPoint = [&](ControlData& half, std::int64_t i) {
    half.points.append(P::originPoint + q[i].first / q[i].second);
    if (rational)
      half.weights.append(q[i].second);
  };
  const std::int64_t lastCopy = std::int64_t(s) + p - r0;
  const std::int64_t newKnotCount = newKnots.length();
  for (std::int64_t i = 0; i <= lastCopy; ++i)
    first.knots.values().append(newKnots[static_cast<std::uint32_t>(i)]);
  first.knots.values().append(u);
  for (std::int64_t i = 0; i <= lastCopy - p; ++i)
    appendPoint(first, i);
  for (std::int32_t i = 0; i < p; ++i)
    second.knots.values().append(u);
  for (std::int64_t i = lastCopy; i < newKnotCount; ++i)
    second.knots.values().append(newKnots[static_cast<std::uint32_t>(i)]);
  const std::int64_t newPointCount = q.size();
  for (std::int64_t i = newPointCount - (newKnotCount - lastCopy - 1); i < newPointCount; ++i)
    appendPoint(second, i);
  return true;
}

template <class P, class V, class L, class A>
double QvGeNurbCurveImpl<P, V, L, A>::controlBoxLargestSide() const
{
  if (controlPoints.isEmpty())
    return 0.0;
  constexpr int dimension = sizeof(P) / sizeof(double);
  double largest = 0.0;
  for (int axis = 0; axis < dimension; ++axis)
  {
    double low = coordinate(controlPoints.first(), axis);
    double high = low;
    for (const P& point : controlPoints)
    {
      low = std::min(low, coordinate(point, axis));
      high = std::max(high, coordinate(point, axis));
    }
    largest = std::max(largest, high - low);
  }
  return largest;
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::sampleRange(double from, double to, double chordTolerance, A& points,
                                                 QvGeDoubleArray* params)
{
  ensureControlData();
  const double k0 = firstParameter();
  const double k1 = lastParameter();
  const double period = k1 - k0;
  if (period <= 1e-10 || !std::isfinite(from) || !std::isfinite(to))
    return;
  const double tol = std::max({chordTolerance, kAbsoluteChordFloor, kRelativeChordFloor * controlBoxLargestSide()});
  const bool closed = isNaturallyClosed(QvGeTolerance(knots.tolerance(), knots.tolerance()));
  if (closed && from > to)
    to += std::ceil((from - to) / period) * period;
  if (from >= to)
    return;
  if (closed && (to - from) / period > kMaxSampledPeriods)
  {
    geErrorHook(eInvalidInput);
    return;
  }

  const std::int64_t n = knots.length();
  const std::int64_t lastSpan = n - degree - 2;
  const auto append = [&](const P& point, double t) {
    points.append(point);
    if (params)
      params->append(t);
  };
  std::uint32_t budget = kSampleBudget;
  double shift = 0.0;
  double c = from;
  for (;;)
  {
    if (closed)
    {
      // Whole periods at once, then single ones for what rounding left over.
      double periods = 0.0;
      if (c < k0)
        periods = -std::ceil((k0 - c) / period);
      else if (c >= k1)
        periods = std::floor((c - k0) / period);
      for (int pass = 0; pass < 3 && periods != 0.0; ++pass)
      {
        c -= periods * period;
        to -= periods * period;
        shift += periods * period;
        periods = c < k0 ? -1.0 : c >= k1 ? 1.0 : 0.0;
      }
      if (periods != 0.0)
        return;
    }
    for (std::int64_t i = degree; i < n - degree - 1; ++i)
    {
      double a = knotAt(knots, i);
      double b = knotAt(knots, i + 1) - (i == lastSpan ? knots.tolerance() : 0.0);
      a = std::max(a, c);
      b = std::min(b, to);
      if (!(a < b))
        continue;
      const std::int32_t span = static_cast<std::int32_t>(i);
      append(pointInSpan(a, span), a + shift);
      sampleSpanRecursive(span, a, b, tol, points, params, shift, 0, budget);
      if (i == lastSpan || b == to)
        append(pointInSpan(b, span), b + shift);
    }
    if (!closed || !(k1 < to))
      return;
    c = k1;
  }
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::sampleSpanRecursive(std::int32_t span, double a, double b, double chordTolerance,
                                                         A& points, QvGeDoubleArray* params, double shift, int depth,
                                                         std::uint32_t& budget)
{
  if (depth > 300 || budget == 0)
    return;
  const double middle = a + (b - a) * 0.5;
  const P pa = pointInSpan(a, span);
  const P pb = pointInSpan(b, span);
  const P pm = pointInSpan(middle, span);
  if (pa.distance(pb) <= chordTolerance || std::fabs(a - b) <= knots.tolerance())
    return;
  const L chord = lineThrough(pa, pb);
  const QvGeTolerance lineTol(chordTolerance, chordTolerance);
  if (chord.containsPoint(pm, lineTol) && chord.containsPoint(pointInSpan(a + 0.25 * (b - a), span), lineTol) &&
      chord.containsPoint(pointInSpan(a + 0.75 * (b - a), span), lineTol))
    return;
  sampleSpanRecursive(span, a, middle, chordTolerance, points, params, shift, depth + 1, budget);
  if (budget == 0)
    return;
  --budget;
  points.append(pm);
  if (params)
    params->append(middle + shift);
  sampleSpanRecursive(span, middle, b, chordTolerance, points, params, shift, depth + 1, budget);
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::spanBasisPolynomials(QvGePowerPolynomial* target, const QvGePowerPolynomial* source,
                                                          std::int32_t span, std::int32_t level) const
{
  for (std::int64_t i = std::int64_t(span) - level; i <= span; ++i)
  {
    QvGePowerPolynomial rising;
    const double risingWidth = knotAt(knots, i + level) - knotAt(knots, i);
    if (std::fabs(risingWidth) > 1e-10)
      rising = {-knotAt(knots, i) / risingWidth, 1.0 / risingWidth};
    QvGePowerPolynomial falling;
    const double fallingWidth = knotAt(knots, i + level + 1) - knotAt(knots, i + 1);
    if (std::fabs(fallingWidth) > 1e-10)
      falling = {knotAt(knots, i + level + 1) / fallingWidth, -1.0 / fallingWidth};
    const std::int64_t h = i - span + degree;
    target[h].setProduct(rising, source[h]);
    if (h + 1 <= degree)
    {
      QvGePowerPolynomial next;
      next.setProduct(falling, source[h + 1]);
      target[h].setSum(target[h], next);
    }
  }
}

template <class P, class V, class L, class A>
void QvGeNurbCurveImpl<P, V, L, A>::ensureSpanCache(std::int32_t span)
{
  if (spanCacheIndex == span && !spanCachePoints.isEmpty())
    return;
  const std::int32_t p = degree;
  std::vector<QvGePowerPolynomial> lists[2] = {std::vector<QvGePowerPolynomial>(p + 1, QvGePowerPolynomial{0.0}),
                                               std::vector<QvGePowerPolynomial>(p + 1, QvGePowerPolynomial{0.0})};
  lists[0][p] = {1.0};
  for (std::int32_t level = 1; level <= p; ++level)
    spanBasisPolynomials(lists[level % 2].data(), lists[(level - 1) % 2].data(), span, level);
  const std::vector<QvGePowerPolynomial>& basis = lists[p % 2];

  const bool rational = isRational();
  spanCachePoints.clear();
  spanCacheWeights.clear();
  for (std::int32_t power = 0; power <= p; ++power)
  {
    V pointCoefficient;
    double weightCoefficient = 0.0;
    for (std::int32_t j = 0; j <= p; ++j)
    {
      if (static_cast<std::uint32_t>(power) >= basis[j].length())
        continue;
      const std::uint32_t index = static_cast<std::uint32_t>(std::int64_t(span) - p + j);
      const double w = rational ? weights[index] : 1.0;
      pointCoefficient += asVector(controlPoints[index]) * (basis[j][power] * w);
      weightCoefficient += basis[j][power] * w;
    }
    spanCachePoints.append(P::originPoint + pointCoefficient);
    if (rational)
      spanCacheWeights.append(weightCoefficient);
  }
  spanCacheIndex = span;
}

template <class P, class V, class L, class A>
double QvGeNurbCurveImpl<P, V, L, A>::paramOfPoint(const P& point, const QvGeTolerance& tol)
{
  ensureControlData();
  const double t = tol.equalPoint;
  if (!controlPoints.isEmpty() && !knots.isEmpty())
  {
    if (point.coincides(controlPoints.first(), tol))
      return knots.values().first();
    if (point.coincides(controlPoints.last(), tol))
      return knots.values().last();
  }
  if (degree >= 5)
    return paramBySampling(point, t);

  constexpr int dimension = sizeof(P) / sizeof(double);
  const std::int64_t n = knots.length();
  const double k0 = n > degree ? firstParameter() : 0.0;
  const double k1 = n > degree ? lastParameter() : 0.0;
  double best = 1e10;
  double result = 0.0;
  std::int32_t keptSpan = -1;
  QvGePowerPolynomial kept;
  for (std::int64_t i = degree; i < n - degree - 1; ++i)
  {
    if (knotAt(knots, i + 1) - knotAt(knots, i) < knots.tolerance())
      continue;
    const std::int32_t span = static_cast<std::int32_t>(i);
    ensureSpanCache(span);
    QvGePowerPolynomial coordinatePolynomial[dimension];
    int chosen = 0;
    for (int axis = 0; axis < dimension; ++axis)
    {
      QvGeDoubleArray& c = coordinatePolynomial[axis].coefficients();
      for (std::uint32_t h = 0; h < spanCachePoints.length(); ++h)
      {
        const double offset = isRational() ? coordinate(point, axis) * spanCacheWeights[h]
                                           : (h == 0 ? coordinate(point, axis) : 0.0);
        c.append(coordinate(spanCachePoints[h], axis) - offset);
      }
      if (coordinatePolynomial[axis].maxHigherCoefficient() > coordinatePolynomial[chosen].maxHigherCoefficient())
        chosen = axis;
    }
    QvGePowerPolynomial reduced = coordinatePolynomial[chosen];
    reduced.trimHighOrder(1e-9);
    reduced.makeMonic();
    QvGeDoubleArray candidates;
    reduced.roots(candidates);
    if (candidates.isEmpty() && reduced.length() == 3)
      candidates.append(-0.5 * reduced[1]);
    for (double u : candidates)
    {
      if (u < k0)
        u = k0;
      else if (u >= k1)
        u = k1 - 1e-10;
      const double distance = point.distance(pointAtWrapped(u));
      if (distance < best)
      {
        best = distance;
        result = u;
        keptSpan = span;
        kept = coordinatePolynomial[chosen];
      }
    }
    if (best <= t)
      break;
  }
  if (best > t && keptSpan >= 0)
  {
    QvGePowerPolynomial slope;
    kept.derivative(slope);
    double u = result;
    int steps = 0;
    while (steps < 10)
    {
      const double f = kept.value(u);
      const double df = slope.value(u);
      if (std::fabs(f) <= t || std::fabs(df) <= t)
        break;
      u -= f / df;
      ++steps;
    }
    const double distance = point.distance(pointInSpan(u, keptSpan));
    if (steps >= 1 && steps <= 9 && distance < best)
    {
      best = distance;
      result = u;
    }
  }
  if (best <= t)
    return result;
  return paramBySampling(point, t);
}

template <class P, class V, class L, class A>
double QvGeNurbCurveImpl<P, V, L, A>::paramBySampling(const P& point, double t)
{
  double step = 1e10;
  for (std::uint32_t i = 1; i < controlPoints.length(); ++i)
  {
    const double distance = controlPoints[i - 1].distance(controlPoints[i]);
    if (distance > t && distance < step)
      step = distance;
  }
  A samples;
  QvGeDoubleArray params;
  sampleRange(knots.values().first(), knots.values().last(), 0.1 * step, samples, &params);

  const std::int64_t n = knots.length();
  double best = 1e10;
  double result = 0.0;
  for (std::uint32_t k = 1; k < samples.length(); ++k)
  {
    double ua = params[k - 1];
    double ub = params[k];
    if (!(ua < ub))
      continue;
    std::int32_t span = -1;
    for (std::int64_t e = 0; e + 1 < n; ++e)
    {
      if (ub == knotAt(knots, e + 1))
        ub -= 0.1 * t;
      if (knotAt(knots, e) < ub && ub < knotAt(knots, e + 1))
      {
        span = static_cast<std::int32_t>(e);
        break;
      }
    }
    if (span < 0)
      continue;
    // Golden-section search for the nearest point between the two samples. (Halving
    // towards the nearer end can throw away the half that holds the point wherever
    // the curve's speed changes.)
    const auto distanceAt = [&](double u) { return point.distance(pointInSpan(u, span)); };
    double x1 = ub - kGoldenSection * (ub - ua);
    double x2 = ua + kGoldenSection * (ub - ua);
    double f1 = distanceAt(x1);
    double f2 = distanceAt(x2);
    for (int steps = 0; steps < kMaxSearchSteps && pointInSpan(ua, span).distance(pointInSpan(ub, span)) > t; ++steps)
    {
      if (f1 < f2)
      {
        ub = x2;
        x2 = x1;
        f2 = f1;
        x1 = ub - kGoldenSection * (ub - ua);
        f1 = distanceAt(x1);
      }
      else
      {
        ua = x1;
        x1 = x2;
        f1 = f2;
        x2 = ua + kGoldenSection * (ub - ua);
        f2 = distanceAt(x2);
      }
    }
    const double middle = ua + (ub - ua) * 0.5;
    const double distance = point.distance(pointInSpan(middle, span));
    if (distance < best)
    {
      best = distance;
      result = middle;
    }
  }
  return result;
}

template class QvGeNurbCurveImpl<QvGePoint3d, QvGeVector3d, QvGeLine3d, QvGePoint3dArray>;
template class QvGeNurbCurveImpl<QvGePoint2d, QvGeVector2d, QvGeLine2d, QvGePoint2dArray>;
