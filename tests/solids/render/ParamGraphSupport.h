#pragma once
#include "solids/render/QvAcisMeshRecords.h"

#include <algorithm>

// Vertices and edges of a face's triangulation in their pools, made by the tests.
struct ParamGraph
{
  RecordPool<wrParamVertex> vertices{16, 16};
  RecordPool<wrParamEdge> edges{16, 16};

  wrParamVertex* at(double u, double v)
  {
    wrParamVertex* vertex = vertices.allocate();
    vertex->uv = QvGePoint2d(u, v);
    return vertex;
  }
};

// The edge is in the vertex's list.
inline bool holds(const wrParamVertex* vertex, const wrParamEdge* edge)
{
  return std::find(vertex->edges.begin(), vertex->edges.end(), edge) != vertex->edges.end();
}
