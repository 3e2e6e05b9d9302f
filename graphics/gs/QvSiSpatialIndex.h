#pragma once
#include "geometry/QvGeExtents3d.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"

#include <cstdint>
#include <memory>

// What the spatial index keeps: anything that can tell its axis-aligned extents.
class QvSiEntity
{
public:
  virtual ~QvSiEntity() = default;
  // Writes the entity's box; false when it has none.
  virtual bool extents(QvGeExtents3d& out) const = 0;
  // A number the index keeps beside the entity, read when it is inserted and when the
  // keys are refreshed: a visitor of whole runs learns it without touching the entity.
  virtual std::uint32_t indexKey() const { return 0; }
};

// An entity as the index holds it, with its key.
struct QvSiEntry
{
  QvSiEntity* entity;
  std::uint32_t key;
};

// A query shape. Planar tests ignore the z axis.
class QvSiShape
{
public:
  virtual ~QvSiShape() = default;
  // True when the shape holds the whole box.
  virtual bool contains(const QvGeExtents3d& box, bool planar) const = 0;
  // True when the shape and the box may meet.
  virtual bool intersects(const QvGeExtents3d& box, bool planar) const = 0;
};

class QvSiVisitor
{
public:
  virtual ~QvSiVisitor() = default;
  // completelyInside: the entity's node box lies wholly inside the query shape.
  virtual void visit(QvSiEntity* entity, bool completelyInside) = 0;
  // A run of entities whose node box lies wholly inside the query shape; each is
  // visited as such unless the visitor takes the run at once.
  virtual void visitInside(const QvSiEntry* entries, std::uint32_t count);
};

namespace QvSi {

// An axis-aligned box as a query shape; both tests are inclusive and exact.
class Extent3d : public QvGeExtents3d, public QvSiShape
{
public:
  Extent3d() = default;
  Extent3d(const QvGeExtents3d& box)
      : QvGeExtents3d(box)
  {
  }
  Extent3d(const QvGePoint3d& minimum, const QvGePoint3d& maximum)
      : QvGeExtents3d(minimum, maximum)
  {
  }

  bool contains(const QvGeExtents3d& box, bool planar) const override;
  bool intersects(const QvGeExtents3d& box, bool planar) const override;
};

// The shape that holds everything, and the one that meets nothing.
const QvSiShape& overallSpace();
const QvSiShape& noSpace();

// Extents the index keeps in its tree: ordered, finite and within ±1e20 on every axis.
// Anything else goes to the unbounded list, so a hostile box cannot grow the root
// without end.
bool isBoundedBox(const QvGeExtents3d& box);

} // namespace QvSi

// Entities by their extents, for finding what a query shape may meet. The index keeps
// raw pointers and never owns the entities.
class QvSiSpatialIndex : public QvRxObject
{
public:
  virtual void insert(QvSiEntity* entity) = 0;
  // False when the entity was not found where its current extents lead.
  virtual bool remove(QvSiEntity* entity) = 0;
  virtual void query(const QvSiShape& shape, QvSiVisitor& visitor) const = 0;
  virtual void clear() = 0;
  // Both keep the low byte of value.
  virtual void setMaxDepth(int value) = 0;
  virtual void setNodeCapacity(int value) = 0;
  // The union of the node boxes holding bounded entities; false when there are none.
  virtual bool extents(QvGeExtents3d& out) const = 0;
  // Reads every entity's key again; the layout stays as it is.
  virtual void refreshKeys() = 0;

  // A container node's index is create(false, 30, 20).
  static QvSmartPtr<QvSiSpatialIndex> create(bool planar, int maxDepth, int nodeCapacity);
};

namespace QvSi {

// A binary space-partitioning tree: the root box is a cube (flat in z while every box
// is, as in a plan drawing) that grows by doubling;
// each node halves its box along one axis; entities stay in the deepest node whose
// split plane they do not straddle.
class IndexImpl : public QvSiSpatialIndex
{
public:
  IndexImpl(bool planar, int maxDepth, int nodeCapacity);
  ~IndexImpl() override;

  void insert(QvSiEntity* entity) override;
  bool remove(QvSiEntity* entity) override;
  void query(const QvSiShape& shape, QvSiVisitor& visitor) const override;
  void clear() override;
  void setMaxDepth(int value) override { m_maxDepth = value & 0xFF; }
  void setNodeCapacity(int value) override { m_nodeCapacity = value & 0xFF; }
  bool extents(QvGeExtents3d& out) const override;
  void refreshKeys() override;

  // Inspection of the layout.
  const Extent3d& rootBox() const { return m_rootBox; }
  int rootAxis() const { return m_rootAxis; }
  std::uint32_t rootNodeEntityCount() const;
  std::uint32_t unboundedCount() const { return m_unbounded.length(); }
  // Levels below the root node, 0 for a childless root.
  int treeHeight() const;

  struct Node;

private:
  struct Walk;

  bool isPlanar() const { return m_planar; }
  int nextAxis(const QvGeExtents3d& box, int axis) const;
  int previousAxis(const QvGeExtents3d& box, int axis) const;
  bool isFlatInZ() const;
  // The root box becomes a cube of its largest side; with keepFlatZ a root of no depth
  // keeps none.
  void makeCube(bool keepFlatZ);
  // Makes the root a cube holding box too and inserts every entity again.
  void rebuildAsCube(const QvGeExtents3d& box);
  void growRoot(const QvGeExtents3d& box);
  void insertInto(Node& node, const QvGeExtents3d& nodeBox, int axis, int depth, const QvSiEntry& entry,
                  const QvGeExtents3d& box);
  void split(Node& node, const QvGeExtents3d& nodeBox, int axis, int depth);
  void shrinkRoot();
  bool removeAnywhere(QvSiEntity* entity);

  std::int32_t m_maxDepth;
  std::int32_t m_nodeCapacity;
  bool m_planar;
  Extent3d m_rootBox;
  std::unique_ptr<Node> m_root;
  QvArray<QvSiEntry> m_unbounded;
  std::int8_t m_rootAxis = 0;
};

} // namespace QvSi
