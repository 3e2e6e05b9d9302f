#pragma once
#include "platform/QvPolygonClipper.h"

#include <vector>

// The polygon clipper's shared module, which holds the clipping library's call: loaded
// by the first clip, so that a program that never clips loads neither the library nor
// the C++ library it needs. Its one entry, found by this name, intersects as
// intersectPolygons does into *result and says how it ended.
enum class QvClipOutcome
{
  done,
  outOfMemory,
  failed,
};

using QvIntersectPolygonsEntry = QvClipOutcome (*)(const std::vector<QvClipContour>* subject,
                                                   const std::vector<QvClipContour>* clip,
                                                   std::vector<QvClipContour>* result);

constexpr const char* kQvIntersectPolygonsEntry = "qvIntersectPolygons";
