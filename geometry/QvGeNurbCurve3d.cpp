#include "geometry/QvGeNurbCurve3d.h"

#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve3dImpl.h"
#include "geometry/QvGeNurbUtils.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGePlaneFit.h"
#include "geometry/QvGeRowMatrix.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <vector>

namespace
{
// A control point or weight by index; QvError_InvalidIndex outside the array.
template <class T>
const T& itemAt(const QvArray<T>& items, std::int32_t index)
{
  if (index < 0)
    throw QvError_InvalidIndex();
  return items[static_cast<std::uint32_t>(index)];
}
}

QvGeNurbCurve3d::QvGeNurbCurve3d()
    : m_impl(new QvGeNurbCurve3dImpl)
{
}

QvGeNurbCurve3d::QvGeNurbCurve3d(const QvGeNurbCurve3d& other)
    : QvGeSplineEnt3d(other)
    , m_impl(new QvGeNurbCurve3dImpl(*other.m_impl))
{
}

QvGeNurbCurve3d::QvGeNurbCurve3d(std::int32_t degree, const QvGeKnotSequence& knots,
                                 const QvGePoint3dArray& controlPoints, const QvGeDoubleArray& weights, bool periodic)
    : QvGeNurbCurve3d()
{
  if (m_impl->takeControlData(degree, knots, controlPoints, weights) && periodic)
    m_impl->flags |= kNurbPeriodic;
}

QvGeNurbCurve3d::QvGeNurbCurve3d(std::int32_t degree, const QvGeKnotSequence& knots,
                                 const QvGePoint3d* controlPoints, std::int32_t controlPointCount,
                                 const double* weights, std::int32_t weightCount, bool periodic)
    : QvGeNurbCurve3d()
{
  if (controlPointCount < 0 || weightCount < 0 || (controlPointCount > 0 && !controlPoints) ||
      (weightCount > 0 && !weights))
  {
    geErrorHook(eInvalidInput);
    return;
  }
  QvGePoint3dArray points;
  points.reserve(static_cast<std::uint32_t>(controlPointCount));
  for (std::int32_t i = 0; i < controlPointCount; ++i)
    points.append(controlPoints[i]);
  QvGeDoubleArray weightArray;
  weightArray.reserve(static_cast<std::uint32_t>(weightCount));
  for (std::int32_t i = 0; i < weightCount; ++i)
    weightArray.append(weights[i]);
  if (m_impl->takeControlData(degree, knots, points, weightArray) && periodic)
    m_impl->flags |= kNurbPeriodic;
}

QvGeNurbCurve3d::~QvGeNurbCurve3d()
{
  delete m_impl;
}

QvGeNurbCurve3d& QvGeNurbCurve3d::operator=(const QvGeNurbCurve3d& other)
{
  if (this != &other)
  {
    QvGeSplineEnt3d::operator=(other);
    *m_impl = *other.m_impl;
  }
  return *this;
}

bool QvGeNurbCurve3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeNurbCurve3d || QvGeSplineEnt3d::matchesKind(kind);
}

QvGeKind QvGeNurbCurve3d::kind() const
{
  return kGeNurbCurve3d;
}

QvGeEntity3d* QvGeNurbCurve3d::duplicate() const
{
  return new QvGeNurbCurve3d(*this);
}

void QvGeNurbCurve3d::getParamRange(QvGeParamRange& range) const
{
  m_impl->getParamRange(range);
}

bool QvGeNurbCurve3d::setParamRange(const QvGeParamRange& range)
{
  return m_impl->setParamRange(range);
}

bool QvGeNurbCurve3d::isClosedCurve(const QvGeTolerance& tol) const
{
  return m_impl->isClosedCurve(tol);
}

bool QvGeNurbCurve3d::containingPlane(QvGePlane& plane, const QvGeTolerance& tol) const
{
  m_impl->ensureControlData();
  return fitPlaneToPoints(m_impl->controlPoints.dataOrNull(), controlPointCount(), plane, tol) == kGeStatusOk;
}

bool QvGeNurbCurve3d::getLine(QvGeLine3d& line, const QvGeTolerance& tol) const
{
  return m_impl->getLine(line, tol);
}

bool QvGeNurbCurve3d::getStartPoint(QvGePoint3d& p) const
{
  p = m_impl->startPoint();
  return true;
}

bool QvGeNurbCurve3d::getEndPoint(QvGePoint3d& p) const
{
  p = m_impl->endPoint();
  return true;
}

QvGePoint3d QvGeNurbCurve3d::evaluate(double t) const
{
  return m_impl->pointAtWrapped(t);
}

