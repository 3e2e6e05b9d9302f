#pragma once
#include "geometry/QvGeArrays.h"
#include "solids/render/QvAcisMeshRecords.h"

#include <vector>

class FaceLoops;
class QvBrFace;
class wrBoundaryMesh;
class wrSurface;

// A box in a face's parameter plane.
struct wrParamBox
{
  double uMin = 0.0;
  double vMin = 0.0;
  double uMax = 0.0;
  double vMax = 0.0;

  // The box of the loop's vertices; an empty loop throws QvError_InvalidIndex.
  static wrParamBox fromLoop(const wrParamLoop& loop);
  // The box of every vertex of the face's loops; unchanged when the face has no loops.
  void fromFace(const FaceLoops& face);
};

// One face's boundary in the parameter plane of its surface: loops of vertices from the
// face's vertex pool, built edge by edge, closed, joined by parameter edges from the
// face's edge pool (none on the iso-line path) and subdivided to the grid step.
class FaceLoops
{
public:
  // points: the body's mesh points that vertices with a mesh index refer to.
  FaceLoops(wrSurface& adaptor, std::vector<QvGePoint3d>& points, RecordPool<wrParamEdge>* edgePool,
            RecordPool<wrParamVertex>& vertexPool);

  // Building a loop edge by edge: begin, append each edge's parameter polyline, end.
  void beginLoop();
  wrParamLoop* appendLoop();
  // One edge's polyline onto the current loop: shared ends are not doubled, a NURBS
  // edge's end gives way to a neighbouring straight edge's, and a jump to a point that
  // is not the same point on the surface drops the edge's first point. The vertices
  // take the body's point indices when given, one per point, else none (-1).
  void appendPoints(const QvGePoint2dArray& points, bool isNurbs, const std::vector<std::int32_t>* indices = nullptr);
  // Closes the current loop: ends on a singular side get the first vertex again,
  // NURBS ends give way to straight ones, and a gap that is not a seam is closed.
  void endLoop();
  // Every loop of the face from the body's boundary samples; false when a loop or edge
  // of the face has none.
  bool buildFromBoundary(const QvBrFace& face, const wrBoundaryMesh& boundary);

  // Every loop ends with its first vertex.
  void closeLoops();
  // Parameter edges between consecutive loop vertices at distinct points.
  void makeBoundaryEdges();
  // Neighbouring loop vertices at one parameter point become one vertex.
  void mergeCoincidentVertices();
  // Removes loops of fewer than three vertices or twice their area within tolerance;
  // true when no loop remains.
  bool dropDegenerateLoops(double tolerance);
  // Splits loop segments longer than one step of the surface's mesh grid, or than its
  // sample step where that is longer.
  void subdivideLoops(wrSurface& adaptor, bool withEdges);
  // Marks the outer side of every boundary edge.
  void markOuterSides();
  // Kinds 1 and 2 swap, 0 becomes 1, 5 and 6 swap.
  void flipLoopKinds();

  // The box of the loop vertices, measured when first asked for.
  const wrParamBox& paramBox();
  std::int32_t totalVertexCount() const;
  // Loops plus loop vertices.
  std::int32_t segmentCount() const;
  // The edge from the k-th loop vertex, counted over all loops, to the next one of its
  // loop; QvError_InvalidIndex out of range.
  wrParamEdge boundaryEdgeAt(std::int32_t k) const;
  // No loop is split or wraps around a seam.
  bool isPlain() const;
  // Two distinct points on one singular side of the surface.
  bool meetOnSingularSide(const QvGePoint2d& a, const QvGePoint2d& b, double tolerance) const;
  // The same for two vertices of the last loop.
  bool meetOnSingularSide(std::int32_t a, std::int32_t b, double tolerance) const;

  std::vector<wrParamLoop> loops;
  RecordPool<wrParamEdge>* edgePool;
  RecordPool<wrParamVertex>* vertexPool;
  std::vector<QvGePoint3d>* points;
  wrSurface* adaptor;
  // Building state of the current loop.
  bool firstEdgeIsNurbs = false;
  bool lastEdgeIsNurbs = false;
  // The loop's vertex count after the last append; -1 before any loop, 0 after one ended.
  std::int32_t appendMark = -1;

private:
  wrParamBox m_paramBox;
  bool m_boxMeasured = false;
};
