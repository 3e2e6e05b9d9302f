#include "geometry/QvGeKnotSequence.h"

#include "geometry/QvGeTolerance.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <utility>

QvGeKnotSequence& QvGeKnotSequence::reverse()
{
  const std::uint32_t n = m_values.length();
  double* values = m_values.writableData();
  for (std::uint32_t i = 0; i < n / 2; ++i)
    std::swap(values[i], values[n - 1 - i]);
  for (std::uint32_t i = 0; i < n; ++i)
    values[i] = -values[i];
  return *this;
}

void QvGeKnotSequence::getDistinctKnots(QvGeDoubleArray& distinct, QvArray<std::int32_t>* multiplicities) const
{
  const std::uint32_t n = m_values.length();
  if (n == 0)
    return;
  distinct.clear();
  if (multiplicities)
    multiplicities->clear();
  distinct.append(m_values[0]);
  std::uint32_t runStart = 0;
  for (std::uint32_t i = 1; i < n; ++i)
  {
    if (std::fabs(m_values[i] - distinct.last()) > m_tolerance)
    {
      distinct.append(m_values[i]);
      if (multiplicities)
        multiplicities->append(static_cast<std::int32_t>(i - runStart));
      runStart = i;
    }
  }
  if (multiplicities)
    multiplicities->append(static_cast<std::int32_t>(n - runStart));
}

QvGeKnotSequence& QvGeKnotSequence::setRange(double lower, double upper)
{
  if (lower >= upper)
    return *this;
  const double first = m_values.first();
  const double width = m_values.last() - first;
  if (width == 0.0)
  {
    geErrorHook(eInvalidInput);
    return *this;
  }
  const double scale = (upper - lower) / width;
  const double offset = lower - scale * first;
  double* values = m_values.writableData();
  for (std::uint32_t i = 0; i < m_values.length(); ++i)
    values[i] = scale * values[i] + offset;
  return *this;
}
