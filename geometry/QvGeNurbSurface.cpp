#include "geometry/QvGeNurbSurface.h"

#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeNurbUtils.h"
#include "geometry/QvGeRowMatrix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBinomial[3][3] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 1}};

// A parameter of a closed direction brought into [lower, upper] by whole periods.
double wrapInto(double t, double lower, double upper)
{
  const double period = upper - lower;
  if (!std::isfinite(t) || !(period > 0.0) || (t >= lower - 1e-10 && t <= upper + 1e-10))
    return t;
  t = lower + std::fmod(t - lower, period);
  return t < lower ? t + period : t;
}

struct PatchGrid
{
  std::int32_t points;
  double u0, u1, v0, v1;
  double uAt(std::int32_t a) const { return u0 + (u1 - u0) * a / (points - 1); }
  double vAt(std::int32_t b) const { return v0 + (v1 - v0) * b / (points - 1); }
};

// A parameter that the span search accepted, moved onto the range where it lies
// just outside it.
double snapToRange(double t, const QvGeDoubleArray& knots, std::int32_t degree)
{
  return std::clamp(t, knots[static_cast<std::uint32_t>(degree)],
                    knots[knots.length() - static_cast<std::uint32_t>(degree) - 1]);
}

std::int32_t gridPoints(std::int32_t level)
{
  return 15 * (1 << (level - 1)) + 1;
}

} // namespace

QvGeNurbSurface::QvGeNurbSurface() = default;

QvGeNurbSurface::QvGeNurbSurface(const QvGeNurbSurface& other)
    : QvGeSurface()
{
  assign(other);
}

QvGeNurbSurface::~QvGeNurbSurface() = default;

QvGeNurbSurface& QvGeNurbSurface::assign(const QvGeNurbSurface& other)
{
  if (this == &other)
    return *this;
  m_degreeU = other.m_degreeU;
  m_degreeV = other.m_degreeV;
  m_propertiesU = other.m_propertiesU;
  m_propertiesV = other.m_propertiesV;
  m_controlPointsU = other.m_controlPointsU;
  m_controlPointsV = other.m_controlPointsV;
  m_controlPoints = other.m_controlPoints;
  m_weights = other.m_weights;
  m_knotsU = other.m_knotsU;
  m_knotsV = other.m_knotsV;
  m_tolerance = other.m_tolerance;
  dropSampleCache();
  return *this;
}

bool QvGeNurbSurface::matchesKind(QvGeKind kind) const
{
  return kind == kGeNurbSurface || QvGeSurface::matchesKind(kind);
}

QvGeKind QvGeNurbSurface::kind() const
{
  return kGeNurbSurface;
}

QvGeEntity3d* QvGeNurbSurface::duplicate() const
{
  return new QvGeNurbSurface(*this);
}

QvGeNurbSurface& QvGeNurbSurface::set(std::int32_t degreeU, std::int32_t degreeV, std::uint32_t propertiesU,
                                      std::uint32_t propertiesV, std::int32_t controlPointsU,
                                      std::int32_t controlPointsV, const QvGePoint3dArray& controlPoints,
                                      const QvGeDoubleArray& weights, const QvGeKnotSequence& knotsU,
                                      const QvGeKnotSequence& knotsV, const QvGeTolerance& tol)
{
  m_degreeU = degreeU;
  m_degreeV = degreeV;
  m_propertiesU = propertiesU;
  m_propertiesV = propertiesV;
  m_controlPointsU = controlPointsU;
  m_controlPointsV = controlPointsV;
  m_controlPoints = controlPoints;
  m_weights = weights;
  m_knotsU = knotsU;
  m_knotsV = knotsV;
  m_tolerance = tol;
  dropSampleCache();
  updateProperties();
  return *this;
}

void QvGeNurbSurface::dropSampleCache()
{
  m_sampleCache.clear();
}

