#pragma once
#include "database/ids/QvDbObjectId.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "graphics/gi/QvGiConveyorGeometry.h"
#include "runtime/EntityColor.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QvBrBrep;
class QvBrEdge;
class QvBrFace;
class QvGiGeometry;
class QvGiSubEntityTraits;
class QvGeSurface;
class QvGiWorldDraw;
class MeshCache;

// The records of the renderer's shaded mesh: the mesh of one face, the cache of the
// meshes of a body, the vertices, edges and loops of a face's triangulation in its
// parameter plane, and the scopes that push a transform or a colour for a drawing step.

// Edge visibility in a mesh part's edge list.
enum MeshEdgeVisibility : std::uint8_t
{
  kMeshEdgeHidden = 0,
  kMeshEdgeVisible = 1,
  kMeshEdgeSilhouette = 2,
};

// The triangles of one face. Edge k of a face runs from its vertex k to vertex k + 1,
// the last back to the first; edge lists hold one value per face edge in face order.
struct MeshPart
{
  std::vector<QvGePoint3d> vertices;
  // One per face of the face list.
  std::vector<QvGeVector3d> faceNormals;
  // Each face: its vertex count, then that many indices into the vertices.
  std::vector<std::int32_t> faceList;
  std::uint32_t color = std::uint32_t(kColorNone) << 24;
  std::vector<std::uint8_t> edgeVisibility;
  // The triangle on the other side of each edge, or -1; kept only with a cache.
  std::vector<std::int32_t> edgeNeighbors;
  // Empty, or one per vertex (curved faces).
  std::vector<QvGeVector3d> vertexNormals;

  // Fills the face normals when there are none: for triangle (A, B, C) the cross
  // product of the unit vectors B to A and B to C, zero when two corners coincide.
  void computeFaceNormals();
  void setUniformFaceNormal(const QvGeVector3d& normal);
  // Drops triangles with two corners within 1e-8, with their normal, edge
  // visibilities and, with a cache, edge neighbours. When asked, the new number of each
  // face, -1 for one dropped.
  void removeDegenerateTriangles(const MeshCache* cache, std::vector<std::int32_t>* renumbered = nullptr);
  // A shell in the part's colour, each face's vertex order reversed: curved parts with
  // their vertex normals, planar ones with their face normals.
  void draw(QvGiWorldDraw& worldDraw) const;
};

// The meshes of a body's faces, the parameters they were built with, and the transform
// they are drawn under.
class MeshCache
{
public:
  std::vector<MeshPart> parts;
  QvModelerTessellationParams params;
  QvGeMatrix4x4 transform;

  // Every part as a shell, with each face's vertex order reversed.
  void draw(QvGiWorldDraw& worldDraw) const;
  // The matrix applies after the transform the cache has.
  void transformBy(const QvGeMatrix4x4& matrix);
};

struct wrParamEdge;
struct wrSurfaceDomain;
template <class T> class RecordPool;

// A vertex of a face's triangulation in its parameter plane.
struct wrParamVertex
{
  QvGePoint2d uv;
  // The mesh vertex it became.
  std::int32_t index = -1;
  // The edges ending here, by increasing outgoing angle.
  std::vector<wrParamEdge*> edges;
  std::vector<wrParamEdge*> links;
  std::uint8_t flagA = 0;
  std::uint8_t flagB = 0;

  std::int32_t meshIndex() const { return index; }
  std::int32_t edgeCount() const { return std::int32_t(edges.size()); }
  // Checked: an index out of range throws eInvalidIndex.
  wrParamEdge* edgeAt(std::int32_t i) const;
  bool hasEdgeTo(const wrParamVertex* p) const;
  // The first edge ending at p, or null and false.
  bool edgeTo(const wrParamVertex* p, wrParamEdge*& edge) const;
  bool removeEdgeTo(const wrParamVertex* p);
  bool removeEdge(const wrParamEdge* edge);
  // Before the first edge leaving at a larger angle, after those leaving at the same.
  void insertEdgeSorted(wrParamEdge* edge);
  // The edge leaving in the same direction (within 1e-10, round the circle), not
  // inserting; else inserts sorted and gives null.
  wrParamEdge* insertEdgeUnique(wrParamEdge* edge);
  // The edge before this one around the vertex, the last for the first; null when the
  // edge does not end here.
  wrParamEdge* previousEdge(const wrParamEdge* edge) const;

  // Links tie a vertex to its copy on the other side of a seam.
  void addLink(wrParamEdge* link) { links.push_back(link); }
  wrParamEdge* linkAt(std::int32_t i) const;
  bool hasLinkTo(const wrParamVertex* p) const;
  void clearLinks() { links.clear(); }
  // Moves n's links here, each joining its other end to this vertex, but for ends
  // already linked here; n keeps none.
  void takeLinks(wrParamVertex* n);
  // With an edge to b: the edge between the seam copies of the two vertices, and b's
  // link to its copy.
  bool findSeamTwin(const wrParamVertex* b, wrParamEdge*& twinEdge, wrParamEdge*& twinLink) const;
  // Through the link to W: an edge to P here and an edge to Q at W, where Q is linked
  // to P: the two copies of one boundary step on either side of a seam.
  bool findLinkedPair(const wrParamEdge* link, wrParamEdge*& edge, wrParamEdge*& twin, wrParamVertex*& w,
                      wrParamVertex*& p, wrParamVertex*& q) const;

