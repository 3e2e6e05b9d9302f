#include "graphics/gi/QvGiLoopNesting.h"

#include "graphics/gi/QvGiSegmentClipping.h"

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace {

struct LoopNode
{
  QvArray<std::int32_t> loop;
  std::vector<std::unique_ptr<LoopNode>> children;
};
using LoopList = std::vector<std::unique_ptr<LoopNode>>;

bool liesOnSegment(const QvGePoint2d& p, const QvGePoint2d& a, const QvGePoint2d& b, const QvGeTolerance& tol)
{
  const QvGeVector2d ab = b - a;
  const double lengthSquared = ab.normSquared();
  if (lengthSquared == 0.0)
    return p.distance(a) <= tol.equalPoint;
  double t = (p - a).dot(ab) / lengthSquared;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return p.distance(a + ab * t) <= tol.equalPoint;
}

enum class Relation
{
  firstInsideSecond,
  secondInsideFirst,
  siblings,
};

// Whether any point of a lies inside b, deciding at the first point off b's
// boundary.
bool firstDecisivePointInside(const LoopNode& a, const LoopNode& b, const QvGePoint2dArray& points,
                              const QvGeTolerance& tol)
{
  for (std::int32_t index : a.loop) {
    const int place = pointInLoop(points[index], b.loop, points, tol);
    if (place == kGiPointOnEdge)
      continue;
    return place == kGiPointInside;
  }
  return false;
}

Relation loopRelation(const QvGePoint2dArray& points, const LoopNode& a, const LoopNode& b, const QvGeTolerance& tol)
{
  if (firstDecisivePointInside(a, b, points, tol))
    return Relation::firstInsideSecond;
  if (firstDecisivePointInside(b, a, points, tol))
    return Relation::secondInsideFirst;
  return Relation::siblings;
}

void insertLoopNode(const QvGePoint2dArray& points, LoopList& list, std::unique_ptr<LoopNode> node,
                    const QvGeTolerance& tol)
{
  LoopList inner;
  for (std::size_t i = list.size(); i-- > 0;) {
    switch (loopRelation(points, *list[i], *node, tol)) {
    case Relation::secondInsideFirst:
      // A tree where an entry holds the node after another entry was found inside
      // the node is not consistent: those entries are dropped.
      insertLoopNode(points, list[i]->children, std::move(node), tol);
      return;
    case Relation::firstInsideSecond:
      inner.push_back(std::move(list[i]));
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    case Relation::siblings:
      break;
    }
  }
  node->children = std::move(inner);
  list.push_back(std::move(node));
}

void writeNestedFaceList(LoopList& roots, QvArray<std::int32_t>& faceList)
{
  auto writeLoop = [&](const LoopNode& node, bool hole) {
    const auto count = static_cast<std::int32_t>(node.loop.length());
    faceList.append(hole ? -count : count);
    for (std::int32_t index : node.loop)
      faceList.append(index);
  };
  std::deque<LoopNode*> work;
  for (auto& root : roots)
    work.push_back(root.get());
  std::size_t cursor = 0;
  std::vector<LoopNode*> holes;
  while (cursor < work.size() || !holes.empty()) {
    for (LoopNode* hole : holes) {
      writeLoop(*hole, true);
      for (auto& island : hole->children)
        work.push_back(island.get());
    }
    holes.clear();
    if (cursor == work.size())
      continue;
    LoopNode* outer = work[cursor++];
    writeLoop(*outer, false);
    for (auto& child : outer->children)
      holes.push_back(child.get());
  }
}

} // namespace

int pointInLoop(const QvGePoint2d& point, const QvArray<std::int32_t>& loop, const QvGePoint2dArray& points,
                const QvGeTolerance& tol)
{
  const std::uint32_t n = loop.length();
  int crossings = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    QvGePoint2d lower = points[loop[i]];
    QvGePoint2d upper = points[loop[(i + 1) % n]];
    if (upper.y < lower.y)
      std::swap(lower, upper);
    if (liesOnSegment(point, lower, upper, tol))
      return kGiPointOnEdge;
    if (std::fabs(upper.y - lower.y) <= geGlobalTolerance.equalVector * (upper - lower).norm())
      continue;
    if (point.y < lower.y || point.y > upper.y)
      continue;
    const QvGePoint2d meeting(lower.x + (point.y - lower.y) * (upper.x - lower.x) / (upper.y - lower.y), point.y);
    if (!meeting.coincides(upper, tol) && meeting.x < point.x)
      ++crossings;
  }
  return crossings % 2 == 1 ? kGiPointInside : kGiPointOutside;
}

void nestLoops(const QvGiContourList2d& contours, QvGePoint2dArray& points, QvArray<std::int32_t>& faceList,
               const QvGeTolerance& tol)
{
  points.clear();
  faceList.clear();
  LoopList roots;
  for (const QvGiContour2d& contour : contours) {
    auto node = std::make_unique<LoopNode>();
    for (const QvGePoint2d& p : contour)
      node->loop.append(static_cast<std::int32_t>(points.append(p)));
    insertLoopNode(points, roots, std::move(node), tol);
  }
  writeNestedFaceList(roots, faceList);
}
