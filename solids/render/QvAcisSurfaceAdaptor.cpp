#include "solids/render/QvAcisSurfaceAdaptor.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisShadedMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// Three quarters of a turn: a larger jump between boundary parameters crosses the seam.
constexpr double kSeamJump = 1.5 * kGePi;

bool isFullTurn(double from, double to)
{
  return std::fabs(to - kGePi) <= 1e-10 && std::fabs(from + kGePi) <= 1e-10;
}

// The divisor of a whole turn for a count, 0 for none.
double turnStep(std::int32_t count)
{
  return count != 0 ? 2.0 * kGePi / count : 0.0;
}

// A usable tessellation value: finite and not within 1e-10 of 0.
bool isBound(double value)
{
  return std::isfinite(value) && std::fabs(value) > 1e-10;
}

double edgeLengthOf(const QvModelerTessellationParams* params)
{
  return params ? params->maxFacetEdgeLength : 0.0;
}

// The normal tolerance in radians, held to 0..2 pi; infinity for none.
double angleBound(const QvModelerTessellationParams* params)
{
  const double degrees = params ? params->normalTolerance : 0.0;
  if (!isBound(degrees))
    return kUnbounded;
  return std::clamp(degrees * 0.017453292519943295, 0.0, 2.0 * kGePi);
}

// The angle one facet edge of length L spans on a circle of radius rho, over sqrt 2;
// infinity when L is no bound or exceeds the diameter.
double chordAngle(double length, double rho)
{
  if (!isBound(length) || !(std::fabs(length / (2.0 * rho)) <= 1.0))
    return kUnbounded;
  return std::fabs(2.0 * std::asin(length / (2.0 * rho))) / std::numbers::sqrt2;
}

// A length step along a ruled direction, infinity when L is no bound.
double lengthStep(double length, double scale)
{
  if (!isBound(length))
    return kUnbounded;
  const double step = std::fabs(length / scale) / std::numbers::sqrt2;
  return std::isfinite(step) ? step : kUnbounded;
}

double boundOrZero(double step)
{
  return step == kUnbounded ? 0.0 : step;
}

QvGiGeometry& geometryOf(QvGiWorldDraw& worldDraw)
{
  return worldDraw.worldGeometry();
}

void drawLine(const QvGePoint3d& a, const QvGePoint3d& b, QvGiWorldDraw& worldDraw)
{
  const QvGePoint3d points[2] = {a, b};
  geometryOf(worldDraw).drawPolyline(2, points, nullptr, -1);
}

// The arc through three points, or their polyline when they are collinear or coincide.
void drawThreePointArc(const QvGePoint3d& p1, const QvGePoint3d& p2, const QvGePoint3d& p3, QvGiWorldDraw& worldDraw)
{
  QvGeCircArc3d arc;
  QvGeStatus status = kGeStatusOk;
  arc.assignThroughPoints(p1, p2, p3, status);
  if (status != kGeStatusOk) {
    const QvGePoint3d points[3] = {p1, p2, p3};
    geometryOf(worldDraw).drawPolyline(3, points, nullptr, -1);
    return;
  }
  geometryOf(worldDraw).drawArc(arc.center(), arc.radius(), arc.normal(), p1 - arc.center(), arc.sweep(), 0);
}

QvGePoint3d at(const QvGeSurface& surface, bool constantU, double fixed, double varying)
{
  return surface.evaluate(constantU ? QvGePoint2d(fixed, varying) : QvGePoint2d(varying, fixed));
}

void drawArcSpan(const QvGeSurface& surface, bool constantU, double fixed, double from, double to,
                 QvGiWorldDraw& worldDraw)
{
  drawThreePointArc(at(surface, constantU, fixed, from), at(surface, constantU, fixed, 0.5 * (from + to)),
                    at(surface, constantU, fixed, to), worldDraw);
}

void drawStraightSpan(const QvGeSurface& surface, bool constantU, double fixed, double from, double to,
                      QvGiWorldDraw& worldDraw)
{
  drawLine(at(surface, constantU, fixed, from), at(surface, constantU, fixed, to), worldDraw);
}

