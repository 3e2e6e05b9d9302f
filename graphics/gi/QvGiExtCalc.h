#pragma once
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiBaseVectorizer.h"

// A conveyor stage that widens a box by every primitive reaching it and passes nothing
// on. Curves add their exact boxes, lightweight polylines their segments, NURBS curves
// their samples, text the box its drawing context's fonts measure, an extrusion the box
// moved by it; infinite lines, metafiles, shapes and text without an attached context
// add nothing.
class QvGiExtAccum : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiExtAccum);

  // False, leaving the box untouched, while the box is invalid.
  bool extentsOut(QvGeExtents3d& extents) const;
  void replaceExtents(const QvGeExtents3d& extents) { m_extents = extents; }
  void addExtents(const QvGeExtents3d& extents);
  // The context whose drawing context measures text; none leaves text out.
  void attachContext(QvGiConveyorContext* context) { m_context = context; }
  // A second box, which replaceExtents leaves alone: while counting is on, what is added
  // goes into it too. A recording measures so what shows of the whole drawing.
  void setCountsShown(bool on) { m_countsShown = on; }
  void clearShownExtents() { m_shownExtents = QvGeExtents3d(); }
  // False, leaving the box untouched, while the shown box is invalid.
  bool shownExtentsOut(QvGeExtents3d& extents) const;

  void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                      std::uint32_t endSegment) override;
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override;
  void emitXline(const QvGePoint3d&, const QvGePoint3d&) override {}
  void emitRay(const QvGePoint3d&, const QvGePoint3d&) override {}
  void emitMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices, const EdgeAttributes* edges,
                const FaceAttributes* faces, const VertexAttributes* vertexData) override;
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override;
  void emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third,
                         const QvGeVector3d* extrusion) override;
  void emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                  const QvGeVector3d* extrusion) override;
  void emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc, const QvGePoint3d& end, std::int32_t arcKind,
                      const QvGeVector3d* extrusion) override;
  void emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, std::int32_t arcKind, const QvGeVector3d* extrusion) override;
  void emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                       const QvGeVector3d* extrusion) override;
  void emitNurbs(const QvGeNurbCurve3d& curve) override;
  // The measured box in the plane of the text mapped by its frame (position, u, v).
  void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                std::int32_t length, bool raw, const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  // The shape's box in its plane, mapped by its frame as a box.
  void emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, std::int32_t shapeNumber,
                 const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  // The boundary points, or the image's corner pixels' outer corners without one.
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;
  void emitMetafile(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiMetafile&, bool,
                    bool) override
  {
  }

private:
  // Adds the box and, with an extrusion, the box moved by it.
  void addBox(const QvGeExtents3d& box, const QvGeVector3d* extrusion);
  void addPoints(std::int64_t count, const QvGePoint3d* points, const QvGeVector3d* extrusion);
  void addArc(const QvGeCircArc3d& arc, const QvGeVector3d* extrusion);
  // The box from low to high in the plane of the frame (position, u, v), its four corners
  // mapped.
  void addFramedBox(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const QvGePoint3d& low,
                    const QvGePoint3d& high, const QvGeVector3d* extrusion);
  void addCorners(const QvGePoint3d& low, const QvGePoint3d& high);

  QvGeExtents3d m_extents;
  QvGeExtents3d m_shownExtents;
  bool m_countsShown = false;
  QvGiConveyorContext* m_context = nullptr;
};

// A vectorizer whose model transform feeds an extents accumulator: drawables drawn into
// it leave their world box there. No traits are resolved and nothing is hidden; the
// extents a drawable reports stand for the rest of its drawing.
class QvGiExtCalc : public QvGiBaseVectorizer
{
public:
  QvGiExtCalc();

  int regenKind() const override { return kGiForExtents; }
  bool abortRequested() const override { return m_aborted; }
  const SubEntityTraitsRecord& currentEffectiveTraits() const override { return traitsData(); }
  void resolveTraits(const SubEntityTraitsRecord*, SubEntityTraitsRecord&) const override {}
  bool drawNested(const QvGiDrawable* drawable) override;
  void reportExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override;

  QvGiExtAccum& accumulator() { return m_accumulator; }
  bool extentsOut(QvGeExtents3d& extents) const { return m_accumulator.extentsOut(extents); }

private:
  QvStaticRxObject<QvGiExtAccum> m_accumulator;
  bool m_aborted = false;
};