QvGePoint3d QvGeNurbCurve3d::evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const
{
  m_impl->ensureControlData();
  const std::int32_t p = m_impl->degree;
  count = std::max(count, 0);
  derivatives.clear();
  derivatives.setLengthFill(static_cast<std::uint32_t>(count), QvGeVector3d::zeroVector);
  const std::int32_t order = std::min(p, count);
  double** table = nullptr;
  const QvGeRowMatrixGuard guard(table);
  const std::int32_t span = evaluateBasisDerivatives(m_impl->knots.values(), p, t, order, table);
  if (span < 0)
    return QvGePoint3d::originPoint;

  // A[k] = Σ N⁽ᵏ⁾·w·P and w[k] = Σ N⁽ᵏ⁾·w over the span's control points.
  const bool rational = m_impl->isRational();
  std::vector<QvGeVector3d> a(static_cast<std::size_t>(order) + 1);
  std::vector<double> w(static_cast<std::size_t>(order) + 1, 0.0);
  for (std::int32_t k = 0; k <= order; ++k)
    for (std::int32_t j = 0; j <= p; ++j)
    {
      const std::int32_t index = span - p + j;
      const double weight = rational ? itemAt(m_impl->weights, index) : 1.0;
      a[k] += (itemAt(m_impl->controlPoints, index) - QvGePoint3d::originPoint) * (table[k][j] * weight);
      w[k] += table[k][j] * weight;
    }
  if (!rational)
  {
    for (std::int32_t k = 1; k <= order; ++k)
      derivatives.setAt(static_cast<std::uint32_t>(k - 1), a[k]);
    return QvGePoint3d::originPoint + a[0];
  }
  // C⁽ᵏ⁾ = (A⁽ᵏ⁾ − Σᵢ binom(k, i)·w⁽ⁱ⁾·C⁽ᵏ⁻ⁱ⁾) / w⁽⁰⁾, with each row of binomial
  // coefficients built from the one before.
  std::vector<QvGeVector3d> c(static_cast<std::size_t>(order) + 1);
  std::vector<double> binomial(static_cast<std::size_t>(order) + 1, 0.0);
  binomial[0] = 1.0;
  c[0] = a[0] / w[0];
  for (std::int32_t k = 1; k <= order; ++k)
  {
    for (std::int32_t i = k; i >= 1; --i)
      binomial[i] += binomial[i - 1];
    QvGeVector3d sum = a[k];
    for (std::int32_t i = 1; i <= k; ++i)
      sum -= c[k - i] * (binomial[i] * w[i]);
    c[k] = sum / w[0];
    derivatives.setAt(static_cast<std::uint32_t>(k - 1), c[k]);
  }
  return QvGePoint3d::originPoint + c[0];
}

void QvGeNurbCurve3d::samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                                          QvGeDoubleArray* params) const
{
  m_impl->ensureControlData();
  points.unshare();
  if (!(chordTolerance > 0.0))
    chordTolerance = std::max(0.001 * m_impl->controlBoxLargestSide(), 5e-10);
  m_impl->sampleRange(from, to, chordTolerance, points, params);
}

void QvGeNurbCurve3d::boundingBlock(QvGeBoundBlock3d& block) const
{
  QvGePoint3dArray points;
  samplePointsBetween(startParameter(), endParameter(), 0.0, points, nullptr);
  // A curve of zero length (or a range that holds no samples) is boxed by its ends.
  if (points.isEmpty())
  {
    points.append(m_impl->startPoint());
    points.append(m_impl->endPoint());
  }
  block.assignExtents(points[0], points[0]);
  for (const QvGePoint3d& p : points)
    block.extendByPoint(p);
}

double QvGeNurbCurve3d::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  return m_impl->paramOfPoint(p, tol);
}

bool QvGeNurbCurve3d::hasWeights() const
{
  m_impl->ensureControlData();
  return m_impl->isRational();
}

std::int32_t QvGeNurbCurve3d::curveDegree() const
{
  m_impl->ensureControlData();
  return m_impl->degree;
}

std::int32_t QvGeNurbCurve3d::curveOrder() const
{
  return curveDegree() + 1;
}

std::int32_t QvGeNurbCurve3d::knotCount() const
{
  m_impl->ensureControlData();
  return m_impl->knotCount();
}

const QvGeKnotSequence& QvGeNurbCurve3d::knotSequence() const
{
  m_impl->ensureControlData();
  return m_impl->knots;
}