// Sixteen points at equal parameter steps.
void drawPolylineSpan(const QvGeSurface& surface, bool constantU, double fixed, double from, double to,
                      QvGiWorldDraw& worldDraw)
{
  constexpr int kPoints = 16;
  QvGePoint3d points[kPoints];
  const double step = (to - from) / (kPoints - 1);
  for (int k = 0; k < kPoints; ++k)
    points[k] = at(surface, constantU, fixed, from + k * step);
  geometryOf(worldDraw).drawPolyline(kPoints, points, nullptr, -1);
}

// The full circle of constant u on a cylinder or cone, about the surface's axis.
void drawCentredCircle(const QvGeSurface& surface, double u, const QvGeVector3d& axis, QvGiWorldDraw& worldDraw)
{
  const QvGePoint3d p0 = surface.evaluate(QvGePoint2d(u, 0.0));
  const QvGePoint3d p1 = surface.evaluate(QvGePoint2d(u, kGePi));
  const QvGePoint3d centre = p0 + 0.5 * (p1 - p0);
  geometryOf(worldDraw).drawCircle(centre, 0.5 * (p1 - p0).norm(), axis);
}

// The row of parameter points standing for an apex or pole along one side of the
// parameter rectangle, lo to hi or back: the ends, 0.1 t inside each end and steps of t
// between. Without a usable step, or with one that gives more points than a face's grid
// holds crossings, only the ends are given. point makes the parameter point of a value
// along the side.
template <class Point>
void appendPoleRow(double lo, double hi, bool descending, double t, Point point, QvGePoint2dArray& out)
{
  const double width = hi - lo;
  // Inner values start + k t while they stay short of the far end by 0.1 t.
  const double steps =
      std::isfinite(t) && t > 0.0 && t < width / 1.1 ? std::max(1.0, std::ceil((width - 0.1 * t) / t) - 1.0) : 0.0;
  const bool stepped = steps > 0.0 && steps <= double(kMaxGridNodes);
  const double sign = descending ? -1.0 : 1.0;
  const double start = descending ? hi : lo;
  const double end = descending ? lo : hi;
  out.append(point(start));
  if (stepped) {
    out.append(point(start + sign * 0.1 * t));
    for (double k = 1.0; k <= steps; k += 1.0)
      out.append(point(start + sign * k * t));
    out.append(point(end - sign * 0.1 * t));
  }
  out.append(point(end));
}

// The pole row of an apex or tube pole at u = ua over the whole turn in v, closed by a
// copy of its first point.
void appendTurnRow(double ua, bool descending, double t, QvGePoint2dArray& out)
{
  const std::uint32_t first = out.length();
  appendPoleRow(
      -kGePi, kGePi, descending, t, [ua](double v) { return QvGePoint2d(ua, v); }, out);
  out.append(QvGePoint2d(out[first]));
}

} // namespace

double wrSurface::stepTolerance()
{
  double a = maxStepU(false);
  double b = maxStepV(false);
  if (std::fabs(a) <= 1e-10)
    a = 0.0;
  if (std::fabs(b) <= 1e-10)
    b = 0.0;
  if (a == 0.0 && b == 0.0)
    return -kUnbounded;
  if (a == 0.0)
    return 0.001 * b;
  if (b == 0.0)
    return 0.001 * a;
  return 0.001 * std::min(a, b);
}

namespace {

// The largest step of a direction that stays short of its seam jump; infinity when the
// direction does not close or has no seam jump.
double closedStep(bool closed, const QvGeParamRange& range, double jump)
{
  if (!closed || !range.isBounded() || !std::isfinite(jump))
    return kUnbounded;
  return (range.upper - range.lower - jump) * 0.9;
}

} // namespace

double wrSurface::sampleStep(bool alongU)
{
  const QvGeSurface& surface = geSurface();
  QvGeParamRange uRange;
  QvGeParamRange vRange;
  surface.getParamRanges(uRange, vRange);
  const double step = alongU ? maxStepU(false) : maxStepV(false);
  const double uSeam = closedStep(surface.wrapsAlongU(), uRange, uSeamJump());
  const double vSeam = closedStep(surface.wrapsAlongV(), vRange, vSeamJump());
  double seam = alongU ? uSeam : vSeam;
  // A direction from pole to pole takes the closed direction's step: a single cell
  // across it would have poles at both ends and no area.
  if (seam == kUnbounded && isSingularSide(alongU ? kSideULow : kSideVLow) &&
      isSingularSide(alongU ? kSideUHigh : kSideVHigh))
    seam = alongU ? vSeam : uSeam;
  if (seam == kUnbounded || (std::fabs(step) > 1e-10 && std::fabs(step) <= seam))
    return step;
  return seam;
}

