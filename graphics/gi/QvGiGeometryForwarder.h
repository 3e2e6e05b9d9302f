#pragma once
#include "graphics/gi/QvGiGeometry.h"

// A geometry interface that passes every call on to a target with the same calls (the
// vectorizer, or another geometry being watched); derived classes override what they treat
// otherwise.
template <class Interface, class Target> class QvGiGeometryForwarder : public Interface
{
public:
  explicit QvGiGeometryForwarder(Target& target)
      : m_target(target)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  QvGeMatrix4x4 modelToWorldMatrix() const override { return m_target.modelToWorldMatrix(); }
  QvGeMatrix4x4 worldToModelMatrix() const override { return m_target.worldToModelMatrix(); }
  void pushModelMatrix(const QvGeMatrix4x4& matrix) override { m_target.pushModelMatrix(matrix); }
  void pushModelNormal(const QvGeVector3d& normal) override { m_target.pushModelNormal(normal); }
  void popModelMatrix() override { m_target.popModelMatrix(); }
  void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) override
  {
    m_target.drawCircle(centre, radius, normal);
  }
  void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) override
  {
    m_target.drawCircle3Points(first, second, third);
  }
  void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, int arcType) override
  {
    m_target.drawArc(centre, radius, normal, startVector, sweepAngle, arcType);
  }
  void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end, int arcType) override
  {
    m_target.drawArc3Points(start, middle, end, arcType);
  }
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t subentMarker) override
  {
    m_target.drawPolyline(count, points, normal, subentMarker);
  }
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override { m_target.drawPolygon(count, points); }
  void drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment, std::uint32_t endSegment) override
  {
    m_target.drawLwPolyline(polyline, firstSegment, endSegment);
  }
  void drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override
  {
    m_target.drawMesh(rows, columns, vertices, edges, faces, vertexData);
  }
  void drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override
  {
    m_target.drawShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
  }
  void drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style) override
  {
    m_target.drawTextStyled(position, normal, direction, characters, length, raw, style);
  }
  void drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      double height, double widthFactor, double obliqueAngle, const QvString& text) override
  {
    m_target.drawTextScaled(position, normal, direction, height, widthFactor, obliqueAngle, text);
  }
  void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) override { m_target.drawXline(first, second); }
  void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) override { m_target.drawRay(base, through); }
  void drawNurbs(const QvGeNurbCurve3d& curve) override { m_target.drawNurbs(curve); }
  void drawEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, int arcType) override
  {
    m_target.drawEllipticArc(arc, endPoints, arcType);
  }
  bool drawNested(const QvGiDrawable* drawable) override { return m_target.drawNested(drawable); }
  void beginClipBoundary(const QvGiClipBoundary& boundary) override { m_target.beginClipBoundary(boundary); }
  void endClipBoundary() override { m_target.endClipBoundary(); }
  void drawWorldLine(const QvGePoint3d& first, const QvGePoint3d& second) override
  {
    m_target.drawWorldLine(first, second);
  }
  const QvGiPathNode* currentDrawableDesc() const override { return m_target.currentDrawableDesc(); }

protected:
  Target& m_target;
};

// The same for viewport geometry: the eye, device, image, metafile and self-drawn calls
// pass on too.
template <class Interface, class Target>
class QvGiViewportGeometryForwarder : public QvGiGeometryForwarder<Interface, Target>
{
public:
  using QvGiGeometryForwarder<Interface, Target>::QvGiGeometryForwarder;
  void viewPolylineA(std::int32_t count, const QvGePoint3d* points) override
  {
    this->m_target.viewPolylineA(count, points);
  }
  void viewPolygonA(std::int32_t count, const QvGePoint3d* points) override
  {
    this->m_target.viewPolygonA(count, points);
  }
  void viewPolylineB(std::int32_t count, const QvGePoint3d* points) override
  {
    this->m_target.viewPolylineB(count, points);
  }
  void viewPolygonB(std::int32_t count, const QvGePoint3d* points) override
  {
    this->m_target.viewPolygonB(count, points);
  }
  void viewRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override
  {
    this->m_target.viewRasterImage(origin, u, v, image, boundary, boundaryCount, transparency, brightness, contrast,
                                   fade);
  }
  void viewMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                    const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) override
  {
    this->m_target.viewMetafile(origin, u, v, metafile, firstFlag, secondFlag);
  }
  void viewOwnerDraw(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                     const QvGiSelfGdiDrawable& drawable, bool dcAligned, bool clippingAllowed) override
  {
    this->m_target.viewOwnerDraw(origin, u, v, drawable, dcAligned, clippingAllowed);
  }
};
