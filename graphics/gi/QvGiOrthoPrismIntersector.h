#pragma once
#include "graphics/gi/QvGiContourCuts.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiSegmentClipping.h"

#include <cstdint>
#include <utility>
#include <vector>

class QvGeCurve3d;

// The stage that cuts geometry to a prism along Z: a boundary polygon in X and Y
// (none when empty; two points stand for the rectangle they span), optionally
// capped by a lower and an upper Z plane. What lies inside goes on to the target.
// Curves are tessellated and clipped; a curve that no cut touches goes on as the
// curve it was. Metafiles pass unclipped. With no boundary and no plane the stage
// is transparent.
class QvGiOrthoPrismIntersector : public QvGiConveyorStage
{
public:
  // The intersector keeps a shared reference to the array's buffer.
  void set(const QvGePoint2dArray& boundary, bool clipLowerZ, double lowerZ, bool clipUpperZ, double upperZ);
  void set(std::uint32_t count, const QvGePoint2d* points, bool clipLowerZ, double lowerZ, bool clipUpperZ,
           double upperZ);
  void get(QvGePoint2dArray& boundary, bool& clipLowerZ, double& lowerZ, bool& clipUpperZ, double& upperZ) const;
  // Tessellation: a deviation object wins over the table (kind 0 circles, 1 other
  // curves).
  void setDeviation(const QvGiDeviation* deviation) { m_deviation = deviation; }
  void setDeviationTable(const QvArray<double>& deviations);
  void setConveyorContext(QvGiConveyorContext* context) { m_context = context; }

  // The parts of a planar ring (open) inside the prism, appended to contours in the
  // ring's plane and turning as it does. A ring that spans no plane gives nothing.
  void clipPolygonAgainstPrism(std::int32_t count, const QvGePoint3d* points, QvGiContourList3d& contours);

  void emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform, std::uint32_t firstSegment,
                      std::uint32_t endSegment) override;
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
  void emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                       const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                       std::uint32_t transparency, double brightness, double contrast, double fade) override;

protected:
  bool isTransparent() const override { return !isActive(); }

private:
  class Capture;
  struct ShellOutput;
  using LoopRef = std::pair<const std::int32_t*, std::int32_t>;
  struct MeshInProgress
  {
    const QvGePoint3d* vertices = nullptr;
    const VertexAttributes* vertexData = nullptr;
  };

  bool isActive() const { return !m_boundary.isEmpty() || m_clipLowerZ || m_clipUpperZ; }
  void boundaryChanged();
  // Where pieces go: the target, or the capture of a curve being tessellated.
  QvGiConveyorGeometry& output() const;
  void sinkPolyline(std::int32_t count, const QvGePoint3d* points);
  void sinkTriangle(const std::int32_t* indices, const QvGeVector3d* normal);
  double deviationFor(std::int32_t kind, const QvGePoint3d& point) const;
  // Tessellates the curve through emitPolyline, capturing the pieces; when a cut
  // touched any, plays them to the target and answers true, else answers false
  // and the caller sends the curve on itself.
  bool clipCurve(const QvGeCurve3d& curve, double deviation, bool planar, const QvGeVector3d* normal,
                 const QvGeVector3d* extrusion);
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
  const QvGiDeviation* m_deviation = nullptr;
  QvArray<double> m_deviations;
  QvGiConveyorContext* m_context = nullptr;

  bool m_pointsArePlanar = false;
  const QvGeVector3d* m_currentExtrusion = nullptr;
  const QvGeVector3d* m_currentNormal = nullptr;
  bool m_segmentsCut = false;
  bool m_polygonsCut = false;
  MeshInProgress m_mesh;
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
