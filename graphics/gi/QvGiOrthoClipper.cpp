#include "graphics/gi/QvGiOrthoClipper.h"

#include <algorithm>

QV_DEFINE_MEMBERS(QvGiOrthoClipper, QvGiConveyorNode, u"QvGiOrthoClipper")

namespace {

// A side of a rectangle: along X, along Y, or neither.
enum class SideAxis
{
  x,
  y,
  none,
};

SideAxis axisOf(const QvGeVector2d& side)
{
  const QvGeVector2d unit = side.unitCopy();
  if (unit.isZeroLength())
    return SideAxis::none;
  if (scalarIsZero(unit.y, geGlobalTolerance.equalVector))
    return SideAxis::x;
  if (scalarIsZero(unit.x, geGlobalTolerance.equalVector))
    return SideAxis::y;
  return SideAxis::none;
}

bool isAxisRectangle(const QvGePoint2dArray& points)
{
  if (points.length() == 2)
    return true;
  if (points.length() != 4)
    return false;
  SideAxis axes[4];
  for (std::uint32_t i = 0; i < 4; ++i)
    axes[i] = axisOf(points[i] - points[(i + 1) % 4]);
  return axes[0] != SideAxis::none && axes[1] != SideAxis::none && axes[0] != axes[1] && axes[2] == axes[0] &&
         axes[3] == axes[1];
}

} // namespace

QvGiOrthoClipper::QvGiOrthoClipper()
    : m_output(*this)
{
  m_intersector.inputSide().attachSource(m_toIntersector);
  m_filter.input().attachSource(m_toFilter);
  rewire();
}

void QvGiOrthoClipper::Output::setTarget(QvGiConveyorGeometry& geometry)
{
  QvGiOrthoClipper& clipper = m_clipper;
  clipper.QvGiConveyorStage::outputSide().setTarget(geometry);
  clipper.m_intersector.outputSide().setTarget(geometry);
  clipper.m_filter.outsideOutput().setTarget(*sharedEmptyGeometry);
  if (clipper.m_rectangular)
    clipper.m_filter.insideOutput().setTarget(geometry);
}

void QvGiOrthoClipper::setBoundaryPoints(const QvGePoint2dArray& points, bool backClip, double backZ, bool frontClip,
                                         double frontZ)
{
  const bool wasActive = m_active;
  m_intersector.set(points, backClip, backZ, frontClip, frontZ);
  m_rectangular = isAxisRectangle(points);
  m_dropAll = points.length() == 2 && points[0].x < points[1].x && points[1].y < points[0].y;
  Extents2dBox box{{1e20, 1e20}, {-1e20, -1e20}};
  for (const QvGePoint2d& p : points) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
  }
  m_filter.set(box, backClip, backZ, frontClip, frontZ);
  boundaryChanged(wasActive);
}

void QvGiOrthoClipper::setBoundary(std::int32_t count, const QvGePoint2d* points, bool backClip, double backZ,
                                   bool frontClip, double frontZ)
{
  QvGePoint2dArray own;
  for (std::int32_t i = 0; i < count; ++i)
    own.append(points[i]);
  setBoundaryPoints(own, backClip, backZ, frontClip, frontZ);
}

void QvGiOrthoClipper::boundary(QvGePoint2dArray& points, bool& backClip, double& backZ, bool& frontClip,
                                double& frontZ) const
{
  m_intersector.get(points, backClip, backZ, frontClip, frontZ);
}

void QvGiOrthoClipper::boundaryChanged(bool wasActive)
{
  QvGePoint2dArray points;
  bool backClip = false, frontClip = false;
  double backZ = 0.0, frontZ = 0.0;
  m_intersector.get(points, backClip, backZ, frontClip, frontZ);
  m_active = !points.isEmpty() || backClip || frontClip;
  rewire();
  if (m_active != wasActive)
    updateSources();
}

void QvGiOrthoClipper::rewire()
{
  m_intersector.inputSide().detachSource(m_toIntersector);
  m_intersector.inputSide().attachSource(m_toIntersector);
  m_filter.input().detachSource(m_toFilter);
  m_filter.input().attachSource(m_toFilter);
  QvGiConveyorGeometry& intersector = *m_toIntersector.target();
  m_filter.straddlingOutput().setTarget(intersector);
  m_filter.insideOutput().setTarget(m_rectangular ? destination() : intersector);
  m_filter.outsideOutput().setTarget(*sharedEmptyGeometry);
}

void QvGiOrthoClipper::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                      std::uint32_t firstSegment, std::uint32_t endSegment)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitLwPolyline(polyline, transform, firstSegment, endSegment);
}

void QvGiOrthoClipper::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                    const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  if (QvGiConveyorGeometry* g = toIntersector())
    g->emitPolyline(count, points, normal, extrusion, baseMarker);
}

void QvGiOrthoClipper::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                   const QvGeVector3d* extrusion)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitPolygon(count, points, normal, extrusion);
}

void QvGiOrthoClipper::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  if (QvGiConveyorGeometry* g = toIntersector())
    g->emitXline(first, second);
}

void QvGiOrthoClipper::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  if (QvGiConveyorGeometry* g = toIntersector())
    g->emitRay(base, through);
}

void QvGiOrthoClipper::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                                const EdgeAttributes* edges, const FaceAttributes* faces,
                                const VertexAttributes* vertexData)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitMesh(rows, columns, vertices, edges, faces, vertexData);
}

void QvGiOrthoClipper::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                                 const VertexAttributes* vertexData)
{
  if (QvGiConveyorGeometry* g = toIntersector())
    g->emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
}

void QvGiOrthoClipper::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                         const QvGeVector3d* extrusion)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitCircle3Points(first, second, third, extrusion);
}

void QvGiOrthoClipper::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                  const QvGeVector3d* extrusion)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitCircle(centre, radius, normal, extrusion);
}

void QvGiOrthoClipper::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                      std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitArc3Points(start, onArc, end, arcKind, extrusion);
}

void QvGiOrthoClipper::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                               const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                               const QvGeVector3d* extrusion)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
}

void QvGiOrthoClipper::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                       const QvGeVector3d* extrusion)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitEllipticArc(arc, endPoints, arcKind, extrusion);
}

void QvGiOrthoClipper::emitNurbs(const QvGeNurbCurve3d& curve)
{
  if (QvGiConveyorGeometry* g = toIntersector())
    g->emitNurbs(curve);
}

void QvGiOrthoClipper::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                                const QvGeVector3d* extrusion)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitText(position, u, v, characters, length, raw, style, extrusion);
}

void QvGiOrthoClipper::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                 std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  if (QvGiConveyorGeometry* g = toFilter())
    g->emitShape(position, u, v, shapeNumber, style, extrusion);
}

void QvGiOrthoClipper::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                       const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                       std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                       double contrast, double fade)
{
  if (QvGiConveyorGeometry* g = toIntersector())
    g->emitRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast, fade);
}

void QvGiOrthoClipper::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                    const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  if (QvGiConveyorGeometry* g = toIntersector())
    g->emitMetafile(origin, u, v, metafile, firstFlag, secondFlag);
}
