#include "graphics/gs/QvSiSpatialIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <random>
#include <vector>

// The spatial index: its layout on the cases that shape the tree, and every query
// against a brute-force scan over random boxes, degenerate and unbounded ones included.

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Box : QvSiEntity
{
  Box(QvGePoint3d minimum, QvGePoint3d maximum, bool has = true)
      : box(minimum, maximum)
      , hasExtents(has)
  {
  }
  bool extents(QvGeExtents3d& out) const override
  {
    out = box;
    return hasExtents;
  }
  QvGeExtents3d box;
  bool hasExtents;
};

struct Recorder : QvSiVisitor
{
  void visit(QvSiEntity* entity, bool completelyInside) override
  {
    EXPECT_EQ(seen.count(entity), 0u) << "visited twice";
    seen[entity] = completelyInside;
  }
  std::map<QvSiEntity*, bool> seen;
};

QvSi::IndexImpl& impl(QvSiSpatialIndex& index)
{
  return static_cast<QvSi::IndexImpl&>(index);
}

void expectBox(const QvGeExtents3d& box, QvGePoint3d minimum, QvGePoint3d maximum)
{
  EXPECT_EQ(box.minPoint().x, minimum.x);
  EXPECT_EQ(box.minPoint().y, minimum.y);
  EXPECT_EQ(box.minPoint().z, minimum.z);
  EXPECT_EQ(box.maxPoint().x, maximum.x);
  EXPECT_EQ(box.maxPoint().y, maximum.y);
  EXPECT_EQ(box.maxPoint().z, maximum.z);
}

struct LayoutCase
{
  const char* name;
  bool planar;
  std::vector<Box> boxes;
  QvGePoint3d rootMin;
  QvGePoint3d rootMax;
  int rootAxis;
  std::uint32_t inRootNode;
  std::uint32_t unbounded;
  int height;
};

// Twenty boxes beside the first that cross x = 5 by lowX and highX.
std::vector<Box> straddlingRoot(double lowX, double highX)
{
  std::vector<Box> boxes{Box({0, 0, 0}, {10, 10, 10})};
  for (int i = 0; i < 20; ++i)
    boxes.emplace_back(QvGePoint3d(lowX, 0.1 * i, 1), QvGePoint3d(highX, 0.1 * i + 0.05, 2));
  return boxes;
}

} // namespace

