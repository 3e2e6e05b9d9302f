#pragma once
#include <cstdint>

// How finely the renderer tessellates: shared by the modeler and the renderer, copied
// whole, and compared to tell whether a cached mesh still fits.
struct QvAcisTessellationParams
{
  std::int32_t countLimit = 10000;
  // Longest facet edge; 0 for no limit.
  double edgeLength = 0.0;
  // Largest angle in degrees between neighbouring facet normals.
  double normalTolerance = 15.0;
  double auxDouble1 = 0.0;
  double auxDouble2 = 0.0;
  std::int16_t nurbsParam = 2;
  // Samples per edge curve; 0 lets the edge sampling choose.
  std::int32_t pointsPerEdge = 0;
  // The modeler derives the normal tolerance from FACETRES.
  bool useFacetRes = false;

  bool operator==(const QvAcisTessellationParams&) const = default;
};
