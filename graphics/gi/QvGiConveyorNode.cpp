#include "graphics/gi/QvGiConveyorNode.h"

namespace {
QvGiEmptyGeometry g_emptyGeometry;
}

QvGiEmptyGeometry* const sharedEmptyGeometry = &g_emptyGeometry;

QV_DEFINE_RTTI_MEMBERS(QvGiConveyorNode, QvRxObject, u"QvGiConveyorNode")

void QvGiConveyorSources::attach(QvGiConveyorOutput& source, QvGiConveyorGeometry& target)
{
  m_sources.append(&source);
  source.setTarget(target);
}

void QvGiConveyorSources::detach(QvGiConveyorOutput& source)
{
  for (std::uint32_t i = 0; i < m_sources.length(); ++i) {
    if (m_sources[i] == &source) {
      m_sources.removeAt(i);
      return;
    }
  }
}

void QvGiConveyorSources::retarget(QvGiConveyorGeometry& target) const
{
  for (std::uint32_t i = 0; i < m_sources.length(); ++i)
    m_sources[i]->setTarget(target);
}

QvGiConveyorNodeImpl::QvGiConveyorNodeImpl()
    : m_input(*this)
    , m_output(*this)
{
}

QvGiConveyorGeometry& QvGiConveyorNodeImpl::entryGeometry()
{
  if (isTransparent())
    return destination();
  return stageGeometry();
}

void QvGiConveyorStage::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                       std::uint32_t firstSegment, std::uint32_t endSegment)
{
  destination().emitLwPolyline(polyline, transform, firstSegment, endSegment);
}

void QvGiConveyorStage::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                     const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  destination().emitPolyline(count, points, normal, extrusion, baseMarker);
}

void QvGiConveyorStage::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                    const QvGeVector3d* extrusion)
{
  destination().emitPolygon(count, points, normal, extrusion);
}

void QvGiConveyorStage::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  destination().emitXline(first, second);
}

void QvGiConveyorStage::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  destination().emitRay(base, through);
}

void QvGiConveyorStage::emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                                 const EdgeAttributes* edges, const FaceAttributes* faces,
                                 const VertexAttributes* vertexData)
{
  destination().emitMesh(rows, columns, vertices, edges, faces, vertexData);
}

void QvGiConveyorStage::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                  const std::int32_t* faceList, const EdgeAttributes* edges,
                                  const FaceAttributes* faces, const VertexAttributes* vertexData)
{
  destination().emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
}

void QvGiConveyorStage::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                                          const QvGeVector3d* extrusion)
{
  destination().emitCircle3Points(first, second, third, extrusion);
}

void QvGiConveyorStage::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                   const QvGeVector3d* extrusion)
{
  destination().emitCircle(centre, radius, normal, extrusion);
}

void QvGiConveyorStage::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end,
                                       std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  destination().emitArc3Points(start, onArc, end, arcKind, extrusion);
}

void QvGiConveyorStage::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                                const QvGeVector3d* extrusion)
{
  destination().emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
}

void QvGiConveyorStage::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                                        const QvGeVector3d* extrusion)
{
  destination().emitEllipticArc(arc, endPoints, arcKind, extrusion);
}

void QvGiConveyorStage::emitNurbs(const QvGeNurbCurve3d& curve)
{
  destination().emitNurbs(curve);
}

void QvGiConveyorStage::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                 const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                                 const QvGeVector3d* extrusion)
{
  destination().emitText(position, u, v, characters, length, raw, style, extrusion);
}

void QvGiConveyorStage::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                  std::int32_t shapeNumber, const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  destination().emitShape(position, u, v, shapeNumber, style, extrusion);
}

void QvGiConveyorStage::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                        const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                        std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                        double contrast, double fade)
{
  destination().emitRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast, fade);
}

void QvGiConveyorStage::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                     const QvGiMetafile& metafile, bool firstFlag, bool secondFlag)
{
  destination().emitMetafile(origin, u, v, metafile, firstFlag, secondFlag);
}

void QvGiConveyorNodeImpl::Input::attachSource(QvGiConveyorOutput& source)
{
  m_stage.m_sources.attach(source, m_stage.entryGeometry());
}

void QvGiConveyorNodeImpl::Input::detachSource(QvGiConveyorOutput& source)
{
  m_stage.m_sources.detach(source);
}

void QvGiConveyorNodeImpl::Output::setTarget(QvGiConveyorGeometry& geometry)
{
  m_stage.m_target = &geometry;
  if (m_stage.isTransparent())
    m_stage.updateSources();
}

void QvGiConveyorConnector::setTarget(QvGiConveyorGeometry& geometry)
{
  m_target = &geometry;
  m_sources.retarget(geometry);
}
