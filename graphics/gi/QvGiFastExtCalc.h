#pragma once
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiBaseVectorizer.h"

class QvGeCircArc3d;

// Collects the world extents of what drawables draw into it, without the conveyor and
// without resolving traits or testing visibility: points of polylines, polygons,
// meshes and shells (only the vertices a face uses), the exact boxes of circles, arcs
// and elliptical arcs, samples of NURBS curves, the segments of lightweight polylines,
// each widened by the thickness in force; the extents a drawable reports for itself
// stand for the rest of its drawing. Infinite lines add nothing.
class QvGiFastExtCalc : public QvGiBaseVectorizer
{
public:
  int regenKind() const override { return kGiForExtents; }
  // Set by reported extents, so that the drawable's remaining drawing is skipped.
  bool abortRequested() const override { return m_aborted; }

  // False, leaving the box as it is, while nothing has been collected.
  bool resultExtents(QvGeExtents3d& extents) const;
  void resetExtents() { m_extents = QvGeExtents3d(); }

  void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) override;
  void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) override;
  void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, int arcType) override;
  void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end,
                      int arcType) override;
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t subentMarker) override;
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override;
  void drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment, std::uint32_t endSegment) override;
  void drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override;
  void drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override;
  // The box the drawing context measures for the text, placed along the direction in the
  // plane of the normal and widened by the thickness; nothing without a context to
  // measure with.
  void drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style) override;
  // As styled text in the context's default style of the height, width and slant given.
  void drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                      double height, double widthFactor, double obliqueAngle, const QvString& text) override;
  void drawXline(const QvGePoint3d&, const QvGePoint3d&) override {}
  void drawRay(const QvGePoint3d&, const QvGePoint3d&) override {}
  void drawNurbs(const QvGeNurbCurve3d& curve) override;
  void drawEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, int arcType) override;
  void drawWorldLine(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override;
  // The drawable's attributes, then its world drawing; no visibility test.
  bool drawNested(const QvGiDrawable* drawable) override;

private:
  // Adds model points, and with a normal and a thickness the points moved by it.
  void addModelPoints(std::int64_t count, const QvGePoint3d* points, const QvGeVector3d* normal = nullptr);
  // A sector adds the centre as well.
  void addModelArc(const QvGeCircArc3d& arc, int arcType);
  void addModelEllipse(const QvGeEllipArc3d& arc, const QvGeVector3d& normal);
  // The thickness in force along the normal, or null for thin geometry.
  bool thicknessAlong(const QvGeVector3d& normal, QvGeVector3d& offset) const;

  QvGeExtents3d m_extents;
  bool m_aborted = false;
};