QvGePoint3d QvGeNurbSurface::controlPoint(std::int32_t i, std::int32_t j) const
{
  return m_controlPoints[static_cast<std::uint32_t>(i * m_controlPointsV + j)];
}

double QvGeNurbSurface::weight(std::int32_t i, std::int32_t j) const
{
  return m_weights.isEmpty() ? 1.0 : m_weights[static_cast<std::uint32_t>(i * m_controlPointsV + j)];
}

void QvGeNurbSurface::getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const
{
  uRange.setBounded(m_knotsU[static_cast<std::uint32_t>(m_degreeU)],
                    m_knotsU[static_cast<std::uint32_t>(m_controlPointsU)]);
  vRange.setBounded(m_knotsV[static_cast<std::uint32_t>(m_degreeV)],
                    m_knotsV[static_cast<std::uint32_t>(m_controlPointsV)]);
}

bool QvGeNurbSurface::wrapsAlongU(const QvGeTolerance&) const
{
  return (m_propertiesU & kClosed) != 0;
}

bool QvGeNurbSurface::wrapsAlongV(const QvGeTolerance&) const
{
  return (m_propertiesV & kClosed) != 0;
}

void QvGeNurbSurface::weightedSum(std::int32_t i, std::int32_t j, bool alongU, const double* basis, QvGeVector3d& sum,
                                  double& w) const
{
  const std::int32_t degree = alongU ? m_degreeU : m_degreeV;
  for (std::int32_t r = 0; r <= degree; ++r) {
    const std::int32_t a = alongU ? i + r : i;
    const std::int32_t b = alongU ? j : j + r;
    const double factor = basis[r] * weight(a, b);
    sum += factor * (controlPoint(a, b) - QvGePoint3d::originPoint);
    w += factor;
  }
}

bool QvGeNurbSurface::homogeneousPoint(double u, double v, QvGePoint3d& weighted, double& w) const
{
  const std::int32_t spanU = findKnotSpan(u, m_knotsU.values(), m_degreeU);
  if (spanU < 0)
    return false;
  const std::int32_t spanV = findKnotSpan(v, m_knotsV.values(), m_degreeV);
  if (spanV < 0)
    return false;
  u = snapToRange(u, m_knotsU.values(), m_degreeU);
  v = snapToRange(v, m_knotsV.values(), m_degreeV);
  QvGeDoubleArray nu;
  QvGeDoubleArray nv;
  evaluateBasisFunctions(spanU, u, m_degreeU, m_knotsU.values(), nu);
  evaluateBasisFunctions(spanV, v, m_degreeV, m_knotsV.values(), nv);
  QvGeVector3d sum;
  w = 0.0;
  for (std::int32_t c = 0; c <= m_degreeV; ++c) {
    QvGeVector3d column;
    double columnWeight = 0.0;
    weightedSum(spanU - m_degreeU, spanV - m_degreeV + c, true, nu.begin(), column, columnWeight);
    sum += nv[static_cast<std::uint32_t>(c)] * column;
    w += nv[static_cast<std::uint32_t>(c)] * columnWeight;
  }
  weighted = QvGePoint3d::originPoint + sum;
  return true;
}

QvGePoint3d QvGeNurbSurface::pointWithoutWrap(double u, double v) const
{
  QvGePoint3d weighted;
  double w = 1.0;
  if (!homogeneousPoint(u, v, weighted, w))
    return QvGePoint3d::originPoint;
  return QvGePoint3d::originPoint + (weighted - QvGePoint3d::originPoint) / w;
}

QvGePoint3d QvGeNurbSurface::evaluate(const QvGePoint2d& uv) const
{
  double u = uv.x;
  double v = uv.y;
  if (wrapsAlongU() || wrapsAlongV()) {
    QvGeParamRange uRange;
    QvGeParamRange vRange;
    getParamRanges(uRange, vRange);
    if (wrapsAlongU())
      u = wrapInto(u, uRange.lower, uRange.upper);
    if (wrapsAlongV())
      v = wrapInto(v, vRange.lower, vRange.upper);
  }
  return pointWithoutWrap(u, v);
}

