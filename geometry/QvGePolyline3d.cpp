#include "geometry/QvGePolyline3d.h"

#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvError.h"
#include "runtime/QvResult.h"

#include <cmath>

QvGePolyline3d::QvGePolyline3d()
{
  updateParamRange();
}

QvGePolyline3d::QvGePolyline3d(const QvGePoint3dArray& points)
    : m_points(points)
{
  computeSegmentLengths();
  updateParamRange();
}

QvGePolyline3d::QvGePolyline3d(int count, const QvGePoint3d* points)
{
  if (count < 0 || (count > 0 && !points))
  {
    geErrorHook(eInvalidInput);
    count = 0;
  }
  m_points.reserve(static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i)
    m_points.append(points[i]);
  computeSegmentLengths();
  updateParamRange();
}

QvGePolyline3d::QvGePolyline3d(const QvGeCurve3d& curve, double chordTolerance)
{
  QvGeParamRange range;
  curve.getParamRange(range);
  if (!range.isBounded())
  {
    geErrorHook(eInvalidInput);
    return;
  }
  curve.samplePointsBetween(range.lower, range.upper, chordTolerance, m_points, nullptr);
  computeSegmentLengths();
  updateParamRange();
}

bool QvGePolyline3d::matchesKind(QvGeKind kind) const
{
  return kind == kGePolyline3d || QvGeCurve3d::matchesKind(kind);
}

QvGeKind QvGePolyline3d::kind() const
{
  return kGePolyline3d;
}

void QvGePolyline3d::computeSegmentLengths()
{
  m_lengths.clear();
  const unsigned count = m_points.length();
  if (count < 2)
    return;
  m_lengths.reserve(count - 1);
  for (unsigned i = 0; i + 1 < count; ++i)
    m_lengths.append(m_points[i].distance(m_points[i + 1]));
}

double QvGePolyline3d::updateParamRange()
{
  double total = 0.0;
  for (const double length : m_lengths)
    total += length;
  m_range.setBounded(0.0, total);
  return total;
}

const QvGePoint3d& QvGePolyline3d::vertexAt(unsigned index) const
{
  return m_points[index];
}

QvGePoint3d QvGePolyline3d::pointAtLength(double t, int* segment) const
{
  if (t < 0.0)
  {
    geErrorHook(eInvalidInput);
    return QvGePoint3d::originPoint;
  }
  const unsigned segments = m_lengths.length();
  double start = 0.0;
  for (unsigned i = 0; i < segments; ++i)
  {
    const double length = m_lengths[i];
    if (t <= start + length)
    {
      if (segment)
        *segment = static_cast<int>(i);
      if (scalarIsZero(length, 1e-10))
        return m_points[i];
      return m_points[i] + (m_points[i + 1] - m_points[i]) * ((t - start) / length);
    }
    start += length;
  }
  if (t <= m_range.upper + geGlobalTolerance.equalPoint)
  {
    if (segment)
      *segment = static_cast<int>(segments) - 1;
    return vertexAt(m_points.length() - 1);
  }
  geErrorHook(eInvalidInput);
  return QvGePoint3d::originPoint;
}

void QvGePolyline3d::getParamRange(QvGeParamRange& range) const
{
  range = m_range;
}

void QvGePolyline3d::boundingBlock(QvGeBoundBlock3d& block) const
{
  const QvGePoint3d& first = vertexAt(0);
  block.assignExtents(first, first);
  for (const QvGePoint3d& p : m_points)
    block.extendByPoint(p);
}

double QvGePolyline3d::paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol) const
{
  if (m_points.length() < 2)
    throw QvError_InvalidIndex();
  double bestDistance = 0.0;
  double bestParam = 0.0;
  double start = 0.0;
  for (unsigned i = 0; i < m_lengths.length(); ++i)
  {
    const QvGePoint3d nearest = QvGeLineSeg3d(m_points[i], m_points[i + 1]).nearestPoint(p, tol);
    const double distance = (nearest - p).normSquared();
    if (i == 0 || distance < bestDistance)
    {
      bestDistance = distance;
      bestParam = start + m_points[i].distance(nearest);
    }
    start += m_lengths[i];
  }
  return bestParam;
}

bool QvGePolyline3d::containingPlane(QvGePlane& plane, const QvGeTolerance& tol) const
{
  const unsigned count = m_points.length();
  // The running sum of the corner cross products, kept where it is longest.
  QvGeVector3d sum;
  QvGeVector3d normal;
  for (unsigned i = 1; i + 1 < count; ++i)
  {
    sum += (m_points[i] - m_points[i - 1]).cross(m_points[i + 1] - m_points[i]);
    if (sum.normSquared() > normal.normSquared())
      normal = sum;
  }
  QvGeUnitStatus status;
  normal.makeUnitStatus(tol, status);
  const QvGePoint3d& first = vertexAt(0);
  if (status != kGeUnitOk)
  {
    // Collinear or coincident vertices: any plane through their line will do.
    for (const QvGePoint3d& p : m_points)
      if (!p.coincides(first, tol))
      {
        plane.setFromOriginNormal(first, (p - first).orthogonalVector());
        return true;
      }
    plane.setFromOriginNormal(first, QvGeVector3d::zAxisVector);
    return true;
  }
  plane.setFromOriginNormal(first, normal);
  for (unsigned i = 1; i < count; ++i)
    if (!plane.containsPoint(m_points[i], tol))
      return false;
  return true;
}

