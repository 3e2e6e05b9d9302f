#pragma once
#include "geometry/QvGeArrays.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiConveyorGeometry.h"
#include "runtime/QvArray.h"

#include <cstdint>

class QvGeLineSeg2d;
class QvGeCircArc2d;
class QvGiConveyorContext;
class QvGiDeviation;
class QvGiSubEntityTraits;
namespace QvGeTess {
class Contour;
}

// Reduces every primitive to a few outputs of its own: polylines, polygons,
// triangles and the edge and face walks of meshes and shells. Curves become chords
// within a deviation, extruded polylines and polygons become meshes and shells,
// wide lightweight polylines filled outlines, text and shapes the glyphs the drawing
// context draws back into this object, and a raster image a filled frame. Devices and
// stages derive from it and override what they can draw or record directly; every
// call from one operation to another is virtual, so an override receives what the
// base class makes.
//
// Without an override, a filled face runs polygon → shell → triangle → polygon; the
// second time round a polygon is drawn as its closed outline, so the cycle ends.
class QvGiGeometrySimplifier : public QvGiConveyorGeometry
{
public:
  // Deviation kinds: indices into the deviation table.
  enum DeviationKind : std::int32_t
  {
    kDeviationCircle = 0,
    kDeviationCurve = 1,
  };

  QvGiGeometrySimplifier();
  QvGiGeometrySimplifier(const QvGiGeometrySimplifier&) = delete;
  QvGiGeometrySimplifier& operator=(const QvGiGeometrySimplifier&) = delete;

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
  void emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, const char16_t* characters,
                std::int32_t length, bool raw, const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  void emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v, std::int32_t shapeNumber,
                 const QvGiTextStyle& style, const QvGeVector3d* extrusion) override;
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;
  void emitMetafile(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiMetafile&, bool,
                    bool) override
  {
  }

  // Samples of the elliptical arc, their ends set to the end points when given, as its
  // kind asks: 0 the polyline (with the arc's normal unless a radius is 0), 1 the
  // sector (the centre appended), 2 the chord; other kinds draw nothing.
  void emitEllipticArcSamples(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, std::int32_t arcKind,
                              const QvGeVector3d* extrusion, QvGePoint3dArray& samples);

  // The outputs deriving classes override.
  virtual bool reservedQuery(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
  // The current vertices at the indices, as sinkPolyline.
  virtual void sinkPolylineByIndices(std::int32_t count, const std::int32_t* indices);
  // The final polyline output: nothing here.
  virtual void sinkPolyline(std::int32_t, const QvGePoint3d*) {}
  // Fewer than three points go to sinkPolyline, more become a one-face shell.
  virtual void sinkPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal);
  // The edges of the current mesh.
  virtual void sinkMesh(std::uint32_t rows, std::uint32_t columns, const EdgeAttributes* edges,
                        const FaceAttributes* faces);
  // The faces of the current mesh, two triangles each.
  virtual void sinkMeshQuads(std::uint32_t rows, std::uint32_t columns, const FaceAttributes* faces);
  // The triangles (i0, i1, i2) and (i3, i2, i1).
  virtual void sinkQuad(std::int32_t i0, std::int32_t i1, std::int32_t i2, std::int32_t i3, const QvGeVector3d* normal);
  // The edges of the current shell.
  virtual void sinkShell(std::int32_t faceListSize, const std::int32_t* faceList, const EdgeAttributes* edges,
                         const FaceAttributes* faces);
  // The faces of the current shell, triangulated.
  virtual void sinkShellTriangles(std::int32_t faceListSize, const std::int32_t* faceList, const EdgeAttributes* edges,
                                  const FaceAttributes* faces);
  // One face with its hole loops (entries face-list entries from loops) as triangles.
  virtual void sinkFilledShape(std::int32_t entries, const std::int32_t* loops, const QvGeVector3d* normal);
  // The three current vertices as sinkPolygon.
  virtual void sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal);
  // Faces of at most largestWhole vertices without holes whole, the others as
  // triangles, all through sinkPolygonByIndices.
  virtual void sinkShellFacesAsPolygons(std::int32_t faceListSize, const std::int32_t* faceList,
                                        const FaceAttributes* faces, std::int32_t largestWhole);
  // loop holds a count and that many vertex indices; the edge indices are for
  // deriving classes.
  virtual void sinkPolygonByIndices(const std::int32_t* loop, const std::int32_t* edgeIndices,
                                    const QvGeVector3d* normal);
  // The raster output: nothing here.
  virtual void sinkRasterImage(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiRasterImage&,
                               std::uint32_t, double, double, double)
  {
  }
  // Called after an image's frame is drawn.
  virtual void rasterImageDone() {}

  // Takes the render mode of the context's view (0 without one) and its traits.
  void attachContext(QvGiConveyorContext* context);
  QvGiConveyorContext* context() const { return m_context; }
  // Not owned; answers deviationFor until a table is installed.
  void setDeviation(const QvGiDeviation* deviation) { m_deviation = deviation; }
  // Shares the table's buffer and forgets the deviation object.
  void setDeviationTable(const QvArray<double>& deviations);
  const QvArray<double>& deviationTable() const { return m_deviations; }
  // A kind past the table throws QvError_InvalidIndex.
  double deviationFor(std::int32_t kind, const QvGePoint3d& point) const;
  // The vertices the index-based outputs read until the next call.
  void setVertexData(std::int32_t count, const QvGePoint3d* vertices, const VertexAttributes* attributes);
  // Whether faces are filled, and through edges whether their edges are drawn, by the
  // render mode and the effective fill kind.
  bool fillAndEdgeMode(bool& edges) const;
  bool fillRequired() const;
  std::int32_t renderMode() const { return m_renderMode; }
  // Overrides the render mode the context gave, until the next attachContext.
  void setRenderMode(std::int32_t mode) { m_renderMode = mode; }
  // True while the drawing context draws the glyphs of a text whose fill this object
  // has set.
  bool textInProgress() const { return m_textInProgress; }

  // Cross products (q[k+1] − q0) × (q[k] − q0) of the loop, summed into agreeing when
  // they point its way and into opposing otherwise.
  static void accumulateLoopNormal(std::int32_t count, const QvGePoint3d* vertices, const std::int32_t* indices,
                                   QvGeVector3d& agreeing, QvGeVector3d& opposing);