bool QvGeNurbSurface::derivatives(double u, double v, int order, QvGeVector3d (&result)[3][3]) const
{
  if (order < 1 || order > 2)
    return false;
  const std::int32_t orderU = std::min<std::int32_t>(order, m_degreeU);
  const std::int32_t orderV = std::min<std::int32_t>(order, m_degreeV);
  if (findKnotSpan(u, m_knotsU.values(), m_degreeU) < 0 || findKnotSpan(v, m_knotsV.values(), m_degreeV) < 0)
    return false;
  double** basisU = nullptr;
  double** basisV = nullptr;
  QvGeRowMatrixGuard guardU(basisU);
  QvGeRowMatrixGuard guardV(basisV);
  const std::int32_t spanU = evaluateBasisDerivatives(m_knotsU.values(), m_degreeU,
                                                      snapToRange(u, m_knotsU.values(), m_degreeU), orderU, basisU);
  if (spanU < 0)
    return false;
  const std::int32_t spanV = evaluateBasisDerivatives(m_knotsV.values(), m_degreeV,
                                                      snapToRange(v, m_knotsV.values(), m_degreeV), orderV, basisV);
  if (spanV < 0)
    return false;
  // Derivatives of the weighted points and of the weight function.
  QvGeVector3d a[3][3];
  double w[3][3] = {};
  for (std::int32_t k = 0; k <= orderU; ++k)
    for (std::int32_t l = 0; l <= orderV && k + l <= order; ++l)
      for (std::int32_t c = 0; c <= m_degreeV; ++c) {
        QvGeVector3d column;
        double columnWeight = 0.0;
        weightedSum(spanU - m_degreeU, spanV - m_degreeV + c, true, basisU[k], column, columnWeight);
        a[k][l] += basisV[l][c] * column;
        w[k][l] += basisV[l][c] * columnWeight;
      }
  for (int k = 0; k <= order; ++k)
    for (int l = 0; k + l <= order; ++l) {
      QvGeVector3d s = a[k][l];
      for (int j = 1; j <= l; ++j)
        s -= (kBinomial[l][j] * w[0][j]) * result[k][l - j];
      for (int i = 1; i <= k; ++i) {
        s -= (kBinomial[k][i] * w[i][0]) * result[k - i][l];
        for (int j = 1; j <= l; ++j)
          s -= (kBinomial[k][i] * kBinomial[l][j] * w[i][j]) * result[k - i][l - j];
      }
      result[k][l] = s / w[0][0];
    }
  return true;
}

QvGePoint3d QvGeNurbSurface::evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivativesOut,
                                                QvGeVector3d& normal) const
{
  QvGeVector3d s[3][3];
  derivatives(uv.x, uv.y, 1, s);
  normal = s[1][0].cross(s[0][1]);
  if (hasFlippedNormal())
    normal = -normal;
  QvGeUnitStatus status;
  normal.makeUnitStatus(geZeroTolerance, status);
  derivativesOut.clear();
  return QvGePoint3d::originPoint + s[0][0];
}

