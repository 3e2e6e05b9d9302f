#include "geometry/QvGeEllipArc3d.h"

#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Square root of a value that only rounding can take below zero.
double clampedSqrt(double value)
{
  return std::sqrt(std::max(0.0, value));
}

int sampleCountForArc(double span, double deviation, double radius)
{
  if (radius == 0.0)
    return 0;
  return arcSegmentCount(span, arcStepForDeviation(deviation / radius));
}

bool axesDegenerate(const QvGeVector3d& a, const QvGeVector3d& b, double epsilon)
{
  const double a2 = a.normSquared();
  const double b2 = b.normSquared();
  const double e2 = epsilon * epsilon;
  return a.cross(b).normSquared() <= e2 * a2 * b2 || a2 <= e2 || b2 <= e2;
}

// The angle of a point given in an ellipse's own frame: its parameter.
double angleInFrame(const QvGePoint3d& local)
{
  return QvGeVector3d::xAxisVector.angleAround(QvGeVector3d(local.x, local.y, 0.0), QvGeVector3d::zAxisVector);
}
}

int solveQuadratic(double a, double b, double c, double roots[2])
{
  if (a == 0.0)
  {
    if (b == 0.0)
      return c != 0.0 ? -2 : -3;
    roots[0] = -c / b;
    return -1;
  }
  const double disc = b * b - 4.0 * a * c;
  if (disc > 0.0)
  {
    const double q = b >= 0.0 ? -(b + std::sqrt(disc)) / 2.0 : -(b - std::sqrt(disc)) / 2.0;
    roots[0] = q / a;
    roots[1] = c / q;
    return 2;
  }
  if (disc < 0.0)
  {
    roots[0] = -b / (2.0 * a);
    roots[1] = std::sqrt(-disc) / (2.0 * a);
    return 0;
  }
  roots[0] = -b / (2.0 * a);
  roots[1] = roots[0];
  return 1;
}

QvGeEllipArc3d::QvGeEllipArc3d(const QvGeCircArc3d& arc)
{
  assignFromCircArc(arc);
}

QvGeEllipArc3d::QvGeEllipArc3d(const QvGePoint3d& centre, const QvGeVector3d& majorDirection,
                               const QvGeVector3d& minorDirection, double majorRadius, double minorRadius)
{
  assignAxesKeepAngles(centre, majorDirection, minorDirection, majorRadius, minorRadius);
}

QvGeEllipArc3d::QvGeEllipArc3d(const QvGePoint3d& centre, const QvGeVector3d& majorDirection,
                               const QvGeVector3d& minorDirection, double majorRadius, double minorRadius,
                               double startAngle, double endAngle)
{
  assignAxesKeepAngles(centre, majorDirection, minorDirection, majorRadius, minorRadius);
  m_startAngle = startAngle;
  m_sweep = endAngle - startAngle;
  if (std::fabs(m_sweep) < 1e-6)
    m_sweep = 0.0;
}

bool QvGeEllipArc3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeEllipArc3d || QvGeCurve3d::matchesKind(kind);
}

QvGeKind QvGeEllipArc3d::kind() const
{
  return kGeEllipArc3d;
}

QvGeEntity3d* QvGeEllipArc3d::duplicate() const
{
  return new QvGeEllipArc3d(*this);
}

QvGeEntity3d& QvGeEllipArc3d::applyMatrix(const QvGeMatrix4x4& m)
{
  m_center.applyMatrix(m);
  m_majorAxis.applyMatrix(m);
  m_minorAxis.applyMatrix(m);
  if (m_majorAxis.normSquared() >= m_minorAxis.normSquared())
    return *this;
  // The parameter t − π/2 names the point that t named before the swap.
  const QvGeVector3d oldMajor = m_majorAxis;
  m_majorAxis = m_minorAxis;
  m_minorAxis = -oldMajor;
  m_startAngle -= kGeHalfPi;
  if (m_startAngle < 0.0)
    m_startAngle += kGeTwoPi;
  return *this;
}

bool QvGeEllipArc3d::containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  if (p.coincides(startPointOfArc(), tol) || p.coincides(endPointOfArc(), tol))
    return true;
  const double t = paramAtPoint(p, geGlobalTolerance);
  if (t < m_startAngle || t > m_startAngle + m_sweep)
    return false;
  return evaluate(t).coincides(p, tol);
}

