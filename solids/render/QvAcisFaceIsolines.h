#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/sweep/QvGeHatchSweep.h"
#include "runtime/QvArray.h"
#include "solids/render/QvAcisFaceQueries.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <cstdint>
#include <memory>

class QvBrBrep;
class QvBrFace;
class QvGiWorldDraw;

// The iso-line display of a body: the lines of constant parameter of every curved face,
// clipped to the face by its boundary in the face's parameter plane.

// One face's boundary in the parameter plane of its surface as closed chains of
// segments: inside the face is where a line crosses them an odd number of times. A
// direction in which the surface closes is laid out over one period, the window, whose
// ends lie halfway between two iso-lines; loops that cross the window's ends are cut
// there and closed along them.
struct FaceParamRegion
{
  HatchSegments segments;
  // The chain each segment belongs to, from 0.
  QvArray<std::int32_t> loopOrdinals;
  std::int32_t loopCount = 0;
  // Per direction (0 u, 1 v): whether the surface closes, and the parameter interval the
  // region spans (the window where it closes).
  bool closed[2] = {false, false};
  double low[2] = {0.0, 0.0};
  double high[2] = {0.0, 0.0};
  // The adaptor's iso-line grid.
  wrParamGrid grid;

  // True when the point lies inside the region (odd crossings to its right).
  bool contains(const QvGePoint2d& point) const;
};

// Lays out the face's boundary over its adaptor, whose iso-line count is set. False when
// the face cannot be laid out within bounds (loops crossing the seams of both closed
// directions, values that are not finite, too many boundary points, an open surface
// without boundary): the face's edges stand for it.
bool buildFaceParamRegion(const QvBrFace& face, wrSurface& adaptor, FaceParamRegion& region);

// Draws the iso-lines of every face with the world draw's iso-line count, each face in
// its own colour; a face that fails is left out and the others are drawn.
void drawFaceIsolines(const QvBrBrep& brep, QvGiWorldDraw* worldDraw);