void QvGeNurbSurface::updateProperties()
{
  const std::int32_t nu = m_controlPointsU;
  const std::int32_t nv = m_controlPointsV;
  QvGeExtents3d box(m_controlPoints[0], m_controlPoints[0]);
  for (const QvGePoint3d& p : m_controlPoints)
    box.addPoint(p);
  const double t = box.minPoint().distance(box.maxPoint()) * 1e-7;
  const QvGeTolerance near(t, t);

  bool rationalU = false;
  bool rationalV = false;
  if (!m_weights.isEmpty()) {
    for (std::int32_t i = 0; i < nu && !rationalV; ++i)
      for (std::int32_t j = 1; j < nv && !rationalV; ++j)
        rationalV = std::fabs(weight(i, j) - weight(i, 0)) > 1e-10;
    for (std::int32_t j = 0; j < nv && !rationalU; ++j)
      for (std::int32_t i = 1; i < nu && !rationalU; ++i)
        rationalU = std::fabs(weight(i, j) - weight(0, j)) > 1e-10;
  }

  const auto closedAlong = [&](const QvGeKnotSequence& fixed, std::int32_t fixedDegree, const QvGeKnotSequence& ends,
                               std::int32_t endsDegree, bool fixedIsU) {
    const double first = ends[static_cast<std::uint32_t>(endsDegree)];
    const double last = ends[ends.length() - static_cast<std::uint32_t>(endsDegree) - 1];
    for (std::uint32_t k = static_cast<std::uint32_t>(fixedDegree);
         k + static_cast<std::uint32_t>(fixedDegree) < fixed.length(); ++k) {
      const QvGePoint3d a = fixedIsU ? pointWithoutWrap(fixed[k], first) : pointWithoutWrap(first, fixed[k]);
      const QvGePoint3d b = fixedIsU ? pointWithoutWrap(fixed[k], last) : pointWithoutWrap(last, fixed[k]);
      if (!a.coincides(b, near))
        return false;
    }
    return true;
  };
  const bool closedV = closedAlong(m_knotsU, m_degreeU, m_knotsV, m_degreeV, true);
  const bool closedU = closedAlong(m_knotsV, m_degreeV, m_knotsU, m_degreeU, false);

  const QvGePoint3d first = controlPoint(0, 0);
  const QvGePoint3d last = controlPoint(nu - 1, nv - 1);
  bool startV = true;
  bool endV = true;
  for (std::int32_t i = 0; i < nu; ++i) {
    startV = startV && controlPoint(i, 0).coincides(first, near);
    endV = endV && controlPoint(i, nv - 1).coincides(last, near);
  }
  bool startU = true;
  bool endU = true;
  for (std::int32_t j = 0; j < nv; ++j) {
    startU = startU && controlPoint(0, j).coincides(first, near);
    endU = endU && controlPoint(nu - 1, j).coincides(last, near);
  }
  const auto word = [](bool rational, bool closed, bool start, bool end) {
    const std::uint32_t boundary = start && end ? kBothCollapse
                                   : start      ? kStartCollapses
                                   : end        ? kEndCollapses
                                                : kNoDegenerateBoundary;
    return (rational ? kRational : 0u) | (closed ? kClosed : kOpen) | boundary;
  };
  m_propertiesU = word(rationalU, closedU, startU, endU);
  m_propertiesV = word(rationalV, closedV, startV, endV);
}

void QvGeNurbSurface::isoCurve(bool fixedU, double at, QvGeNurbCurve3d& curve) const
{
  const QvGeKnotSequence& fixedKnots = fixedU ? m_knotsU : m_knotsV;
  const std::int32_t fixedDegree = fixedU ? m_degreeU : m_degreeV;
  const std::int32_t span = findKnotSpan(at, fixedKnots.values(), fixedDegree);
  if (span < 0)
    return;
  QvGeDoubleArray basis;
  evaluateBasisFunctions(span, at, fixedDegree, fixedKnots.values(), basis);
  const std::int32_t count = fixedU ? m_controlPointsV : m_controlPointsU;
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  for (std::int32_t k = 0; k < count; ++k) {
    QvGeVector3d sum;
    double w = 0.0;
    weightedSum(fixedU ? span - fixedDegree : k, fixedU ? k : span - fixedDegree, fixedU, basis.begin(), sum, w);
    points.append(QvGePoint3d::originPoint + sum / w);
    if (!m_weights.isEmpty())
      weights.append(w);
  }
  curve.assignNurbsData(fixedU ? m_degreeV : m_degreeU, fixedU ? m_knotsV : m_knotsU, points, weights);
}

