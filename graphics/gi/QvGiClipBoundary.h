#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeMatrix4x4.h"

// A clip boundary that a clipping drawable hands the vectorizer: the normal and origin
// of the boundary's plane, boundary points in clip space (two points stand for their
// rectangle), the matrix into clip space and the inverse of the block transform, and the
// front (upper Z) and back (lower Z) planes. Clipping goes by the matrices; the plane is
// kept for recorded graphics.
struct QvGiClipBoundary
{
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  QvGePoint3d origin;
  QvGePoint2dArray points;
  QvGeMatrix4x4 toClipSpace;
  QvGeMatrix4x4 inverseBlockTransform;
  double frontZ = 0.0;
  double backZ = 0.0;
  bool frontClip = false;
  bool drawBoundary = false;
  bool backClip = false;
};
