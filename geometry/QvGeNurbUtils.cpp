#include "geometry/QvGeNurbUtils.h"

#include "geometry/QvGeRowMatrix.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
double knotAt(const QvGeDoubleArray& knots, std::int64_t index)
{
  if (index < 0)
    throw QvError_InvalidIndex();
  return knots[static_cast<std::uint32_t>(index)];
}

// The last span at or below s that is not empty, but not below p.
std::int32_t lastFilledSpan(const QvGeDoubleArray& knots, std::int32_t p, std::int32_t s)
{
  while (s > p && knotAt(knots, s) == knotAt(knots, s + 1))
    --s;
  return s;
}

// A span of zero length has no basis functions of its own.
bool reportEmptySpan(const QvGeDoubleArray& knots, std::int32_t s)
{
  if (knotAt(knots, s) != knotAt(knots, std::int64_t(s) + 1))
    return false;
  geErrorHook(eDegenerateGeometry);
  return true;
}
}

std::int32_t findKnotSpan(double u, const QvGeDoubleArray& knots, std::int32_t p)
{
  const std::int64_t hi = std::int64_t(knots.length()) - p - 1;
  if (p < 0 || hi < 0)
    throw QvError_InvalidIndex();
  const double first = knotAt(knots, p);
  const double last = knotAt(knots, hi);
  if (std::fabs(u - last) <= 1e-6)
    u = last;
  else if (std::fabs(u - first) <= 1e-6)
    u = first;
  if (std::fabs(u - last) <= 1e-10)
    return lastFilledSpan(knots, p, static_cast<std::int32_t>(hi - 1));
  if (!(u <= last && u >= first))
    return -1;
  std::int64_t low = p;
  std::int64_t high = hi;
  for (;;)
  {
    const std::int64_t mid = (low + high) / 2;
    if (knotAt(knots, mid) <= u && u < knotAt(knots, mid + 1))
      return static_cast<std::int32_t>(mid);
    // The search keeps k[low] ≤ u < k[high]; only a knot that is not a number breaks
    // that and would make it cycle.
    if (high - low <= 1)
      return -1;
    if (u < knotAt(knots, mid))
      high = mid;
    else
      low = mid;
  }
}