  bool coincides(const wrParamVertex& other, const QvGeTolerance& tolerance) const
  {
    return uv.coincides(other.uv, tolerance);
  }
  // The vertex's point on the surface, appended to the mesh's points on first need.
  const QvGePoint3d& point3d(const QvGeSurface& surface, std::vector<QvGePoint3d>& points);
  // The parameter points coincide, or else the points on the surface.
  bool sameAs3d(wrParamVertex& other, const QvGeSurface& surface, std::vector<QvGePoint3d>& points,
                const QvGeTolerance& tolerance);
  bool isVisited() const { return flagA != 0; }
  void setVisited() { flagA = 1; }
  bool isReleased() const { return flagB != 0; }
  void setReleased() { flagB = 1; }
};

// An edge of that triangulation.
struct wrParamEdge
{
  static constexpr double kNoAngle = 500.0;
  wrParamVertex* from = nullptr;
  wrParamVertex* to = nullptr;
  // 2 made by the loop triangulation; later 1 open, 2 smooth, 3 crease.
  std::int32_t origin = 0;
  std::int32_t leftTriangle = -1;
  std::int32_t rightTriangle = -1;
  // Direction in the parameter plane, counter-clockwise from u in [0, 2 pi).
  double angle = kNoAngle;
  std::uint8_t forwardMark = 0;
  std::uint8_t backwardMark = 0;
  std::uint8_t keepAngle = 0;
  std::uint8_t removed = 0;

  wrParamEdge() = default;
  // Computes the angle and takes its place in both vertices' edge lists.
  wrParamEdge(wrParamVertex* from, wrParamVertex* to, std::int32_t origin);
  // The direction leaving the vertex, which is one of its ends.
  double outgoingAngle(const wrParamVertex* vertex) const;
  void addTriangle(std::int32_t triangle);

  // Stores the ends and origin and computes the angle; the vertices' lists are the
  // caller's.
  void set(wrParamVertex* newFrom, wrParamVertex* newTo, std::int32_t newOrigin);
  // Unless the angle is kept.
  void computeAngle();
  bool hasEnd(const wrParamVertex* vertex) const { return vertex == from || vertex == to; }
  wrParamVertex* otherEnd(const wrParamVertex* vertex) const { return vertex == from ? to : from; }
  // The outgoing angle from an end; kNoAngle from any other vertex.
  double angleFrom(const wrParamVertex* vertex) const;
  // The mark of the side walked from p to q, the other end.
  void setSideMark(const wrParamVertex* p, const wrParamVertex* q, std::uint8_t value);
  std::uint8_t sideMark(const wrParamVertex* p) const;
  // Splits the edge at v into the halves from-v and v-to, reusing edges v already has
  // to either end; each half carries this edge's origin.
  void splitAt(wrParamVertex* v, RecordPool<wrParamEdge>& pool);
  // Moves the end c, and c's links, to o; the vertices' edge lists are the caller's.
  void moveEnd(wrParamVertex* c, wrParamVertex* o);
  // Origin 1 open (a side without triangle), 2 smooth (normals parallel within 1e-8),
  // 3 crease.
  void classifyByNormals(const std::vector<QvGeVector3d>& triangleNormals);
};

// Two parameter points are distinct unless they coincide within the global tolerance.
bool distinctParamPoints(const QvGePoint2d& a, const QvGePoint2d& b);
bool distinctParamVertices(const wrParamVertex& a, const wrParamVertex& b);

// A closed chain of vertices in the parameter plane, or a triangle's three corners.
struct wrParamLoop
{
  enum Kind : std::int32_t
  {
    kNoArea = 0,
    kCounterClockwise = 1,
    kClockwise = 2,
    kAroundSeam = 5,
    kAroundSeamReversed = 6,
  };
  std::vector<wrParamVertex*> vertices;
  std::int32_t kind = kNoArea;
  std::uint8_t split = 0;
  bool isExplicitlyClosed() const { return vertices.size() >= 2 && vertices.front() == vertices.back(); }

  // Conditioning in the face's parameter domain (QvAcisLoopConditioning.cpp).
  void snapToDomain(const wrSurfaceDomain& domain, double tolerance);
  void collapsePoleRun(double param, int coordinate, int other, RecordPool<wrParamVertex>& pool);
  void fixPoleCorners(const wrSurfaceDomain& domain, bool reversed, double tolerance);
  void classify(const wrSurfaceDomain& domain, double tolerance);
  void resolveSeamSteps(const wrSurfaceDomain& domain, double tolerance);
  void removeDuplicates(double tolerance, RecordPool<wrParamVertex>& pool);
  void bridgeDiagonalJumps(const wrSurfaceDomain& domain, RecordPool<wrParamVertex>& pool);
  // Tessellates the loop less the holes inside it, appending its triangles and the edges
  // they lack, made with both direction marks (QvAcisLoopTriangulation.cpp).
  void triangulate(std::vector<wrParamLoop>& triangles, RecordPool<wrParamEdge>& edgePool,
                   const std::vector<const wrParamLoop*>& holes = {}) const;
  // A new vertex for each point of source from start on, with the point's mesh index
  // from indices when given, else -1.
  void appendCopies(std::size_t start, const QvGePoint2dArray& source, RecordPool<wrParamVertex>& pool,
                    const std::vector<std::int32_t>* indices = nullptr);
};