TEST(QvSiSpatialIndex, LayoutOfTheCasesThatShapeTheTree)
{
  const std::vector<LayoutCase> cases{
      {"first box becomes a cube of its largest side",
       false,
       {Box({0, 0, 0}, {4, 2, 1})},
       {0, 0, 0},
       {4, 4, 4},
       0,
       1,
       0,
       0},
      {"a point stays a point root", false, {Box({1, 1, 1}, {1, 1, 1})}, {1, 1, 1}, {1, 1, 1}, 0, 1, 0, 0},
      {"the next box extends a point root into a square flat in z",
       false,
       {Box({1, 1, 1}, {1, 1, 1}), Box({3, 2, 1}, {3, 2, 1})},
       {1, 1, 1},
       {3, 3, 1},
       0,
       2,
       0,
       0},
      {"21 boxes straddling the root plane stay in the root node",
       false,
       straddlingRoot(4, 6),
       {0, 0, 0},
       {10, 10, 10},
       0,
       21,
       0,
       0},
      {"boxes within the tolerance above the plane straddle it",
       false,
       straddlingRoot(5 + 1e-11, 6),
       {0, 0, 0},
       {10, 10, 10},
       0,
       21,
       0,
       0},
      {"boxes within the tolerance below the plane straddle it",
       false,
       straddlingRoot(4, 5 - 1e-11),
       {0, 0, 0},
       {10, 10, 10},
       0,
       21,
       0,
       0},
      // Doubling alternates z, y, x; x needs 7 doublings to reach 101, y and z grow downwards.
      {"a far box doubles the root on alternating axes",
       false,
       {Box({0, 0, 0}, {1, 1, 1}), Box({100, 0, 0}, {101, 1, 1})},
       {0, -127, -127},
       {128, 1, 1},
       0,
       0,
       0,
       21},
      {"a flat first box keeps the root flat in z", false, {Box({0, 0, 0}, {4, 2, 0})}, {0, 0, 0}, {4, 4, 0}, 0, 1, 0, 0},
      {"a box off the flat root's plane makes the root a cube",
       false,
       {Box({0, 0, 0}, {4, 2, 0}), Box({1, 1, 1}, {2, 2, 2})},
       {0, 0, 0},
       {4, 4, 4},
       0,
       2,
       0,
       0},
      // Doubling alternates y and x alone: 7 doublings each, 14 levels.
      {"a far flat box doubles the flat root on x and y",
       false,
       {Box({0, 0, 0}, {1, 1, 0}), Box({100, 0, 0}, {101, 1, 0})},
       {0, -127, 0},
       {128, 1, 0},
       0,
       0,
       0,
       14},
      {"boxes without extents, non-finite, absurd or out of order are unbounded",
       false,
       {Box({0, 0, 0}, {1, 1, 1}, false), Box({kNaN, 0, 0}, {1, 1, 1}), Box({0, 0, 0}, {kInf, 1, 1}),
        Box({-1e300, 0, 0}, {1, 1, 1}), Box({2, 0, 0}, {1, 1, 1})},
       {1e20, 1e20, 1e20},
       {-1e20, -1e20, -1e20},
       0,
       0,
       5,
       0},
      {"planar: a far z neither grows nor splits the root",
       true,
       {Box({0, 0, 0}, {2, 1, 0}), Box({0, 0, 1e15}, {1, 1, 1e15 + 1})},
       {0, 0, 0},
       {2, 2, 1e15 + 1},
       0,
       2,
       0,
       0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto index = QvSiSpatialIndex::create(c.planar, 30, 20);
    std::vector<Box> boxes = c.boxes;
    for (Box& box : boxes)
      index->insert(&box);
    expectBox(impl(*index).rootBox(), c.rootMin, c.rootMax);
    EXPECT_EQ(impl(*index).rootAxis(), c.rootAxis);
    EXPECT_EQ(impl(*index).rootNodeEntityCount(), c.inRootNode);
    EXPECT_EQ(impl(*index).unboundedCount(), c.unbounded);
    EXPECT_EQ(impl(*index).treeHeight(), c.height);
  }
}

TEST(QvSiSpatialIndex, OverallAndNoSpaceQueriesAndUnboundedEntities)
{
  auto index = QvSiSpatialIndex::create(false, 30, 2);
  std::deque<Box> boxes;
  for (int i = 0; i < 10; ++i)
    index->insert(&boxes.emplace_back(QvGePoint3d(i, i, i), QvGePoint3d(i + 0.5, i + 0.5, i + 0.5)));
  Box unbounded({0, 0, 0}, {0, 0, 0}, false);
  index->insert(&unbounded);

  Recorder all;
  index->query(QvSi::overallSpace(), all);
  EXPECT_EQ(all.seen.size(), 11u);
  for (auto [entity, inside] : all.seen)
    EXPECT_EQ(inside, entity != &unbounded);

  Recorder none;
  index->query(QvSi::noSpace(), none);
  EXPECT_EQ(none.seen, (std::map<QvSiEntity*, bool>{{&unbounded, false}}));

  Recorder far;
  index->query(QvSi::Extent3d({500, 500, 500}, {600, 600, 600}), far);
  EXPECT_EQ(far.seen, (std::map<QvSiEntity*, bool>{{&unbounded, false}}));
}

TEST(QvSiSpatialIndex, RemovalShrinksTheRootAndLeavesNoStalePointer)
{
  auto index = QvSiSpatialIndex::create(false, 30, 20);
  Box a({0, 0, 0}, {1, 1, 1});
  Box b({100, 0, 0}, {101, 1, 1});
  Box unbounded({0, 0, 0}, {0, 0, 0}, false);
  Box stranger({0, 0, 0}, {1, 1, 1});
  index->insert(&a);
  index->insert(&b);
  index->insert(&unbounded);

  EXPECT_FALSE(index->remove(&stranger));
  EXPECT_TRUE(index->remove(&unbounded));
  EXPECT_FALSE(index->remove(&unbounded));

  // Extents changed since insertion lead elsewhere: reported as not found, yet gone from the tree.
  const QvGeExtents3d inserted = b.box;
  b.box = QvGeExtents3d({-50, -50, -50}, {-49, -49, -49});
  EXPECT_FALSE(index->remove(&b));
  Recorder withoutB;
  index->query(QvSi::overallSpace(), withoutB);
  EXPECT_EQ(withoutB.seen, (std::map<QvSiEntity*, bool>{{&a, true}}));

  // The root collapses towards the remaining box.
  b.box = inserted;
  index->insert(&b);
  EXPECT_TRUE(index->remove(&a));
  QvGeExtents3d box;
  ASSERT_TRUE(index->extents(box));
  EXPECT_LE(box.minPoint().x, 100);
  EXPECT_GE(box.maxPoint().x, 101);
  EXPECT_GT(box.minPoint().x, 1);
  EXPECT_EQ(impl(*index).treeHeight(), 0);

  // Removing the last bounded entity invalidates the root.
  EXPECT_TRUE(index->remove(&b));
  EXPECT_FALSE(impl(*index).rootBox().isValidExtents());
  EXPECT_FALSE(index->extents(box));

  // An entity that lost its extents is still taken out of the tree.
  index->insert(&a);
  a.hasExtents = false;
  EXPECT_FALSE(index->remove(&a));
  Recorder empty;
  index->query(QvSi::overallSpace(), empty);
  EXPECT_TRUE(empty.seen.empty());
}

TEST(QvSiSpatialIndex, HostileInputStaysWithinTheDepthBound)
{
  struct Limits
  {
    int maxDepth;
    int capacity;
    int expectedMaxDepth;
  };
  // The limits keep their low byte: 0x105 is 5.
  for (const Limits limits : {Limits{30, 0, 30}, Limits{0x105, 0x100, 5}, Limits{255, 1, 255}}) {
    SCOPED_TRACE(limits.maxDepth);
    auto index = QvSiSpatialIndex::create(false, limits.maxDepth, limits.capacity);
    std::deque<Box> boxes;
    index->insert(&boxes.emplace_back(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 1, 1)));
    // Identical tiny boxes in one corner would split for ever without the depth bound.
    for (int i = 0; i < 300; ++i)
      index->insert(&boxes.emplace_back(QvGePoint3d(0.01, 0.01, 0.01), QvGePoint3d(0.01, 0.01, 0.01)));
    EXPECT_LE(impl(*index).treeHeight(), limits.expectedMaxDepth);
    // The largest finite boxes grow the root by a bounded number of doublings.
    index->insert(&boxes.emplace_back(QvGePoint3d(-1e20, -1e20, -1e20), QvGePoint3d(1e20, 1e20, 1e20)));
    EXPECT_LE(impl(*index).treeHeight(), limits.expectedMaxDepth + 3 * 70);
    Recorder all;
    index->query(QvSi::overallSpace(), all);
    EXPECT_EQ(all.seen.size(), boxes.size());
  }
}

