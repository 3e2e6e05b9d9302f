#include "geometry/QvGeScaleFactors.h"

#include "geometry/QvGeMatrix4x4.h"
#include "runtime/QvResult.h"

#include <cmath>

bool QvGeScaleFactors::isUniform(double tolerance) const
{
  return std::fabs(sx - sy) <= tolerance && std::fabs(sy - sz) <= tolerance;
}

QvGeMatrix4x4& QvGeScaleFactors::toMatrix(QvGeMatrix4x4& m) const
{
  m = QvGeMatrix4x4::scalingOf(QvGeVector3d(sx, sy, sz), QvGePoint3d::originPoint);
  return m;
}

QvGeScaleFactors& QvGeScaleFactors::removeFromMatrix(QvGeMatrix4x4& m)
{
  if (sx == 0.0 || sy == 0.0 || sz == 0.0)
  {
    geErrorHook(eInvalidInput);
    return *this;
  }
  QvGePoint3d origin;
  QvGeVector3d x;
  QvGeVector3d y;
  QvGeVector3d z;
  m.getAxes(origin, x, y, z);
  if (m.det3() <= 0.0)
    sx = -sx;
  m.assignAxes(origin, x / sx, y / sy, z / sz);
  return *this;
}
