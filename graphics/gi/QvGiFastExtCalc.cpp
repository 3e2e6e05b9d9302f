#include "graphics/gi/QvGiFastExtCalc.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"

bool QvGiFastExtCalc::resultExtents(QvGeExtents3d& extents) const
{
  if (!m_extents.isValidExtents())
    return false;
  extents = m_extents;
  return true;
}

void QvGiFastExtCalc::addModelPoints(std::int32_t count, const QvGePoint3d* points)
{
  if (count > 0 && !points)
    throw QvError(eNullObjectPointer);
  const QvGeMatrix4x4 toWorld = modelToWorldMatrix();
  for (std::int32_t i = 0; i < count; ++i)
    m_extents.addPoint(multiplyMatrixPoint(toWorld, points[i]));
}

void QvGiFastExtCalc::addModelArc(const QvGeCircArc3d& arc, int arcType)
{
  // An elliptical arc keeps its exact box under any affine model transform.
  QvGeEllipArc3d world(arc);
  world.applyMatrix(modelToWorldMatrix());
  world.extendExtents(m_extents);
  if (arcType == kGiArcSector)
    addModelPoints(1, &arc.center());
}

void QvGiFastExtCalc::drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal)
{
  QvGeCircArc3d circle;
  circle.assignCircle(centre, normal, radius);
  addModelArc(circle, kGiArcSimple);
}

void QvGiFastExtCalc::drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third)
{
  QvGeStatus status = kGeStatusOk;
  QvGeCircArc3d arc;
  arc.assignThroughPoints(first, second, third, status);
  if (status != kGeStatusOk) {
    const QvGePoint3d points[] = {first, second, third};
    addModelPoints(3, points);
    return;
  }
  QvGeCircArc3d circle;
  circle.assignCircle(arc.center(), arc.normal(), arc.radius());
  addModelArc(circle, kGiArcSimple);
}

void QvGiFastExtCalc::drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                              const QvGeVector3d& startVector, double sweepAngle, int arcType)
{
  QvGeCircArc3d arc;
  if (sweepAngle < 0.0)
    arc.assignArc(centre, normal, startVector, radius, sweepAngle, 0.0);
  else
    arc.assignArc(centre, normal, startVector, radius, 0.0, sweepAngle);
  addModelArc(arc, arcType);
}

void QvGiFastExtCalc::drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                                     int arcType)
{
  QvGeStatus status = kGeStatusOk;
  QvGeCircArc3d arc;
  arc.assignThroughPoints(start, middle, end, status);
  if (status != kGeStatusOk) {
    const QvGePoint3d points[] = {start, middle, end};
    addModelPoints(3, points);
    return;
  }
  addModelArc(arc, arcType);
}

void QvGiFastExtCalc::drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*, std::int32_t)
{
  addModelPoints(count, points);
}

void QvGiFastExtCalc::drawPolygon(std::int32_t count, const QvGePoint3d* points)
{
  addModelPoints(count, points);
}

void QvGiFastExtCalc::setDrawableExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
{
  QvGeExtents3d box(minimum, maximum);
  if (!box.isValidExtents())
    return;
  box.transformByMatrix(modelToWorldMatrix());
  m_extents.addPoint(box.minPoint());
  m_extents.addPoint(box.maxPoint());
}
