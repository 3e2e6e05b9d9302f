#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gs/CacheDeviceTest.h"
#include "graphics/gs/QvGsContainerNode.h"
#include "graphics/gs/RecordingView.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

// Selection over a block drawn through the node cache finds what the same selection
// finds over the block drawn directly: the cached view draws only the children its
// spatial index finds in the selection's volume.

namespace {

// A short line or a circle.
class Mark : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return kDrawableIsAnEntity; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    ++draws;
    if (fails)
      throw QvError(eInvalidIndex);
    if (radius > 0) {
      worldDraw->geometryInterface().drawCircle(from, radius, QvGeVector3d(0, 0, 1));
      return true;
    }
    const QvGePoint3d points[] = {from, to};
    worldDraw->geometryInterface().drawPolyline(2, points);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  QvGePoint3d from;
  QvGePoint3d to;
  double radius = 0.0;
  bool fails = false;
  mutable int draws = 0;
};

// A block-like drawable drawing its marks in order.
class Sheet : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0x2; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    for (const auto& mark : marks)
      worldDraw->geometryInterface().drawNested(mark.get());
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  std::vector<std::unique_ptr<Mark>> marks;
};

class Context : public QvStaticRxObject<QvGiContext>
{
public:
  QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId&) const override { return nullptr; }
};

QvSmartPtr<QvGiDrawable> openNothing(const QvDbObjectId&)
{
  return nullptr;
}

class CachedPickLog : public QvGiSelectionReactor
{
public:
  bool selected(const QvGiPathNode& node) override
  {
    picked.insert(node.transientDrawable());
    const QvGiPathNode* parent = node.parentNode();
    parents.insert(parent ? parent->transientDrawable() : nullptr);
    return true;
  }
  std::set<const QvGiDrawable*> picked;
  std::set<const QvGiDrawable*> parents;
};

using Picked = std::set<const QvGiDrawable*>;

// Two views of one device on the same sheet, one through a model and one without.
class CachedSelectionTest : public CacheDeviceTest<RecordingView>
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    // A grid of 6 × 5 short lines, enough for the index to split, and two circles.
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 5; ++j) {
        auto mark = std::make_unique<Mark>();
        mark->from = QvGePoint3d(10.0 * i, 10.0 * j, 0);
        mark->to = QvGePoint3d(10.0 * i + 6, 10.0 * j + 3, 0);
        sheet.marks.push_back(std::move(mark));
      }
    for (const double x : {12.0, 47.0}) {
      auto ring = std::make_unique<Mark>();
      ring->from = QvGePoint3d(x, 25, 0);
      ring->radius = 4;
      sheet.marks.push_back(std::move(ring));
    }
    openDevice(context, &openNothing, GsDeviceRect{0, 200, 200, 0});
    cached = addView(model.get());
    direct = addView(nullptr);
  }
  void TearDown() override
  {
    cached = direct = nullptr;
    CacheDeviceTest::TearDown();
  }
  QvGsBaseVectorizeView* addView(QvGsModel* with)
  {
    const QvSmartPtr<QvGsBaseVectorizeView> view = base->newView();
    base->appendView(view.get());
    view->setCamera(QvGePoint3d(30, 25, 10), QvGePoint3d(30, 25, 0), QvGeVector3d(0, 1, 0), 70, 70, 0);
    view->addDrawable(&sheet, with);
    return view.get();
  }
  void frame()
  {
    base->invalidateAll();
    base->updateViews();
  }
  // The device point of a drawing point.
  QvGePoint2d pixel(double x, double y) const
  {
    QvGePoint3d point(x, y, 0);
    point.applyMatrix(cached->worldToDeviceMatrix());
    return QvGePoint2d(point.x, point.y);
  }
  Picked pick(QvGsBaseVectorizeView& view, const std::vector<QvGePoint2d>& points, CachedPickLog* into = nullptr)
  {
    CachedPickLog log;
    view.selectAt(points.data(), std::uint32_t(points.size()), log);
    if (into)
      *into = log;
    return log.picked;
  }
  // Every pick of the table gives the same in both views; returns how many picked.
  int expectSamePicks()
  {
    int hits = 0;
    std::vector<std::vector<QvGePoint2d>> picks;
    for (const auto& mark : sheet.marks) {
      const QvGePoint3d middle =
          mark->radius > 0 ? mark->from + QvGeVector3d(mark->radius, 0, 0) : mark->from + (mark->to - mark->from) / 2.0;
      picks.push_back({pixel(middle.x, middle.y)});
    }
    picks.push_back({pixel(8, 8)});
    picks.push_back({pixel(-1, -1), pixel(25, 15)});
    picks.push_back({pixel(33, 2), pixel(44, 44)});
    picks.push_back({pixel(9, 20), pixel(16, 30)});
    picks.push_back({pixel(100, 100), pixel(120, 120)});
    picks.push_back({pixel(0, 0), pixel(60, 0), pixel(0, 45)});
    for (const auto& points : picks) {
      const Picked expected = pick(*direct, points);
      EXPECT_EQ(pick(*cached, points), expected);
      hits += expected.empty() ? 0 : 1;
    }
    return hits;
  }
  int draws() const
  {
    int total = 0;
    for (const auto& mark : sheet.marks)
      total += mark->draws;
    return total;
  }

  Context context;
  Sheet sheet;
  QvGsBaseVectorizeView* cached = nullptr;
  QvGsBaseVectorizeView* direct = nullptr;
};