void wrSurfaceImpl::computeMaxSteps()
{
  if (!isolineMode) {
    stepBounds(m_maxStepU, m_maxStepV);
    return;
  }
  const QvGeSurface& surface = geSurface();
  QvGeParamRange uRange;
  QvGeParamRange vRange;
  surface.getParamRanges(uRange, vRange);
  m_maxStepU = closedStep(surface.wrapsAlongU(), uRange, uSeamJump());
  m_maxStepV = closedStep(surface.wrapsAlongV(), vRange, vSeamJump());
}

double wrSurfaceImpl::maxStepU(bool shrink)
{
  if (m_maxStepU == -1.0)
    computeMaxSteps();
  return shrink && m_maxStepU != 0.0 ? 0.9 * m_maxStepU - 1e-9 : m_maxStepU;
}

double wrSurfaceImpl::maxStepV(bool shrink)
{
  if (m_maxStepV == -1.0)
    computeMaxSteps();
  return shrink && m_maxStepV != 0.0 ? 0.9 * m_maxStepV - 1e-9 : m_maxStepV;
}

namespace {

// The largest step that divides the widened interval into whole cells without
// exceeding the bound by more than 1e-8; at most kMaxIsolinesPerDirection cells.
double meshStep(double bound, double lo, double hi)
{
  const double width = hi - lo;
  if (std::fabs(bound) <= 1e-10)
    bound = width;
  const double cells = std::trunc(width / bound);
  if (!std::isfinite(cells) || cells == 0.0)
    return bound;
  const double widened = width + 2e-9;
  double n = std::min(cells, double(kMaxIsolinesPerDirection));
  if (widened / n - bound > 1e-8 && n < kMaxIsolinesPerDirection)
    n += 1.0;
  return widened / n;
}

} // namespace

bool wrSurfaceImpl::meshGrid(const QvGePoint2d* box, wrParamGrid& grid)
{
  if (!box)
    return true;
  grid.originU = box[0].x - 1e-9;
  grid.originV = box[0].y - 1e-9;
  grid.stepU = meshStep(sampleStep(true), box[0].x, box[1].x);
  grid.stepV = meshStep(sampleStep(false), box[0].y, box[1].y);
  return false;
}

bool wrSurfaceImpl::isolineGrid(const QvGePoint2d* box, wrParamGrid& grid) const
{
  const std::int32_t countU = isolineCountU();
  const std::int32_t countV = isolineCountV();
  if (!box && (countU != 0 || countV != 0))
    return true;
  grid = {};
  if (countU != 0) {
    grid.originU = box[0].x;
    grid.stepU = (box[1].x - box[0].x) / countU;
  }
  if (countV != 0) {
    grid.originV = box[0].y;
    grid.stepV = (box[1].y - box[0].y) / countV;
  }
  return false;
}

void wrSurfaceImpl::drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const
{
  drawPolylineSpan(geSurface(), false, v, from, to, worldDraw);
}

void wrSurfaceImpl::drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const
{
  drawPolylineSpan(geSurface(), true, u, from, to, worldDraw);
}

wrSurfaceDomain::wrSurfaceDomain(wrSurface& adaptor)
{
  const QvGeSurface& surface = adaptor.geSurface();
  closedU = surface.wrapsAlongU();
  closedV = surface.wrapsAlongV();
  vSeamJump = adaptor.vSeamJump();
  uSeamJump = adaptor.uSeamJump();
  QvGeParamRange uRange;
  QvGeParamRange vRange;
  surface.getParamRanges(uRange, vRange);
  // An unbounded side lies at infinity, so that nothing is clamped to it.
  uLo = uRange.boundedBelow ? uRange.lower : -kUnbounded;
  uHi = uRange.boundedAbove ? uRange.upper : kUnbounded;
  vLo = vRange.boundedBelow ? vRange.lower : -kUnbounded;
  vHi = vRange.boundedAbove ? vRange.upper : kUnbounded;
  uPeriod = uRange.isBounded() ? uHi - uLo : -1.0;
  vPeriod = vRange.isBounded() ? vHi - vLo : -1.0;
  singularULo = adaptor.isSingularSide(kSideULow);
  singularUHi = adaptor.isSingularSide(kSideUHigh);
  singularVLo = adaptor.isSingularSide(kSideVLow);
  singularVHi = adaptor.isSingularSide(kSideVHigh);
  anySingular = singularULo || singularUHi || singularVLo || singularVHi;
  planeOrNurbs = surface.kind() == kGePlane || surface.kind() == kGeNurbSurface;
}