bool QvGePolyline3d::getLine(QvGeLine3d& line, const QvGeTolerance& tol) const
{
  const QvGePoint3d& first = vertexAt(0);
  const QvGePoint3d& last = vertexAt(m_points.length() - 1);
  QvGeLine3d candidate;
  candidate.assignPointDirection(first, last - first);
  for (unsigned i = 1; i + 1 < m_points.length(); ++i)
    if (!candidate.containsPoint(m_points[i], tol))
      return false;
  line = candidate;
  return true;
}

double QvGePolyline3d::lengthBetween(double from, double to, const QvGeTolerance& tol) const
{
  if (to + tol.equalPoint < from)
    geErrorHook(eInvalidInput);
  return to - from;
}

double QvGePolyline3d::paramAtDistance(double datum, double length, bool forward, const QvGeTolerance& tol) const
{
  return forward ? datum + length : datum - length;
}

bool QvGePolyline3d::areaBetween(double from, double to, double& area, const QvGeTolerance& tol) const
{
  QvGePlane plane;
  if (!containingPlane(plane, tol))
    return false;
  QvGePoint3dArray outline;
  if (from == to || (from == 0.0 && to == m_range.upper))
  {
    outline = m_points;
  }
  else
  {
    int first = 0;
    int last = 0;
    const QvGePoint3d a = pointAtLength(from, &first);
    const QvGePoint3d b = pointAtLength(to, &last);
    outline.append(a);
    for (int i = first + 1; i <= last; ++i)
      outline.append(vertexAt(static_cast<unsigned>(i)));
    outline.append(b);
  }
  // A fan from the first point.
  QvGeVector3d doubled;
  for (unsigned i = 1; i + 1 < outline.length(); ++i)
    doubled += (outline[i] - outline[0]).cross(outline[i + 1] - outline[0]);
  area = 0.5 * doubled.norm();
  return true;
}

bool QvGePolyline3d::getStartPoint(QvGePoint3d& p) const
{
  if (m_points.isEmpty())
    return false;
  p = m_points.first();
  return true;
}

bool QvGePolyline3d::getEndPoint(QvGePoint3d& p) const
{
  if (m_points.isEmpty())
    return false;
  p = m_points.last();
  return true;
}

QvGePoint3d QvGePolyline3d::evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const
{
  if (t < 0.0)
  {
    geErrorHook(eInvalidInput);
    return QvGePoint3d::originPoint;
  }
  if (count >= 0)
  {
    derivatives.clear();
    derivatives.setLengthFill(static_cast<unsigned>(count), QvGeVector3d::zeroVector);
  }
  const unsigned segments = m_lengths.length();
  double start = 0.0;
  for (unsigned i = 0; i < segments; ++i)
  {
    const double length = m_lengths[i];
    const bool lastReached = i + 1 == segments && scalarIsZero(start + length - t, 1e-10);
    if (start + length > t || lastReached)
    {
      // A zero-length segment has no direction: its point is its vertex.
      if (!(length > 0.0))
        return m_points[i];
      const QvGeVector3d edge = m_points[i + 1] - m_points[i];
      if (count >= 1)
        derivatives.setAt(0, edge / length);
      return m_points[i] + edge * ((t - start) / length);
    }
    start += length;
  }
  geErrorHook(eInvalidInput);
  return QvGePoint3d::originPoint;
}

QvGePoint3d QvGePolyline3d::evaluate(double t) const
{
  return pointAtLength(t, nullptr);
}

void QvGePolyline3d::appendSample(const QvGePoint3d& p, double t, QvGePoint3dArray& points,
                                  QvGeDoubleArray* params) const
{
  points.append(p);
  if (params)
    params->append(t);
}

void QvGePolyline3d::samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                                         QvGeDoubleArray* params) const
{
  double start = 0.0;
  for (unsigned i = 0; i < m_lengths.length(); ++i)
  {
    const double end = start + m_lengths[i];
    if (start <= from && from <= end)
      appendSample(evaluate(from), from, points, params);
    else if (from <= start && start <= to)
      appendSample(m_points[i], start, points, params);
    if (start < to && to < end)
      appendSample(evaluate(to), to, points, params);
    start = end;
  }
  if (start <= to)
    appendSample(vertexAt(m_points.length() - 1), start, points, params);
}
