#include "graphics/gs/QvSiSpatialIndex.h"

#include "geometry/QvGeTolerance.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double coord(const QvGePoint3d& p, int axis)
{
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

void setCoord(QvGePoint3d& p, int axis, double value)
{
  (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = value;
}

double lo(const QvGeExtents3d& box, int axis)
{
  return coord(box.minPoint(), axis);
}

double hi(const QvGeExtents3d& box, int axis)
{
  return coord(box.maxPoint(), axis);
}

double pointTolerance()
{
  return geGlobalTolerance.equalPoint;
}

// Smallest side of a root cube, so that doubling always grows the root.
constexpr double kMinRootSide = 1e-10;
// Beyond this a coordinate is absurd: the empty box's own corners lie there.
constexpr double kMaxCoordinate = 1e20;

enum class Side
{
  lower,
  upper,
  straddling,
};

// The side of the split plane at mid that a box from low to high lies on.
Side sideOf(double low, double high, double mid)
{
  const double t = pointTolerance();
  if (low > mid + t)
    return Side::upper;
  if (high < mid - t)
    return Side::lower;
  return Side::straddling;
}

Side classify(const QvGeExtents3d& box, const QvGeExtents3d& nodeBox, int axis)
{
  return sideOf(lo(box, axis), hi(box, axis), (lo(nodeBox, axis) + hi(nodeBox, axis)) / 2);
}

// A box as plain numbers by axis: an insertion halves its node box in place on the way
// down instead of making a box per level.
struct Corners
{
  double low[3];
  double high[3];

  explicit Corners(const QvGeExtents3d& box)
      : low{box.minPoint().x, box.minPoint().y, box.minPoint().z}
      , high{box.maxPoint().x, box.maxPoint().y, box.maxPoint().z}
  {
  }
  QvGeExtents3d box() const
  {
    return {QvGePoint3d(low[0], low[1], low[2]), QvGePoint3d(high[0], high[1], high[2])};
  }
  double mid(int axis) const { return (low[axis] + high[axis]) / 2; }
  // Keeps the lower or upper half of the box along axis.
  void halve(int axis, bool upper) { (upper ? low : high)[axis] = mid(axis); }
  // The first axis after axis, of the given count, on which the box has a side.
  int nextAxis(int axis, int axes) const
  {
    for (int step = 1; step <= axes; ++step) {
      const int next = (axis + step) % axes;
      if (high[next] - low[next] > 0)
        return next;
    }
    return (axis + 1) % axes;
  }
};

QvGeExtents3d half(const QvGeExtents3d& nodeBox, int axis, bool upper)
{
  Corners corners(nodeBox);
  corners.halve(axis, upper);
  return corners.box();
}

// A node's entities grow by a few at a time: an index keeps one entry per entity of a
// drawing, and most nodes hold far fewer than the split capacity.
void appendTo(QvArray<QvSiEntry>& entities, const QvSiEntry& entry)
{
  constexpr std::uint32_t kGrowthStep = 4;
  // Small steps keep the many small nodes small; a node that holds thousands (stacked
  // duplicates in one node) grows by a quarter, so its appends stay linear.
  if (entities.length() == entities.capacity())
    entities.setCapacity(entities.length() + std::max(kGrowthStep, entities.length() / 4));
  entities.append(entry);
}

bool removeFrom(QvArray<QvSiEntry>& entities, QvSiEntity* entity)
{
  for (std::uint32_t i = 0; i < entities.length(); ++i) {
    if (entities[i].entity == entity) {
      entities.removeAt(i);
      return true;
    }
  }
  return false;
}

class OverallSpace final : public QvSiShape
{
public:
  bool contains(const QvGeExtents3d&, bool) const override { return true; }
  bool intersects(const QvGeExtents3d&, bool) const override { return true; }
};

class NoSpace final : public QvSiShape
{
public:
  bool contains(const QvGeExtents3d&, bool) const override { return false; }
  bool intersects(const QvGeExtents3d&, bool) const override { return false; }
};

void refreshKeysOf(QvArray<QvSiEntry>& entities)
{
  for (std::uint32_t i = 0; i < entities.length(); ++i)
    entities.setAt(i, QvSiEntry{entities[i].entity, entities[i].entity->indexKey()});
}

} // namespace

void QvSiVisitor::visitInside(const QvSiEntry* entries, std::uint32_t count)
{
  for (std::uint32_t i = 0; i < count; ++i)
    visit(entries[i].entity, true);
}

namespace QvSi {

bool Extent3d::contains(const QvGeExtents3d& box, bool) const
{
  for (int axis = 0; axis < 3; ++axis) {
    if (lo(box, axis) < lo(*this, axis) || hi(box, axis) > hi(*this, axis))
      return false;
  }
  return true;
}

bool Extent3d::intersects(const QvGeExtents3d& box, bool planar) const
{
  for (int axis = 0; axis < (planar ? 2 : 3); ++axis) {
    if (lo(box, axis) > hi(*this, axis) || lo(*this, axis) > hi(box, axis))
      return false;
  }
  return true;
}

const QvSiShape& overallSpace()
{
  static const OverallSpace shape;
  return shape;
}

const QvSiShape& noSpace()
{
  static const NoSpace shape;
  return shape;
}

bool isBoundedBox(const QvGeExtents3d& box)
{
  for (int axis = 0; axis < 3; ++axis) {
    // Written so that NaN fails.
    if (!(lo(box, axis) <= hi(box, axis) && lo(box, axis) >= -kMaxCoordinate && hi(box, axis) <= kMaxCoordinate))
      return false;
  }
  return true;
}

struct IndexImpl::Node
{
  std::unique_ptr<Node> lower;
  std::unique_ptr<Node> upper;
  QvArray<QvSiEntry> entities;
  // A leaf whose split divided nothing (every entity straddles its plane) tries again only
  // once it holds this many: coincident entities then cost no split each.
  std::uint32_t splitRetryAt = 0;

  bool hasChildren() const { return lower != nullptr; }
  bool isEmptyLeaf() const { return !hasChildren() && entities.isEmpty(); }
  void makeChildren()
  {
    lower = std::make_unique<Node>();
    upper = std::make_unique<Node>();
  }
  // Drops both children once neither holds anything.
  void prune()
  {
    if (hasChildren() && lower->isEmptyLeaf() && upper->isEmptyLeaf()) {
      lower.reset();
      upper.reset();
    }
  }
  bool removeFromSubtree(QvSiEntity* entity)
  {
    if (removeFrom(entities, entity))
      return true;
    if (!hasChildren())
      return false;
    const bool removed = lower->removeFromSubtree(entity) || upper->removeFromSubtree(entity);
    if (removed)
      prune();
    return removed;
  }
  void visitAll(QvSiVisitor& visitor) const
  {
    if (!entities.isEmpty())
      visitor.visitInside(entities.begin(), entities.length());
    if (hasChildren()) {
      lower->visitAll(visitor);
      upper->visitAll(visitor);
    }
  }
  int height() const { return hasChildren() ? 1 + std::max(lower->height(), upper->height()) : 0; }
  void collect(std::vector<QvSiEntry>& out) const
  {
    out.insert(out.end(), entities.begin(), entities.end());
    if (hasChildren()) {
      lower->collect(out);
      upper->collect(out);
    }
  }
  void refreshKeys()
  {
    refreshKeysOf(entities);
    if (hasChildren()) {
      lower->refreshKeys();
      upper->refreshKeys();
    }
  }
};

// The recursive walks that need the index's settings.
struct IndexImpl::Walk
{
  const IndexImpl& index;

  bool removeAlongPath(Node& node, const QvGeExtents3d& nodeBox, int axis, QvSiEntity* entity,
                       const QvGeExtents3d& box) const
  {
    if (!node.hasChildren())
      return node.removeFromSubtree(entity);
    bool removed = false;
    switch (classify(box, nodeBox, axis)) {
    case Side::lower:
      removed = removeAlongPath(*node.lower, half(nodeBox, axis, false), index.nextAxis(nodeBox, axis), entity, box);
      break;
    case Side::upper:
      removed = removeAlongPath(*node.upper, half(nodeBox, axis, true), index.nextAxis(nodeBox, axis), entity, box);
      break;
    case Side::straddling:
      removed = node.removeFromSubtree(entity);
      break;
    }
    node.prune();
    return removed;
  }

  void query(const Node& node, const QvGeExtents3d& nodeBox, int axis, const QvSiShape& shape,
             QvSiVisitor& visitor) const
  {
    if (!shape.intersects(nodeBox, index.m_planar))
      return;
    if (shape.contains(nodeBox, index.m_planar)) {
      node.visitAll(visitor);
      return;
    }
    for (const QvSiEntry& entry : node.entities) {
      QvGeExtents3d box;
      if (!entry.entity->extents(box) || shape.intersects(box, index.m_planar))
        visitor.visit(entry.entity, false);
    }
    if (node.hasChildren()) {
      const int next = index.nextAxis(nodeBox, axis);
      query(*node.lower, half(nodeBox, axis, false), next, shape, visitor);
      query(*node.upper, half(nodeBox, axis, true), next, shape, visitor);
    }
  }

  void addExtents(const Node& node, const QvGeExtents3d& nodeBox, int axis, QvGeExtents3d& out) const
  {
    if (!node.entities.isEmpty()) {
      out.addPoint(nodeBox.minPoint());
      out.addPoint(nodeBox.maxPoint());
      return;
    }
    if (node.hasChildren()) {
      const int next = index.nextAxis(nodeBox, axis);
      addExtents(*node.lower, half(nodeBox, axis, false), next, out);
      addExtents(*node.upper, half(nodeBox, axis, true), next, out);
    }
  }
};

IndexImpl::IndexImpl(bool planar, int maxDepth, int nodeCapacity)
    : m_maxDepth(maxDepth & 0xFF)
    , m_nodeCapacity(nodeCapacity & 0xFF)
    , m_planar(planar)
    , m_root(std::make_unique<Node>())
{
}

IndexImpl::~IndexImpl() = default;

int IndexImpl::nextAxis(const QvGeExtents3d& box, int axis) const
{
  return Corners(box).nextAxis(axis, m_planar ? 2 : 3);
}

int IndexImpl::previousAxis(const QvGeExtents3d& box, int axis) const
{
  const int axes = m_planar ? 2 : 3;
  for (int step = 1; step <= axes; ++step) {
    const int previous = (axis + axes - step) % axes;
    if (hi(box, previous) - lo(box, previous) > 0)
      return previous;
  }
  return (axis + axes - 1) % axes;
}

bool IndexImpl::isFlatInZ() const
{
  return !m_planar && hi(m_rootBox, 2) == lo(m_rootBox, 2);
}

void IndexImpl::makeCube(bool keepFlatZ)
{
  const int axes = m_planar ? 2 : 3;
  double side = kMinRootSide;
  for (int axis = 0; axis < axes; ++axis)
    side = std::max(side, hi(m_rootBox, axis) - lo(m_rootBox, axis));
  // A flat drawing's root stays flat in z: no level of the tree then splits on z.
  const int grown = keepFlatZ && isFlatInZ() ? 2 : axes;
  QvGePoint3d maximum = m_rootBox.maxPoint();
  for (int axis = 0; axis < grown; ++axis)
    setCoord(maximum, axis, lo(m_rootBox, axis) + side);
  m_rootBox = Extent3d(m_rootBox.minPoint(), maximum);
}

void IndexImpl::rebuildAsCube(const QvGeExtents3d& box)
{
  std::vector<QvSiEntry> held;
  m_root->collect(held);
  m_rootBox.addPoint(box.minPoint()).addPoint(box.maxPoint());
  makeCube(false);
  m_root = std::make_unique<Node>();
  m_rootAxis = 0;
  for (const QvSiEntry& entry : held) {
    QvGeExtents3d extents;
    entry.entity->extents(extents);
    insertInto(*m_root, m_rootBox, m_rootAxis, 0, entry, extents);
  }
}

void IndexImpl::growRoot(const QvGeExtents3d& box)
{
  // The axis whose next one is the old root's, as nextAxis finds it below the new root.
  const int axis = previousAxis(m_rootBox, m_rootAxis);
  const double size = hi(m_rootBox, axis) - lo(m_rootBox, axis);
  auto grown = std::make_unique<Node>();
  QvGePoint3d minimum = m_rootBox.minPoint();
  QvGePoint3d maximum = m_rootBox.maxPoint();
  if (!(hi(box, axis) > hi(m_rootBox, axis))) {
    setCoord(minimum, axis, lo(m_rootBox, axis) - size);
    grown->upper = std::move(m_root);
    grown->lower = std::make_unique<Node>();
  } else {
    setCoord(maximum, axis, hi(m_rootBox, axis) + size);
    grown->lower = std::move(m_root);
    grown->upper = std::make_unique<Node>();
  }
  m_root = std::move(grown);
  m_rootBox = Extent3d(minimum, maximum);
  m_rootAxis = static_cast<std::int8_t>(axis);
}

void IndexImpl::insert(QvSiEntity* entity)
{
  const QvSiEntry entry{entity, entity->indexKey()};
  QvGeExtents3d box;
  if (!entity->extents(box) || !isBoundedBox(box)) {
    m_unbounded.append(entry);
    return;
  }
  const bool isPoint =
      m_rootBox.isValidExtents() && m_rootBox.minPoint().distance(m_rootBox.maxPoint()) <= pointTolerance();
  if (!m_rootBox.isValidExtents() || isPoint) {
    if (!m_rootBox.isValidExtents())
      m_rootBox = Extent3d(box);
    else
      m_rootBox.addPoint(box.minPoint()).addPoint(box.maxPoint());
    if (m_rootBox.minPoint().distance(m_rootBox.maxPoint()) > pointTolerance()) {
      makeCube(true);
      // The point root holds no child yet: its split axis is the first one it has.
      m_rootAxis = static_cast<std::int8_t>(nextAxis(m_rootBox, m_planar ? 1 : 2));
    }
  } else {
    // The first box off a flat root's plane: the tree is built again in a cube.
    if (isFlatInZ() && !(lo(box, 2) == lo(m_rootBox, 2) && hi(box, 2) == hi(m_rootBox, 2)))
      rebuildAsCube(box);
    // A planar index neither splits nor grows on z: its root just widens to the box's z.
    if (m_planar)
      m_rootBox.addPoint(QvGePoint3d(lo(m_rootBox, 0), lo(m_rootBox, 1), lo(box, 2)))
          .addPoint(QvGePoint3d(lo(m_rootBox, 0), lo(m_rootBox, 1), hi(box, 2)));
    // Every doubling at least doubles a side of at least kMinRootSide, so with coordinates
    // bounded by kMaxCoordinate this ends after a few hundred steps.
    while (!m_rootBox.contains(box, m_planar))
      growRoot(box);
  }
  insertInto(*m_root, m_rootBox, m_rootAxis, 0, entry, box);
}

void IndexImpl::insertInto(Node& node, const QvGeExtents3d& nodeBox, int axis, int depth, const QvSiEntry& entry,
                           const QvGeExtents3d& box)
{
  Node* current = &node;
  Corners currentBox(nodeBox);
  const Corners entityBox(box);
  const int axes = m_planar ? 2 : 3;
  // Iterative descent: one step per level, bounded by the maximum depth or the tree's height.
  for (;;) {
    if (!current->hasChildren() &&
        (current->entities.length() < static_cast<std::uint32_t>(m_nodeCapacity) || depth >= m_maxDepth)) {
      appendTo(current->entities, entry);
      return;
    }
    const Side side = sideOf(entityBox.low[axis], entityBox.high[axis], currentBox.mid(axis));
    if (side == Side::straddling) {
      if (!current->hasChildren() && current->entities.length() + 1 > static_cast<std::uint32_t>(m_nodeCapacity) &&
          current->entities.length() >= current->splitRetryAt) {
        split(*current, currentBox.box(), axis, depth);
        if (!current->hasChildren())
          current->splitRetryAt = 2 * current->entities.length();
      }
      appendTo(current->entities, entry);
      return;
    }
    if (!current->hasChildren()) {
      split(*current, currentBox.box(), axis, depth);
      if (!current->hasChildren())
        current->makeChildren();
    }
    const bool upper = side == Side::upper;
    const int next = currentBox.nextAxis(axis, axes);
    current = upper ? current->upper.get() : current->lower.get();
    currentBox.halve(axis, upper);
    axis = next;
    ++depth;
  }
}

void IndexImpl::split(Node& node, const QvGeExtents3d& nodeBox, int axis, int depth)
{
  const QvArray<QvSiEntry> held = node.entities;
  // Back to the shared empty buffer: most split nodes keep no entity, and a cleared copy
  // of the shared buffer would be a fresh one of its whole capacity.
  node.entities.setCapacity(0);
  const int next = nextAxis(nodeBox, axis);
  for (const QvSiEntry& entry : held) {
    QvGeExtents3d box;
    entry.entity->extents(box);
    const Side side = classify(box, nodeBox, axis);
    if (side == Side::straddling) {
      appendTo(node.entities, entry);
      continue;
    }
    if (!node.hasChildren())
      node.makeChildren();
    const bool upper = side == Side::upper;
    insertInto(upper ? *node.upper : *node.lower, half(nodeBox, axis, upper), next, depth + 1, entry, box);
  }
}

void IndexImpl::shrinkRoot()
{
  while (m_root->entities.isEmpty() && m_root->hasChildren()) {
    const bool lowerEmpty = m_root->lower->isEmptyLeaf();
    const bool upperEmpty = m_root->upper->isEmptyLeaf();
    if (lowerEmpty == upperEmpty)
      break;
    const int axis = m_rootAxis;
    m_rootBox = Extent3d(half(m_rootBox, axis, lowerEmpty));
    std::unique_ptr<Node> kept = std::move(lowerEmpty ? m_root->upper : m_root->lower);
    m_root = std::move(kept);
    m_rootAxis = static_cast<std::int8_t>(nextAxis(m_rootBox, axis));
  }
  if (m_root->isEmptyLeaf())
    m_rootBox = Extent3d();
}

bool IndexImpl::removeAnywhere(QvSiEntity* entity)
{
  const bool inTree = m_root->removeFromSubtree(entity);
  if (inTree)
    shrinkRoot();
  return removeFrom(m_unbounded, entity) || inTree;
}

bool IndexImpl::remove(QvSiEntity* entity)
{
  QvGeExtents3d box;
  if (!entity->extents(box) || !isBoundedBox(box)) {
    if (removeFrom(m_unbounded, entity))
      return true;
    // Its extents may have been lost since it was inserted: no stale pointer may stay.
    removeAnywhere(entity);
    return false;
  }
  if (m_rootBox.isValidExtents() && Walk{*this}.removeAlongPath(*m_root, m_rootBox, m_rootAxis, entity, box)) {
    shrinkRoot();
    return true;
  }
  // Not where its extents lead, for instance because they changed since it was inserted.
  removeAnywhere(entity);
  return false;
}

void IndexImpl::query(const QvSiShape& shape, QvSiVisitor& visitor) const
{
  if (m_rootBox.isValidExtents())
    Walk{*this}.query(*m_root, m_rootBox, m_rootAxis, shape, visitor);
  for (const QvSiEntry& entry : m_unbounded)
    visitor.visit(entry.entity, false);
}

void IndexImpl::clear()
{
  m_root = std::make_unique<Node>();
  m_rootAxis = 0;
  m_rootBox = Extent3d();
  m_unbounded.clear();
}

bool IndexImpl::extents(QvGeExtents3d& out) const
{
  out = QvGeExtents3d();
  if (!m_rootBox.isValidExtents()) {
    out = m_rootBox;
    return false;
  }
  Walk{*this}.addExtents(*m_root, m_rootBox, m_rootAxis, out);
  return true;
}

void IndexImpl::refreshKeys()
{
  m_root->refreshKeys();
  refreshKeysOf(m_unbounded);
}

std::uint32_t IndexImpl::rootNodeEntityCount() const
{
  return m_root->entities.length();
}

int IndexImpl::treeHeight() const
{
  return m_root->height();
}

} // namespace QvSi

QvSmartPtr<QvSiSpatialIndex> QvSiSpatialIndex::create(bool planar, int maxDepth, int nodeCapacity)
{
  return QvRxObjectImpl<QvSi::IndexImpl>::createObject(planar, maxDepth, nodeCapacity);
}
