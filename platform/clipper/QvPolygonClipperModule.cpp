#include "platform/clipper/QvPolygonClipperModule.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Half the width of the integer grid: far inside the library's range limit, and
// fine enough that a unit step is about 1e-15 of the inputs' extent.
constexpr double kGridHalfWidth = 1e15;

struct GridMapping
{
  double centreX = 0.0;
  double centreY = 0.0;
  double scale = 1.0;
};

bool isFinite(const QvClipVertex& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y);
}

GridMapping mappingFor(const std::vector<QvClipContour>& a, const std::vector<QvClipContour>& b)
{
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  for (const auto* set : {&a, &b}) {
    for (const QvClipContour& contour : *set) {
      for (const QvClipVertex& v : contour.vertices) {
        if (!isFinite(v))
          continue;
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
      }
    }
  }
  GridMapping mapping;
  if (!(minX <= maxX))
    return mapping;
  mapping.centreX = 0.5 * (minX + maxX);
  mapping.centreY = 0.5 * (minY + maxY);
  const double halfExtent = std::max(0.5 * (maxX - minX), 0.5 * (maxY - minY));
  // The halves of extents near the largest doubles overflow to infinity.
  if (halfExtent > 0.0 && std::isfinite(halfExtent))
    mapping.scale = kGridHalfWidth / halfExtent;
  return mapping;
}

ClipperLib::Paths toGrid(const std::vector<QvClipContour>& contours, const GridMapping& mapping)
{
  ClipperLib::Paths paths;
  for (const QvClipContour& contour : contours) {
    ClipperLib::Path path;
    for (const QvClipVertex& v : contour.vertices) {
      if (!isFinite(v))
        continue;
      path.emplace_back(static_cast<ClipperLib::cInt>(std::llround((v.x - mapping.centreX) * mapping.scale)),
                        static_cast<ClipperLib::cInt>(std::llround((v.y - mapping.centreY) * mapping.scale)));
    }
    if (path.size() >= 3)
      paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<QvClipContour> intersectOnGrid(const std::vector<QvClipContour>& subject,
                                           const std::vector<QvClipContour>& clip)
{
  const GridMapping mapping = mappingFor(subject, clip);
  const ClipperLib::Paths subjectPaths = toGrid(subject, mapping);
  const ClipperLib::Paths clipPaths = toGrid(clip, mapping);
  std::vector<QvClipContour> result;
  if (subjectPaths.empty() || clipPaths.empty())
    return result;

  ClipperLib::Clipper clipper;
  clipper.AddPaths(subjectPaths, ClipperLib::ptSubject, true);
  clipper.AddPaths(clipPaths, ClipperLib::ptClip, true);
  ClipperLib::Paths solution;
  clipper.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);

  result.reserve(solution.size());
  for (const ClipperLib::Path& path : solution) {
    QvClipContour contour;
    contour.hole = !ClipperLib::Orientation(path);
    contour.vertices.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path)
      contour.vertices.push_back({static_cast<double>(p.X) / mapping.scale + mapping.centreX,
                                  static_cast<double>(p.Y) / mapping.scale + mapping.centreY});
    result.push_back(std::move(contour));
  }
  return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) QvClipOutcome
qvIntersectPolygons(const std::vector<QvClipContour>* subject, const std::vector<QvClipContour>* clip,
                    std::vector<QvClipContour>* result)
{
  try {
    *result = intersectOnGrid(*subject, *clip);
    return QvClipOutcome::done;
  } catch (const std::bad_alloc&) {
    return QvClipOutcome::outOfMemory;
  } catch (...) {
    return QvClipOutcome::failed;
  }
}