void evaluateBasisFunctions(std::int32_t s, double u, std::int32_t p, const QvGeDoubleArray& knots,
                            QvGeDoubleArray& values)
{
  if (p < 0)
    throw QvError_InvalidIndex();
  if (p > 0)
    reportEmptySpan(knots, s);
  values.setLength(static_cast<std::uint32_t>(p) + 1);
  double* n = values.writableData();
  std::vector<double> left(static_cast<std::size_t>(p) + 1);
  std::vector<double> right(static_cast<std::size_t>(p) + 1);
  n[0] = 1.0;
  for (std::int32_t j = 1; j <= p; ++j)
  {
    left[j] = u - knotAt(knots, std::int64_t(s) + 1 - j);
    right[j] = knotAt(knots, std::int64_t(s) + j) - u;
    double saved = 0.0;
    for (std::int32_t r = 0; r < j; ++r)
    {
      const double denominator = right[r + 1] + left[j - r];
      const double temp = denominator != 0.0 ? n[r] / denominator : 0.0;
      n[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    n[j] = saved;
  }
}

std::int32_t evaluateBasisDerivatives(const QvGeDoubleArray& knots, std::int32_t p, double u, std::int32_t order,
                                      double**& table)
{
  const std::int32_t s = findKnotSpan(u, knots, p);
  if (s < 0)
    return s;
  if (order < 0 || order > p)
  {
    geErrorHook(eInvalidInput);
    order = std::clamp(order, 0, p);
  }
  if (p > 0 && reportEmptySpan(knots, s))
    return -1;

  const std::size_t size = static_cast<std::size_t>(p) + 1;
  std::vector<double> nduStore(size * size);
  const auto ndu = [&](std::int32_t row, std::int32_t column) -> double& { return nduStore[row * size + column]; };
  std::vector<double> left(size);
  std::vector<double> right(size);
  ndu(0, 0) = 1.0;
  for (std::int32_t j = 1; j <= p; ++j)
  {
    left[j] = u - knotAt(knots, std::int64_t(s) + 1 - j);
    right[j] = knotAt(knots, std::int64_t(s) + j) - u;
    double saved = 0.0;
    for (std::int32_t r = 0; r < j; ++r)
    {
      ndu(j, r) = right[r + 1] + left[j - r];
      const double temp = std::fabs(ndu(j, r)) > 1e-10 ? ndu(r, j - 1) / ndu(j, r) : 0.0;
      ndu(r, j) = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu(j, j) = saved;
  }

  table = allocateRowMatrix(p + 1, p + 1);
  for (std::int32_t j = 0; j <= p; ++j)
    table[0][j] = ndu(j, p);

  std::vector<double> aStore(2 * size);
  const auto a = [&](std::int32_t row, std::int32_t column) -> double& { return aStore[row * size + column]; };
  for (std::int32_t r = 0; r <= p; ++r)
  {
    std::int32_t s1 = 0;
    std::int32_t s2 = 1;
    a(0, 0) = 1.0;
    for (std::int32_t k = 1; k <= order; ++k)
    {
      double d = 0.0;
      const std::int32_t rk = r - k;
      const std::int32_t pk = p - k;
      if (r >= k)
      {
        a(s2, 0) = a(s1, 0) / ndu(pk + 1, rk);
        d = a(s2, 0) * ndu(rk, pk);
      }
      const std::int32_t j1 = rk >= -1 ? 1 : -rk;
      const std::int32_t j2 = r - 1 <= pk ? k - 1 : p - r;
      for (std::int32_t j = j1; j <= j2; ++j)
      {
        a(s2, j) = (a(s1, j) - a(s1, j - 1)) / ndu(pk + 1, rk + j);
        d += a(s2, j) * ndu(rk + j, pk);
      }
      if (r <= pk)
      {
        a(s2, k) = -a(s1, k - 1) / ndu(pk + 1, r);
        d += a(s2, k) * ndu(r, pk);
      }
      table[k][r] = d;
      std::swap(s1, s2);
    }
  }

  double factor = p;
  for (std::int32_t k = 1; k <= order; ++k)
  {
    for (std::int32_t j = 0; j <= p; ++j)
      table[k][j] *= factor;
    factor *= p - k;
  }
  return s;
}

QvGeTridiagonalMatrix::QvGeTridiagonalMatrix(std::int32_t rows)
    : m_rows(rows)
{
  if (rows < 1)
  {
    geErrorHook(eInvalidInput);
    m_rows = 1;
  }
  m_storage.setLength(static_cast<std::uint32_t>(3 * std::int64_t(m_rows) - 2));
}

std::uint32_t QvGeTridiagonalMatrix::position(std::int32_t row, std::int32_t column) const
{
  if (row < 0 || row >= m_rows || column < 0 || column >= m_rows || std::abs(row - column) > 1)
    throw QvError_InvalidIndex();
  return static_cast<std::uint32_t>(2 * row + column);
}

double QvGeTridiagonalMatrix::at(std::int32_t row, std::int32_t column) const
{
  return m_storage[position(row, column)];
}

double& QvGeTridiagonalMatrix::at(std::int32_t row, std::int32_t column)
{
  return m_storage.writableItem(position(row, column));
}

void QvGeTridiagonalMatrix::setRow(std::int32_t row, double lower, double diagonal, double upper)
{
  if (row > 0)
    at(row, row - 1) = lower;
  at(row, row) = diagonal;
  if (row + 1 < m_rows)
    at(row, row + 1) = upper;
}

bool solveTridiagonalPoints(const QvGeTridiagonalMatrix& matrix, const QvGePoint3dArray& rhs,
                            QvGePoint3dArray& result)
{
  const std::int32_t n = matrix.rowCount();
  if (rhs.length() != static_cast<std::uint32_t>(n) || result.length() != static_cast<std::uint32_t>(n))
    throw QvError_InvalidIndex();
  const auto lower = [&](std::int32_t r) { return r > 0 ? matrix.at(r, r - 1) : 0.0; };
  const auto upper = [&](std::int32_t r) { return r + 1 < n ? matrix.at(r, r + 1) : 0.0; };
  const auto asVector = [](const QvGePoint3d& p) { return p - QvGePoint3d::originPoint; };

  // g and y of the elimination; a pivot counts as zero when it has lost all but
  // rounding noise of its row's coefficients (or is not a number).
  std::vector<double> g(static_cast<std::size_t>(n));
  std::vector<QvGeVector3d> y(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
  {
    const double product = i > 0 ? lower(i) * g[i - 1] : 0.0;
    const double pivot = matrix.at(i, i) + product;
    const double scale = std::fabs(matrix.at(i, i)) + std::fabs(product);
    if (!(std::fabs(pivot) > 1e-12 * scale))
    {
      geErrorHook(eDegenerateGeometry);
      return false;
    }
    g[i] = -upper(i) / pivot;
    y[i] = (asVector(rhs[i]) - (i > 0 ? lower(i) * y[i - 1] : QvGeVector3d::zeroVector)) / pivot;
  }
  QvGePoint3d* x = result.writableData();
  x[n - 1] = QvGePoint3d::originPoint + y[n - 1];
  for (std::int32_t i = n - 2; i >= 0; --i)
    x[i] = QvGePoint3d::originPoint + (y[i] + g[i] * (x[i + 1] - QvGePoint3d::originPoint));
  return true;
}