// Stacked duplicates (pasted in place, overlapping blocks) straddle every plane of the node
// that holds them: its split divides nothing, and retrying it at every insert measured each
// held entity again.
TEST(QvSiSpatialIndex, CoincidentEntitiesAreMeasuredAFewTimesEach)
{
  struct CountingBox : Box
  {
    using Box::Box;
    bool extents(QvGeExtents3d& out) const override
    {
      ++measured;
      return Box::extents(out);
    }
    mutable int measured = 0;
  };
  constexpr int kCount = 4000;
  for (const bool planar : {false, true}) {
    SCOPED_TRACE(planar);
    auto index = QvSiSpatialIndex::create(planar, 30, 20);
    std::deque<CountingBox> boxes;
    for (int i = 0; i < kCount; ++i)
      index->insert(&boxes.emplace_back(QvGePoint3d(0, 0, 0), QvGePoint3d(10, 10, 0)));
    int measured = 0;
    for (const CountingBox& box : boxes)
      measured += box.measured;
    EXPECT_LT(measured, 4 * kCount);
    Recorder all;
    index->query(QvSi::overallSpace(), all);
    EXPECT_EQ(all.seen.size(), boxes.size());
  }
}

TEST(QvSiSpatialIndex, QueriesMatchABruteForceScan)
{
  struct Variant
  {
    bool planar;
    int capacity;
    // The boxes of the first steps lie in the plane z = 0, those after it anywhere.
    int flatSteps;
  };
  for (const Variant variant :
       {Variant{false, 20, 0}, Variant{false, 2, 0}, Variant{true, 3, 0}, Variant{false, 3, 1500}}) {
    SCOPED_TRACE(testing::Message() << "planar " << variant.planar << " capacity " << variant.capacity << " flat "
                                    << variant.flatSteps);
    std::mt19937 random(27);
    std::uniform_real_distribution<double> coordinate(-100, 100);
    std::uniform_real_distribution<double> size(0, 30);
    std::uniform_int_distribution<int> kind(0, 9);
    int step = 0;
    auto randomBox = [&](QvGePoint3d& minimum, QvGePoint3d& maximum) {
      minimum = {coordinate(random), coordinate(random), coordinate(random)};
      maximum = minimum;
      switch (kind(random)) {
      case 0: // a point
        break;
      case 1: // flat in z
        maximum.x += size(random);
        maximum.y += size(random);
        break;
      default:
        maximum += QvGeVector3d(size(random), size(random), size(random));
      }
      if (step < variant.flatSteps)
        minimum.z = maximum.z = 0;
    };
    auto index = QvSiSpatialIndex::create(variant.planar, 30, variant.capacity);
    std::deque<Box> pool;
    std::vector<Box*> present;
    for (; step < 3000; ++step) {
      const int action = kind(random);
      if (action < 6 || present.empty()) {
        QvGePoint3d minimum, maximum;
        randomBox(minimum, maximum);
        Box& box = pool.emplace_back(minimum, maximum, kind(random) != 0);
        if (kind(random) == 0)
          box.box = QvGeExtents3d(minimum, QvGePoint3d(kNaN, maximum.y, maximum.z));
        index->insert(&box);
        present.push_back(&box);
      } else if (action < 8) {
        std::uniform_int_distribution<std::size_t> pick(0, present.size() - 1);
        const std::size_t at = pick(random);
        EXPECT_TRUE(index->remove(present[at]));
        present.erase(present.begin() + static_cast<std::ptrdiff_t>(at));
      } else {
        QvGePoint3d minimum, maximum;
        randomBox(minimum, maximum);
        const QvSi::Extent3d query(minimum, maximum);
        Recorder found;
        index->query(query, found);
        std::map<QvSiEntity*, bool> expected;
        for (Box* box : present) {
          QvGeExtents3d extents;
          const bool bounded = box->extents(extents) && QvSi::isBoundedBox(extents);
          if (!bounded || query.intersects(extents, variant.planar))
            expected[box] = false;
        }
        ASSERT_EQ(found.seen.size(), expected.size()) << "step " << step;
        for (auto [entity, inside] : found.seen) {
          ASSERT_EQ(expected.count(entity), 1u) << "step " << step;
          if (inside) {
            EXPECT_TRUE(query.contains(static_cast<Box*>(entity)->box, variant.planar));
          }
        }
      }
    }
    // The extents cover every bounded entity.
    QvGeExtents3d all;
    bool anyBounded = false;
    const bool has = index->extents(all);
    for (Box* box : present) {
      QvGeExtents3d extents;
      if (box->extents(extents) && QvSi::isBoundedBox(extents)) {
        anyBounded = true;
        EXPECT_TRUE(QvSi::Extent3d(all).contains(extents, variant.planar));
      }
    }
    EXPECT_EQ(has, anyBounded);
  }
}

