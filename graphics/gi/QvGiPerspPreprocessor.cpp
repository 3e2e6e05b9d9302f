#include "graphics/gi/QvGiPerspPreprocessor.h"

QV_DEFINE_MEMBERS(QvGiPerspectivePreprocessor, QvGiConveyorNode, u"QvGiPerspectivePreprocessor")

QvGiPerspectivePreprocessor::QvGiPerspectivePreprocessor()
    : m_tessellator(*this)
{
}

QvSmartPtr<QvGiPerspectivePreprocessor> QvGiPerspectivePreprocessor::createObject()
{
  return QvRxObjectImpl<QvGiPerspectivePreprocessor>::createObject();
}

void QvGiPerspectivePreprocessor::enable(bool enabled)
{
  m_enabled = enabled;
  updateSources();
}

void QvGiPerspectivePreprocessor::Tessellator::sinkPolyline(std::int32_t count, const QvGePoint3d* points)
{
  m_owner.destination().emitPolyline(count, points, nullptr, nullptr, -1);
}

void QvGiPerspectivePreprocessor::Tessellator::sinkPolygon(std::int32_t count, const QvGePoint3d* points,
                                                           const QvGeVector3d*)
{
  m_owner.destination().emitPolygon(count, points, nullptr, nullptr);
}

void QvGiPerspectivePreprocessor::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                                 std::uint32_t firstSegment, std::uint32_t endSegment)
{
  m_tessellator.QvGiGeometrySimplifier::emitLwPolyline(polyline, transform, firstSegment, endSegment);
}

void QvGiPerspectivePreprocessor::emitPolyline(std::int32_t count, const QvGePoint3d* points,
                                               const QvGeVector3d* normal, const QvGeVector3d* extrusion,
                                               std::int32_t baseMarker)
{
  if (extrusion)
    m_tessellator.QvGiGeometrySimplifier::emitPolyline(count, points, normal, extrusion, baseMarker);
  else
    destination().emitPolyline(count, points, nullptr, nullptr, baseMarker);
}

void QvGiPerspectivePreprocessor::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                              const QvGeVector3d* extrusion)
{
  if (extrusion)
    m_tessellator.QvGiGeometrySimplifier::emitPolygon(count, points, normal, extrusion);
  else
    destination().emitPolygon(count, points, nullptr, nullptr);
}

void QvGiPerspectivePreprocessor::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second,
                                                    const QvGePoint3d& third, const QvGeVector3d* extrusion)
{
  m_tessellator.emitCircle3Points(first, second, third, extrusion);
}

void QvGiPerspectivePreprocessor::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                             const QvGeVector3d* extrusion)
{
  m_tessellator.emitCircle(centre, radius, normal, extrusion);
}

void QvGiPerspectivePreprocessor::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc,
                                                 const QvGePoint3d& end, std::int32_t arcKind,
                                                 const QvGeVector3d* extrusion)
{
  m_tessellator.emitArc3Points(start, onArc, end, arcKind, extrusion);
}

void QvGiPerspectivePreprocessor::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                          const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                                          const QvGeVector3d* extrusion)
{
  m_tessellator.emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
}

void QvGiPerspectivePreprocessor::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints,
                                                  std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  m_tessellator.emitEllipticArc(arc, endPoints, arcKind, extrusion);
}

void QvGiPerspectivePreprocessor::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                           const char16_t* characters, std::int32_t length, bool raw,
                                           const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  m_tessellator.emitText(position, u, v, characters, length, raw, style, extrusion);
}

void QvGiPerspectivePreprocessor::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                            std::int32_t shapeNumber, const QvGiTextStyle& style,
                                            const QvGeVector3d* extrusion)
{
  m_tessellator.emitShape(position, u, v, shapeNumber, style, extrusion);
}

void QvGiPerspectivePreprocessor::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u,
                                                  const QvGeVector3d& v, const QvGiRasterImage& image,
                                                  const QvGePoint2d* boundary, std::int32_t boundaryCount,
                                                  std::uint32_t transparency, double brightness, double contrast,
                                                  double fade)
{
  m_tessellator.emitRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast, fade);
}
