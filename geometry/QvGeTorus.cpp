#include "geometry/QvGeTorus.h"

#include <cmath>

namespace {

// The angle brought into [lower, lower + 2π).
double angleFrom(double angle, double lower)
{
  const double turns = std::floor((angle - lower) / kGeTwoPi);
  return angle - turns * kGeTwoPi;
}

} // namespace

QvGeTorus::QvGeTorus(const QvGePoint3d& centre, const QvGeVector3d& axis, const QvGeVector3d& reference,
                     double majorRadius, double minorRadius, double uStart, double uEnd, double vStart, double vEnd)
    : m_minorRadius(minorRadius)
    , m_uLower(uStart)
    , m_uUpper(uEnd)
{
  const QvGeVector3d unitAxis = axis.unitCopy(geGlobalTolerance);
  m_majorCircle.assignArc(centre, unitAxis, reference - reference.dot(unitAxis) * unitAxis, majorRadius, vStart, vEnd);
}

bool QvGeTorus::matchesKind(QvGeKind kind) const
{
  return kind == kGeTorus || QvGeSurface::matchesKind(kind);
}

QvGeKind QvGeTorus::kind() const
{
  return kGeTorus;
}

QvGeEntity3d* QvGeTorus::duplicate() const
{
  QvGeTorus* copy = new QvGeTorus(*this);
  copy->m_flippedNormal = false;
  return copy;
}

QvGePoint2d QvGeTorus::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  const QvGeVector3d& axis = m_majorCircle.normal();
  const QvGeVector3d& reference = m_majorCircle.refVec();
  const QvGeVector3d offset = p - m_majorCircle.center();
  // A negative major radius puts the circle's point at v opposite the direction v.
  double v = std::atan2(offset.dot(axis.cross(reference)), offset.dot(reference));
  if (majorRadius() < 0.0)
    v += kGePi;
  v = angleFrom(v, m_majorCircle.startAngle());
  const QvGePoint3d tubeCentre = m_majorCircle.evaluate(v);
  const QvGeVector3d d = tubeDirection(tubeCentre);
  const QvGeVector3d fromTube = p - tubeCentre;
  const double u = std::atan2(fromTube.dot(axis), fromTube.dot(d));
  return QvGePoint2d(angleFrom(u, m_uLower), v);
}

void QvGeTorus::getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const
{
  uRange.setBounded(m_uLower, m_uUpper);
  vRange.setBounded(m_majorCircle.startAngle(), m_majorCircle.startAngle() + m_majorCircle.sweep());
}

bool QvGeTorus::wrapsAlongU(const QvGeTolerance& tol) const
{
  return m_uUpper - m_uLower > kGeTwoPi - tol.equalVector;
}

bool QvGeTorus::wrapsAlongV(const QvGeTolerance& tol) const
{
  return m_majorCircle.sweep() > kGeTwoPi - tol.equalVector;
}

QvGePoint3d QvGeTorus::evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                          QvGeVector3d& normal) const
{
  const QvGePoint3d p = evaluate(uv);
  const QvGePoint3d tubeCentre = m_majorCircle.evaluate(uv.y);
  normal = isOuterNormal() ? p - tubeCentre : tubeCentre - p;
  QvGeUnitStatus status;
  normal.makeUnitStatus(geZeroTolerance, status);
  derivatives.clear();
  return p;
}

QvGePoint3d QvGeTorus::evaluate(const QvGePoint2d& uv) const
{
  const QvGePoint3d tubeCentre = m_majorCircle.evaluate(uv.y);
  return tubeCentre + std::fabs(m_minorRadius) *
                          (std::cos(uv.x) * tubeDirection(tubeCentre) + std::sin(uv.x) * m_majorCircle.normal());
}

void QvGeTorus::getUAngles(double& lower, double& upper) const
{
  lower = m_uLower;
  upper = m_uUpper;
}

void QvGeTorus::setUAngles(double lower, double upper)
{
  m_uLower = lower;
  m_uUpper = upper;
}

void QvGeTorus::getVAngles(double& start, double& end) const
{
  start = m_majorCircle.startAngle();
  end = start + m_majorCircle.sweep();
}

void QvGeTorus::setVAngles(double start, double end)
{
  m_majorCircle.assignAngles(start, end);
}

bool QvGeTorus::isOuterNormal() const
{
  return (hasFlippedNormal() ? -m_minorRadius : m_minorRadius) >= 0.0;
}

bool QvGeTorus::isOuterSpindle() const
{
  return 0.0 < majorRadius() && majorRadius() < std::fabs(m_minorRadius);
}

bool QvGeTorus::isInnerSpindle() const
{
  return majorRadius() < 0.0 && std::fabs(majorRadius()) < std::fabs(m_minorRadius) + 1e-10;
}

bool QvGeTorus::isRingShaped() const
{
  return std::fabs(majorRadius()) > std::fabs(m_minorRadius) + 1e-10;
}

bool QvGeTorus::isTubeTouchingAxis() const
{
  return std::fabs(std::fabs(majorRadius()) - std::fabs(m_minorRadius)) <= 1e-10;
}

QvGeVector3d QvGeTorus::tubeDirection(const QvGePoint3d& tubeCentre) const
{
  QvGeVector3d d = tubeCentre - m_majorCircle.center();
  QvGeUnitStatus status;
  d.makeUnitStatus(geZeroTolerance, status);
  return isInnerSpindle() ? -d : d;
}
