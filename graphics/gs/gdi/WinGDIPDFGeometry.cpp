#include "graphics/gs/gdi/WinGDIPDFGeometry.h"

#include "geometry/QvGeCircArc3d.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "runtime/QvError.h"

namespace {

constexpr int kPdfSolidFill = 64;

}

void WinGDIPDFGeometry::pushClipPolygons(const POINT*, const int*, int)
{
  pushClipState();
}

void WinGDIPDFGeometry::setFillStyle(int code)
{
  if (textInProgress())
    return;
  ExGiGDIGeometry::setFillStyle(code);
}

std::int32_t WinGDIPDFGeometry::drawSelfGdiObject(QvGiCommonDraw* drawContext, const QvGePoint3d& origin,
                                                  const QvGeVector3d& u, const QvGeVector3d& v,
                                                  const QvGiSelfGdiDrawable& object, std::uint8_t, std::uint8_t)
{
  if (renderMode() != 0)
    return renderMode();
  drawSelfClipped(drawContext, origin, u, v, object);
  return 0;
}

void WinGDIPDFGeometry::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*,
                                     const QvGeVector3d* extrusion, std::int32_t)
{
  if (count <= 0 || !points)
    return;
  if (extrusion && extrusion->x * extrusion->x + extrusion->y * extrusion->y > 0.25)
    return;
  sinkPolyline(count, points);
}

void WinGDIPDFGeometry::emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                                  const std::int32_t* faceList, const EdgeAttributes* edges,
                                  const FaceAttributes* faces, const VertexAttributes* vertexData)
{
  QvGiGeometrySimplifier::emitShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
}

void WinGDIPDFGeometry::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second,
                                          const QvGePoint3d& third, const QvGeVector3d* extrusion)
{
  QvGeCircArc3d arc;
  QvGeStatus status = kGeStatusOk;
  arc.assignThroughPoints(first, second, third, status);
  if (status != kGeStatusOk) {
    QvGiGeometrySimplifier::emitCircle3Points(first, second, third, extrusion);
    return;
  }
  emitCircle(arc.center(), arc.radius(), QvGeVector3d::zAxisVector, extrusion);
}

void WinGDIPDFGeometry::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                 const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                                 const QvGeVector3d* extrusion)
{
  setFillStyle(kPdfSolidFill);
  applyPenAndBrush(false);
  QvGiGeometrySimplifier::emitText(position, u, v, characters, length, raw, style, extrusion);
}

void WinGDIPDFGeometry::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                        const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                        std::int32_t boundaryCount, std::uint32_t transparency, double brightness,
                                        double contrast, double fade)
{
  RasterRules rules;
  rules.whileDragging = true;
  rules.clipToBoundary = false;
  rules.checkedSamples = true;
  drawRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast, fade, rules);
}

void WinGDIPDFGeometry::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                     const QvGiMetafile& metafile, bool firstFlag, bool)
{
  playMetafile(origin, u, v, metafile, firstFlag);
}

void WinGDIPDFGeometry::sinkPolygon(std::int32_t, const QvGePoint3d*, const QvGeVector3d*)
{
  if (!context())
    return;
  const SubEntityTraitsRecord& traits = context()->currentEffectiveTraits();
  if (lowFlagBitsClear(traits.flags))
    m_fill = traits.fillKind == kFillAlways;
}

void WinGDIPDFGeometry::sinkFilledShape(std::int32_t entries, const std::int32_t* loops, const QvGeVector3d* normal)
{
  QvGiGeometrySimplifier::sinkFilledShape(entries, loops, normal);
}

void WinGDIPDFGeometry::sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal)
{
  if (collectingTriangles()) {
    ExGiGDIGeometry::sinkTriangle(i0, i1, i2, normal);
    return;
  }
  // Nothing is drawn, but the corners must lie in the vertex list.
  const std::int32_t n = vertexCount();
  if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n)
    throw QvError(eInvalidInput);
}
