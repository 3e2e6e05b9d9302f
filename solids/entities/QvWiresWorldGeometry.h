#pragma once
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "solids/entities/QvDbModelerGeometryImpl.h"

#include <vector>

// A world draw over a real one that passes every call on and keeps the circles, arcs
// and polylines drawn through it as wires, in the colour the traits hold; lightweight
// polylines are dropped. Points are kept as given: the model transform is not applied.
class QvWiresWorldGeometry final : public QvGiWorldDraw, public QvGiWorldGeometry
{
public:
  QvWiresWorldGeometry(QvGiWorldDraw& wrapped, std::vector<wrWire>& wires)
      : m_wrapped(wrapped)
      , m_geometry(wrapped.worldGeometry())
      , m_wires(wires)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  int regenKind() const override { return m_wrapped.regenKind(); }
  bool abortRequested() const override { return m_wrapped.abortRequested(); }
  QvGiSubEntityTraits& traitsInterface() const override { return m_wrapped.traitsInterface(); }
  QvGiContext* drawContext() const override { return m_wrapped.drawContext(); }
  QvGiGeometry& geometryInterface() const override { return const_cast<QvWiresWorldGeometry&>(*this); }
  QvGiWorldGeometry& worldGeometry() const override { return const_cast<QvWiresWorldGeometry&>(*this); }
  bool draggingActive() const override { return m_wrapped.draggingActive(); }
  double deviationAt(std::int32_t kind, const QvGePoint3d& point) const override
  {
    return m_wrapped.deviationAt(kind, point);
  }
  std::int32_t contextSetting() const override { return m_wrapped.contextSetting(); }

  QvGeMatrix4x4 modelToWorldMatrix() const override { return m_geometry.modelToWorldMatrix(); }
  QvGeMatrix4x4 worldToModelMatrix() const override { return m_geometry.worldToModelMatrix(); }
  void pushModelMatrix(const QvGeMatrix4x4& matrix) override { m_geometry.pushModelMatrix(matrix); }
  void pushModelNormal(const QvGeVector3d& normal) override { m_geometry.pushModelNormal(normal); }
  void popModelMatrix() override { m_geometry.popModelMatrix(); }
  void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) override;
  void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) override;
  void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, int arcType) override;
  void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                      int arcType) override;
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t subentMarker) override;
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override { m_geometry.drawPolygon(count, points); }
  void drawLwPolyline(const QvGiPolyline&, std::uint32_t, std::uint32_t) override {}
  void drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override
  {
    m_geometry.drawMesh(rows, columns, vertices, edges, faces, vertexData);
  }
  void drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override
  {
    m_geometry.drawShell(vertexCount, vertices, faceListSize, faceList, edges, faces, vertexData);
  }
  void drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style) override
  {
    m_geometry.drawTextStyled(position, normal, direction, characters, length, raw, style);
  }
  void drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      double height, double widthFactor, double obliqueAngle, const QvString& text) override
  {
    m_geometry.drawTextScaled(position, normal, direction, height, widthFactor, obliqueAngle, text);
  }
  void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) override { m_geometry.drawXline(first, second); }
  void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) override { m_geometry.drawRay(base, through); }
  void drawNurbs(const QvGeNurbCurve3d& curve) override { m_geometry.drawNurbs(curve); }
  void drawEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, int arcType) override
  {
    m_geometry.drawEllipticArc(arc, endPoints, arcType);
  }
  bool drawNested(const QvGiDrawable* drawable) override { return m_geometry.drawNested(drawable); }
  void beginClipBoundary(const QvGiClipBoundary& boundary) override { m_geometry.beginClipBoundary(boundary); }
  void endClipBoundary() override { m_geometry.endClipBoundary(); }
  void drawWorldLine(const QvGePoint3d& first, const QvGePoint3d& second) override
  {
    m_geometry.drawWorldLine(first, second);
  }
  const QvGiPathNode* currentDrawableDesc() const override { return m_geometry.currentDrawableDesc(); }
  void reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override
  {
    m_geometry.reportExtents(minimum, maximum);
  }

private:
  // A new wire of the type in the traits' colour, with its points.
  void record(std::uint8_t type, std::initializer_list<QvGePoint3d> points);

  QvGiWorldDraw& m_wrapped;
  QvGiWorldGeometry& m_geometry;
  std::vector<wrWire>& m_wires;
};
