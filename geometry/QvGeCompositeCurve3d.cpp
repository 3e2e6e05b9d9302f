#include "geometry/QvGeCompositeCurve3d.h"

#include "runtime/QvResult.h"

#include <algorithm>

QvGeCompositeCurve3d::QvGeCompositeCurve3d(const CurveList& curves)
{
  setCurveList(curves);
}

bool QvGeCompositeCurve3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeCompositeCurve3d || QvGeCurve3d::matchesKind(kind);
}

QvGeEntity3d& QvGeCompositeCurve3d::applyMatrix(const QvGeMatrix4x4& m)
{
  for (const std::shared_ptr<QvGeCurve3d>& curve : m_curves)
    curve->applyMatrix(m);
  updateLengths();
  return *this;
}

void QvGeCompositeCurve3d::setCurveList(const CurveList& curves)
{
  m_curves = curves;
  updateLengths();
}

void QvGeCompositeCurve3d::updateLengths()
{
  m_lengths.assign(m_curves.size(), 0.0);
  m_intervals.assign(m_curves.size(), QvGeParamRange());
  double total = 0.0;
  for (std::size_t i = 0; i < m_curves.size(); ++i) {
    m_curves[i]->getParamRange(m_intervals[i]);
    if (!m_intervals[i].isBounded()) {
      geErrorHook(eInvalidInput);
      continue;
    }
    m_lengths[i] =
        m_curves[i]->lengthBetween(m_intervals[i].lower, m_intervals[i].upper,
                                   QvGeTolerance(geGlobalTolerance.equalPoint, geGlobalTolerance.equalPoint));
    total += m_lengths[i];
  }
  m_interval.setBounded(0.0, total);
}

double QvGeCompositeCurve3d::startOf(std::uint32_t index) const
{
  double start = 0.0;
  for (std::uint32_t i = 0; i < index; ++i)
    start += m_lengths[i];
  return start;
}

double QvGeCompositeCurve3d::globalToLocalParam(double t, std::uint32_t& index) const
{
  const double pointTol = geGlobalTolerance.equalPoint;
  double start = 0.0;
  for (std::uint32_t i = 0; i < m_curves.size(); ++i) {
    if (t <= start + m_lengths[i] + pointTol) {
      index = i;
      return m_curves[i]->paramAtDistance(m_intervals[i].lower, t - start, true,
                                          QvGeTolerance(geGlobalTolerance.equalVector, pointTol));
    }
    start += m_lengths[i];
  }
  geErrorHook(eInvalidInput);
  index = 0;
  return m_curves.empty() ? 0.0 : m_intervals.front().lower;
}

bool QvGeCompositeCurve3d::setParamRange(const QvGeParamRange& range)
{
  if (!range.isBounded())
    return false;
  m_interval = range;
  return true;
}

double QvGeCompositeCurve3d::lengthBetween(double from, double to, const QvGeTolerance& tol) const
{
  return to - from;
}

double QvGeCompositeCurve3d::paramAtDistance(double datum, double length, bool forward, const QvGeTolerance& tol) const
{
  return std::clamp(forward ? datum + length : datum - length, m_interval.lower, m_interval.upper);
}

bool QvGeCompositeCurve3d::getStartPoint(QvGePoint3d& p) const
{
  return !m_curves.empty() && m_curves.front()->getStartPoint(p);
}

bool QvGeCompositeCurve3d::getEndPoint(QvGePoint3d& p) const
{
  return !m_curves.empty() && m_curves.back()->getEndPoint(p);
}

QvGePoint3d QvGeCompositeCurve3d::evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const
{
  std::uint32_t index = 0;
  const double local = globalToLocalParam(t, index);
  if (m_curves.empty())
    return QvGePoint3d::originPoint;
  return m_curves[index]->evaluateWithDerivatives(local, count, derivatives);
}

QvGePoint3d QvGeCompositeCurve3d::evaluate(double t) const
{
  std::uint32_t index = 0;
  const double local = globalToLocalParam(t, index);
  return m_curves.empty() ? QvGePoint3d::originPoint : m_curves[index]->evaluate(local);
}

void QvGeCompositeCurve3d::samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                                               QvGeDoubleArray* params) const
{
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  const double localFrom = globalToLocalParam(from, first);
  const double localTo = globalToLocalParam(to, last);
  if (m_curves.empty() || first > last || (first == last && localTo < localFrom))
    return;
  for (std::uint32_t k = first; k <= last; ++k) {
    const QvGeParamRange& range = m_intervals[k];
    const std::uint32_t before = params ? params->length() : 0;
    m_curves[k]->samplePointsBetween(k == first ? localFrom : range.lower, k == last ? localTo : range.upper,
                                     chordTolerance, points, params);
    if (!params)
      continue;
    const double start = startOf(k);
    for (std::uint32_t i = before; i < params->length(); ++i)
      params->setAt(i, start + m_curves[k]->lengthBetween(range.lower, (*params)[i]));
  }
}
