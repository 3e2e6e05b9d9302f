#include "graphics/gs/QvSiBBox.h"

#include "geometry/QvGeMatrix4x4.h"

namespace QvSi {

void BBox::assignTransformed(const QvGePoint3d& minimum, const QvGePoint3d& maximum, const QvGeMatrix4x4& rigid)
{
  // A matrix that only moves (the plan view's) keeps the box axis-aligned: its tests
  // then compare corners instead of separating the oriented box along fifteen axes.
  bool moves = true;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      moves = moves && rigid(row, column) == (row == column ? 1.0 : 0.0);
  if (moves) {
    const QvGeVector3d offset(rigid(0, 3), rigid(1, 3), rigid(2, 3));
    assignExtents(minimum + offset, maximum + offset);
    return;
  }
  assignExtents(minimum, maximum);
  transformKeepingSizes(rigid);
}

bool BBox::contains(const QvGeExtents3d& box, bool) const
{
  const QvGePoint3d& low = box.minPoint();
  const QvGePoint3d& high = box.maxPoint();
  const int faces = low.z == high.z ? 1 : 2;
  for (int face = 0; face < faces; ++face) {
    const double z = face == 0 ? low.z : high.z;
    for (const QvGePoint3d& corner : {QvGePoint3d(low.x, low.y, z), QvGePoint3d(high.x, low.y, z),
                                      QvGePoint3d(high.x, high.y, z), QvGePoint3d(low.x, high.y, z)})
      if (!QvGeBoundBlock3d::contains(corner))
        return false;
  }
  return true;
}

bool BBox::intersects(const QvGeExtents3d& box, bool) const
{
  return !isDisjoint(QvGeBoundBlock3d(box.minPoint(), box.maxPoint()));
}

} // namespace QvSi
