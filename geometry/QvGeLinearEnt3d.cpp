#include "geometry/QvGeLinearEnt3d.h"

#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeLine2d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvResult.h"

#include <algorithm>

bool QvGeLinearEnt3d::matchesKind(QvGeKind kind) const
{
  return kind == kGeLinearEnt3d || QvGeCurve3d::matchesKind(kind);
}

QvGeKind QvGeLinearEnt3d::kind() const
{
  return kGeLinearEnt3d;
}

QvGeEntity3d& QvGeLinearEnt3d::applyMatrix(const QvGeMatrix4x4& m)
{
  m_point.applyMatrix(m);
  m_direction.applyMatrix(m);
  return *this;
}

bool QvGeLinearEnt3d::containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  if (m_direction.isZeroLength(tol))
    return p.coincides(m_point, tol);
  if (p.coincides(m_point, tol))
    return true;
  const QvGeVector3d c = (p - m_point).cross(m_direction);
  return c.normSquared() <= tol.equalPoint * tol.equalPoint * m_direction.normSquared();
}

QvGePoint3d QvGeLinearEnt3d::nearestPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  if (m_direction.isZeroLength(tol))
    return m_point;
  QvGeParamRange range;
  getParamRange(range);
  const double t = (p - m_point).dot(m_direction) / m_direction.dot(m_direction);
  if (range.isOutside(t))
    return evaluate(range.boundedAbove && t > range.upper ? range.upper : range.lower);
  return m_point + t * m_direction;
}

void QvGeLinearEnt3d::boundingBlock(QvGeBoundBlock3d& block) const
{
  const QvGePoint3d end = m_point + m_direction;
  block.assignExtents(QvGePoint3d(std::min(m_point.x, end.x), std::min(m_point.y, end.y), std::min(m_point.z, end.z)),
                      QvGePoint3d(std::max(m_point.x, end.x), std::max(m_point.y, end.y), std::max(m_point.z, end.z)));
}

double QvGeLinearEnt3d::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  return (p - m_point).dot(m_direction) / m_direction.dot(m_direction);
}

bool QvGeLinearEnt3d::containingPlane(QvGePlane& plane, const QvGeTolerance& tol) const
{
  const QvGeVector3d normal = m_direction.orthogonalVector().unitCopy(geGlobalTolerance);
  const QvGeVector3d u = normal.orthogonalVector();
  plane.setFromOriginAndAxes(m_point, u, normal.cross(u));
  return true;
}

bool QvGeLinearEnt3d::getLine(QvGeLine3d& line, const QvGeTolerance& tol) const
{
  line.assignPointDirection(m_point, m_direction);
  return true;
}

QvGePoint3d QvGeLinearEnt3d::evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const
{
  if (count > 0)
  {
    derivatives.setLength(0);
    derivatives.setLengthFill(static_cast<unsigned>(count), QvGeVector3d::zeroVector);
    derivatives.setAt(0, m_direction);
  }
  return evaluate(t);
}

QvGePoint3d QvGeLinearEnt3d::evaluate(double t) const
{
  return m_point + t * m_direction;
}

void QvGeLinearEnt3d::samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                                          QvGeDoubleArray* params) const
{
  geErrorHook(eNotApplicable);
}

void QvGeLinearEnt3d::appendEnds(double from, double to, QvGePoint3dArray& points, QvGeDoubleArray* params) const
{
  points.append(evaluate(from));
  points.append(evaluate(to));
  if (params)
  {
    params->append(from);
    params->append(to);
  }
}

QvGeVector3d QvGeLinearEnt3d::unitDirection() const
{
  QvGeVector3d unit(m_direction);
  QvGeUnitStatus status;
  return unit.makeUnitStatus(geGlobalTolerance, status);
}

QvGeLinearEnt3d& QvGeLinearEnt3d::assignPointDirection(const QvGePoint3d& point, const QvGeVector3d& direction)
{
  if (direction.norm() <= 1e-10)
    geErrorHook(eDegenerateGeometry);
  m_point = point;
  m_direction = direction;
  return *this;
}

void QvGeLinearEnt3d::getUnitLine(QvGeLine3d& line) const
{
  line.assignPointDirection(m_point, unitDirection());
}

bool QvGeLinearEnt3d::isParallelToLine(const QvGeLinearEnt3d& other, const QvGeTolerance& tol) const
{
  const QvGeVector3d u1 = m_direction.unitCopy(tol);
  const QvGeVector3d u2 = other.m_direction.unitCopy(tol);
  return (u1 - u2).norm() <= tol.equalVector || (u1 + u2).norm() <= tol.equalVector;
}

bool QvGeLinearEnt3d::intersectLines(const QvGeLinearEnt3d& other, QvGePoint3d& point,
                                     const QvGeTolerance& tol) const
{
  if (containsPoint(other.m_point, tol))
  {
    point = other.m_point;
    return true;
  }
  if (isParallelToLine(other, tol))
    return false;
  const QvGePlane plane(m_point, m_direction, other.m_direction);
  if (!plane.containsPoint(other.m_point, tol))
    return false;
  const QvGeMatrix4x4 toPlane = QvGeMatrix4x4::inverseFrameOfPlanarEnt(plane);
  const auto lineInPlane = [&toPlane](const QvGePoint3d& base, const QvGeVector3d& direction) {
    const QvGePoint3d p = multiplyMatrixPoint(toPlane, base);
    const QvGeVector3d d = multiplyMatrixVector(toPlane, direction);
    return QvGeLine2d(QvGePoint2d(p.x, p.y), QvGePoint2d(p.x + d.x, p.y + d.y));
  };
  QvGePoint2d meeting;
  if (!lineInPlane(m_point, m_direction).intersect(lineInPlane(other.m_point, other.m_direction), meeting, tol))
    return false;
  point = multiplyMatrixPoint(QvGeMatrix4x4::frameOfPlanarEnt(plane), QvGePoint3d(meeting.x, meeting.y, 0.0));
  return true;
}
