#include "graphics/gi/QvGiExtCalc.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiPolyline.h"
#include "graphics/gi/QvGiRasterImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

QV_DEFINE_MEMBERS(QvGiExtAccum, QvGiConveyorNode, u"QvGiExtAccum")

// ---- Accumulator ----

bool QvGiExtAccum::extentsOut(QvGeExtents3d& extents) const
{
  if (!m_extents.isValidExtents())
    return false;
  extents = m_extents;
  return true;
}

void QvGiExtAccum::addExtents(const QvGeExtents3d& extents)
{
  addCorners(extents.minPoint(), extents.maxPoint());
}

void QvGiExtAccum::addCorners(const QvGePoint3d& low, const QvGePoint3d& high)
{
  m_extents.addPoint(low);
  m_extents.addPoint(high);
  if (m_countsShown) {
    m_shownExtents.addPoint(low);
    m_shownExtents.addPoint(high);
  }
}

void QvGiExtAccum::addBox(const QvGeExtents3d& box, const QvGeVector3d* extrusion)
{
  if (!box.isValidExtents())
    return;
  addExtents(box);
  if (extrusion)
    addCorners(box.minPoint() + *extrusion, box.maxPoint() + *extrusion);
}

bool QvGiExtAccum::shownExtentsOut(QvGeExtents3d& extents) const
{
  if (!m_shownExtents.isValidExtents())
    return false;
  extents = m_shownExtents;
  return true;
}

void QvGiExtAccum::addPoints(std::int64_t count, const QvGePoint3d* points, const QvGeVector3d* extrusion)
{
  if (count <= 0 || !points)
    return;
  QvGeExtents3d box;
  for (std::int64_t i = 0; i < count; ++i)
    box.addPoint(points[i]);
  addBox(box, extrusion);
}

namespace {

// The box of a circular arc without the general ellipse's work, which allocates: along
// each axis the arc reaches furthest where its tangent is square to the axis, at the
// length of the axis's share of the arc's plane, when its sweep passes there; elsewhere at
// its end points. False for a sweep or values that are not finite, or a negative sweep,
// which the general path takes.
bool addCircularArc(const QvGeCircArc3d& arc, QvGeExtents3d& box)
{
  const double start = arc.startAngle();
  const double sweep = arc.sweep();
  const QvGeVector3d u = arc.refVec() * arc.radius();
  const QvGeVector3d v = arc.normal().cross(arc.refVec()) * arc.radius();
  const QvGePoint3d& centre = arc.center();
  if (!(sweep >= 0.0) ||
      !std::isfinite(start + sweep + u.x + u.y + u.z + v.x + v.y + v.z + centre.x + centre.y + centre.z))
    return false;
  const double alongU[] = {u.x, u.y, u.z};
  const double alongV[] = {v.x, v.y, v.z};
  const double middle[] = {centre.x, centre.y, centre.z};
  double low[3];
  double high[3];
  const bool whole = sweep >= kGeTwoPi;
  if (whole) {
    for (int axis = 0; axis < 3; ++axis) {
      const double reach = std::hypot(alongU[axis], alongV[axis]);
      low[axis] = middle[axis] - reach;
      high[axis] = middle[axis] + reach;
    }
    box.addPoint(QvGePoint3d(low[0], low[1], low[2]));
    box.addPoint(QvGePoint3d(high[0], high[1], high[2]));
    return true;
  }
  const double startCos = std::cos(start);
  const double startSin = std::sin(start);
  const double endCos = std::cos(start + sweep);
  const double endSin = std::sin(start + sweep);
  const auto passes = [&](double angle) {
    double from = std::fmod(angle - start, kGeTwoPi);
    if (from < 0.0)
      from += kGeTwoPi;
    return from <= sweep;
  };
  for (int axis = 0; axis < 3; ++axis) {
    const double first = middle[axis] + startCos * alongU[axis] + startSin * alongV[axis];
    const double last = middle[axis] + endCos * alongU[axis] + endSin * alongV[axis];
    low[axis] = std::min(first, last);
    high[axis] = std::max(first, last);
    const double toward = std::atan2(alongV[axis], alongU[axis]);
    const double reach = std::hypot(alongU[axis], alongV[axis]);
    if (passes(toward))
      high[axis] = middle[axis] + reach;
    if (passes(toward + kGePi))
      low[axis] = middle[axis] - reach;
  }
  box.addPoint(QvGePoint3d(low[0], low[1], low[2]));
  box.addPoint(QvGePoint3d(high[0], high[1], high[2]));
  return true;
}

} // namespace

