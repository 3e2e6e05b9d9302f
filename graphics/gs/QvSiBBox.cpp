#include "graphics/gs/QvSiBBox.h"

namespace QvSi {

void BBox::assignTransformed(const QvGePoint3d& minimum, const QvGePoint3d& maximum, const QvGeMatrix4x4& rigid)
{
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
