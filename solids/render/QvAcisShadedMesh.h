#pragma once
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisMeshRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

class FaceLoops;
class QvBrBrep;
class QvBrFace;
class QvGiWorldDraw;
class wrBoundaryMesh;
class wrGridPairs;
class wrGridRows;
class wrSurface;

// The shaded mesh of a body: every face triangulated in its surface's parameter plane
// against the body's edges sampled once, drawn as one shell per face, kept in a cache,
// or both.
class wrRenderBrep
{
public:
  // With a cache slot the build is cached there; the slot is the renderer's.
  wrRenderBrep(const QvModelerTessellationParams& params, std::unique_ptr<MeshCache>* cacheSlot);

  // Draws the slot's cache when it was built with the same parameters (true); else the
  // cache goes (false).
  bool reuseCache(QvGiWorldDraw* worldDraw);
  // Meshes the body face by face; a face that fails is left out and the walk goes on.
  // Only a complete walk leaves a cache, which holds the parameters it was built with.
  void meshBody(const QvBrBrep& brep, QvGiWorldDraw* worldDraw);
  // Builds, conditions and, on closed surfaces, splits the face's loops at the seams;
  // false when the face cannot be meshed.
  bool prepareFace(FaceLoops& loops, const QvBrFace& face, const wrBoundaryMesh& boundary,
                   RecordPool<wrParamEdge>& edgePool, RecordPool<wrParamVertex>& vertexPool);

private:
  // The triangles of one prepared face, meshed and handed on.
  void meshFace(FaceLoops& loops, const QvBrFace& face, wrSurface& adaptor, RecordPool<wrParamEdge>& edgePool,
                RecordPool<wrParamVertex>& vertexPool, QvGiWorldDraw* worldDraw, MeshCache* cache);

  QvModelerTessellationParams m_params;
  std::unique_ptr<MeshCache>* m_cacheSlot;
};

// The two caches were built with the same parameters; whether FACETRES is used does
// not count.
bool sameTessellation(const QvModelerTessellationParams& a, const QvModelerTessellationParams& b);

// A planar face whose largest loop is not the outer kind has its loop kinds turned
// (true).
bool planarLoopsReversed(FaceLoops& loops);

// The crossings of the face's grid lines: node (i, j) joins the line of u row i and
// the line of v row j, both split there; the line ends then merge into the boundary.
// A grid of more than kMaxGridNodes crossings throws eInvalidInput.
inline constexpr std::int64_t kMaxGridNodes = 1000000;
using wrGridNodes = std::vector<std::vector<wrParamVertex*>>;
void buildGridNodes(wrGridNodes& nodes, const wrGridRows& uRows, const wrGridRows& vRows, wrGridPairs& pairs,
                    RecordPool<wrParamEdge>& edgePool, RecordPool<wrParamVertex>& vertexPool, FaceLoops& loops);
// The cells between the grid lines and the boundary, triangulated; a hole that no grid
// line reaches is left out of the cell holding it.
void traceCells(const wrGridNodes& nodes, FaceLoops& loops, std::vector<wrParamLoop>& triangles,
                RecordPool<wrParamEdge>& edgePool);
// The cells around a vertex: each walk turns to the previous edge at every vertex and
// stops at a side already walked.
void traceCellsFrom(wrParamVertex* vertex, std::vector<wrParamLoop>& cells);
// The two copies of an edge on the seam record the triangles of both sides.
void linkSplitEdgeTriangles(const std::vector<wrParamLoop>& triangles);
// One face's triangles as a mesh part: drawn as a shell, kept in the cache, or both.
void emitFaceMesh(QvGiWorldDraw* worldDraw, std::vector<wrParamLoop>& triangles, const QvBrFace& face,
                  wrSurface& adaptor, std::vector<QvGePoint3d>& points, MeshCache* cache);