void QvGeNurbSurface::isoCurveAtV(double v, QvGeNurbCurve3d& curve) const
{
  isoCurve(false, v, curve);
}

void QvGeNurbSurface::isoCurveAtU(double u, QvGeNurbCurve3d& curve) const
{
  isoCurve(true, u, curve);
}

QvGePoint3d QvGeNurbSurface::patchSample(std::int32_t i, std::int32_t j, std::int32_t points, std::int32_t a,
                                         std::int32_t b) const
{
  const double u0 = m_knotsU[static_cast<std::uint32_t>(i)];
  const double u1 = m_knotsU[static_cast<std::uint32_t>(i) + 1];
  const double v0 = m_knotsV[static_cast<std::uint32_t>(j)];
  const double v1 = m_knotsV[static_cast<std::uint32_t>(j) + 1];
  const PatchGrid grid{points, u0, u1, v0, v1};
  return pointWithoutWrap(grid.uAt(a), grid.vAt(b));
}

QvGeNurbSurface::SampleRecord& QvGeNurbSurface::patchRecord(std::int32_t i, std::int32_t j, int pass) const
{
  const std::size_t slot = static_cast<std::size_t>((j - m_degreeV) + (m_controlPointsV - m_degreeV) * (i - m_degreeU));
  std::unique_ptr<SampleRecord>& record = m_sampleCache[slot];
  if (!record) {
    record = std::make_unique<SampleRecord>();
    record->level = 1;
    const std::int32_t points = gridPoints(1);
    for (std::int32_t a = 0; a < points; ++a)
      for (std::int32_t b = 0; b < points; ++b)
        record->samples.append(patchSample(i, j, points, a, b));
  } else if (pass > 0 && record->level < 3) {
    auto finer = std::make_unique<SampleRecord>();
    finer->level = record->level + 1;
    const std::int32_t coarse = gridPoints(record->level);
    const std::int32_t points = gridPoints(finer->level);
    for (std::int32_t a = 0; a < points; ++a)
      for (std::int32_t b = 0; b < points; ++b)
        finer->samples.append(a % 2 == 0 && b % 2 == 0
                                  ? record->samples[static_cast<std::uint32_t>((a / 2) * coarse + b / 2)]
                                  : patchSample(i, j, points, a, b));
    record = std::move(finer);
  }
  return *record;
}

QvGePoint2d QvGeNurbSurface::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const QvGePoint2d failure(-HUGE_VAL, -HUGE_VAL);
  if (m_degreeU >= m_controlPointsU || m_degreeV >= m_controlPointsV)
    return failure;
  if (m_sampleCache.empty())
    m_sampleCache.resize(static_cast<std::size_t>(m_controlPointsV - m_degreeV) *
                         static_cast<std::size_t>(m_controlPointsU - m_degreeU));
  const double margin = 10.0 * tol.equalPoint;
  for (int pass = 0; pass < 3; ++pass) {
    bool anyPatch = false;
    double bestDistance = 1e10;
    QvGePoint2d best;
    for (std::int32_t i = m_degreeU; i < m_controlPointsU; ++i) {
      const double u0 = m_knotsU[static_cast<std::uint32_t>(i)];
      const double u1 = m_knotsU[static_cast<std::uint32_t>(i) + 1];
      if (!(u1 - u0 > 1e-10))
        continue;
      for (std::int32_t j = m_degreeV; j < m_controlPointsV; ++j) {
        const double v0 = m_knotsV[static_cast<std::uint32_t>(j)];
        const double v1 = m_knotsV[static_cast<std::uint32_t>(j) + 1];
        if (!(v1 - v0 > 1e-10))
          continue;
        QvGeExtents3d box;
        for (std::int32_t a = i - m_degreeU; a <= i; ++a)
          for (std::int32_t b = j - m_degreeV; b <= j; ++b)
            box.addPoint(controlPoint(a, b));
        const QvGePoint3d& low = box.minPoint();
        const QvGePoint3d& high = box.maxPoint();
        if (p.x < low.x - margin || p.y < low.y - margin || p.z < low.z - margin || p.x > high.x + margin ||
            p.y > high.y + margin || p.z > high.z + margin)
          continue;
        anyPatch = true;
        const SampleRecord& record = patchRecord(i, j, pass);
        const PatchGrid grid{gridPoints(record.level), u0, u1, v0, v1};
        for (std::int32_t a = 0; a < grid.points; ++a)
          for (std::int32_t b = 0; b < grid.points; ++b) {
            const double distance = record.samples[static_cast<std::uint32_t>(a * grid.points + b)].distance(p);
            if (distance < bestDistance) {
              bestDistance = distance;
              best = QvGePoint2d(grid.uAt(a), grid.vAt(b));
            }
          }
      }
    }
    if (!anyPatch)
      return failure;
    if (newton(p, tol, best))
      return best;
  }
  return failure;
}

