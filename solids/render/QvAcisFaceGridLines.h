#pragma once
#include "geometry/sweep/QvGeHatchSweep.h"
#include "solids/render/QvAcisGridRows.h"

#include <vector>

class FaceLoops;

// What the grid of a face's triangulation is built from and into: the face's loops in
// its parameter plane, the rows of the lines of constant u and of constant v, and the
// pairing of the lines' ends with the boundary edges they lie on.
struct wrGridLineRequest
{
  FaceLoops& face;
  wrGridRows& uRows;
  wrGridRows& vRows;
  wrGridPairs& pairs;
};

// Orders strokes by their line (starts within 1e-10 in the first coordinate are one
// line), then by their lower end, keeping each stroke's ends with it; strokes of length
// at most 1e-6 and repeats of the stroke kept before (both ends within 1e-6) go.
void sortGridSegments(HatchSegments& segments, std::vector<wrStrokeEnds>& ends);