protected:
  // emitText drawing only the glyphs wanted, when the drawing context can place glyphs
  // without drawing them; else every glyph.
  void emitWantedGlyphs(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                        const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style,
                        const QvGeVector3d* extrusion, const QvGiContext::GlyphWanted* wanted);
  QvGiSubEntityTraits* traits() const { return m_traits; }
  std::int32_t vertexCount() const { return m_vertexCount; }
  const QvGePoint3d* vertexList() const { return m_vertices; }
  const VertexAttributes* vertexAttributes() const { return m_vertexAttributes; }
  bool abortRequested() const;

private:
  // The current vertices at the indices, into the scratch array.
  void gatherVertices(std::int32_t count, const std::int32_t* indices);
  void emitSampledArc(std::int32_t arcKind, const QvGePoint3d& centre, QvGePoint3dArray& samples,
                      const QvGeVector3d* normal, const QvGeVector3d* extrusion);
  // Applies an element's attributes; true when it is to be drawn.
  bool applyFaceAttributes(const FaceAttributes* faces, std::uint32_t face);
  bool applyEdgeAttributes(const EdgeAttributes* edges, std::uint32_t edge);
  template <class Attributes> bool applyAttributes(const Attributes* attributes, std::uint32_t element);
  bool effectiveTraitsShown() const;
  void refreshTraits();
  // The face normal of a loop for projection, or zero.
  QvGeVector3d loopNormal(const std::int32_t* loop) const;
  // Projects the face's loops to the plane of the normal and tessellates them; the
  // returned contours cover the face without its holes. Each vertex carries the next
  // edge number when edgeCounter is given.
  QvSmartPtr<QvGeTess::Contour> tessellateFace(std::int32_t entries, const std::int32_t* loops,
                                               const QvGeVector3d& projectionNormal, std::int32_t* edgeCounter);
  // Triangles of a ring of vertex indices: a fan from its first vertex for a convex
  // ring, ears clipped off one by one for any other.
  void fanRing(const std::int32_t* ring, std::uint32_t count, const QvGeVector3d& normal);
  void clipEars(QvArray<std::int32_t>& ring, const QvGeVector3d& normal);
  void computeMeshNormals(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                          QvArray<QvGeVector3d>& normals) const;

  // Lightweight polylines.
  struct LwContext;
  void flushThinRun(LwContext& lw);
  void emitWideLine(LwContext& lw, std::uint32_t index);
  void emitLwArc(LwContext& lw, std::uint32_t index);

  QvGiConveyorContext* m_context = nullptr;
  QvGiSubEntityTraits* m_traits = nullptr;
  bool m_textInProgress = false;
  std::int32_t m_vertexCount = 0;
  const QvGePoint3d* m_vertices = nullptr;
  const VertexAttributes* m_vertexAttributes = nullptr;
  QvArray<QvGePoint2d> m_projected;
  QvGePoint3dArray m_gathered;
  // The sample points of the last circle or arc, kept for the next: each frame samples
  // every circle and arc it draws.
  QvGePoint3dArray m_arcSamples;
  const QvGiDeviation* m_deviation = nullptr;
  QvArray<double> m_deviations;
  std::int32_t m_renderMode = 0;
  // How deep sinkPolygon has handed polygons on as shells.
  std::int32_t m_polygonDepth = 0;
};

// Checks a shell's face list against its vertex count before any walk reads it:
// every loop fits in the list, a hole follows a face, and every index names a vertex.
// Throws eInvalidInput otherwise. Lists from a file pass through here at the entity.
void checkShellFaceList(std::int32_t vertexCount, std::int32_t faceListSize, const std::int32_t* faceList);