// A visitor of runs wholly inside the shape gets the entities' keys from the index: those
// they had when inserted, however the tree was split, grown or rebuilt since, until the
// keys are refreshed.
TEST(QvSiSpatialIndex, RunsWhollyInsideCarryTheEntitiesKeys)
{
  struct KeyedBox : Box
  {
    using Box::Box;
    std::uint32_t indexKey() const override { return key; }
    std::uint32_t key = 0;
  };
  struct KeyRecorder : QvSiVisitor
  {
    void visit(QvSiEntity* entity, bool) override { single.push_back(entity); }
    void visitInside(const QvSiEntry* entries, std::uint32_t count) override
    {
      for (std::uint32_t i = 0; i < count; ++i)
        keys[entries[i].entity] = entries[i].key;
    }
    std::map<QvSiEntity*, std::uint32_t> keys;
    std::vector<QvSiEntity*> single;
  };
  auto index = QvSiSpatialIndex::create(false, 30, 4);
  std::deque<KeyedBox> boxes;
  const auto add = [&](QvGePoint3d minimum, QvGePoint3d maximum, bool has = true) {
    KeyedBox& box = boxes.emplace_back(minimum, maximum, has);
    box.key = std::uint32_t(1000 + boxes.size());
    index->insert(&box);
  };
  // A flat grid that splits the root, a box off its plane that rebuilds the tree as a
  // cube, a far one that grows it, and one without extents.
  for (int i = 0; i < 100; ++i)
    add({double(i % 10), double(i / 10), 0}, {i % 10 + 0.5, i / 10 + 0.5, 0});
  add({1, 1, 1}, {2, 2, 2});
  add({300, 0, 0}, {301, 1, 1});
  add({0, 0, 0}, {0, 0, 0}, false);

  const auto expectKeys = [&](std::uint32_t shift) {
    KeyRecorder all;
    index->query(QvSi::overallSpace(), all);
    EXPECT_EQ(all.single, std::vector<QvSiEntity*>{&boxes.back()});
    EXPECT_EQ(all.keys.size(), boxes.size() - 1);
    for (auto [entity, key] : all.keys)
      EXPECT_EQ(key, static_cast<KeyedBox*>(entity)->key - shift);
    // A part of the grid: whole runs by their keys, the boxes of nodes the shape cuts
    // one by one.
    KeyRecorder part;
    const QvSi::Extent3d corner({-1, -1, -1}, {4.7, 4.7, 0.2});
    index->query(corner, part);
    std::size_t found = part.single.size();
    for (auto [entity, key] : part.keys) {
      EXPECT_EQ(key, static_cast<KeyedBox*>(entity)->key - shift);
      EXPECT_TRUE(corner.intersects(static_cast<KeyedBox*>(entity)->box, false));
      ++found;
    }
    // 25 grid boxes and the box without extents.
    EXPECT_EQ(found, 26u);
  };
  expectKeys(0);
  for (KeyedBox& box : boxes)
    box.key += 7;
  expectKeys(7);
  index->refreshKeys();
  expectKeys(0);
}
