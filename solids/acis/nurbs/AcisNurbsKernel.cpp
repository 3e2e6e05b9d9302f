#include "solids/acis/nurbs/AcisNurbsKernel.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeNurbSurface.h"

#include <algorithm>
#include <cmath>

namespace ACIS {

namespace {

constexpr double kBinomial[5][5] = {
    {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};

double quotient(double numerator, double denominator)
{
  return denominator == 0.0 ? 0.0 : numerator / denominator;
}

AUXpPoint homogeneous(const QvGeVector3d& v, double weight)
{
  return {weight * v.x, weight * v.y, weight * v.z, weight};
}

// The meeting point of the lines p0 + s·t0 and p1 + r·t1; false when they are
// parallel or pass each other further apart than the tolerance.
bool tangentsMeet(const QvGePoint3d& p0, const QvGeVector3d& t0, const QvGePoint3d& p1, const QvGeVector3d& t1,
                  double tolerance, QvGePoint3d& meet)
{
  const QvGeVector3d across = t0.cross(t1);
  const double squared = across.normSquared();
  if (squared <= tolerance * tolerance * t0.normSquared() * t1.normSquared())
    return false;
  const QvGeVector3d w = p1 - p0;
  meet = p0 + (w.cross(t1).dot(across) / squared) * t0;
  const QvGePoint3d other = p1 + (w.cross(t0).dot(across) / squared) * t1;
  return meet.distance(other) <= tolerance * std::max(1.0, w.norm());
}

} // namespace

AUXpPoint AUXpPoint::transformed(const QvGeMatrix4x4& m) const
{
  const double in[4] = {wx, wy, wz, w};
  double out[4] = {};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out[r] += m(r, c) * in[c];
  return {out[0], out[1], out[2], out[3]};
}

ABc_KnotVector::ABc_KnotVector(std::int32_t n, std::int32_t k, std::vector<double> knots)
{
  if (n <= 0 || k <= 0 || knots.size() < static_cast<std::size_t>(n) + static_cast<std::size_t>(k) + 1)
    return;
  knots.resize(static_cast<std::size_t>(n + k + 1));
  m_n = n;
  m_k = k;
  m_knots = std::move(knots);
}

double ABc_KnotVector::knotAt(std::int32_t i) const
{
  return i < 0 || i >= knotCount() ? -9999.0 : m_knots[static_cast<std::size_t>(i)];
}

std::int32_t ABc_KnotVector::findSpan(double t) const
{
  if (isEmpty())
    return -1;
  const double tol = (endParam() - startParam()) * 1e-6;
  if (std::fabs(t - endParam()) <= tol)
    return m_n;
  for (std::int32_t i = m_k - 1; i <= m_n; ++i)
    if ((t >= m_knots[i] || std::fabs(t - m_knots[i]) <= tol) && t < m_knots[i + 1] - tol)
      return i;
  return -1;
}

std::int32_t ABc_KnotVector::multiplicity(std::int32_t i) const
{
  if (isEmpty() || i < 0 || i >= knotCount())
    return 0;
  const double tol = (endParam() - startParam()) * 1e-8;
  std::int32_t count = 1;
  for (std::int32_t j = i + 1; j < knotCount() && std::fabs(m_knots[j] - m_knots[i]) <= tol; ++j)
    ++count;
  return count;
}

std::int32_t ABc_KnotVector::basisFunctions(double t, double* out) const
{
  const std::int32_t span = findSpan(t);
  if (span < 0)
    return -1;
  out[0] = 1.0;
  for (std::int32_t j = 1; j < m_k; ++j) {
    double saved = 0.0;
    for (std::int32_t r = 0; r < j; ++r) {
      const double left = t - m_knots[span + 1 - j + r];
      const double right = m_knots[span + 1 + r] - t;
      const double temp = quotient(out[r], right + left);
      out[r] = saved + right * temp;
      saved = left * temp;
    }
    out[j] = saved;
  }
  return span;
}

std::int32_t ABc_KnotVector::basisDerivatives(double t, std::int32_t m, std::vector<std::vector<double>>& out) const
{
  const std::int32_t span = findSpan(t);
  if (span < 0)
    return -1;
  const std::int32_t p = m_k - 1;
  out.assign(static_cast<std::size_t>(m) + 1, std::vector<double>(static_cast<std::size_t>(m_k), 0.0));
  // The triangular table: basis values above the diagonal, knot differences below.
  std::vector<std::vector<double>> ndu(m_k, std::vector<double>(m_k, 0.0));
  std::vector<double> left(m_k, 0.0);
  std::vector<double> right(m_k, 0.0);
  ndu[0][0] = 1.0;
  for (std::int32_t j = 1; j <= p; ++j) {
    left[j] = t - m_knots[span + 1 - j];
    right[j] = m_knots[span + j] - t;
    double saved = 0.0;
    for (std::int32_t r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];
      const double temp = quotient(ndu[r][j - 1], ndu[j][r]);
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (std::int32_t j = 0; j <= p; ++j)
    out[0][j] = ndu[j][p];
  const std::int32_t orders = std::min(m, p);
  std::vector<std::vector<double>> a(2, std::vector<double>(m_k, 0.0));
  for (std::int32_t r = 0; r <= p; ++r) {
    std::int32_t s1 = 0;
    std::int32_t s2 = 1;
    a[0][0] = 1.0;
    for (std::int32_t k = 1; k <= orders; ++k) {
      double d = 0.0;
      const std::int32_t rk = r - k;
      const std::int32_t pk = p - k;
      if (r >= k) {
        a[s2][0] = quotient(a[s1][0], ndu[pk + 1][rk]);
        d = a[s2][0] * ndu[rk][pk];
      }
      const std::int32_t j1 = rk >= -1 ? 1 : -rk;
      const std::int32_t j2 = r - 1 <= pk ? k - 1 : p - r;
      for (std::int32_t j = j1; j <= j2; ++j) {
        a[s2][j] = quotient(a[s1][j] - a[s1][j - 1], ndu[pk + 1][rk + j]);
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = quotient(-a[s1][k - 1], ndu[pk + 1][r]);
        d += a[s2][k] * ndu[r][pk];
      }
      out[k][r] = d;
      std::swap(s1, s2);
    }
  }
  double factor = p;
  for (std::int32_t k = 1; k <= orders; ++k) {
    for (double& value : out[k])
      value *= factor;
    factor *= p - k;
  }
  return span;
}

void ABc_KnotVector::reverse()
{
  if (isEmpty())
    return;
  const double sum = m_knots.front() + m_knots.back();
  std::reverse(m_knots.begin(), m_knots.end());
  for (double& knot : m_knots)
    knot = sum - knot;
}

void ABc_KnotVector::reparametrize(double lo, double hi)
{
  if (isEmpty() || !(m_knots.back() > m_knots.front()))
    return;
  const double first = m_knots.front();
  const double scale = (hi - lo) / (m_knots.back() - first);
  for (double& knot : m_knots)
    knot = lo + (knot - first) * scale;
}

ABc_KnotVector ABc_KnotVector::withInsertedKnot(const ABc_KnotVector& source, double t)
{
  const std::int32_t span = source.findSpan(t);
  if (span < 0)
    return {};
  std::vector<double> knots(source.m_knots.begin(), source.m_knots.begin() + span + 1);
  knots.push_back(t);
  knots.insert(knots.end(), source.m_knots.begin() + span + 1, source.m_knots.end());
  return ABc_KnotVector(source.m_n + 1, source.m_k, std::move(knots));
}

ABc_NURBSCurve::ABc_NURBSCurve(std::vector<AUXpPoint> points, ABc_KnotVector knots, std::int32_t flags)
    : m_points(std::move(points))
    , m_knots(std::move(knots))
    , m_flags(flags)
{
}

ABc_NURBSCurve ABc_NURBSCurve::fromNurbCurve(const QvGeNurbCurve3d& curve)
{
  const std::int32_t count = curve.controlPointCount();
  const bool rational = curve.hasWeights();
  std::vector<AUXpPoint> points;
  for (std::int32_t i = 0; i < count; ++i)
    points.push_back(AUXpPoint::fromPoint(curve.controlPoint(i), rational ? curve.weightValue(i) : 1.0));
  const QvGeDoubleArray& values = curve.knotSequence().values();
  return ABc_NURBSCurve(
      std::move(points),
      ABc_KnotVector(count - 1, curve.knotCount() - count, std::vector<double>(values.begin(), values.end())),
      rational ? 1 | 8 : 1);
}

ABc_NURBSCurve ABc_NURBSCurve::fromLineSegment(const QvGePoint3d& p0, const QvGePoint3d& p1)
{
  return ABc_NURBSCurve({AUXpPoint::fromPoint(p0, 1.0), AUXpPoint::fromPoint(p1, 1.0)},
                        ABc_KnotVector(1, 2, {0.0, 0.0, 1.0, 1.0}));
}

ABc_NURBSCurve ABc_NURBSCurve::withInsertedKnot(const ABc_NURBSCurve& source, double t)
{
  const ABc_KnotVector& knots = source.m_knots;
  const std::int32_t span = knots.findSpan(t);
  if (source.isEmpty() || span < 0)
    return {};
  const std::int32_t p = source.degree();
  const std::vector<AUXpPoint>& from = source.m_points;
  std::vector<AUXpPoint> points;
  for (std::int32_t i = 0; i <= static_cast<std::int32_t>(from.size()); ++i) {
    if (i <= span - p)
      points.push_back(from[i]);
    else if (i <= span) {
      const double alpha = quotient(t - knots.knotAt(i), knots.knotAt(i + p) - knots.knotAt(i));
      points.push_back(from[i] * alpha + from[i - 1] * (1.0 - alpha));
    } else
      points.push_back(from[i - 1]);
  }
  return ABc_NURBSCurve(std::move(points), ABc_KnotVector::withInsertedKnot(knots, t), source.m_flags);
}

ABc_NURBSCurve bezierDecomposition(const ABc_NURBSCurve& curve)
{
  ABc_NURBSCurve result = curve;
  const std::int32_t p = curve.degree();
  // Each insertion adds one knot; no knot needs more than p of them.
  std::int32_t budget = (curve.knots().knotCount() + 1) * std::max(p, 1);
  std::int32_t i = curve.knots().order();
  while (!result.isEmpty() && i <= result.knots().lastIndex() && budget-- > 0) {
    const std::int32_t count = result.knots().multiplicity(i);
    if (count < p)
      result = ABc_NURBSCurve::withInsertedKnot(result, result.knots().knotAt(i));
    else
      i += count;
  }
  return result;
}

bool ABc_NURBSCurve::isClosed() const
{
  return !m_points.empty() && m_points.front().point().coincides(m_points.back().point(), geGlobalTolerance);
}

bool ABc_NURBSCurve::homogeneousPointAt(double t, AUXpPoint& point) const
{
  if (isEmpty())
    return false;
  if (isClosed()) {
    const double period = endParam() - startParam();
    if (t < startParam())
      t += period;
    else if (t > endParam())
      t -= period;
  }
  m_scratch.resize(static_cast<std::size_t>(m_knots.order()));
  const std::int32_t span = m_knots.basisFunctions(t, m_scratch.data());
  if (span < 0)
    return false;
  point = AUXpPoint{0.0, 0.0, 0.0, 0.0};
  for (std::int32_t r = 0; r < m_knots.order(); ++r) {
    const std::int32_t index = span - m_knots.order() + 1 + r;
    if (index < 0 || index >= controlPointCount())
      return false;
    point = point + m_points[static_cast<std::size_t>(index)] * m_scratch[static_cast<std::size_t>(r)];
  }
  return true;
}

bool ABc_NURBSCurve::pointAt(double t, QvGePoint3d& point) const
{
  AUXpPoint h;
  if (!homogeneousPointAt(t, h))
    return false;
  point = h.point();
  return true;
}

bool ABc_NURBSCurve::derivatives(double t, std::int32_t m, QvGeVector3d* out) const
{
  if (m < 1 || m > 4 || isEmpty())
    return false;
  std::vector<std::vector<double>> basis;
  const std::int32_t span = m_knots.basisDerivatives(t, std::min(m, degree()), basis);
  if (span < 0)
    return false;
  QvGeVector3d a[5];
  double w[5] = {};
  for (std::int32_t d = 0; d < static_cast<std::int32_t>(basis.size()); ++d)
    for (std::int32_t r = 0; r < m_knots.order(); ++r) {
      const std::int32_t index = span - m_knots.order() + 1 + r;
      if (index < 0 || index >= controlPointCount())
        return false;
      const AUXpPoint& p = m_points[static_cast<std::size_t>(index)];
      a[d] += basis[d][r] * QvGeVector3d(p.wx, p.wy, p.wz);
      w[d] += basis[d][r] * p.w;
    }
  for (std::int32_t d = 0; d <= m; ++d) {
    QvGeVector3d c = a[d];
    for (std::int32_t i = 1; i <= d; ++i)
      c -= (kBinomial[d][i] * w[i]) * out[d - i];
    out[d] = c / w[0];
  }
  return true;
}

QvGeVector3d ABc_NURBSCurve::unitTangentAt(double t) const
{
  QvGeVector3d d[2];
  if (!derivatives(t, 1, d) || d[1].norm() < 1e-6)
    return QvGeVector3d::zeroVector;
  return d[1] / d[1].norm();
}

void ABc_NURBSCurve::reverse()
{
  std::reverse(m_points.begin(), m_points.end());
  m_knots.reverse();
}

void ABc_NURBSCurve::toNurbCurve(QvGeNurbCurve3d& curve) const
{
  QvGeDoubleArray knots;
  for (const double knot : m_knots.knots())
    knots.append(knot);
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  for (const AUXpPoint& p : m_points) {
    points.append(p.point());
    weights.append(p.w);
  }
  curve.assignNurbsData(degree(), QvGeKnotSequence(knots, 1e-9), points, weights, false);
}

ABc_NURBSEllipse::ABc_NURBSEllipse(const QvGeEllipArc3d& curve, double startAngle, double endAngle,
                                   std::int32_t knotMode, double lo, double hi, std::int32_t minimumSegments)
{
  if (!std::isfinite(startAngle) || !std::isfinite(endAngle))
    return;
  // The end raised above the start by whole turns, in one step whatever the distance.
  const double sweep =
      endAngle > startAngle ? endAngle - startAngle : kGeTwoPi - std::fmod(startAngle - endAngle, kGeTwoPi);
  if (!std::isfinite(sweep))
    return;
  const std::int32_t needed = sweep <= kGeHalfPi ? 1 : sweep <= kGePi ? 2 : sweep <= 1.5 * kGePi ? 3 : 4;
  const std::int32_t m = std::max(needed, minimumSegments);
  const double step = sweep / m;
  const double middleWeight = std::cos(step / 2.0);
  std::vector<double> knots = {0.0, 0.0, 0.0};
  for (std::int32_t i = 1; i < m; ++i)
    knots.insert(knots.end(), 2, static_cast<double>(i) / m);
  knots.insert(knots.end(), 3, 1.0);

  QvGeVector3dArray derivative;
  QvGePoint3d previous = curve.evaluateWithDerivatives(startAngle, 1, derivative);
  QvGeVector3d previousTangent = derivative[0];
  std::vector<AUXpPoint> points = {AUXpPoint::fromPoint(previous, 1.0)};
  for (std::int32_t i = 0; i < m; ++i) {
    const QvGePoint3d next = curve.evaluateWithDerivatives(startAngle + (i + 1) * step, 1, derivative);
    QvGePoint3d middle;
    if (!tangentsMeet(previous, previousTangent, next, derivative[0], 1e-8, middle))
      return;
    points.push_back(AUXpPoint::fromPoint(middle, middleWeight));
    points.push_back(AUXpPoint::fromPoint(next, 1.0));
    previous = next;
    previousTangent = derivative[0];
  }
  m_points = std::move(points);
  m_knots = ABc_KnotVector(2 * m, 3, std::move(knots));
  if (knotMode == 1)
    m_knots.reparametrize(startAngle, startAngle + sweep);
  else if (knotMode == 2 && hi > lo)
    m_knots.reparametrize(lo, hi);
  m_flags = (isClosed() ? 2 : 1) | 8;
  m_startAngle = startAngle;
  m_angleStep = step;
  m_segments = m;
}

ABc_NURBSSurface ABc_NURBSSurface::fromNet(std::vector<AUXpPoint> net, std::int32_t nu, std::int32_t nv,
                                           std::vector<double> uKnots, std::vector<double> vKnots)
{
  ABc_NURBSSurface surface;
  if (nu <= 0 || nv <= 0 || net.size() != static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv))
    return surface;
  const std::int32_t ku = static_cast<std::int32_t>(uKnots.size()) - nu;
  const std::int32_t kv = static_cast<std::int32_t>(vKnots.size()) - nv;
  surface.m_uKnots = ABc_KnotVector(nu - 1, ku, std::move(uKnots));
  surface.m_vKnots = ABc_KnotVector(nv - 1, kv, std::move(vKnots));
  if (surface.m_uKnots.isEmpty() || surface.m_vKnots.isEmpty())
    return surface;
  surface.m_net = std::move(net);
  surface.m_nu = nu;
  surface.m_nv = nv;
  return surface;
}

ABc_NURBSSurface ABc_NURBSSurface::revolution(const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection,
                                              const ABc_NURBSCurve& profile, double t0, double t1, double a0, double a1)
{
  ABc_NURBSSurface surface;
  if (profile.isEmpty() || axisDirection.isZeroLength(geGlobalTolerance))
    return surface;
  const QvGeVector3d axis = axisDirection / axisDirection.norm();
  QvGePoint3d middle;
  QvGeVector3d radial;
  if (profile.pointAt((t0 + t1) / 2.0, middle))
    radial = (middle - axisPoint) - (middle - axisPoint).dot(axis) * axis;
  const QvGeVector3d reference = radial.norm() <= 1e-6 ? axis.orthogonalVector() : radial / radial.norm();
  const QvGeEllipArc3d circle(axisPoint, reference, axis.cross(reference), 1.0, 1.0);
  const ABc_NURBSEllipse arc(circle, a0, a1, 1, 0.0, 0.0, 1);
  if (arc.isEmpty())
    return surface;
  const std::int32_t m = arc.segmentCount();
  const double step = arc.angleStep();
  const double stretch = 1.0 / std::cos(step / 2.0);
  const std::int32_t nu = profile.controlPointCount();
  const std::int32_t nv = 2 * m + 1;
  std::vector<AUXpPoint> net(static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv));
  for (std::int32_t i = 0; i < nu; ++i) {
    const AUXpPoint& source = profile.controlPoints()[static_cast<std::size_t>(i)];
    QvGeVector3d start = source.point() - axisPoint;
    start.rotateAbout(a0, axis);
    const auto place = [&](std::int32_t row, double angle, double scale, double weight) {
      QvGeVector3d q = start;
      q.rotateAbout(angle, axis);
      const QvGeVector3d along = q.dot(axis) * axis;
      net[static_cast<std::size_t>(i + row * nu)] =
          homogeneous((axisPoint - QvGePoint3d::originPoint) + along + (q - along) * scale, weight);
    };
    place(0, 0.0, 1.0, source.w);
    for (std::int32_t j = 1; j <= m; ++j) {
      place(2 * j - 1, (j - 0.5) * step, stretch, source.w / stretch);
      place(2 * j, j * step, 1.0, source.w);
    }
  }
  surface = fromNet(std::move(net), nu, nv, profile.knots().knots(), arc.knots().knots());
  surface.m_uFlags = profile.flags() | (profile.isClosed() ? 2 : 0);
  surface.m_vFlags = arc.flags();
  return surface;
}

ABc_NURBSSurface ABc_NURBSSurface::extrusionU(const QvGeVector3d& a, const QvGeVector3d& b, double lo, double hi,
                                              const ABc_NURBSCurve& curve)
{
  std::vector<AUXpPoint> net;
  for (const AUXpPoint& p : curve.controlPoints())
    for (const QvGeVector3d& offset : {a, b})
      net.push_back(AUXpPoint::fromPoint(p.point() + offset, p.w));
  ABc_NURBSSurface surface =
      fromNet(std::move(net), 2, curve.controlPointCount(), {lo, lo, hi, hi}, curve.knots().knots());
  surface.m_vFlags = curve.flags();
  return surface;
}

ABc_NURBSSurface ABc_NURBSSurface::extrusionV(const ABc_NURBSCurve& curve, const QvGeVector3d& a, const QvGeVector3d& b,
                                              double lo, double hi)
{
  std::vector<AUXpPoint> net;
  for (const QvGeVector3d& offset : {a, b})
    for (const AUXpPoint& p : curve.controlPoints())
      net.push_back(AUXpPoint::fromPoint(p.point() + offset, p.w));
  ABc_NURBSSurface surface =
      fromNet(std::move(net), curve.controlPointCount(), 2, curve.knots().knots(), {lo, lo, hi, hi});
  surface.m_uFlags = curve.flags();
  return surface;
}

ABc_NURBSSurface ABc_NURBSSurface::sum(const ABc_NURBSCurve& curve1, const ABc_NURBSCurve& curve2, const QvGePoint3d& o)
{
  std::vector<AUXpPoint> net;
  for (const AUXpPoint& q : curve2.controlPoints())
    for (const AUXpPoint& p : curve1.controlPoints())
      net.push_back(AUXpPoint::fromPoint(p.point() + (q.point() - o), p.w * q.w));
  ABc_NURBSSurface surface = fromNet(std::move(net), curve1.controlPointCount(), curve2.controlPointCount(),
                                     curve1.knots().knots(), curve2.knots().knots());
  surface.m_uFlags = curve1.flags();
  surface.m_vFlags = curve2.flags();
  return surface;
}

QvGePoint3d ABc_NURBSSurface::pointAt(std::int32_t i, std::int32_t j, double& weight) const
{
  if (i < 0 || j < 0 || i >= m_nu || j >= m_nv) {
    weight = 1.0;
    return QvGePoint3d::originPoint;
  }
  const AUXpPoint& p = m_net[static_cast<std::size_t>(i + j * m_nu)];
  weight = p.w;
  return p.point();
}

void ABc_NURBSSurface::toNurbSurface(QvGeNurbSurface& surface) const
{
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  for (std::int32_t i = 0; i < m_nu; ++i)
    for (std::int32_t j = 0; j < m_nv; ++j) {
      double weight = 1.0;
      points.append(pointAt(i, j, weight));
      weights.append(weight);
    }
  const auto sequence = [](const ABc_KnotVector& knots) {
    QvGeDoubleArray values;
    for (const double knot : knots.knots())
      values.append(knot);
    return QvGeKnotSequence(values, 1e-9);
  };
  surface.set(m_uKnots.order() - 1, m_vKnots.order() - 1, static_cast<std::uint32_t>(m_uFlags),
              static_cast<std::uint32_t>(m_vFlags), m_nu, m_nv, points, weights, sequence(m_uKnots), sequence(m_vKnots),
              geGlobalTolerance);
}

namespace {

// Moves each point along the direction onto the plane through the vertex whose
// normal bisects the polygon's corner there; false for a zero edge or a corner that
// folds back on itself.
bool carryRow(std::vector<QvGePoint3d>& row, const QvGePoint3d& from, const QvGePoint3d& vertex, const QvGePoint3d& to)
{
  const QvGeVector3d back = from - vertex;
  const QvGeVector3d ahead = to - vertex;
  if (back.isZeroLength(geGlobalTolerance) || ahead.isZeroLength(geGlobalTolerance))
    return false;
  const QvGeVector3d r = back / back.norm();
  const QvGeVector3d s = ahead / ahead.norm();
  QvGeVector3d normal = r;
  if (!(r + s).isZeroLength(geGlobalTolerance)) {
    const QvGeVector3d side = s.cross(r);
    if (side.isZeroLength(geGlobalTolerance))
      return false;
    normal = ((r + s) / (r + s).norm()).cross(side / side.norm());
  }
  const QvGeVector3d direction = vertex - from;
  const double along = direction.dot(normal);
  if (std::fabs(along) <= geGlobalTolerance.equalVector * direction.norm())
    return true;
  for (QvGePoint3d& point : row)
    point = point + ((vertex - point).dot(normal) / along) * direction;
  return true;
}

} // namespace

std::unique_ptr<ABc_NURBSSurface> sweepApproximation(const CrossSectionMaker& makeCrossSection,
                                                     const ABc_NURBSCurve& spine)
{
  const ABc_NURBSCurve bezier = bezierDecomposition(spine);
  if (bezier.isEmpty() || !makeCrossSection)
    return nullptr;
  const std::int32_t p = bezier.degree();
  const std::int32_t n = bezier.controlPointCount();
  std::vector<QvGePoint3d> polygon;
  for (const AUXpPoint& point : bezier.controlPoints())
    polygon.push_back(point.point());
  const ABc_KnotVector& spineKnots = bezier.knots();
  const std::unique_ptr<ABc_NURBSCurve> first = makeCrossSection(spineKnots.knotAt(0));
  if (!first || first->isEmpty())
    return nullptr;
  const std::int32_t e = first->controlPointCount();
  std::vector<AUXpPoint> net(static_cast<std::size_t>(e) * static_cast<std::size_t>(n));
  const auto at = [&](std::int32_t i, std::int32_t row) -> AUXpPoint& {
    return net[static_cast<std::size_t>(i + row * e)];
  };
  std::vector<double> sectionKnots;
  std::int32_t row = 0;
  for (std::int32_t k = 0; k < spineKnots.knotCount() && row < n; k += spineKnots.multiplicity(k), row += p) {
    const std::unique_ptr<ABc_NURBSCurve> section = makeCrossSection(spineKnots.knotAt(k));
    if (!section || section->controlPointCount() != e)
      return nullptr;
    for (std::int32_t i = 0; i < e; ++i)
      at(i, row) = section->controlPoints()[static_cast<std::size_t>(i)];
    if (sectionKnots.empty())
      sectionKnots = section->knots().knots();
  }
  for (std::int32_t start = 0; p > 1 && start + p < n; start += p) {
    const std::int32_t end = start + p;
    std::vector<std::vector<QvGePoint3d>> forward(static_cast<std::size_t>(p) + 1);
    std::vector<std::vector<QvGePoint3d>> backward(static_cast<std::size_t>(p) + 1);
    for (std::int32_t i = 0; i < e; ++i) {
      forward[0].push_back(at(i, start).point());
      backward[p].push_back(at(i, end).point());
    }
    for (std::int32_t k = 1; k < p; ++k) {
      forward[k] = forward[k - 1];
      if (!carryRow(forward[k], polygon[start + k - 1], polygon[start + k], polygon[start + k + 1]))
        return nullptr;
    }
    for (std::int32_t k = p - 1; k >= 1; --k) {
      backward[k] = backward[k + 1];
      if (!carryRow(backward[k], polygon[start + k + 1], polygon[start + k], polygon[start + k - 1]))
        return nullptr;
    }
    // A Bezier segment leaves and enters along its polygon's end edges.
    const double factor =
        p == 2 ? std::cos((polygon[start + 1] - polygon[start]).angleBetween(polygon[end] - polygon[end - 1]) / 2.0)
               : 1.0;
    for (std::int32_t k = 1; k < p; ++k) {
      const double s = static_cast<double>(k) / p;
      for (std::int32_t i = 0; i < e; ++i) {
        const QvGePoint3d point = QvGePoint3d::originPoint + (1.0 - s) * (forward[k][i] - QvGePoint3d::originPoint) +
                                  s * (backward[k][i] - QvGePoint3d::originPoint);
        at(i, start + k) = AUXpPoint::fromPoint(point, ((1.0 - s) * at(i, start).w + s * at(i, end).w) * factor);
      }
    }
  }
  ABc_NURBSSurface surface = ABc_NURBSSurface::fromNet(std::move(net), e, n, sectionKnots, spineKnots.knots());
  if (surface.isEmpty())
    return nullptr;
  return std::make_unique<ABc_NURBSSurface>(std::move(surface));
}

std::vector<double> expandKnots(const KnotPairs& pairs)
{
  std::vector<double> knots;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::int32_t extra = (i == 0 ? 1 : 0) + (i + 1 == pairs.size() && i != 0 ? 1 : 0);
    knots.insert(knots.end(), static_cast<std::size_t>(std::max(pairs[i].second, 0) + extra), pairs[i].first);
  }
  return knots;
}

KnotPairs compressKnots(const std::vector<double>& knots, std::int32_t degree, double tolerance)
{
  KnotPairs runs;
  for (const double knot : knots)
    if (!runs.empty() && std::fabs(knot - runs.back().first) <= tolerance)
      ++runs.back().second;
    else
      runs.emplace_back(knot, 1);
  if (runs.empty())
    return runs;
  --runs.front().second;
  if (runs.size() > 1)
    --runs.back().second;
  KnotPairs pairs;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const bool last = i + 1 == runs.size() && i != 0;
    std::int32_t rest = runs[i].second;
    KnotPairs split;
    while (degree > 0 && rest > degree) {
      split.emplace_back(runs[i].first, degree);
      rest -= degree;
    }
    split.emplace_back(runs[i].first, rest);
    if (last)
      std::reverse(split.begin(), split.end());
    pairs.insert(pairs.end(), split.begin(), split.end());
  }
  return pairs;
}

} // namespace ACIS
