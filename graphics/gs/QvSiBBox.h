#pragma once
#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gs/QvSiSpatialIndex.h"

namespace QvSi {

// An oriented box as a query shape: the view volume a view gives to spatial queries.
class BBox : public QvGeBoundBlock3d, public QvSiShape
{
public:
  // The axis-aligned box between the corners, taken through a length-keeping matrix
  // (rotation and translation); a box flat in a direction stays flat.
  void assignTransformed(const QvGePoint3d& minimum, const QvGePoint3d& maximum, const QvGeMatrix4x4& rigid);

  // Every corner of the extents lies in the box: the four of the bottom face, and the
  // four of the top face unless the extents are flat in z.
  bool contains(const QvGeExtents3d& box, bool planar) const override;
  // The extents and the box are not disjoint.
  bool intersects(const QvGeExtents3d& box, bool planar) const override;
};

} // namespace QvSi