bool adaptorNormalsReversed(const wrSurface& adaptor)
{
  const bool forward = adaptor.faceForward;
  const QvGeSurface& surface = adaptor.geSurface();
  switch (surface.kind()) {
  case kGeSphere:
    return forward != static_cast<const QvGeSphere&>(surface).normalPointsOutward();
  case kGeCylinder:
    return forward != static_cast<const QvGeCylinder&>(surface).isOuterNormal();
  case kGeTorus:
    return forward != static_cast<const QvGeTorus&>(surface).isOuterNormal();
  case kGeEllipCone:
    return forward != static_cast<const QvGeEllipCone&>(surface).isOuterNormal();
  case kGeEllipCylinder:
    return forward != static_cast<const QvGeEllipCylinder&>(surface).isOuterNormal();
  case kGeCone:
    return !forward;
  case kGeNurbSurface:
    return forward;
  default:
    return false;
  }
}

// Plane

double wrPlane::uSeamJump() const
{
  return kUnbounded;
}

double wrPlane::vSeamJump() const
{
  return kUnbounded;
}

void wrPlane::drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const
{
  drawStraightSpan(surface(), false, v, from, to, worldDraw);
}

void wrPlane::drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const
{
  drawStraightSpan(surface(), true, u, from, to, worldDraw);
}

void wrPlane::stepBounds(double& stepU, double& stepV) const
{
  stepU = stepV = boundOrZero(lengthStep(edgeLengthOf(tessellation), 1.0));
}

// Shared by the angle-closed kinds

template <class T> void wrCountedSurface<T>::setIsolineCount(std::int32_t count)
{
  m_isolineCount = std::clamp(count, 0, kMaxIsolinesPerDirection);
}

template <class T> double wrCountedSurface<T>::uSeamJump() const
{
  return kUnbounded;
}

template <class T> double wrCountedSurface<T>::vSeamJump() const
{
  return this->geSurface().wrapsAlongV() ? kSeamJump : kUnbounded;
}

template class wrCountedSurface<QvGeSphere>;
template class wrCountedSurface<QvGeCylinder>;
template class wrCountedSurface<QvGeCone>;
template class wrCountedSurface<QvGeTorus>;
template class wrCountedSurface<QvGeEllipCylinder>;
template class wrCountedSurface<QvGeEllipCone>;

// Sphere

bool wrSphere::isSingularSide(std::int32_t mask)
{
  if (m_singularSides == -1) {
    QvGeParamRange uRange;
    QvGeParamRange vRange;
    surface().getParamRanges(uRange, vRange);
    m_singularSides = (std::fabs(uRange.lower + 0.5 * kGePi) <= 1e-10 ? kSideULow : 0) |
                      (std::fabs(uRange.upper - 0.5 * kGePi) <= 1e-10 ? kSideUHigh : 0);
  }
  return (mask & m_singularSides) != 0;
}

std::int32_t wrSphere::isolineCountU() const
{
  return m_isolineCount / 2 - m_isolineCount / 10 + 1;
}

bool wrSphere::isolineGrid(const QvGePoint2d*, wrParamGrid& grid) const
{
  const std::int32_t countU = isolineCountU();
  const std::int32_t countV = isolineCountV();
  grid.originU = -0.5 * kGePi;
  grid.originV = -kGePi;
  grid.stepU = kGePi / (countU + 1);
  grid.stepV = turnStep(countV);
  return false;
}

void wrSphere::drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const
{
  drawArcSpan(surface(), false, v, from, to, worldDraw);
}