void QvGeEllipArc3d::getParamRange(QvGeParamRange& range) const
{
  range.setBounded(m_startAngle, m_startAngle + m_sweep);
}

bool QvGeEllipArc3d::setParamRange(const QvGeParamRange& range)
{
  if (!range.isBounded())
    return false;
  assignAngles(range.lower, range.upper);
  return true;
}

QvGeCurve3d& QvGeEllipArc3d::reverseParameter()
{
  m_majorAxis = -m_majorAxis;
  assignAngles(kGePi - (m_startAngle + m_sweep), kGePi - m_startAngle);
  return *this;
}

void QvGeEllipArc3d::boundingBlock(QvGeBoundBlock3d& block) const
{
  QvGeExtents3d extents;
  extendExtents(extents);
  block.assignExtents(extents.minPoint(), extents.maxPoint());
}

double QvGeEllipArc3d::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  // The frame of the axis vectors themselves gives the parameter even for
  // conjugate axes.
  QvGeMatrix4x4 frame;
  frame.assignAxes(m_center, m_majorAxis, m_minorAxis, normalVector());
  const QvGePoint3d local = multiplyMatrixPoint(frame.inverseCopy(), p);
  if (QvGeVector3d(local.x, local.y, 0.0).isZeroLength(geGlobalTolerance))
    return m_startAngle;
  const double a = raiseByTurnsTo(angleInFrame(local), m_startAngle);
  return lowerByTurnsTo(a, m_startAngle + m_sweep);
}

bool QvGeEllipArc3d::isClosedCurve(const QvGeTolerance& tol) const
{
  return std::max(majorRadius(), minorRadius()) * std::fabs(m_sweep - kGeTwoPi) <= tol.equalPoint;
}

bool QvGeEllipArc3d::containingPlane(QvGePlane& plane, const QvGeTolerance& tol) const
{
  plane.setFromOriginAndAxes(m_center, m_majorAxis, m_minorAxis);
  return true;
}

bool QvGeEllipArc3d::getLine(QvGeLine3d& line, const QvGeTolerance& tol) const
{
  return false;
}

bool QvGeEllipArc3d::getStartPoint(QvGePoint3d& p) const
{
  p = startPointOfArc();
  return true;
}

bool QvGeEllipArc3d::getEndPoint(QvGePoint3d& p) const
{
  p = endPointOfArc();
  return true;
}

QvGePoint3d QvGeEllipArc3d::evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const
{
  const double c = std::cos(t);
  const double s = std::sin(t);
  if (count >= 0)
  {
    derivatives.setLength(static_cast<unsigned>(count));
    // The derivatives by t repeat with period four.
    const QvGeVector3d cycle[4] = {c * m_majorAxis + s * m_minorAxis, -s * m_majorAxis + c * m_minorAxis,
                                   -c * m_majorAxis - s * m_minorAxis, s * m_majorAxis - c * m_minorAxis};
    for (int k = 1; k <= count; ++k)
      derivatives.setAt(static_cast<unsigned>(k - 1), cycle[k % 4]);
  }
  return m_center + c * m_majorAxis + s * m_minorAxis;
}

QvGePoint3d QvGeEllipArc3d::evaluate(double t) const
{
  return m_center + std::cos(t) * m_majorAxis + std::sin(t) * m_minorAxis;
}

void QvGeEllipArc3d::samplePointsBetween(double from, double to, double deviation, QvGePoint3dArray& points,
                                         QvGeDoubleArray* params) const
{
  const double span = to - from;
  const int count = sampleCountForArc(span, deviation, majorRadius());
  const double step = count > 0 ? span / count : span;
  points.reserve(points.length() + static_cast<unsigned>(count) + 1);
  if (params)
    params->reserve(params->length() + static_cast<unsigned>(count) + 1);
  // Cosine and sine advance by the angle-sum recurrence.
  double c = std::cos(from);
  double s = std::sin(from);
  const double cd = std::cos(step);
  const double sd = std::sin(step);
  double t = from;
  for (int i = 0; i <= count; ++i)
  {
    points.append(m_center + c * m_majorAxis + s * m_minorAxis);
    const double nextC = c * cd - s * sd;
    s = c * sd + s * cd;
    c = nextC;
    if (params)
    {
      params->append(t);
      t += step;
    }
  }
}

