#include "graphics/gi/QvGiFastExtCalc.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiPolyline.h"

#include <array>
#include <cmath>

bool QvGiFastExtCalc::resultExtents(QvGeExtents3d& extents) const
{
  if (!m_extents.isValidExtents())
    return false;
  extents = m_extents;
  return true;
}

bool QvGiFastExtCalc::thicknessAlong(const QvGeVector3d& normal, QvGeVector3d& offset) const
{
  const double thickness = traitsData().thickness;
  const double length = normal.norm();
  if (std::fabs(thickness) <= 1e-10 || length == 0.0)
    return false;
  offset = normal * (thickness / length);
  return true;
}

void QvGiFastExtCalc::addModelPoints(std::int64_t count, const QvGePoint3d* points, const QvGeVector3d* normal)
{
  if (m_aborted)
    return;
  if (count > 0 && !points)
    throw QvError(eNullObjectPointer);
  const QvGeMatrix4x4 toWorld = modelToWorldMatrix();
  QvGeVector3d offset;
  const bool thick = normal && thicknessAlong(*normal, offset);
  for (std::int64_t i = 0; i < count; ++i) {
    m_extents.addPoint(multiplyMatrixPoint(toWorld, points[i]));
    if (thick)
      m_extents.addPoint(multiplyMatrixPoint(toWorld, points[i] + offset));
  }
}

void QvGiFastExtCalc::addModelEllipse(const QvGeEllipArc3d& arc, const QvGeVector3d& normal)
{
  if (m_aborted)
    return;
  // An elliptical arc keeps its exact box under any affine model transform.
  QvGeEllipArc3d world(arc);
  world.applyMatrix(modelToWorldMatrix());
  QvGeExtents3d box;
  world.extendExtents(box);
  QvGeVector3d offset;
  if (box.isValidExtents() && thicknessAlong(normal, offset)) {
    const QvGeVector3d worldOffset = multiplyMatrixVector(modelToWorldMatrix(), offset);
    const QvGePoint3d low = box.minPoint(), high = box.maxPoint();
    box.addPoint(low + worldOffset);
    box.addPoint(high + worldOffset);
  }
  if (box.isValidExtents()) {
    m_extents.addPoint(box.minPoint());
    m_extents.addPoint(box.maxPoint());
  }
}

void QvGiFastExtCalc::addModelArc(const QvGeCircArc3d& arc, int arcType)
{
  addModelEllipse(QvGeEllipArc3d(arc), arc.normal());
  if (arcType == kGiArcSector)
    addModelPoints(1, &arc.center(), &arc.normal());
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

void QvGiFastExtCalc::drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                   std::int32_t)
{
  addModelPoints(count, points, normal);
}

void QvGiFastExtCalc::drawPolygon(std::int32_t count, const QvGePoint3d* points)
{
  addModelPoints(count, points);
}

void QvGiFastExtCalc::drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment, std::uint32_t endSegment)
{
  const QvGeVector3d normal = polyline.planeNormal();
  forEachPolylineSegment(
      polyline, firstSegment, endSegment,
      [&](const QvGeLineSeg3d& line) {
        const QvGePoint3d points[] = {line.startPoint(), line.endPoint()};
        addModelPoints(2, points, &normal);
      },
      [&](const QvGeCircArc3d& arc) { addModelArc(arc, kGiArcSimple); });
  if (polyline.segmentCount() == 0 && polyline.vertexCount() == 1) {
    const QvGePoint2d vertex = polyline.vertex2dAt(0);
    const QvGeMatrix4x4 plane = QvGeMatrix4x4::frameOfNormal(normal);
    const QvGePoint3d point = multiplyMatrixPoint(plane, QvGePoint3d(vertex.x, vertex.y, polyline.elevationValue()));
    addModelPoints(1, &point, &normal);
  }
}

void QvGiFastExtCalc::drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                               const EdgeAttributes*, const FaceAttributes*, const VertexAttributes*)
{
  addModelPoints(std::int64_t(rows) * columns, vertices);
}

void QvGiFastExtCalc::drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                const std::int32_t* faceList, const EdgeAttributes*, const FaceAttributes*,
                                const VertexAttributes*)
{
  if (!vertices)
    return;
  // Only the vertices a loop uses count.
  forEachFaceListVertex(vertexCount, faceListSize, faceList,
                        [&](std::int32_t index) { addModelPoints(1, &vertices[index]); });
}

void QvGiFastExtCalc::drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal,
                                     const QvGeVector3d& direction, const char16_t* characters, std::int32_t length,
                                     bool raw, const QvGiTextStyle& style)
{
  const QvGiContext* context = drawContext();
  QvGePoint3d low;
  QvGePoint3d high;
  if (m_aborted || !context || !context->textExtents(style, characters, length, raw, low, high) ||
      low.coincides(high))
    return;
  // The measure has applied size, width and slant; the basis adds the mirroring.
  QvGeVector3d u, v;
  textBasis(normal, direction, 1.0, 1.0, 0.0, style.isBackward(), style.isUpsideDown(), u, v);
  const std::array<QvGePoint3d, 4> corners = textBoxCorners(position, u, v, low, high);
  addModelPoints(4, corners.data(), &normal);
}

void QvGiFastExtCalc::drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal,
                                     const QvGeVector3d& direction, double height, double widthFactor,
                                     double obliqueAngle, const QvString& text)
{
  const QvGiContext* context = drawContext();
  if (m_aborted || !context)
    return;
  QvGiTextStyle style;
  context->fillDefaultTextStyle(style);
  style.textSize = height;
  style.xScale = widthFactor;
  style.obliqueAngle = obliqueAngle;
  drawTextStyled(position, normal, direction, text.text(), text.length(), true, style);
}

void QvGiFastExtCalc::drawNurbs(const QvGeNurbCurve3d& curve)
{
  if (curve.controlPointCount() == 0)
    return;
  QvGePoint3dArray samples;
  curve.samplePointsBetween(curve.startParameter(), curve.endParameter(), 0.0, samples, nullptr);
  addModelPoints(samples.length(), samples.dataOrNull());
}

void QvGiFastExtCalc::drawEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, int)
{
  addModelEllipse(arc, arc.normalVector());
  if (endPoints)
    addModelPoints(2, endPoints);
}

void QvGiFastExtCalc::drawWorldLine(const QvGePoint3d& first, const QvGePoint3d& second)
{
  if (m_aborted)
    return;
  m_extents.addPoint(first);
  m_extents.addPoint(second);
}

void QvGiFastExtCalc::reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
{
  const QvGePoint3d points[] = {minimum, maximum};
  addModelPoints(2, points);
  m_aborted = true;
}

bool QvGiFastExtCalc::drawNested(const QvGiDrawable* drawable)
{
  if (!drawable)
    throw QvError(eNullObjectPointer);
  if (m_aborted)
    return true;
  const NestingScope nesting(*this);
  if (nesting.tooDeep())
    return true;
  drawable->setDrawableAttributes(&traitsInterface());
  const bool result = drawable->drawInWorld(this);
  m_aborted = false;
  return result;
}