void QvGiExtAccum::addArc(const QvGeCircArc3d& arc, const QvGeVector3d* extrusion)
{
  QvGeExtents3d box;
  if (!addCircularArc(arc, box))
    QvGeEllipArc3d(arc).extendExtents(box);
  addBox(box, extrusion);
}

void QvGiExtAccum::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                            const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                            const QvGeVector3d* extrusion)
{
  const QvGiContext* drawContext = m_context ? m_context->drawContext() : nullptr;
  QvGePoint3d low;
  QvGePoint3d high;
  if (!drawContext || !drawContext->textExtents(style, characters, length, raw, low, high) || low.coincides(high))
    return;
  addFramedBox(position, u, v, low, high, extrusion);
}

void QvGiExtAccum::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                             std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  const QvGiContext* drawContext = m_context ? m_context->drawContext() : nullptr;
  QvGePoint3d low;
  QvGePoint3d high;
  if (!drawContext || !drawContext->shapeExtents(style, shapeNumber, low, high))
    return;
  // All four corners, as for text: the two that span the box are not enough once the
  // frame turns it, and a shape measured too small is lost by the filters that cull by
  // extents.
  addFramedBox(position, u, v, low, high, extrusion);
}

void QvGiExtAccum::addFramedBox(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                const QvGePoint3d& low, const QvGePoint3d& high, const QvGeVector3d* extrusion)
{
  const std::array<QvGePoint3d, 4> corners = QvGiBaseVectorizer::textBoxCorners(position, u, v, low, high);
  addPoints(4, corners.data(), extrusion);
}

void QvGiExtAccum::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                  std::uint32_t firstSegment, std::uint32_t endSegment)
{
  const QvGeMatrix4x4 matrix = transform ? *transform : QvGeMatrix4x4::identityMatrix;
  forEachPolylineSegment(
      polyline, firstSegment, endSegment,
      [&](const QvGeLineSeg3d& line) {
        const QvGePoint3d points[] = {multiplyMatrixPoint(matrix, line.startPoint()),
                                      multiplyMatrixPoint(matrix, line.endPoint())};
        addPoints(2, points, nullptr);
      },
      [&](const QvGeCircArc3d& arc) {
        QvGeEllipArc3d ellipse(arc);
        ellipse.applyMatrix(matrix);
        QvGeExtents3d box;
        ellipse.extendExtents(box);
        addBox(box, nullptr);
      });
}

void QvGiExtAccum::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*,
                                const QvGeVector3d* extrusion, std::int32_t)
{
  addPoints(count, points, extrusion);
}

void QvGiExtAccum::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*,
                               const QvGeVector3d* extrusion)
{
  addPoints(count, points, extrusion);
}

void QvGiExtAccum::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                            const EdgeAttributes*, const FaceAttributes*, const VertexAttributes*)
{
  addPoints(std::int64_t(rows) * columns, vertices, nullptr);
}

void QvGiExtAccum::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                             const std::int32_t* faceList, const EdgeAttributes*, const FaceAttributes*,
                             const VertexAttributes*)
{
  if (!vertices)
    return;
  QvGeExtents3d box;
  forEachFaceListVertex(vertexCount, faceListSize, faceList,
                        [&](std::int32_t index) { box.addPoint(vertices[index]); });
  addBox(box, nullptr);
}

void QvGiExtAccum::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                     const QvGeVector3d* extrusion)
{
  QvGeStatus status = kGeStatusOk;
  QvGeCircArc3d arc;
  arc.assignThroughPoints(first, second, third, status);
  if (status != kGeStatusOk) {
    const QvGePoint3d points[] = {first, second, third};
    addPoints(3, points, extrusion);
    return;
  }
  arc.assignCircle(arc.center(), arc.normal(), arc.radius());
  addArc(arc, extrusion);
}

