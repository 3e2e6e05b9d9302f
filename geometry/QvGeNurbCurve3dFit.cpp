#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeNurbCurve3dImpl.h"
#include "geometry/QvGeNurbUtils.h"
#include "runtime/QvResult.h"

#include <cmath>

namespace
{
// A term of the basis recursions whose knot difference lies within the tolerance
// is dropped.
double weighted(double numerator, double width, double tolerance)
{
  return std::fabs(width) <= tolerance ? 0.0 : numerator / width;
}
}

double QvGeNurbCurve3dImpl::basisValue(std::int32_t i, std::int32_t d, double u) const
{
  const QvGeDoubleArray& k = knots.values();
  if (d == 0)
  {
    const double start = k[static_cast<std::uint32_t>(i)];
    const double end = k[static_cast<std::uint32_t>(i) + 1];
    // The last span includes its end.
    return (start <= u && u < end) || (u == end && u == k.last()) ? 1.0 : 0.0;
  }
  const double ki = k[static_cast<std::uint32_t>(i)];
  const double kid = k[static_cast<std::uint32_t>(i + d)];
  const double ki1 = k[static_cast<std::uint32_t>(i + 1)];
  const double kid1 = k[static_cast<std::uint32_t>(i + d + 1)];
  const double tol = knots.tolerance();
  return weighted((u - ki) * basisValue(i, d - 1, u), kid - ki, tol) +
         weighted((kid1 - u) * basisValue(i + 1, d - 1, u), kid1 - ki1, tol);
}

double QvGeNurbCurve3dImpl::basisFirstDerivative(std::int32_t i, std::int32_t d, double u) const
{
  if (d == 0)
    return 0.0;
  const QvGeDoubleArray& k = knots.values();
  const double ki = k[static_cast<std::uint32_t>(i)];
  const double kid = k[static_cast<std::uint32_t>(i + d)];
  const double ki1 = k[static_cast<std::uint32_t>(i + 1)];
  const double kid1 = k[static_cast<std::uint32_t>(i + d + 1)];
  const double tol = knots.tolerance();
  return weighted(basisValue(i, d - 1, u) + (u - ki) * basisFirstDerivative(i, d - 1, u), kid - ki, tol) +
         weighted((kid1 - u) * basisFirstDerivative(i + 1, d - 1, u) - basisValue(i + 1, d - 1, u), kid1 - ki1,
                  tol);
}

double QvGeNurbCurve3dImpl::basisSecondDerivative(std::int32_t i, std::int32_t d, double u) const
{
  if (d <= 1)
    return 0.0;
  const QvGeDoubleArray& k = knots.values();
  const double ki = k[static_cast<std::uint32_t>(i)];
  const double kid = k[static_cast<std::uint32_t>(i + d)];
  const double ki1 = k[static_cast<std::uint32_t>(i + 1)];
  const double kid1 = k[static_cast<std::uint32_t>(i + d + 1)];
  const double tol = knots.tolerance();
  return weighted(2.0 * basisFirstDerivative(i, d - 1, u) + (u - ki) * basisSecondDerivative(i, d - 1, u), kid - ki,
                  tol) +
         weighted((kid1 - u) * basisSecondDerivative(i + 1, d - 1, u) - 2.0 * basisFirstDerivative(i + 1, d - 1, u),
                  kid1 - ki1, tol);
}