void wrSphere::drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const
{
  if (!isFullTurn(from, to)) {
    drawArcSpan(surface(), true, u, from, to, worldDraw);
    return;
  }
  const QvGePoint3d a = surface().evaluate(QvGePoint2d(u, 0.0));
  const QvGePoint3d b = surface().evaluate(QvGePoint2d(u, 0.5 * kGePi));
  const QvGePoint3d c = surface().evaluate(QvGePoint2d(u, kGePi));
  // At a pole the parallel shrinks to a point.
  if (0.5 * (a - c).norm() > 1e-10)
    geometryOf(worldDraw).drawCircle3Points(a, b, c);
}

void wrSphere::stepBounds(double& stepU, double& stepV) const
{
  const double step =
      std::min(angleBound(tessellation), chordAngle(edgeLengthOf(tessellation), surface().signedRadius()));
  stepU = stepV = boundOrZero(step);
}

// Cylinder and cone

// Only lines of constant v are counted, so no face box is needed.
template <class T> bool wrRuledSurface<T>::isolineGrid(const QvGePoint2d*, wrParamGrid& grid) const
{
  grid = {};
  grid.stepV = turnStep(this->isolineCountV());
  return false;
}

template <class T>
void wrRuledSurface<T>::drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const
{
  drawStraightSpan(this->surface(), false, v, from, to, worldDraw);
}

template <class T>
void wrRuledSurface<T>::drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const
{
  if (isFullTurn(from, to))
    drawCentredCircle(this->surface(), u, this->surface().axisOfSymmetry(), worldDraw);
  else
    drawArcSpan(this->surface(), true, u, from, to, worldDraw);
}

template class wrRuledSurface<QvGeCylinder>;
template class wrRuledSurface<QvGeCone>;
template class wrRuledSurface<QvGeEllipCylinder>;
template class wrRuledSurface<QvGeEllipCone>;

void wrCylinder::stepBounds(double& stepU, double& stepV) const
{
  const double length = edgeLengthOf(tessellation);
  const double radius = surface().radius();
  stepU = boundOrZero(lengthStep(length, radius));
  stepV = boundOrZero(std::min(angleBound(tessellation), chordAngle(length, radius)));
}

// Cones

namespace {

// How far below the origin along the axis the apex lies.
double apexDistance(const QvGeCone& cone)
{
  return cone.baseRadius() * cone.cosine() / cone.sine();
}

double apexDistance(const QvGeEllipCone& cone)
{
  return std::fabs(cone.cosine()) * cone.majorRadius() / cone.sine();
}

} // namespace

template <class T> bool wrApexSurface<T>::isSingularSide(std::int32_t mask)
{
  std::int32_t& sides = this->m_singularSides;
  if (sides == -1) {
    const T& cone = this->surface();
    const double d = apexDistance(cone);
    sides = 0;
    // A cone of zero half-angle sine has its apex at infinity.
    if (std::isfinite(d)) {
      const QvGePoint3d apex = cone.origin() - d * cone.axisOfSymmetry();
      const double ua = cone.paramAtPoint(apex).x;
      QvGeParamRange uRange;
      QvGeParamRange vRange;
      cone.getParamRanges(uRange, vRange);
      sides = std::fabs(ua - uRange.lower) <= 1e-10   ? kSideULow
              : std::fabs(ua - uRange.upper) <= 1e-10 ? kSideUHigh
                                                      : 0;
    }
  }
  return (mask & sides) != 0;
}

template <class T> void wrApexSurface<T>::poleParamPoints(const QvGePoint3d& point, QvGePoint2dArray* out)
{
  if (!out)
    return;
  const QvGePoint2d uv = this->surface().paramAtPoint(point);
  const bool descending = (std::asin(this->surface().sine()) >= 0.0) != this->faceForward;
  appendTurnRow(uv.x, descending, this->maxStepV(false), *out);
}

template class wrApexSurface<QvGeCone>;
template class wrApexSurface<QvGeEllipCone>;

void wrCone::stepBounds(double& stepU, double& stepV) const
{
  const double length = edgeLengthOf(tessellation);
  const double radius = surface().baseRadius();
  stepU = boundOrZero(lengthStep(length, radius * surface().cosine()));
  stepV = boundOrZero(std::min(angleBound(tessellation), chordAngle(length, radius)));
}

// Elliptical cylinder and cone

void wrEllipCylinder::drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const
{
  wrSurfaceImpl::drawIsolineAtU(u, from, to, worldDraw);
}

