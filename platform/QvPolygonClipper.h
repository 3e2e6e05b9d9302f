#pragma once
#include <vector>

// The polygon clipper of the toolkit: one call that intersects two sets of closed
// contours. Contours are open rings (the closing edge is implied) in doubles; the
// call scales them to the clipping library's integer grid and back, so results
// keep about fifteen significant digits of the inputs' extent.
struct QvClipVertex
{
  double x = 0.0;
  double y = 0.0;
};

struct QvClipContour
{
  std::vector<QvClipVertex> vertices;
  bool hole = false;
};

// The region common to subject and clip, both read with the even-odd rule (so a
// hole contour cuts its region away whichever way it turns). Vertices with a
// non-finite coordinate are dropped before scaling and contours left with fewer
// than three vertices are ignored. Result contours bound the common region; their
// hole flags tell which turn clockwise, but the nesting is the caller's to find.
std::vector<QvClipContour> intersectPolygons(const std::vector<QvClipContour>& subject,
                                             const std::vector<QvClipContour>& clip);
