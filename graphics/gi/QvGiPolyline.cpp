#include "graphics/gi/QvGiPolyline.h"

QV_DEFINE_RTTI_MEMBERS(QvGiPolyline, QvRxObject, u"QvGiPolyline")

std::uint32_t QvGiPolyline::segmentCount() const
{
  const std::uint32_t count = vertexCount();
  if (count == 0)
    return 0;
  return closedCurve() ? count : count - 1;
}
