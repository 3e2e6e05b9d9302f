#include "graphics/gi/QvGiConveyorEmbranchment.h"

QV_DEFINE_MEMBERS(QvGiConveyorEmbranchment, QvGiConveyorNode, u"QvGiConveyorEmbranchment")

QvGiConveyorEmbranchment::QvGiConveyorEmbranchment()
    : m_first(*this)
    , m_second(*this)
{
}

QvSmartPtr<QvGiConveyorEmbranchment> QvGiConveyorEmbranchment::createObject()
{
  return QvRxObjectImpl<QvGiConveyorEmbranchment>::createObject();
}

void QvGiConveyorEmbranchment::FirstOutput::setTarget(QvGiConveyorGeometry& geometry)
{
  m_stage.QvGiConveyorStage::outputSide().setTarget(geometry);
  m_stage.updateSources();
}

void QvGiConveyorEmbranchment::SecondOutput::setTarget(QvGiConveyorGeometry& geometry)
{
  m_target = &geometry;
  m_stage.updateSources();
}

QvGiConveyorGeometry& QvGiConveyorEmbranchment::entryGeometry()
{
  QvGiConveyorGeometry& first = destination();
  if (m_second.m_target == sharedEmptyGeometry)
    return first;
  if (&first == sharedEmptyGeometry)
    return *m_second.m_target;
  return *this;
}

void QvGiConveyorEmbranchment::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                              std::uint32_t firstSegment, std::uint32_t endSegment)
{
  both([&](QvGiConveyorGeometry& g) { g.emitLwPolyline(polyline, transform, firstSegment, endSegment); });
}

void QvGiConveyorEmbranchment::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                            const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  both([&](QvGiConveyorGeometry& g) { g.emitPolyline(count, points, normal, extrusion, baseMarker); });
}

void QvGiConveyorEmbranchment::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                           const QvGeVector3d* extrusion)
{
  both([&](QvGiConveyorGeometry& g) { g.emitPolygon(count, points, normal, extrusion); });
}

void QvGiConveyorEmbranchment::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  both([&](QvGiConveyorGeometry& g) { g.emitXline(first, second); });
}

void QvGiConveyorEmbranchment::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  both([&](QvGiConveyorGeometry& g) { g.emitRay(base, through); });
}

void QvGiConveyorEmbranchment::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                                        const EdgeAttributes* edges, const FaceAttributes* faces,
                                        const VertexAttributes* vertexData)
{
  both([&](QvGiConveyorGeometry& g) { g.emitMesh(rows, columns, vertices, edges, faces, vertexData); });
}

void QvGiConveyorEmbranchment::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices,
                                         std::int32_t faceListSize, const std::int32_t* faceList,
                                         const EdgeAttributes* edges, const FaceAttributes* faces,
                                         const VertexAttributes* vertexData)
{
  both([&](QvGiConveyorGeometry& g) {
    g.emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
  });
}

void QvGiConveyorEmbranchment::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second,
                                                 const QvGePoint3d& third, const QvGeVector3d* extrusion)
{
  both([&](QvGiConveyorGeometry& g) { g.emitCircle3Points(first, second, third, extrusion); });
}

void QvGiConveyorEmbranchment::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                          const QvGeVector3d* extrusion)
{
  both([&](QvGiConveyorGeometry& g) { g.emitCircle(centre, radius, normal, extrusion); });
}

void QvGiConveyorEmbranchment::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc,
                                              const QvGePoint3d& end, std::int32_t arcKind,
                                              const QvGeVector3d* extrusion)
{
  both([&](QvGiConveyorGeometry& g) { g.emitArc3Points(start, onArc, end, arcKind, extrusion); });
}

void QvGiConveyorEmbranchment::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                       const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                                       const QvGeVector3d* extrusion)
{
  both(
      [&](QvGiConveyorGeometry& g) { g.emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion); });
}

void QvGiConveyorEmbranchment::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints,
                                               std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  both([&](QvGiConveyorGeometry& g) { g.emitEllipticArc(arc, endPoints, arcKind, extrusion); });
}

void QvGiConveyorEmbranchment::emitNurbs(const QvGeNurbCurve3d& curve)
{
  both([&](QvGiConveyorGeometry& g) { g.emitNurbs(curve); });
}

void QvGiConveyorEmbranchment::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                        const char16_t* characters, std::int32_t length, bool raw,
                                        const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  both([&](QvGiConveyorGeometry& g) { g.emitText(position, u, v, characters, length, raw, style, extrusion); });
}

void QvGiConveyorEmbranchment::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                         std::int32_t shapeNumber, const QvGiTextStyle& style,
                                         const QvGeVector3d* extrusion)
{
  both([&](QvGiConveyorGeometry& g) { g.emitShape(position, u, v, shapeNumber, style, extrusion); });
}

void QvGiConveyorEmbranchment::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                               const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                               std::int32_t boundaryCount, std::uint32_t transparency,
                                               double brightness, double contrast, double fade)
{
  both([&](QvGiConveyorGeometry& g) {
    g.emitRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast, fade);
  });
}

void QvGiConveyorEmbranchment::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                            const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  both([&](QvGiConveyorGeometry& g) { g.emitMetafile(origin, u, v, metafile, firstFlag, secondFlag); });
}