void wrEllipCylinder::stepBounds(double& stepU, double& stepV) const
{
  const double length = edgeLengthOf(tessellation);
  const double ratio = surface().minorRadius() / std::fabs(surface().majorRadius());
  stepU = boundOrZero(lengthStep(length, ratio));
  stepV = boundOrZero(std::min(angleBound(tessellation), chordAngle(length, ratio)));
}

void wrEllipCone::drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const
{
  wrSurfaceImpl::drawIsolineAtU(u, from, to, worldDraw);
}

void wrEllipCone::stepBounds(double& stepU, double& stepV) const
{
  const double length = edgeLengthOf(tessellation);
  const double ratio = surface().minorRadius() / surface().majorRadius();
  stepU = boundOrZero(lengthStep(length, ratio * surface().cosine()));
  stepV = boundOrZero(std::min(angleBound(tessellation), chordAngle(length, ratio)));
}

// Torus

bool wrTorus::isSingularSide(std::int32_t mask)
{
  if (m_singularSides == -1) {
    const QvGeTorus& torus = surface();
    m_singularSides = 0;
    if (torus.isOuterSpindle() || torus.isInnerSpindle()) {
      const double major = torus.majorRadius();
      const double minor = torus.minorRadius();
      const double a =
          torus.isOuterSpindle() ? std::acos(std::fabs(major) / std::fabs(minor)) : std::acos(std::fabs(major / minor));
      double lower = 0.0;
      double upper = 0.0;
      torus.getUAngles(lower, upper);
      m_singularSides =
          (std::fabs(lower + a) <= 1e-10 ? kSideULow : 0) | (std::fabs(upper - a) <= 1e-10 ? kSideUHigh : 0);
    }
  }
  return (mask & m_singularSides) != 0;
}

double wrTorus::uSeamJump() const
{
  return surface().wrapsAlongU() ? kSeamJump : kUnbounded;
}

bool wrTorus::isolineGrid(const QvGePoint2d*, wrParamGrid& grid) const
{
  grid = {};
  grid.stepU = turnStep(isolineCountU());
  grid.stepV = turnStep(isolineCountV());
  return false;
}

void wrTorus::poleParamPoints(const QvGePoint3d& point, QvGePoint2dArray* out)
{
  if (!out)
    return;
  const QvGePoint2d uv = surface().paramAtPoint(point);
  appendTurnRow(uv.x, uv.x >= 0.0, maxStepV(false), *out);
}

void wrTorus::drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const
{
  if (isFullTurn(from, to))
    geometryOf(worldDraw).drawCircle3Points(surface().evaluate(QvGePoint2d(0.0, v)),
                                            surface().evaluate(QvGePoint2d(kGePi, v)),
                                            surface().evaluate(QvGePoint2d(-0.5 * kGePi, v)));
  else
    drawArcSpan(surface(), false, v, from, to, worldDraw);
}

void wrTorus::drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const
{
  if (std::fabs(from - to) <= 1e-6)
    return;
  if (!isFullTurn(from, to)) {
    drawArcSpan(surface(), true, u, from, to, worldDraw);
    return;
  }
  const QvGePoint3d a = surface().evaluate(QvGePoint2d(u, 0.0));
  const QvGePoint3d b = surface().evaluate(QvGePoint2d(u, kGePi));
  const QvGePoint3d c = surface().evaluate(QvGePoint2d(u, -0.5 * kGePi));
  QvGeCircArc3d arc;
  QvGeStatus status = kGeStatusOk;
  arc.assignThroughPoints(a, b, c, status);
  if (status == kGeStatusOk) {
    geometryOf(worldDraw).drawCircle3Points(a, b, c);
    return;
  }
  const QvGePoint3d points[3] = {a, b, c};
  geometryOf(worldDraw).drawPolyline(3, points, nullptr, -1);
}

void wrTorus::stepBounds(double& stepU, double& stepV) const
{
  const double length = edgeLengthOf(tessellation);
  const double angle = angleBound(tessellation);
  const QvGeTorus& torus = surface();
  const double minor = torus.hasFlippedNormal() ? -torus.minorRadius() : torus.minorRadius();
  stepU = boundOrZero(std::min(angle, chordAngle(length, minor)));
  stepV = boundOrZero(std::min(angle, chordAngle(length, torus.majorRadius() + minor)));
}

