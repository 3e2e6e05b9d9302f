#pragma once
#include "geometry/sweep/QvGeHatchSweep.h"
#include "solids/render/QvAcisMeshRecords.h"

#include <cstdint>
#include <vector>

// The interior grid of a face's triangulation: the iso-line strokes across the face
// as edges grouped in rows, and the stitching of each stroke end to the boundary step
// it lies on.

// Where a stroke starts and ends: boundary steps numbered over the vertices of all the
// face's loops in loop order, step i leaving vertex i.
struct wrStrokeEnds
{
  std::int32_t start = 0;
  std::int32_t end = 0;
};

// The strokes of one direction, a row per constant parameter.
class wrGridRows
{
public:
  wrGridRows(RecordPool<wrParamEdge>& edgePool, RecordPool<wrParamVertex>& vertexPool)
      : m_edgePool(edgePool)
      , m_vertexPool(vertexPool)
  {
  }
  // A vertex at each end of each segment and an edge between them; direction 0 groups
  // the segments by u, 1 by v (the coordinate constant along them, within 1e-10).
  void addSegments(const HatchSegments& segments, int direction);
  const std::vector<std::vector<wrParamEdge*>>& rows() const { return m_rows; }

private:
  std::vector<std::vector<wrParamEdge*>> m_rows;
  RecordPool<wrParamEdge>& m_edgePool;
  RecordPool<wrParamVertex>& m_vertexPool;
};

// Each stroke end with the boundary edge it lies on.
class wrGridPairs
{
public:
  wrGridPairs(RecordPool<wrParamEdge>& edgePool, RecordPool<wrParamVertex>& vertexPool)
      : m_edgePool(edgePool)
      , m_vertexPool(vertexPool)
  {
  }
  void add(wrParamVertex* vertex, wrParamEdge* boundaryEdge);
  // The rows' edges in order, one item of stroke ends each; a boundary step outside
  // the loops or too few items throw eInvalidIndex.
  void fillFromRows(const std::vector<wrParamLoop>& loops, const wrGridRows& rows,
                    const std::vector<wrStrokeEnds>& ends);
  // Merges every stroke end into an end of its boundary edge: the nearer one, or the
  // farther when only the join to that one stays clear of the loops.
  void mergeEnds(const std::vector<wrParamLoop>& loops, double tolerance);

  const std::vector<wrParamVertex*>& vertices() const { return m_vertices; }
  const std::vector<wrParamEdge*>& boundaryEdges() const { return m_boundaryEdges; }

private:
  void mergeEnd(const std::vector<wrParamLoop>& loops, wrParamVertex* c, const wrParamEdge& boundary, double tolerance);
  void placeAt(wrParamEdge* e, wrParamVertex* o);
  void dropOverlap(wrParamEdge* e, wrParamVertex* o, wrParamEdge* d);
  // Drops the edge from the vertex; a vertex left without edges hands its links on
  // (when given) and goes back to the pool.
  void detach(wrParamEdge* e, wrParamVertex* vertex, wrParamVertex* linksTo);

  std::vector<wrParamVertex*> m_vertices;
  RecordPool<wrParamEdge>& m_edgePool;
  RecordPool<wrParamVertex>& m_vertexPool;
  std::vector<wrParamEdge*> m_boundaryEdges;
};