void QvGeNurbCurve3dImpl::ensureControlData()
{
  if (!controlPoints.isEmpty() || fitPoints.isEmpty())
    return;
  emptySpanCache();
  const std::int32_t n = static_cast<std::int32_t>(fitPoints.length());
  const QvGePoint3dArray fit = fitPoints;

  // Chord-length parameters: fit point j belongs to knot j + 3.
  QvGeDoubleArray& k = knots.values();
  k.setLength(static_cast<std::uint32_t>(n) + 6);
  double* value = k.writableData();
  for (std::int32_t j = 0; j <= 3; ++j)
    value[j] = 0.0;
  for (std::int32_t j = 1; j < n; ++j)
    value[3 + j] = value[2 + j] + fit[j].distance(fit[j - 1]);
  for (std::int32_t j = n + 3; j <= n + 5; ++j)
    value[j] = value[n + 2];
  weights.clear();
  degree = 3;

  const std::int32_t rows = n + 2;
  if (n == 1)
  {
    controlPoints.setLengthFill(static_cast<std::uint32_t>(rows), fit[0]);
    return;
  }

  constexpr double third = 0.3333333333333333;
  QvGeTridiagonalMatrix matrix(rows);
  QvGePoint3dArray rhs;
  rhs.setLength(static_cast<std::uint32_t>(rows));
  QvGePoint3d* r = rhs.writableData();
  const auto vectorPoint = [](const QvGeVector3d& v) { return QvGePoint3d::originPoint + v; };

  matrix.setRow(0, 0.0, 1.0, 0.0);
  r[0] = fit[0];
  if (flags & kNurbStartTangentGiven)
  {
    matrix.setRow(1, -1.0, 1.0, 0.0);
    r[1] = vectorPoint(startTangent * (value[4] * third));
  }
  else
  {
    const double u = value[0];
    matrix.setRow(1, basisSecondDerivative(0, 3, u), basisSecondDerivative(1, 3, u), basisSecondDerivative(2, 3, u));
  }
  for (std::int32_t j = 1; j <= n - 2; ++j)
  {
    const double u = value[j + 3];
    matrix.setRow(j + 1, basisValue(j, 3, u), basisValue(j + 1, 3, u), basisValue(j + 2, 3, u));
    r[j + 1] = fit[j];
  }
  if (flags & kNurbEndTangentGiven)
  {
    matrix.setRow(n, 0.0, -1.0, 1.0);
    r[n] = vectorPoint(endTangent * ((value[n + 2] - value[n + 1]) * third));
  }
  else
  {
    const double u = value[n + 2];
    matrix.setRow(n, basisSecondDerivative(n - 1, 3, u), basisSecondDerivative(n, 3, u),
                  basisSecondDerivative(n + 1, 3, u));
  }
  matrix.setRow(n + 1, 0.0, 1.0, 0.0);
  r[n + 1] = fit[n - 1];

  QvGePoint3dArray solution;
  solution.setLength(static_cast<std::uint32_t>(rows));
  if (!solveTridiagonalPoints(matrix, rhs, solution))
  {
    k.clear();
    return;
  }
  controlPoints = solution;
}

void QvGeNurbCurve3d::setFitTangents(const QvGeVector3d& startTangent, const QvGeVector3d& endTangent)
{
  const auto store = [this](const QvGeVector3d& given, QvGeVector3d& stored, std::uint8_t flag) {
    if (given.norm() > 1e-10)
    {
      stored = given.unitCopy();
      m_impl->flags |= flag;
    }
    else
    {
      stored = given;
      m_impl->flags &= static_cast<std::uint8_t>(~flag);
    }
  };
  store(startTangent, m_impl->startTangent, kNurbStartTangentGiven);
  store(endTangent, m_impl->endTangent, kNurbEndTangentGiven);
}

QvGeNurbCurve3d& QvGeNurbCurve3d::assignFitData(const QvGePoint3dArray& fitPoints, const QvGeVector3d& startTangent,
                                                const QvGeVector3d& endTangent, const QvGeTolerance& fitTolerance)
{
  m_impl->clearControlData();
  m_impl->fitPoints = fitPoints;
  setFitTangents(startTangent, endTangent);
  m_impl->fitTolerance = fitTolerance;
  m_impl->degree = 3;
  return *this;
}

QvGeNurbCurve3d& QvGeNurbCurve3d::replaceFitTangents(const QvGeVector3d& startTangent, const QvGeVector3d& endTangent)
{
  if (m_impl->fitPoints.isEmpty())
  {
    geErrorHook(eInvalidInput);
    return *this;
  }
  m_impl->clearControlData();
  setFitTangents(startTangent, endTangent);
  return *this;
}

QvGeNurbCurve3d& QvGeNurbCurve3d::replaceFitPoint(std::int32_t index, const QvGePoint3d& point)
{
  // Checked before anything is emptied: a refused edit leaves the curve as it was.
  if (index < 0 || index >= fitPointCount())
    throw QvError_InvalidIndex();
  m_impl->clearControlData();
  m_impl->fitPoints.setAt(static_cast<std::uint32_t>(index), point);
  return *this;
}

bool QvGeNurbCurve3d::dropFitData()
{
  m_impl->dropFitData();
  return true;
}

std::int32_t QvGeNurbCurve3d::fitPointCount() const
{
  return static_cast<std::int32_t>(m_impl->fitPoints.length());
}

bool QvGeNurbCurve3d::fitPoint(std::int32_t index, QvGePoint3d& point) const
{
  if (index < 0 || index >= fitPointCount())
    return false;
  point = m_impl->fitPoints[static_cast<std::uint32_t>(index)];
  return true;
}

bool QvGeNurbCurve3d::fitTolerance(QvGeTolerance& tolerance) const
{
  tolerance = m_impl->fitTolerance;
  return !m_impl->fitPoints.isEmpty();
}

bool QvGeNurbCurve3d::fitTangents(QvGeVector3d& startTangent, QvGeVector3d& endTangent) const
{
  startTangent = m_impl->startTangent;
  endTangent = m_impl->endTangent;
  return (m_impl->flags & (kNurbStartTangentGiven | kNurbEndTangentGiven)) != 0;
}