// NURBS

namespace {

// Three quarters of a closed direction's period; no limit for an open or unbounded one.
double nurbsSeamJump(bool closed, const QvGeParamRange& range)
{
  return closed && range.isBounded() ? 0.75 * (range.upper - range.lower) : kUnbounded;
}

std::int32_t poleSides(std::uint32_t flags, std::int32_t lowSide, std::int32_t highSide)
{
  if (flags & QvGeNurbSurface::kNoDegenerateBoundary)
    return 0;
  const bool both = (flags & QvGeNurbSurface::kBothCollapse) != 0;
  return (both || (flags & QvGeNurbSurface::kStartCollapses) ? lowSide : 0) |
         (both || (flags & QvGeNurbSurface::kEndCollapses) ? highSide : 0);
}

QvGeKnotSequence knotsOf(const QvGeNurbSurface& surface, bool alongU)
{
  QvGeKnotSequence knots;
  if (alongU)
    surface.getUKnots(knots);
  else
    surface.getVKnots(knots);
  return knots;
}

} // namespace

wrNurbSurface::wrNurbSurface(std::unique_ptr<QvGeNurbSurface> surface)
    : wrGeSurfaceImpl(std::move(surface))
{
  QvGeParamRange uRange;
  QvGeParamRange vRange;
  m_surface->getParamRanges(uRange, vRange);
  m_uSeamJump = nurbsSeamJump(m_surface->wrapsAlongU(), uRange);
  m_vSeamJump = nurbsSeamJump(m_surface->wrapsAlongV(), vRange);
}

bool wrNurbSurface::isSingularSide(std::int32_t mask)
{
  if (m_singularSides == -1)
    m_singularSides = poleSides(surface().propertiesU(), kSideULow, kSideUHigh) |
                      poleSides(surface().propertiesV(), kSideVLow, kSideVHigh);
  return (mask & m_singularSides) != 0;
}

bool wrNurbSurface::noIsolinesU() const
{
  return surface().numControlPointsU() == 2;
}

bool wrNurbSurface::noIsolinesV() const
{
  return surface().numControlPointsV() == 2;
}

void wrNurbSurface::setIsolineCount(std::int32_t count)
{
  m_isolineCount = std::clamp(count, 0, kMaxIsolinesPerDirection);
}

void wrNurbSurface::poleParamPoints(const QvGePoint3d& point, QvGePoint2dArray* out)
{
  if (!out)
    return;
  QvGeParamRange uRange;
  QvGeParamRange vRange;
  surface().getParamRanges(uRange, vRange);
  const QvGePoint2d p = surface().paramAtPoint(point);
  if (!std::isfinite(p.x) || !std::isfinite(p.y))
    return;
  // A row along each pole side the point lies on: a u side runs in v, a v side in u; a
  // forward face goes counter-clockwise round the parameter rectangle.
  const auto sideRow = [&](bool uSide) {
    const QvGeParamRange& across = uSide ? uRange : vRange;
    const QvGeParamRange& along = uSide ? vRange : uRange;
    const double at = uSide ? p.x : p.y;
    const bool atHi = std::fabs(at - across.upper) <= 1e-10;
    const bool atLo = std::fabs(at - across.lower) <= 1e-10;
    if (!atHi && !atLo)
      return;
    const double pole = atHi ? across.upper : across.lower;
    const bool descending = faceForward == uSide ? atLo : atHi;
    appendPoleRow(along.lower, along.upper, descending, uSide ? maxStepV(false) : maxStepU(false),
                  [&](double t) { return uSide ? QvGePoint2d(pole, t) : QvGePoint2d(t, pole); }, *out);
  };
  if (isSingularSide(kSideUHigh | kSideULow))
    sideRow(true);
  if (isSingularSide(kSideVHigh | kSideVLow))
    sideRow(false);
}

void wrNurbSurface::drawIsolineAtV(double v, double from, double to, QvGiWorldDraw& worldDraw) const
{
  drawIsoline(false, v, from, to, worldDraw);
}

void wrNurbSurface::drawIsolineAtU(double u, double from, double to, QvGiWorldDraw& worldDraw) const
{
  drawIsoline(true, u, from, to, worldDraw);
}

