#pragma once
#include "graphics/gi/QvGiContourCuts.h"

#include <cstdint>

// Rebuilds which of a set of non-crossing contours lies inside which, and writes
// them as a shell face list: each outer loop with a positive count followed by its
// holes with negative counts; an island inside a hole is an outer loop of its own
// later in the list. points receives every contour point once, in contour order;
// both outputs are emptied first.
void nestLoops(const QvGiContourList2d& contours, QvGePoint2dArray& points, QvArray<std::int32_t>& faceList,
               const QvGeTolerance& tol);

// The place of a point against a closed loop of indices into points.
int pointInLoop(const QvGePoint2d& point, const QvArray<std::int32_t>& loop, const QvGePoint2dArray& points,
                const QvGeTolerance& tol);
