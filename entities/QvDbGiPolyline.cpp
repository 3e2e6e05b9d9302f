#include "entities/QvDbGiPolyline.h"

#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"

#include <cmath>

namespace {

constexpr double kBulgeTolerance = 1e-10;

}

QvDbGiPolyline::QvDbGiPolyline(const QvDbPolyline* polyline)
    : m_polyline(const_cast<QvDbPolyline*>(polyline))
{
  if (!polyline)
    throw QvError(eInvalidInput);
}

bool QvDbGiPolyline::anyWidths() const
{
  const std::uint32_t count = vertexCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    double start = 0.0;
    double end = 0.0;
    m_polyline->getWidthsAt(i, start, end);
    if (start != 0.0 || end != 0.0)
      return true;
  }
  return false;
}

QvGiSegmentKind QvDbGiPolyline::segmentKindAt(std::uint32_t index) const
{
  const std::uint32_t count = vertexCount();
  if (index >= count)
    return kGiSegmentEmpty;
  if (index + 1 == count && (!closedCurve() || count == 1))
    return kGiSegmentPoint;
  const std::uint32_t end = segmentEnd(index);
  if (vertex2dAt(index).coincides(vertex2dAt(end), geGlobalTolerance))
    return kGiSegmentCoincident;
  return std::abs(bulgeValueAt(index)) > kBulgeTolerance ? kGiSegmentArc : kGiSegmentLine;
}

std::uint32_t QvDbGiPolyline::segmentEnd(std::uint32_t index) const
{
  const std::uint32_t count = vertexCount();
  if (index >= count || (index + 1 == count && !closedCurve()))
    throw QvError_InvalidIndex();
  return index + 1 == count ? 0 : index + 1;
}

QvGePoint3d QvDbGiPolyline::toWorld(const QvGePoint2d& point) const
{
  const QvGePoint3d inPlane(point.x, point.y, elevationValue());
  const QvGeVector3d normal = planeNormal();
  if (normal.isEqualWithin(QvGeVector3d::zAxisVector))
    return inPlane;
  return multiplyMatrixPoint(QvGeMatrix4x4::frameOfNormal(normal), inPlane);
}

void QvDbGiPolyline::lineSegment3dAt(std::uint32_t index, QvGeLineSeg3d& segment) const
{
  const std::uint32_t end = segmentEnd(index);
  segment.assignEndPoints(toWorld(vertex2dAt(index)), toWorld(vertex2dAt(end)));
}

void QvDbGiPolyline::lineSegment2dAt(std::uint32_t index, QvGeLineSeg2d& segment) const
{
  const std::uint32_t end = segmentEnd(index);
  segment.assign(vertex2dAt(index), vertex2dAt(end));
}

void QvDbGiPolyline::arcSegment2dAt(std::uint32_t index, QvGeCircArc2d& arc) const
{
  const std::uint32_t end = segmentEnd(index);
  arc.assignByBulge(vertex2dAt(index), vertex2dAt(end), bulgeValueAt(index), false);
}

void QvDbGiPolyline::arcSegment3dAt(std::uint32_t index, QvGeCircArc3d& arc) const
{
  QvGeCircArc2d planar;
  arcSegment2dAt(index, planar);
  // A clockwise arc runs counter-clockwise about the reversed normal.
  const QvGeVector3d normal = planeNormal().unitCopy();
  const QvGePoint3d centre = toWorld(planar.center());
  const QvGeVector3d reference = toWorld(vertex2dAt(index)) - centre;
  const double sweep = planar.sweep();
  arc.assignArc(centre, sweep < 0.0 ? -normal : normal, reference, planar.radius(), 0.0, std::abs(sweep));
}

QvGePoint2d QvDbGiPolyline::vertex2dAt(std::uint32_t index) const
{
  if (index >= vertexCount())
    throw QvError_InvalidIndex();
  return m_polyline->pointAt2d(index);
}

double QvDbGiPolyline::bulgeValueAt(std::uint32_t index) const
{
  if (index >= vertexCount())
    throw QvError_InvalidIndex();
  return m_polyline->bulgeAt(index);
}

void QvDbGiPolyline::vertexWidthsAt(std::uint32_t index, double& startWidth, double& endWidth) const
{
  if (index >= vertexCount())
    throw QvError_InvalidIndex();
  m_polyline->getWidthsAt(index, startWidth, endWidth);
}

QvRxObjectPtr QvDbGiPolyline::sourceEntity() const
{
  return QvRxObjectPtr(m_polyline);
}