TEST_F(CachedSelectionTest, PointsAndWindowsPickTheSameAsWithoutTheCache)
{
  // Before the cache is built the container draws itself.
  EXPECT_GT(expectSamePicks(), 30);
  frame();
  auto* container = dynamic_cast<QvGsContainerNode*>(cache->findNode(&sheet));
  ASSERT_NE(container, nullptr);
  ASSERT_TRUE(container->hasFlag(kNodeUpdated));
  EXPECT_GT(expectSamePicks(), 30);

  // A point pick through the index draws only the marks whose boxes its volume meets,
  // and reports the mark under the sheet.
  const int before = draws();
  CachedPickLog log;
  const Mark& target = *sheet.marks[7];
  const QvGePoint3d middle = target.from + (target.to - target.from) / 2.0;
  EXPECT_EQ(pick(*cached, {pixel(middle.x, middle.y)}, &log), Picked{&target});
  EXPECT_EQ(log.parents, Picked{&sheet});
  EXPECT_LT(draws() - before, 4);
  EXPECT_EQ(cached->currentSelector(), nullptr);

  // A mark moved and reported: the index does not hold it where it is until the next
  // update, and the picks still agree.
  Mark& moved = *sheet.marks[3];
  moved.from = QvGePoint3d(50, 42, 0);
  moved.to = QvGePoint3d(58, 44, 0);
  model->onModified(&moved, &sheet);
  EXPECT_GT(expectSamePicks(), 30);
  frame();
  EXPECT_GT(expectSamePicks(), 30);
  EXPECT_EQ(pick(*cached, {pixel(54, 43)}), Picked{&moved});
}

} // namespace

TEST_F(CachedSelectionTest, AMarkThatFailsIsLeftOutOfTheDrawingAndThePicks)
{
  Mark& failing = *sheet.marks[7];
  failing.fails = true;
  EXPECT_NO_THROW(frame());
  const QvGePoint3d middle = failing.from + (failing.to - failing.from) / 2.0;
  for (QvGsBaseVectorizeView* view : {cached, direct}) {
    Picked picked;
    EXPECT_NO_THROW(picked = pick(*view, {pixel(middle.x, middle.y)}));
    EXPECT_TRUE(picked.empty());
  }
  EXPECT_GT(expectSamePicks(), 20);
}
