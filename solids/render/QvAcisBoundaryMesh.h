#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "solids/brep/QvBrTraverser.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ACIS {
class ENTITY;
}
class QvGeCurve3d;
class wrSurface;
struct QvModelerTessellationParams;

// The boundary of a body sampled once for the shaded mesh: every edge of every loop
// becomes 3D samples in one vertex pool that the body shares, and each face around the
// edge gets a parameter point per sample, so that neighbouring faces triangulate against
// the same points.

// One face of the body with the adaptor of its surface.
struct wrFaceEntry
{
  QvBrFace face;
  std::unique_ptr<wrSurface> surface;
  // Every edge of the face has a parameter curve that follows it.
  bool hasParamCurves = false;
};

// The faces of a body that have an adaptor, in face-traversal order. It is filled once,
// before a boundary mesh points into it.
class wrFaceTable
{
public:
  void build(const QvBrBrep& body, const QvModelerTessellationParams* params);
  // Null for a face without an entry.
  wrFaceEntry* find(const QvBrFace& face);
  const std::vector<wrFaceEntry>& entries() const { return m_entries; }
  bool isEmpty() const { return m_entries.empty(); }

private:
  std::vector<wrFaceEntry> m_entries;
};

// Marks of a parameter point's u: not placed yet, and refused by the surface.
inline constexpr double kParamUnplaced = HUGE_VAL;
inline constexpr double kParamRejected = -HUGE_VAL;

// The edge as one of its faces sees it.
struct wrEdgeFaceUse
{
  wrFaceEntry* faceEntry = nullptr;
  // A parameter point per sample.
  std::vector<QvGePoint2d> uvPoints;
  // The edge's curve on the face's surface, or null.
  std::unique_ptr<QvGeNurbCurve2d> paramCurve;
  // Taken from an edge parameter to give the parameter on paramCurve.
  double paramOffset = 0.0;
  // At this edge within the face's loop.
  QvBrLoopEdgeTraverser coedge;

  // A use standing for a coedge only, to look that coedge's use up by.
  static wrEdgeFaceUse keyForCoedge(const QvBrLoopEdgeTraverser& coedge);
  bool sameCoedge(const wrEdgeFaceUse& key) const { return coedge.isEqualTo(key.coedge); }
};

// One sampled edge. Its lists keep one element per sample, in every face use alike;
// neighbouring samples may share a vertex where a seam or pole sample was doubled.
struct wrEdgeSamples
{
  // The closed curve's period; 0 for an open curve, -1 for an unbounded one.
  double period = 0.0;
  std::vector<std::int32_t> vertexIndices;
  std::vector<double> params;
  bool isNurbs = false;
  QvBrEdge edge;
  std::vector<wrEdgeFaceUse> faceUses;

  std::size_t sampleCount() const { return params.size(); }
  // Removes sample b from every list; QvError_InvalidIndex beyond the end.
  void removeSample(std::size_t b);
};

// A loop that is a single vertex: an apex or a pole.
struct wrApexFaceUse
{
  wrFaceEntry* faceEntry = nullptr;
  std::vector<QvGePoint2d> uvPoints;
  QvBrLoop loop;

  // A use standing for a loop only, to look that loop's use up by.
  static wrApexFaceUse keyForLoop(const QvBrLoop& loop) { return {nullptr, {}, loop}; }
  bool sameLoop(const wrApexFaceUse& key) const { return loop.isEqualTo(key.loop); }
};

struct wrApexLoop
{
  // The apex's pool index, once per parameter point.
  std::vector<std::int32_t> vertexIndices;
  QvBrLoop loop;
  std::vector<wrApexFaceUse> faceUses;
};

// The most samples one edge gets from the points-per-edge parameter, and the most
// points one step of a degenerate NURBS edge is spread into.
inline constexpr std::int32_t kMaxPointsPerEdge = 10000;
inline constexpr std::int32_t kMaxSpreadPoints = 1000;

class wrBoundaryMesh
{
public:
  explicit wrBoundaryMesh(std::vector<QvGePoint3d>& vertexPool);
  ~wrBoundaryMesh();
  wrBoundaryMesh(const wrBoundaryMesh&) = delete;
  wrBoundaryMesh& operator=(const wrBoundaryMesh&) = delete;

  // Samples every loop of every face; false when an edge cannot be placed, and then the
  // body draws no shaded mesh. The face table outlives the mesh.
  bool build(const QvBrBrep& body, wrFaceTable& faces, const QvModelerTessellationParams& params);

  const std::vector<wrEdgeSamples>& edges() const { return m_edges; }
  const std::vector<wrApexLoop>& apexLoops() const { return m_apexLoops; }

private:
  friend class wrEdgePlacement;

  void addApexLoop(const QvBrLoop& loop);
  // The samples of the curve over [t0, t1]: the ends of a line, else the points per
  // edge (at least 6) or, when that is 0 and no face bounds the grid step, the curve's
  // own chord sampling.
  void sampleEdge(const QvModelerTessellationParams& params, const QvBrEdge& edge, const QvGeCurve3d& curve,
                  wrEdgeSamples& record, double t0, double t1);
  bool noStepBoundAround(const QvBrEdge& edge);
  bool placeLoopEdges(QvBrLoopEdgeTraverser& coedges, const QvModelerTessellationParams& params);
  std::int32_t appendPoolPoint(const QvGePoint3d& point);
  // All the points in one insertion, their pool indices appended to indices.
  void appendPoolPoints(const QvGePoint3dArray& source, std::vector<std::int32_t>& indices);
  // The samples still at the curve's ends take the pool points of the edge's vertices,
  // so that every edge meeting at a vertex, and both ends of a closed edge, give it one
  // point.
  void shareEndPoints(const QvBrEdge& edge, wrEdgeSamples& record, double t0, double t1);
  std::int32_t vertexPoint(const QvBrVertex& vertex, std::int32_t sampled);

  std::vector<wrEdgeSamples> m_edges;
  std::vector<wrApexLoop> m_apexLoops;
  // The pool point of each vertex of the body met so far.
  std::map<const ACIS::ENTITY*, std::int32_t> m_vertexPoints;
  wrFaceTable* m_faces = nullptr;
  std::vector<QvGePoint3d>& m_vertexPool;
};