// Records handed out from pages that never move, freed all together.
template <class T> class RecordPool
{
public:
  RecordPool(std::int32_t firstPageSize, std::int32_t pageSize)
      : m_nextPageSize(firstPageSize)
      , m_pageSize(pageSize)
  {
  }
  template <class... Args> T* allocate(Args&&... args)
  {
    if (m_pages.empty() || m_used == std::int32_t(m_pages.back().size())) {
      m_pages.emplace_back(std::size_t(m_nextPageSize > 0 ? m_nextPageSize : std::max(m_pageSize, 1)));
      m_nextPageSize = m_pageSize;
      m_used = 0;
    }
    T* record = &m_pages.back()[std::size_t(m_used++)];
    // Built in place: an edge registers its own address with its vertices.
    if constexpr (sizeof...(Args) > 0) {
      std::destroy_at(record);
      std::construct_at(record, std::forward<Args>(args)...);
    }
    return record;
  }
  std::size_t pageCount() const { return m_pages.size(); }
  // The next page holds at least count more records than the last page has left.
  void reserveNext(std::int32_t count)
  {
    const std::int32_t left = m_pages.empty() ? 0 : std::int32_t(m_pages.back().size()) - m_used;
    m_nextPageSize = std::max(count - left, 0);
  }
  // Gives a record back; it stays in its page.
  void release(T* record);

private:
  // A deque keeps the pages' addresses as it grows.
  std::deque<std::vector<T>> m_pages;
  std::int32_t m_used = -1;
  std::int32_t m_nextPageSize;
  std::int32_t m_pageSize;
};

// A released vertex has no edges of its own left (their other ends keep them: callers
// move or detach them first) and is marked released.
template <> void RecordPool<wrParamVertex>::release(wrParamVertex* vertex);

// A vertex of the pool at the parameter point, with its mesh index.
inline wrParamVertex* newVertex(const QvGePoint2d& uv, std::int32_t index, RecordPool<wrParamVertex>& pool)
{
  wrParamVertex* vertex = pool.allocate();
  vertex->uv = uv;
  vertex->index = index;
  return vertex;
}

// A face list with each face's vertex order reversed, (n, a, b, ..., z) becoming
// (n, a, z, ..., b), and edge attributes reordered to stay on the same edges.
class ReversedShellData
{
public:
  void reverseFaceList(std::int32_t faceListSize, const std::int32_t*& faceList);
  void reverseEdgeData(std::int32_t faceListSize, const std::int32_t* faceList, const EdgeAttributes*& edges);

private:
  std::vector<std::int32_t> m_faceList;
  EdgeAttributes m_edges;
  std::vector<std::uint16_t> m_colorIndices;
  std::vector<std::uint32_t> m_trueColors;
  std::vector<QvDbObjectId> m_layerIds;
  std::vector<QvDbObjectId> m_linetypeIds;
  std::vector<std::int32_t> m_selectionMarkers;
  std::vector<std::uint8_t> m_visibility;
};

// Pushes a model transform for a drawing step: the body's own, or a matrix that is not
// the identity; pops it at the end.
class ModelTransformScope
{
public:
  ModelTransformScope(const QvBrBrep& brep, QvGiGeometry& geometry);
  ModelTransformScope(const QvGeMatrix4x4& matrix, QvGiGeometry& geometry);
  ~ModelTransformScope();
  ModelTransformScope(const ModelTransformScope&) = delete;
  ModelTransformScope& operator=(const ModelTransformScope&) = delete;

private:
  QvGiGeometry* m_geometry = nullptr;
};

// Sets the colour of an edge, a face or a part for a drawing step and puts the traits'
// colour back at the end; "None" and index 257 change nothing.
class SubEntityColorScope
{
public:
  SubEntityColorScope(const QvBrEdge& edge, QvGiSubEntityTraits& traits);
  SubEntityColorScope(const QvBrFace& face, QvGiSubEntityTraits& traits);
  SubEntityColorScope(std::uint32_t color, QvGiSubEntityTraits& traits);
  ~SubEntityColorScope();
  SubEntityColorScope(const SubEntityColorScope&) = delete;
  SubEntityColorScope& operator=(const SubEntityColorScope&) = delete;

private:
  void apply(std::uint32_t color);
  QvGiSubEntityTraits& m_traits;
  std::uint32_t m_saved = std::uint32_t(kColorNone) << 24;
};