void wrNurbSurface::drawIsoline(bool constantU, double at, double from, double to, QvGiWorldDraw& worldDraw) const
{
  const QvGeKnotSequence knots = knotsOf(surface(), constantU);
  if (knots.isEmpty() || !std::isfinite(at))
    return;
  const double first = knots[0];
  const double last = knots[knots.length() - 1];
  if (at > last && at - last <= 1e-10)
    at = last;
  else if (at < first && first - at <= 1e-10)
    at = first;
  else if (at < first || at > last)
    return;
  QvGeNurbCurve3d curve;
  if (constantU)
    surface().isoCurveAtU(at, curve);
  else
    surface().isoCurveAtV(at, curve);
  if (curve.controlPointCount() == 0)
    return;
  QvGiGeometry& geometry = geometryOf(worldDraw);
  const double tolerance = worldDraw.deviationAt(1, curve.controlPoint(0)) / geometry.modelToWorldMatrix().axisScale();
  QvGePoint3dArray points;
  curve.samplePointsBetween(from, to, std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.0, points, nullptr);
  if (points.length() > 1)
    geometry.drawPolyline(std::int32_t(points.length()), points.dataOrNull(), nullptr, -1);
}

std::uint16_t wrNurbSurface::spanParts() const
{
  return tessellation ? std::uint16_t(tessellation->nurbSurfaceParam) : 2;
}

double wrNurbSurface::knotStep(bool alongU) const
{
  if (std::fabs(m_knotStepU + 1.0) <= 1e-10 || std::fabs(m_knotStepV + 1.0) <= 1e-10) {
    const auto stepOf = [this](bool u) {
      QvGeDoubleArray distinct;
      knotsOf(surface(), u).getDistinctKnots(distinct);
      const std::uint32_t m = distinct.length();
      return m != 0 ? 0.3 * (distinct[m - 1] - distinct[0]) / m : 0.0;
    };
    m_knotStepU = stepOf(true);
    m_knotStepV = stepOf(false);
  }
  return alongU ? m_knotStepU : m_knotStepV;
}

double wrNurbSurface::mergedKnots(const QvGeKnotSequence& knots, QvGeDoubleArray& out, double threshold)
{
  // A knot sequence does not decrease, so its distinct knots come in ascending order.
  knots.getDistinctKnots(out);
  double result = kUnbounded;
  // Each pass either removes a knot or moves on: at most twice the count of passes.
  std::uint32_t i = 0;
  while (i + 1 < out.length()) {
    const double d = out[i + 1] - out[i];
    if (i == 0)
      result = d;
    if (d < threshold) {
      out.removeAt(i == 0 ? 1 : i + 2 == out.length() ? i : i + 1);
      continue;
    }
    result = std::min(result, d);
    ++i;
  }
  return result;
}

void wrNurbSurface::stepBounds(double& stepU, double& stepV) const
{
  const double parts = double(spanParts()) + 1.0;
  QvGeDoubleArray merged;
  stepU = boundOrZero(mergedKnots(knotsOf(surface(), true), merged, knotStep(true)) / parts);
  stepV = boundOrZero(mergedKnots(knotsOf(surface(), false), merged, knotStep(false)) / parts);
}

QvGeDoubleArray wrNurbSurface::gridPositions(bool alongU, double lo, double hi) const
{
  QvGeDoubleArray merged;
  mergedKnots(knotsOf(surface(), alongU), merged, knotStep(alongU));
  QvGeDoubleArray positions;
  const std::uint16_t between = spanParts();
  for (std::uint32_t j = 0; j < merged.length(); ++j) {
    positions.append(merged[j]);
    if (j + 1 == merged.length())
      break;
    const double step = (merged[j + 1] - merged[j]) / (between + 1.0);
    for (std::uint16_t k = 1; k <= between; ++k)
      positions.append(merged[j] + k * step);
  }
  std::uint32_t first = 0;
  std::uint32_t end = positions.length();
  while (first < end && positions[first] <= lo + 1e-4)
    ++first;
  while (end > first && positions[end - 1] >= hi - 1e-4)
    --end;
  QvGeDoubleArray inside;
  for (std::uint32_t j = first; j < end; ++j)
    inside.append(positions[j]);
  return inside;
}