QvGeCurve3d* QvGeEllipArc3d::projectOntoPlane(const QvGePlanarEnt& plane, const QvGeVector3d& direction,
                                              const QvGeTolerance& tol) const
{
  QvGePoint3d hit;
  if (!plane.intersectLine(QvGeLine3d(m_center, direction), hit, geGlobalTolerance))
  {
    geErrorHook(eInvalidAxis);
    return nullptr;
  }
  const auto project = [&](const QvGePoint3d& p) { return p.projectAlong(plane, direction); };
  const QvGePoint3d start = project(startPointOfArc());
  const QvGePoint3d end = project(endPointOfArc());

  if (direction.perpendicularWithin(normalVector(), tol))
  {
    // Seen along a direction in its own plane the arc is a segment, ending at the
    // points whose tangent runs along the direction, or at the arc's own ends.
    QvGeDoubleArray params;
    addTangentParallelParams(direction, params);
    if (params.isEmpty())
      return new QvGeLineSeg3d(start, end);
    const QvGePoint3d first = project(evaluate(params[0]));
    if (params.length() == 1)
      return first.distance(end) > first.distance(start) ? new QvGeLineSeg3d(first, end)
                                                         : new QvGeLineSeg3d(start, first);
    return new QvGeLineSeg3d(first, project(evaluate(params[1])));
  }

  const QvGePoint3d centre = project(m_center);
  const QvGeVector3d toMajor = project(m_center + m_majorAxis) - centre;
  const QvGeVector3d toMinor = project(m_center + m_minorAxis) - centre;
  const bool minorLonger = toMinor.norm() >= toMajor.norm();
  const QvGeVector3d major = minorLonger ? toMinor : toMajor;
  const QvGeVector3d minor = minorLonger ? -toMajor : toMinor;
  QvGeEllipArc3d* result = new QvGeEllipArc3d(centre, major, minor, major.norm(), minor.norm());
  if (!isClosedCurve(geGlobalTolerance))
  {
    double s = result->paramAtPoint(start, geGlobalTolerance);
    double e = result->paramAtPoint(end, geGlobalTolerance);
    if (s < 0.0)
    {
      s += kGeTwoPi;
      e += kGeTwoPi;
    }
    result->assignAngles(s, e);
  }
  return result;
}

QvGeCurve3d* QvGeEllipArc3d::orthoProjectOntoPlane(const QvGePlanarEnt& plane, const QvGeTolerance& tol) const
{
  return projectOntoPlane(plane, plane.normal(), tol);
}

QvGeEllipArc3d& QvGeEllipArc3d::assignFromCircArc(const QvGeCircArc3d& arc)
{
  m_center = arc.center();
  m_majorAxis = arc.radius() * arc.refVec().unitCopy(geGlobalTolerance);
  m_minorAxis = arc.radius() * arc.normal().cross(arc.refVec()).unitCopy(geGlobalTolerance);
  m_startAngle = arc.startAngle();
  m_sweep = (arc.startAngle() + arc.sweep()) - arc.startAngle();
  return *this;
}

QvGeEllipArc3d& QvGeEllipArc3d::assignAxesKeepAngles(const QvGePoint3d& centre, const QvGeVector3d& majorDirection,
                                                     const QvGeVector3d& minorDirection, double majorRadius,
                                                     double minorRadius)
{
  const QvGeVector3d major = majorDirection.unitCopy(geGlobalTolerance) * majorRadius;
  const QvGeVector3d minor = minorDirection.unitCopy(geGlobalTolerance) * minorRadius;
  m_center = centre;
  m_majorAxis = major;
  m_minorAxis = minor;
  return *this;
}

QvGeEllipArc3d& QvGeEllipArc3d::assignAxes(const QvGePoint3d& centre, const QvGeVector3d& majorDirection,
                                           const QvGeVector3d& minorDirection, double majorRadius,
                                           double minorRadius, double startAngle, double endAngle)
{
  assignAxesKeepAngles(centre, majorDirection, minorDirection, majorRadius, minorRadius);
  return assignAngles(startAngle, endAngle);
}

QvGeEllipArc3d& QvGeEllipArc3d::assignAxisVectors(const QvGePoint3d& centre, const QvGeVector3d& majorAxis,
                                                  const QvGeVector3d& minorAxis, double startAngle, double endAngle)
{
  m_center = centre;
  m_majorAxis = majorAxis;
  m_minorAxis = minorAxis;
  m_startAngle = startAngle;
  m_sweep = endAngle - startAngle;
  return *this;
}

