#pragma once
#include "solids/render/QvAcisMeshRecords.h"

#include <vector>

// Triangulates the region of a face's parameter loops: the first loop of kind 2 (the
// outer boundary) less every loop of kind 1 (holes), through the contour tessellator.
// Each triangle whose corners are distinct points is appended to triangles as a
// three-vertex loop; each of its sides gets the parameter edge joining its corners
// (made with origin 2 when there is none yet), which takes the triangle's index. A face
// without a loop of either kind throws QvError_InvalidIndex.
void triangulateLoops(const std::vector<wrParamLoop>& loops, std::vector<wrParamLoop>& triangles,
                      RecordPool<wrParamEdge>& edgePool);