bool QvGeNurbSurface::newton(const QvGePoint3d& p, const QvGeTolerance& tol, QvGePoint2d& uv) const
{
  QvGeParamRange uRange;
  QvGeParamRange vRange;
  getParamRanges(uRange, vRange);
  const auto bring = [](double t, const QvGeParamRange& range, bool closed) {
    return closed ? wrapInto(t, range.lower, range.upper) : std::clamp(t, range.lower, range.upper);
  };
  const auto atEnd = [](double t, const QvGeParamRange& range) {
    return std::fabs(t - range.lower) <= 1e-10 || std::fabs(t - range.upper) <= 1e-10;
  };
  const double pointTol = tol.equalPoint;
  for (int step = 0; step < 40; ++step) {
    QvGeVector3d s[3][3];
    if (!derivatives(uv.x, uv.y, 2, s))
      return false;
    const QvGeVector3d r = s[0][0] - (p - QvGePoint3d::originPoint);
    if (r.norm() <= pointTol)
      return true;
    const QvGeVector3d& su = s[1][0];
    const QvGeVector3d& sv = s[0][1];
    const bool uSettled =
        su.normSquared() <= pointTol * pointTol || std::fabs(su.dot(r)) <= tol.equalVector || atEnd(uv.x, uRange);
    const bool vSettled =
        sv.normSquared() <= pointTol * pointTol || std::fabs(sv.dot(r)) <= tol.equalVector || atEnd(uv.y, vRange);
    if (uSettled && vSettled && step > 0)
      return true;
    const double j00 = su.normSquared() + r.dot(s[2][0]);
    const double j01 = su.dot(sv) + r.dot(s[1][1]);
    const double j11 = sv.normSquared() + r.dot(s[0][2]);
    const double ku = -r.dot(su);
    const double kv = -r.dot(sv);
    const double det = j00 * j11 - j01 * j01;
    double du = 0.0;
    double dv = 0.0;
    if (std::fabs(det) > 1e-10) {
      du = (ku * j11 - j01 * kv) / det;
      dv = (j00 * kv - ku * j01) / det;
    }
    const double deltaU = bring(uv.x + du, uRange, wrapsAlongU()) - uv.x;
    const double deltaV = bring(uv.y + dv, vRange, wrapsAlongV()) - uv.y;
    const double distance = r.norm();
    const double h = 0.5 * (du * ku + dv * kv);
    double f = 1.0;
    while (evaluate(QvGePoint2d(uv.x + f * deltaU, uv.y + f * deltaV)).distance(p) > distance - 0.1 * h * f) {
      f *= 0.5;
      if (f <= pointTol)
        return false;
    }
    if ((f * deltaU * su + f * deltaV * sv).norm() <= pointTol)
      return true;
    uv = QvGePoint2d(uv.x + f * deltaU, uv.y + f * deltaV);
  }
  return false;
}
