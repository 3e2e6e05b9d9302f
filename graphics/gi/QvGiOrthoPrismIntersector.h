#pragma once
#include "graphics/gi/QvGiContourCuts.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "graphics/gi/QvGiSegmentClipping.h"

#include <cstdint>
#include <utility>
#include <vector>

// The stage that cuts geometry to a prism along Z: a boundary polygon in X and Y
// (none when empty; two points stand for the rectangle they span), optionally
// capped by a lower and an upper Z plane. What lies inside goes on to the target.
// The simplifier it stands on tessellates curves, text, shapes, lightweight
// polylines and meshes, and hands the pieces back through this stage's polyline,
// polygon, shell and triangle operations, which clip them; a curve, shape or text
// that no cut touches goes on as it was received. Metafiles pass unclipped. With no
// boundary and no plane the stage is transparent.
class QvGiOrthoPrismIntersector : public QvGiConveyorNodeImpl, public QvGiGeometrySimplifier
{
  QV_DECLARE_MEMBERS(QvGiOrthoPrismIntersector);

  // The intersector keeps a shared reference to the array's buffer.
  void set(const QvGePoint2dArray& boundary, bool clipLowerZ, double lowerZ, bool clipUpperZ, double upperZ);
  void set(std::uint32_t count, const QvGePoint2d* points, bool clipLowerZ, double lowerZ, bool clipUpperZ,
           double upperZ);
  void get(QvGePoint2dArray& boundary, bool& clipLowerZ, double& lowerZ, bool& clipUpperZ, double& upperZ) const;
  // Traits, render mode and text come from the context; tessellation follows the
  // simplifier's deviation object or table.
  void setConveyorContext(QvGiConveyorContext* context) { attachContext(context); }

  // The parts of a planar ring (open) inside the prism, appended to contours in the
  // ring's plane and turning as it does. A ring that spans no plane gives nothing.
  void clipPolygonAgainstPrism(std::int32_t count, const QvGePoint3d* points, QvGiContourList3d& contours);

  void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                      std::uint32_t endSegment) override
  {
    QvGiGeometrySimplifier::emitLwPolyline(polyline, transform, firstSegment, endSegment);
  }
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t baseMarker) override;
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override;
  void emitXline(const QvGePoint3d& first, const QvGePoint3d& second) override;
  void emitRay(const QvGePoint3d& base, const QvGePoint3d& through) override;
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
  void emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                    const QvGiMetafile& metafile, bool firstFlag, bool secondFlag) override
  {
    destination().emitMetafile(origin, u, v, metafile, firstFlag, secondFlag);
  }

  // The simplifier's outputs: polylines are clipped as lines, and the triangles of
  // a mesh being emitted as polygons, each piece a one-face shell.
  void sinkPolyline(std::int32_t count, const QvGePoint3d* points) override;
  void sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d* normal) override;

protected:
  QvGiConveyorGeometry& stageGeometry() override { return *this; }
  bool isTransparent() const override { return !isActive(); }

private:
  class Capture;
  struct ShellOutput;
  using LoopRef = std::pair<const std::int32_t*, std::int32_t>;

  bool isActive() const { return !m_boundary.isEmpty() || m_clipLowerZ || m_clipUpperZ; }
  void boundaryChanged();
  // Where pieces go: the target, or the capture of a curve being tessellated.
  QvGiConveyorGeometry& output() const;
  // Runs the simplifier's tessellation, capturing the clipped pieces; when a cut
  // touched any, plays them to the target and answers true, else answers false and
  // the caller sends the primitive on as received. Through called, whether any
  // piece reached the clipping at all. The pieces of a text are played with the
  // fill its glyphs need.
  template <class Tessellate>
  bool clipTessellation(bool planar, const Tessellate& tessellate, bool* called = nullptr,
                        const QvGiTextStyle* text = nullptr);
  void playText(const Capture& capture, const QvGiTextStyle& style);
  void clipSimpleFace(ShellOutput& out, const QvGePoint3d* vertices, const std::int32_t* loop, std::int32_t n,
                      std::int32_t faceIndex, std::int32_t edgeBase, const EdgeAttributes* edges,
                      const FaceAttributes* faces, const VertexAttributes* vertexData);
  void clipFaceWithHoles(ShellOutput& out, const QvGePoint3d* vertices, const std::int32_t* loop, std::int32_t n,
                         const std::vector<LoopRef>& holes, std::int32_t faceIndex, const FaceAttributes* faces);
  // The region of the face's plane that the prism keeps, as clip contours in plane
  // coordinates; false when the face passes whole.
  bool prismRegionInPlane(const QvGiPlaneFrame& plane, const std::vector<QvGePoint2d>& outerInPlane,
                          QvGiContourList2d& region, bool& dropFace);
  void emitPieceWithHeights(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint2d& a,
                            const QvGePoint2d& b, bool lengthen);

  QvGePoint2dArray m_boundary;
  bool m_clipLowerZ = false;
  double m_lowerZ = 0.0;
  bool m_clipUpperZ = false;
  double m_upperZ = 0.0;
  QvGePoint2d m_boundaryMin;
  QvGePoint2d m_boundaryMax;
  bool m_pointsArePlanar = false;
  const QvGeVector3d* m_currentExtrusion = nullptr;
  const QvGeVector3d* m_currentNormal = nullptr;
  bool m_segmentsCut = false;
  bool m_polygonsCut = false;
  bool m_clipCalled = false;
  // While emitMesh runs, triangles come from the mesh and are clipped.
  bool m_meshInProgress = false;
  QvGiConveyorGeometry* m_capture = nullptr;
};

// The pieces, over the boundary (not empty), of the line where a plane containing
// the Z direction meets the plane Z = 0.
QvArray<QvGiSegment2d> tracePiecesOverBoundary(const QvGiPlaneFrame& plane, const QvGePoint2dArray& boundary);

// The attributes of a point of a triangle (loop of three indices into vertices)
// interpolated linearly over it; each present attribute gets exactly one entry.
// A degenerate triangle gives the nearest corner's; a loop that is not a triangle
// gives the zero normal and the colour 0xC2FFFF00.
void interpolateVertexAttributes(QvArray<QvGeVector3d>& normalsOut, QvArray<std::uint32_t>& colorsOut,
                                 const VertexAttributes& vertexData, const QvGePoint3d* vertices,
                                 const std::int32_t* loop, std::int32_t loopCount, const QvGePoint3d& point);