QvGeEllipArc3d& QvGeEllipArc3d::assignAngles(double startAngle, double endAngle)
{
  m_startAngle = startAngle;
  m_sweep = raiseByTurnsTo(endAngle, startAngle) - startAngle;
  return *this;
}

QvGeEllipArc3d& QvGeEllipArc3d::makePrincipalAxes(const QvGeTolerance& tol, QvGeStatus& status)
{
  const double epsilon = tol.equalPoint;
  const QvGePoint3d startPoint = startPointOfArc();
  const QvGePoint3d endPoint = endPointOfArc();
  const QvGeVector3d a = m_majorAxis;
  const QvGeVector3d b = m_minorAxis;
  status = kGeStatusDegenerateAxes;
  if (axesDegenerate(a, b, epsilon))
    return *this;
  const double d = a.dot(b);
  status = kGeStatusOk;
  if (std::fabs(d) <= epsilon)
    return *this;

  QvGeVector3d major;
  QvGeVector3d minor;
  const double diff = a.normSquared() - b.normSquared();
  if (std::fabs(diff) > epsilon)
  {
    // The radius vectors at the two stationary angles of |cos t·A + sin t·B|²,
    // among the four sign choices of cos 2t = ±c2.
    const double ratio = 2.0 * d / diff;
    const double c2 = 1.0 / std::sqrt(ratio * ratio + 1.0);
    const double cosPhi = clampedSqrt((c2 + 1.0) / 2.0);
    const double sinPhi = clampedSqrt(1.0 - cosPhi * cosPhi);
    const double sinPhi2 = clampedSqrt((1.0 - c2) / 2.0);
    const double cosPhi2 = clampedSqrt(1.0 - sinPhi2 * sinPhi2);
    major = sinPhi * a + cosPhi * b;
    minor = major;
    const QvGeVector3d candidates[3] = {-sinPhi * a + cosPhi * b, cosPhi2 * a + sinPhi2 * b,
                                        -cosPhi2 * a + sinPhi2 * b};
    for (const QvGeVector3d& candidate : candidates)
    {
      if (candidate.normSquared() > major.normSquared())
        major = candidate;
      if (candidate.normSquared() < minor.normSquared())
        minor = candidate;
    }
  }
  else
  {
    major = std::sqrt(0.5) * (a + b);
    minor = std::sqrt(0.5) * (a - b);
  }
  if (minor.norm() > major.norm())
    std::swap(major, minor);

  const QvGeVector3d oldNormal = a.cross(b);
  QvGeVector3d newNormal = major.cross(minor);
  const double e2 = epsilon * epsilon;
  if (oldNormal.normSquared() > e2 && newNormal.normSquared() > e2 &&
      oldNormal.codirectionalWithin(-newNormal, QvGeTolerance(epsilon, epsilon)))
  {
    minor = -minor;
    newNormal = -newNormal;
  }
  status = kGeStatusDegenerateAxes;
  if (axesDegenerate(major, minor, epsilon))
    return *this;
  const bool closed = isClosedCurve(geGlobalTolerance);
  QvGeUnitStatus unitStatus;
  newNormal.makeUnitStatus(geGlobalTolerance, unitStatus);
  if (unitStatus != kGeUnitOk)
    return *this;

  m_majorAxis = major;
  m_minorAxis = minor;
  QvGeMatrix4x4 frame;
  frame.assignAxes(m_center, major, minor, newNormal);
  const QvGeMatrix4x4 toFrame = frame.inverseCopy();
  double s = angleInFrame(multiplyMatrixPoint(toFrame, startPoint));
  double e = angleInFrame(multiplyMatrixPoint(toFrame, endPoint));
  if (s >= kGeTwoPi)
    s -= kGeTwoPi;
  if (s < 0.0)
  {
    s += kGeTwoPi;
    e += kGeTwoPi;
  }
  m_startAngle = s;
  m_sweep = closed ? kGeTwoPi : (e >= s ? e : e + kGeTwoPi) - s;
  status = kGeStatusOk;
  return *this;
}

QvGeEllipArc3d& QvGeEllipArc3d::makePrincipalAxesChecked(const QvGeTolerance& tol)
{
  QvGeStatus status;
  makePrincipalAxes(tol, status);
  if (status != kGeStatusOk)
    geErrorHook(eDegenerateGeometry);
  return *this;
}