std::int32_t QvGeNurbCurve3d::controlPointCount() const
{
  m_impl->ensureControlData();
  return m_impl->controlPointCount();
}

bool QvGeNurbCurve3d::holdsFitData() const
{
  return !m_impl->fitPoints.isEmpty();
}

double QvGeNurbCurve3d::knotValue(std::int32_t index) const
{
  m_impl->ensureControlData();
  return itemAt(m_impl->knots.values(), index);
}

QvGeNurbCurve3d& QvGeNurbCurve3d::replaceKnot(std::int32_t index, double value)
{
  m_impl->ensureControlData();
  const QvGeDoubleArray& k = m_impl->knots.values();
  const std::int32_t n = m_impl->knotCount();
  if (index < 0 || index >= n)
    throw QvError_InvalidIndex();
  // Written to catch a value that is not a number as well.
  if (index > 0 && !(itemAt(k, index - 1) <= value))
    geErrorHook(eGeneralModelingFailure);
  else if (index < n - 1 && !(value <= itemAt(k, index + 1)))
    geErrorHook(eGeneralModelingFailure);
  m_impl->dropFitData();
  m_impl->knots.values().setAt(static_cast<std::uint32_t>(index), value);
  m_impl->emptySpanCache();
  return *this;
}

void QvGeNurbCurve3d::purgeAuxiliaryPoints()
{
  m_impl->emptySpanCache();
}

QvGePoint3d QvGeNurbCurve3d::controlPoint(std::int32_t index) const
{
  m_impl->ensureControlData();
  return itemAt(m_impl->controlPoints, index);
}

QvGeNurbCurve3d& QvGeNurbCurve3d::replaceControlPoint(std::int32_t index, const QvGePoint3d& point)
{
  if (index < 0 || index >= controlPointCount())
    throw QvError_InvalidIndex();
  m_impl->dropFitData();
  m_impl->controlPoints.setAt(static_cast<std::uint32_t>(index), point);
  m_impl->emptySpanCache();
  return *this;
}

void QvGeNurbCurve3d::rangeAndEndPoints(QvGeParamRange& range, QvGePoint3d& start, QvGePoint3d& end) const
{
  m_impl->getParamRange(range);
  start = m_impl->startPoint();
  end = m_impl->endPoint();
}

void QvGeNurbCurve3d::getNurbsData(std::int32_t& degree, bool& rational, bool& periodic, QvGeKnotSequence& knots,
                                   QvGePoint3dArray& controlPoints, QvGeDoubleArray& weights) const
{
  m_impl->ensureControlData();
  degree = m_impl->degree;
  rational = m_impl->isRational();
  periodic = (m_impl->flags & kNurbPeriodic) != 0;
  knots = m_impl->knots;
  controlPoints = m_impl->controlPoints;
  weights = m_impl->weights;
}

QvGeNurbCurve3d& QvGeNurbCurve3d::assignNurbsData(std::int32_t degree, const QvGeKnotSequence& knots,
                                                  const QvGePoint3dArray& controlPoints, const QvGeDoubleArray& weights,
                                                  bool periodic)
{
  if (m_impl->assignControlData(degree, knots, controlPoints, weights))
    m_impl->flags = std::uint8_t(periodic ? m_impl->flags | kNurbPeriodic : m_impl->flags & ~kNurbPeriodic);
  return *this;
}

double QvGeNurbCurve3d::startParameter() const
{
  return m_impl->startParameter();
}

double QvGeNurbCurve3d::endParameter() const
{
  return m_impl->endParameter();
}

double QvGeNurbCurve3d::weightValue(std::int32_t index) const
{
  m_impl->ensureControlData();
  return itemAt(m_impl->weights, index);
}

QvGePoint3d QvGeNurbCurve3d::evaluateInSpan(double u, std::int32_t span) const
{
  return m_impl->pointInSpan(u, span);
}

void QvGeNurbCurve3d::homogeneousInSpan(std::int32_t span, double u, QvGePoint3d& point, double& weight) const
{
  const std::int32_t p = m_impl->degree;
  QvGeDoubleArray basis;
  evaluateBasisFunctions(span, u, p, m_impl->knots.values(), basis);
  QvGeVector3d sum;
  weight = 0.0;
  for (std::int32_t j = 0; j <= p; ++j)
  {
    const std::int32_t index = span - p + j;
    const double w = itemAt(m_impl->weights, index) * basis[static_cast<std::uint32_t>(j)];
    sum += (itemAt(m_impl->controlPoints, index) - QvGePoint3d::originPoint) * w;
    weight += w;
  }
  point = QvGePoint3d::originPoint + sum;
}