void QvGiExtAccum::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                              const QvGeVector3d* extrusion)
{
  // Along each axis a circle reaches its radius times the axis's share of its plane.
  const double length = normal.norm();
  if (length > geGlobalTolerance.equalVector && std::isfinite(length + radius + centre.x + centre.y + centre.z)) {
    const QvGeVector3d unit = normal / length;
    const auto reach = [&](double across) {
      return std::abs(radius) * std::sqrt(std::max(0.0, 1.0 - across * across));
    };
    const QvGeVector3d half(reach(unit.x), reach(unit.y), reach(unit.z));
    addBox(QvGeExtents3d(centre - half, centre + half), extrusion);
    return;
  }
  QvGeCircArc3d circle;
  circle.assignCircle(centre, normal, radius);
  addArc(circle, extrusion);
}

void QvGiExtAccum::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                  std::int32_t, const QvGeVector3d* extrusion)
{
  QvGeStatus status = kGeStatusOk;
  QvGeCircArc3d arc;
  arc.assignThroughPoints(start, onArc, end, status);
  if (status != kGeStatusOk) {
    const QvGePoint3d points[] = {start, onArc, end};
    addPoints(3, points, extrusion);
    return;
  }
  addArc(arc, extrusion);
}

void QvGiExtAccum::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                           const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                           const QvGeVector3d* extrusion)
{
  QvGeCircArc3d arc;
  if (sweepAngle < 0.0)
    arc.assignArc(centre, normal, startVector, radius, sweepAngle, 0.0);
  else
    arc.assignArc(centre, normal, startVector, radius, 0.0, sweepAngle);
  addArc(arc, extrusion);
  // A sector is filled to its centre.
  if (arcKind == kGiArcSector)
    addPoints(1, &centre, extrusion);
}

void QvGiExtAccum::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t,
                                   const QvGeVector3d* extrusion)
{
  QvGeExtents3d box;
  arc.extendExtents(box);
  if (endPoints) {
    box.addPoint(endPoints[0]);
    box.addPoint(endPoints[1]);
  }
  addBox(box, extrusion);
}

void QvGiExtAccum::emitNurbs(const QvGeNurbCurve3d& curve)
{
  if (curve.controlPointCount() == 0)
    return;
  QvGePoint3dArray samples;
  curve.samplePointsBetween(curve.startParameter(), curve.endParameter(), 0.0, samples, nullptr);
  addPoints(samples.length(), samples.dataOrNull(), nullptr);
}

void QvGiExtAccum::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                   const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                   std::int32_t boundaryCount, std::uint32_t, double, double, double)
{
  QvGeExtents3d box;
  const auto add = [&](double x, double y) { box.addPoint(origin + u * x + v * y); };
  if (boundary && boundaryCount > 0) {
    for (std::int32_t i = 0; i < boundaryCount; ++i)
      add(boundary[i].x, boundary[i].y);
  } else {
    add(-0.5, -0.5);
    add(double(image.pixelWidth()) - 0.5, double(image.pixelHeight()) - 0.5);
  }
  addBox(box, nullptr);
}

// ---- Calculator ----

QvGiExtCalc::QvGiExtCalc()
{
  outputPort().setTarget(m_accumulator);
  m_accumulator.attachContext(this);
}

bool QvGiExtCalc::drawNested(const QvGiDrawable* drawable)
{
  if (!drawable)
    throw QvError(eNullObjectPointer);
  const NestingScope nesting(*this);
  if (nesting.tooDeep())
    return true;
  m_aborted = false;
  drawable->setDrawableAttributes(&traitsInterface());
  const bool result = drawable->drawInWorld(this);
  m_aborted = false;
  return result;
}

void QvGiExtCalc::reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
{
  const QvGePoint3d points[] = {minimum, maximum};
  drawPolyline(2, points, nullptr, -1);
  m_aborted = true;
}