QvGeVector3d QvGeEllipArc3d::majorAxisDirection() const
{
  const double length = majorRadius();
  return length > 0.0 ? m_majorAxis / length : QvGeVector3d::xAxisVector;
}

QvGeVector3d QvGeEllipArc3d::minorAxisDirection() const
{
  const double length = minorRadius();
  return length > 0.0 ? m_minorAxis / length : QvGeVector3d::yAxisVector;
}

QvGeVector3d QvGeEllipArc3d::normalVector() const
{
  const QvGeVector3d majorDirection = majorAxisDirection();
  const QvGeVector3d n = majorDirection.cross(minorAxisDirection());
  if (n.isZeroLength(geZeroTolerance))
    return majorDirection.orthogonalVector();
  return n;
}

bool QvGeEllipArc3d::isCircle(const QvGeTolerance& tol) const
{
  return std::fabs(m_majorAxis.dot(m_minorAxis)) <= tol.equalVector &&
         std::fabs(majorRadius() - minorRadius()) <= tol.equalPoint;
}

QvGePoint3d QvGeEllipArc3d::startPointOfArc() const
{
  return evaluate(m_startAngle);
}

QvGePoint3d QvGeEllipArc3d::endPointOfArc() const
{
  return evaluate(m_startAngle + m_sweep);
}

QvGeVector3d QvGeEllipArc3d::tangentDirectionAt(double t) const
{
  return (std::cos(t) * m_minorAxis - std::sin(t) * m_majorAxis).unitCopy(geGlobalTolerance);
}

void QvGeEllipArc3d::fillPlane(QvGePlane& plane) const
{
  plane.setFromOriginAndAxes(m_center, majorAxisDirection(), minorAxisDirection());
}

namespace
{
// The parameters within the arc where its tangent runs along w, at most two, written to
// params; their count, or -1 when w has no usable component in the plane.
int tangentParallelParams(const QvGeEllipArc3d& arc, const QvGeVector3d& w, double params[2])
{
  const double s0 = reduceAngle(arc.startAngle());
  // w = −v × major + u × minor: its coordinates in the frame (minor, −major, −normal).
  QvGeMatrix4x4 frame;
  frame.assignAxes(QvGePoint3d::originPoint, arc.minorAxis(), -arc.majorAxis(), -arc.normalVector());
  QvGeMatrix4x4 toFrame;
  if (!frame.invertAffine(toFrame))
    return -1;
  const QvGeVector3d local = multiplyMatrixVector(toFrame, w) * std::max(arc.majorRadius(), arc.minorRadius());
  const QvGeVector3d inPlane(local.x, local.y, 0.0);
  if (inPlane.isZeroLength(geGlobalTolerance))
    return -1;
  // The tangent −sin t × major + cos t × minor runs along w at t0 and against it
  // half a turn later.
  const double t0 = QvGeVector3d::xAxisVector.angleAround(inPlane, QvGeVector3d::zAxisVector);
  const double t1 = reduceAngle(t0 + kGePi);
  int count = 0;
  for (const double t : {t0, t1})
    if (reduceAngle(t - s0) <= arc.sweep())
      params[count++] = t;
  return count;
}
}

QvGeExtents3d& QvGeEllipArc3d::extendExtents(QvGeExtents3d& extents) const
{
  double params[8];
  int count = 0;
  const bool majorZero = m_majorAxis.isZeroLength(geGlobalTolerance);
  const bool minorZero = m_minorAxis.isZeroLength(geGlobalTolerance);
  if (majorZero && minorZero)
    return extents.addPoint(m_center);
  // A collapsed axis leaves a segment, taken whole whatever the arc's range.
  if (majorZero)
  {
    params[count++] = kGeHalfPi;
    params[count++] = -kGeHalfPi;
  }
  else if (minorZero)
  {
    params[count++] = 0.0;
    params[count++] = kGePi;
  }
  else
  {
    if (m_majorAxis.parallelWithin(m_minorAxis, geGlobalTolerance))
    {
      const double t = std::atan2(minorRadius(), majorRadius());
      params[count++] = t;
      params[count++] = t + kGePi;
    }
    else
    {
      for (const QvGePlane* plane : {&QvGePlane::yzPlane, &QvGePlane::zxPlane, &QvGePlane::xyPlane})
        count += std::max(0, tangentParallelParams(*this, plane->normal().cross(normalVector()), params + count));
    }
    if (std::fabs(m_sweep) < kGeTwoPi)
    {
      params[count++] = m_startAngle;
      params[count++] = m_startAngle + m_sweep;
    }
  }
  const double* const last = std::unique(params, params + count);
  for (const double* t = params; t != last; ++t)
    extents.addPoint(evaluate(*t));
  return extents;
}

int QvGeEllipArc3d::addTangentParallelParams(const QvGeVector3d& w, QvGeDoubleArray& params) const
{
  double found[2];
  const int count = tangentParallelParams(*this, w, found);
  if (count < 0)
    return eDegenerateGeometry;
  for (int i = 0; i < count; ++i)
    params.append(found[i]);
  return 0;
}

int QvGeEllipArc3d::addExtremeParams(const QvGePlanarEnt& plane, QvGeDoubleArray& params) const
{
  return addTangentParallelParams(plane.normal().cross(normalVector()), params);
}

bool QvGeEllipArc3d::intersectWithLine(const QvGeLinearEnt3d& line, int& count, QvGePoint3d& point1,
                                       QvGePoint3d& point2, const QvGeTolerance& tol) const
{
  count = 0;
  if (std::fabs(m_sweep) <= 1e-10 || m_majorAxis.isZeroLength(tol) || m_minorAxis.isZeroLength(tol))
    return false;

  // In the frame of the axis directions the ellipse is x²/a² + y²/b² = 1, also for
  // conjugate axes, since the frame is affine.
  QvGePlane plane;
  fillPlane(plane);
  const QvGeMatrix4x4 toPlane = QvGeMatrix4x4::inverseFrameOfPlanarEnt(plane);
  QvGeEllipArc3d arc(*this);
  arc.applyMatrix(toPlane);
  QvGeLine3d localLine(line.basePoint(), line.direction());
  localLine.applyMatrix(toPlane);
  const double a = majorRadius();
  const double b = minorRadius();
  const double epsilon = tol.equalPoint;
  const QvGePoint3d p(localLine.basePoint().x, localLine.basePoint().y, 0.0);
  const QvGePoint3d q(p.x + localLine.direction().x, p.y + localLine.direction().y, 0.0);

  QvGePoint3d candidates[2];
  int found = 0;
  const auto consider = [&](const QvGePoint3d& candidate) {
    if (localLine.containsPoint(candidate, tol))
      candidates[found++] = candidate;
  };
  if (p.coincides(q, tol))
  {
    if (arc.containsPoint(p, tol))
      consider(p);
  }
  else
  {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    if (std::fabs(dx) > epsilon && std::fabs(dy) > epsilon)
    {
      const double m = dy / dx;
      const double k = p.y - m * p.x;
      double roots[2];
      const int kind = solveQuadratic(b * b / (a * a) + m * m, 2.0 * m * k, k * k - b * b, roots);
      const int real = kind == 2 ? 2 : kind == 1 || kind == -1 ? 1 : 0;
      for (int i = 0; i < real; ++i)
        consider(QvGePoint3d(roots[i], m * roots[i] + k, 0.0));
    }
    else if (std::fabs(dx) > epsilon)
    {
      const double y0 = p.y;
      if (std::fabs(y0) <= b + epsilon)
      {
        // A line within the tolerance outside the ellipse touches it at its vertex.
        const double x = std::fabs(a * clampedSqrt(1.0 - y0 * y0 / (b * b)));
        consider(QvGePoint3d(x, y0, 0.0));
        if (std::fabs(x) > epsilon)
          consider(QvGePoint3d(-x, y0, 0.0));
      }
    }
    else
    {
      const double x0 = p.x;
      if (std::fabs(x0) <= a + epsilon)
      {
        const double y = b * clampedSqrt(a * a - x0 * x0) / a;
        consider(QvGePoint3d(x0, y, 0.0));
        if (std::fabs(y) > epsilon)
          consider(QvGePoint3d(x0, -y, 0.0));
      }
    }
  }

  const QvGeMatrix4x4 toWorld = QvGeMatrix4x4::frameOfPlanarEnt(plane);
  QvGePoint3d* outputs[2] = {&point1, &point2};
  for (int i = 0; i < found; ++i)
    if (arc.containsPoint(candidates[i], tol))
      *outputs[count++] = multiplyMatrixPoint(toWorld, candidates[i]);
  return count > 0;
}
