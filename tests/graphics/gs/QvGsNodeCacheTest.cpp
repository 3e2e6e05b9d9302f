#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gs/CacheDeviceTest.h"
#include "graphics/gs/QvGsContainerNode.h"
#include "graphics/gs/QvGsEntityNode.h"
#include "graphics/gs/RecordingView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

// The node cache through a device whose views record what reaches their output: a
// block's entities are recorded once and played back, by layer, until something they
// depend on changes.

namespace {

// Layers live by fabricated ids; the model and the context open them from this table.
std::map<QvIdStub*, QvGiDrawable*>& layerTable()
{
  static std::map<QvIdStub*, QvGiDrawable*> table;
  return table;
}

QvSmartPtr<QvGiDrawable> openLayer(const QvDbObjectId& id)
{
  const auto found = layerTable().find(id.stub());
  return found == layerTable().end() ? nullptr : QvSmartPtr<QvGiDrawable>(found->second);
}

class Layer : public QvStaticRxObject<QvGiDrawable>
{
public:
  explicit Layer(QvDbHandleValue handle)
      : m_stub(nullptr, handle)
  {
    layerTable()[&m_stub] = this;
  }
  ~Layer() override { layerTable().erase(&m_stub); }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    if (auto* layer = dynamic_cast<QvGiLayerTraits*>(traits)) {
      EntityColor packed;
      packed.assignIndex(color);
      layer->setColor(packed.word());
    }
    return kLayerPlottable | (off ? std::uint32_t(kLayerOffFlag) : 0u) | (frozen ? std::uint32_t(kLayerFrozenFlag) : 0u);
  }
  bool drawInWorld(QvGiWorldDraw*) const override { return true; }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return true; }
  QvDbObjectId drawableId() const override { return QvDbObjectId(const_cast<QvIdStub*>(&m_stub)); }

  std::int16_t color = 7;
  bool off = false;
  bool frozen = false;

private:
  QvIdStub m_stub;
};

// A polyline on a layer in a colour, counting its drawings; it may ask the view for
// the regeneration kind or for the deviation its curves would be sampled with, draw
// an xline, which depends on the view's field, or fail after it drew its polyline.
class Entity : public QvStaticRxObject<QvGiDrawable>
{
public:
  Entity(double y, const Layer* on)
      : from(0, y, 0)
      , to(10, y, 0)
      , layer(on)
  {
  }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    if (auto* entity = dynamic_cast<QvGiSubEntityTraits*>(traits)) {
      entity->setColorIndex(color);
      entity->setLayerId(layer ? layer->drawableId() : QvDbObjectId());
    }
    return 0;
  }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    ++draws;
    if (const auto* vectorizer = dynamic_cast<const QvGiBaseVectorizer*>(worldDraw))
      if (const auto* view = dynamic_cast<const QvGsBaseVectorizeView*>(vectorizer->owningView())) {
        seenRenderMode = view->renderModeQuietly();
        seenNodePlayback = view->isNodePlayback();
        if (asksDeviation)
          seenDeviation = view->deviation(QvGiGeometrySimplifier::kDeviationCurve, from);
      }
    if (asksRegenKind)
      worldDraw->regenKind();
    if (infinite) {
      worldDraw->geometryInterface().drawXline(from, to);
      return true;
    }
    const QvGePoint3d points[] = {from, to};
    worldDraw->geometryInterface().drawPolyline(2, points);
    if (failure)
      failure();
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  QvGePoint3d from;
  QvGePoint3d to;
  const Layer* layer;
  std::int16_t color = 1;
  bool asksRegenKind = false;
  bool asksDeviation = false;
  bool infinite = false;
  std::function<void()> failure;
  mutable int draws = 0;
  // What the view drawing it was set to.
  mutable std::int32_t seenRenderMode = -2;
  mutable bool seenNodePlayback = false;
  mutable double seenDeviation = 0;
};

// A block-like drawable drawing its entities in order.
class Block : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0x2; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    ++draws;
    for (const Entity* entity : entities) {
      worldDraw->geometryInterface().drawNested(entity);
      if (throwAfterFirst) {
        throwAfterFirst = false;
        throw QvError(eInvalidInput);
      }
    }
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  std::vector<const Entity*> entities;
  mutable int draws = 0;
  mutable bool throwAfterFirst = false;
};

// Opens the layers, and answers abort once the entities have drawn a given number of
// times, or once a sink holds a given number of primitives.
class NodeCacheContext : public QvStaticRxObject<QvGiContext>
{
public:
  QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const override { return openLayer(id); }
  bool isAborted() const override
  {
    if (watchedSink && watchedSink->size() >= sinkLimit)
      return true;
    if (abortAfter < 0)
      return false;
    int total = 0;
    for (const Entity* entity : *watched)
      total += entity->draws;
    return total >= abortAfter;
  }
  void reportDrawingFailure(const QvDbObjectId&, const QvError& error) const override
  {
    reportedCodes.push_back(error.resultCode());
  }
  int abortAfter = -1;
  mutable std::vector<int> reportedCodes;
  const std::vector<const Entity*>* watched = nullptr;
  const RecordingGeometry* watchedSink = nullptr;
  std::size_t sinkLimit = 0;
};

// One drawn polyline as the sink saw it: its end points and colour.
struct Drawn
{
  QvGePoint3d from;
  QvGePoint3d to;
  std::uint32_t color = 0;
  bool operator==(const Drawn& other) const
  {
    return from.coincides(other.from) && to.coincides(other.to) && color == other.color;
  }
};

class NodeCacheTest : public CacheDeviceTest<RecordingView>
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    openDevice(context, &openLayer, GsDeviceRect{0, 400, 800, 0});
    for (const Entity* entity : {&a, &b, &c})
      block.entities.push_back(entity);
    context.watched = &block.entities;
  }
  void TearDown() override
  {
    views.clear();
    CacheDeviceTest::TearDown();
  }

  RecordingView* addView(const QvGsModel* with)
  {
    const QvSmartPtr<QvGsBaseVectorizeView> view = base->newView();
    base->appendView(view.get());
    view->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 40, 40, 0);
    view->addDrawable(&block, const_cast<QvGsModel*>(with));
    auto* recording = static_cast<RecordingView*>(view.get());
    views.push_back(recording);
    return recording;
  }
  // One frame: every view redrawn, each sink holding that frame's output.
  void frame()
  {
    for (RecordingView* view : views)
      view->sink.clear();
    base->invalidateAll();
    base->updateViews();
  }
  static std::vector<Drawn> drawn(const RecordingView& view)
  {
    std::vector<Drawn> out;
    for (const RecordedPrimitive& primitive : view.sink.primitives())
      out.push_back(Drawn{primitive.points.front(), primitive.points.back(),
                          primitive.traits ? primitive.traits->color : 0u});
    return out;
  }
  static std::uint32_t indexColor(std::int16_t index)
  {
    EntityColor color;
    color.assignIndex(index);
    return color.word();
  }
  std::vector<int> draws() const { return {a.draws, b.draws, c.draws}; }

  NodeCacheContext context;
  Layer red{0x21};
  Layer green{0x22};
  Entity a{1, &red};
  Entity b{2, &green};
  Entity c{3, &red};
  Block block;
  std::vector<RecordingView*> views;
};

TEST_F(NodeCacheTest, SecondFrameRecordsNothingAndPlaysTheSame)
{
  RecordingView* view = addView(model.get());
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(block.draws, 1);
  const std::vector<Drawn> first = drawn(*view);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NEAR(first[1].from.y, 2, 1e-9);
  EXPECT_EQ(first[1].color, indexColor(1));
  // Layers met while recording have nodes; the block's children are in its index.
  EXPECT_EQ(cache->layerNodeCount(), 2);
  auto* container = dynamic_cast<QvGsContainerNode*>(cache->findNode(&block));
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->childCount(), 3u);
  QvGeExtents3d box;
  ASSERT_TRUE(container->extents(box));
  EXPECT_LE(box.minPoint().y, 1);
  EXPECT_GE(box.maxPoint().x, 10);

  const int recordings = view->recordings;
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(block.draws, 1);
  EXPECT_EQ(view->recordings, recordings);
  EXPECT_EQ(drawn(*view), first);
}

TEST_F(NodeCacheTest, FrameIsRecordedAndPlayedInItsColourAndWidthEachFrame)
{
  RecordingView* view = addView(model.get());
  view->setBorderVisible(true);
  view->setBorderProperties(0x00FF8040, 3);
  int recordings = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    frame();
    // The entities' recordings are made once; the frame's is made, played and let go
    // in every frame.
    if (pass == 2)
      EXPECT_EQ(view->recordings, recordings + 1);
    recordings = view->recordings;
    // Round the field, widened to the view's aspect of 2.
    const RecordedPrimitive& border = view->sink.last();
    ASSERT_EQ(border.points.size(), 5u);
    EXPECT_NEAR(border.points[0].x, -40, 1e-9);
    EXPECT_NEAR(border.points[0].y, -20, 1e-9);
    EXPECT_NEAR(border.points[2].x, 40, 1e-9);
    EXPECT_NEAR(border.points[2].y, 20, 1e-9);
    ASSERT_TRUE(border.traits);
    // The border colour (0x00BBGGRR) as a true colour, drawn with the table's first
    // width, which is the border width while the frame draws.
    EXPECT_EQ(border.traits->color, 0xC24080FFu);
    EXPECT_EQ(border.traits->lineweight, 0);
    EXPECT_TRUE(view->lineweightTable().empty());
  }
}

TEST_F(NodeCacheTest, RecordingsStayUntilAZoomNeedsFinerChords)
{
  a.asksDeviation = true;
  RecordingView* view = addView(model.get());
  frame();
  const double recordedWith = a.seenDeviation;
  ASSERT_GT(recordedWith, 0);
  // Panned, or zoomed out, the view needs no finer chords than those recorded.
  view->dolly(3, 0, 0);
  frame();
  view->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 60, 60, 0);
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
  // Zoomed in 8 times, the entity that asked for the deviation records again, finer,
  // and only once.
  view->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 5, 5, 0);
  frame();
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{2, 1, 1}));
  EXPECT_EQ(a.seenDeviation, recordedWith / 8);
}

TEST_F(NodeCacheTest, AnEntityThatFailsIsLeftOutAndReportedOnce)
{
  const struct
  {
    const char* name;
    std::function<void()> failure;
    int code;
  } failures[] = {
      {"toolkit error", [] { throw QvError(eInvalidIndex); }, eInvalidIndex},
      {"standard exception", [] { throw std::out_of_range("vertex"); }, eExtendedError},
  };
  for (const auto& failure : failures) {
    for (const bool cached : {true, false}) {
      SCOPED_TRACE(std::string(failure.name) + (cached ? " cached" : " drawn directly"));
      context.reportedCodes.clear();
      cache->invalidate(2);
      b.failure = failure.failure;
      RecordingView* view = addView(cached ? model.get() : nullptr);
      // The others draw, frame after frame, zoomed or not, and the failure is reported
      // once. Through the cache, the polyline the entity drew before it failed is left
      // out with it; drawn directly, it has reached the output already.
      for (int round = 0; round < 3; ++round) {
        if (round == 2)
          view->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 30, 30, 0);
        EXPECT_NO_THROW(frame());
        if (cached) {
          EXPECT_EQ(drawn(*view), (std::vector<Drawn>{{a.from, a.to, indexColor(1)}, {c.from, c.to, indexColor(1)}}));
        } else {
          EXPECT_EQ(drawn(*view).size(), 3u);
        }
      }
      EXPECT_EQ(context.reportedCodes, std::vector<int>{failure.code});
      // Mended, it draws again.
      b.failure = nullptr;
      cache->onModified(&b, &block);
      frame();
      EXPECT_EQ(drawn(*view).size(), 3u);
      base->removeView(view);
      views.clear();
    }
  }
}

TEST_F(NodeCacheTest, ColourChangeRecordsThatEntityAlone)
{
  RecordingView* view = addView(model.get());
  frame();
  b.color = 5;
  cache->onModified(&b, &block);
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(block.draws, 1);
  const std::vector<Drawn> out = drawn(*view);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].color, indexColor(1));
  EXPECT_EQ(out[1].color, indexColor(5));
}

TEST_F(NodeCacheTest, LayersSwitchAtPlaybackAndTheirTraitsRecordAgain)
{
  RecordingView* view = addView(model.get());
  frame();
  // Off: nothing records, the red lines leave the output; on again: they are back.
  red.off = true;
  cache->onModified(&red, nullptr);
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
  ASSERT_EQ(drawn(*view).size(), 1u);
  EXPECT_NEAR(drawn(*view)[0].from.y, 2, 1e-9);
  red.off = false;
  cache->onModified(&red, nullptr);
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(drawn(*view).size(), 3u);

  // A layer off at the first recording is recorded all the same.
  Entity d{4, &green};
  green.off = true;
  cache->onModified(&green, nullptr);
  block.entities.push_back(&d);
  cache->onAdded(&d, &block);
  frame();
  EXPECT_EQ(d.draws, 1);
  EXPECT_EQ(drawn(*view).size(), 2u);
  green.off = false;
  cache->onModified(&green, nullptr);
  frame();
  EXPECT_EQ(d.draws, 1);
  EXPECT_EQ(drawn(*view).size(), 4u);

  // A colour change of a layer drops what was recorded on it, and only that.
  red.color = 3;
  cache->onModified(&red, nullptr);
  EXPECT_EQ(cache->changedLayerCount(), 1);
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(d.draws, 1);
  EXPECT_EQ(cache->changedLayerCount(), 0);

  // Frozen geometry is not drawn at all: freezing and thawing record everything again.
  red.frozen = true;
  cache->onModified(&red, nullptr);
  frame();
  EXPECT_EQ(drawn(*view).size(), 2u);
  red.frozen = false;
  cache->onModified(&red, nullptr);
  frame();
  EXPECT_EQ(drawn(*view).size(), 4u);
  EXPECT_EQ(draws(), (std::vector<int>{3, 3, 3}));
}

// A layer's new colour reaches the next frame also when the view moved before it.
TEST_F(NodeCacheTest, LayerColourChangedThenPannedDrawsInTheNewColour)
{
  b.color = kColorIndexByLayer;
  RecordingView* view = addView(model.get());
  frame();
  ASSERT_EQ(drawn(*view)[1].color, indexColor(7));
  green.color = 3;
  cache->onModified(&green, nullptr);
  view->dolly(1, 0, 0);
  frame();
  EXPECT_EQ(drawn(*view)[1].color, indexColor(3));
}

TEST_F(NodeCacheTest, AbortedUpdateThenFullUpdateDrawsAsAnUninterruptedOne)
{
  RecordingView* view = addView(model.get());
  frame();
  const std::vector<Drawn> uninterrupted = drawn(*view);

  // Everything records again, and the update stops after the second entity drew.
  for (int stop : {1, 2, 3}) {
    SCOPED_TRACE(stop);
    cache->invalidate(2);
    const int before = a.draws + b.draws + c.draws;
    context.abortAfter = before + stop;
    frame();
    EXPECT_FALSE(view->isUpToDate());
    context.abortAfter = -1;
    frame();
    EXPECT_TRUE(view->isUpToDate());
    EXPECT_EQ(drawn(*view), uninterrupted);
    // What recorded before the abort was kept; the entity cut short drew again.
    EXPECT_EQ(a.draws + b.draws + c.draws, before + 4);
    frame();
    EXPECT_EQ(drawn(*view), uninterrupted);
  }
}

TEST_F(NodeCacheTest, ResizedViewsReusedIdsAndFailedBuildsLeaveTheCacheRight)
{
  // An xline is cut to the view's field: a new window size records it again, and
  // nothing else.
  b.infinite = true;
  RecordingView* view = addView(model.get());
  frame();
  base->setOutputRect(GsDeviceRect{0, 400, 400, 0});
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 2, 1}));
  ASSERT_EQ(drawn(*view).size(), 3u);
  EXPECT_NEAR(drawn(*view)[1].to.x - drawn(*view)[1].from.x, 40, 1e-9);

  // A view that takes a gone view's id records for itself.
  base->removeView(view);
  views.clear();
  const QvSmartPtr<QvGsBaseVectorizeView> again = base->newView();
  base->appendView(again.get());
  EXPECT_EQ(again->viewId(), 0);
  again->setCamera(QvGePoint3d(0, 5, 10), QvGePoint3d(0, 5, 0), QvGeVector3d(0, 1, 0), 40, 40, 0);
  again->addDrawable(&block, model.get());
  view = static_cast<RecordingView*>(again.get());
  views.push_back(view);
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 3, 1}));
  EXPECT_NEAR(drawn(*view)[1].from.y, -3, 1e-9);

  // A block that fails while it lists its children leaves none behind: the next
  // update lists them all.
  cache->invalidate(2);
  block.throwAfterFirst = true;
  EXPECT_EQ(errorCodeOf([&] { frame(); }), eInvalidInput);
  auto* container = dynamic_cast<QvGsContainerNode*>(cache->findNode(&block));
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->childCount(), 0u);
  frame();
  EXPECT_EQ(container->childCount(), 3u);
  EXPECT_EQ(drawn(*view).size(), 3u);
}

TEST_F(NodeCacheTest, AbortedDisplayResumesInDrawingOrder)
{
  RecordingView* view = addView(model.get());
  frame();
  const std::vector<Drawn> uninterrupted = drawn(*view);
  context.watchedSink = &view->sink;
  context.sinkLimit = 1;
  frame();
  EXPECT_EQ(view->sink.size(), 1u);
  EXPECT_FALSE(view->isUpToDate());
  context.watchedSink = nullptr;
  frame();
  EXPECT_EQ(drawn(*view), uninterrupted);
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
}

TEST_F(NodeCacheTest, RenderModeOverrideAndMarkedPathsDrawInTheirModes)
{
  RecordingView* view = addView(model.get());
  view->setRenderMode(1);
  // The model's render mode for the time of its drawing, the view's own afterwards.
  a.asksRegenKind = true;
  cache->setRenderModeOverride(3);
  frame();
  EXPECT_EQ(a.seenRenderMode, 3);
  // One recording, kept for the override's regeneration kind: the view's own kind finds none.
  auto* node = dynamic_cast<QvGsEntityNode*>(cache->findNode(&a));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->metafileSlotCount(), 0u);
  EXPECT_EQ(node->dependencyFor(view->viewId()), std::uint32_t(kViewPropRegenKind));
  EXPECT_EQ(node->metafile(*view, false), nullptr);
  EXPECT_EQ(view->renderModeQuietly(), 1);
  EXPECT_TRUE(view->isUpToDate());
  cache->setRenderModeOverride(7);

  // A marked path records its drawables again, in render mode 0 with node playback.
  QvGiLocalDrawableDesc outer;
  outer.drawable = &block;
  QvGiLocalDrawableDesc inner;
  inner.parent = &outer;
  inner.drawable = &b;
  cache->markPath(&inner, true);
  EXPECT_TRUE(cache->findNode(&b)->hasFlag(kNodePathMarked));
  frame();
  EXPECT_EQ(b.draws, 2);
  EXPECT_EQ(b.seenRenderMode, 0);
  EXPECT_TRUE(b.seenNodePlayback);
  EXPECT_EQ(block.draws, 2);
  EXPECT_EQ(view->renderModeQuietly(), 1);
  EXPECT_FALSE(view->isNodePlayback());
  cache->markPath(&inner, false);
  EXPECT_FALSE(cache->findNode(&b)->hasFlag(kNodePathMarked | kNodePathMarkedToo));
  frame();
  EXPECT_EQ(b.seenRenderMode, 1);
  EXPECT_FALSE(b.seenNodePlayback);

  // Only vectorize views have records to drop.
  QvStaticRxObject<QvGsView> plain;
  EXPECT_EQ(errorCodeOf([&] { cache->invalidateView(&plain); }), eNotThatKindOfClass);
}

// A view that knows the depth of its scene: it measures before it draws, and the draw
// pass only plays back.
class DepthView : public RecordingView
{
public:
  bool sceneDepthLimits(double& lowest, double& highest) const override
  {
    lowest = -100;
    highest = 100;
    return true;
  }
};

TEST_F(NodeCacheTest, ExtentsPassRecordsAndTheDrawPassPlaysBack)
{
  QvStaticRxObject<TestGsModule<DepthView>> depthModule;
  const QvSmartPtr<QvGsDevice> other = depthModule.newDevice();
  auto* device = dynamic_cast<QvGsBaseVectorizeDevice*>(other.get());
  device->setDrawingContext(&context);
  device->setOutputRect(GsDeviceRect{0, 400, 800, 0});
  const QvSmartPtr<QvGsBaseVectorizeView> made = device->newView();
  device->appendView(made.get());
  made->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 40, 40, 0);
  made->addDrawable(&block, model.get());
  auto* view = static_cast<DepthView*>(made.get());
  device->updateViews();
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
  ASSERT_EQ(view->sink.size(), 3u);
  EXPECT_NEAR(view->sink[2].points[1].x, 10, 1e-9);
  EXPECT_NEAR(view->sink[2].points[1].y, 3, 1e-9);
  double front = 0;
  double back = 0;
  EXPECT_TRUE(view->depthRange(front, back));
  EXPECT_LE(back, 0);
  EXPECT_GE(front, 0);
  made->removeAllDrawables();
}

TEST_F(NodeCacheTest, RecordingsAreSharedByViewsThatDependOnTheSame)
{
  // Nothing asked: one recording for both views.
  RecordingView* first = addView(model.get());
  RecordingView* second = addView(model.get());
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(drawn(*second), drawn(*first));

  // The regeneration kind: one recording per kind.
  a.asksRegenKind = true;
  cache->onModified(&a, &block);
  first->setRenderMode(1);
  second->setRenderMode(3);
  frame();
  EXPECT_EQ(a.draws, 3);
  // The others record for the shaded view's kind too: a drawable is filled there.
  EXPECT_EQ(b.draws, 2);
  EXPECT_EQ(c.draws, 2);
  auto* node = dynamic_cast<QvGsEntityNode*>(cache->findNode(&a));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->hasFlag(kNodeMetafileArray));
  EXPECT_FALSE(node->hasFlag(kNodeViewIdIndexed));
  EXPECT_EQ(node->metafileSlotCount(), 3u);

  // The view's field: the second view borrows the first's recording while their
  // cameras agree; a camera moved records for its view alone.
  second->setRenderMode(1);
  b.infinite = true;
  cache->onModified(&b, &block);
  frame();
  EXPECT_EQ(b.draws, 3);
  EXPECT_TRUE(dynamic_cast<QvGsEntityNode*>(cache->findNode(&b))->hasFlag(kNodeViewIdIndexed));
  EXPECT_EQ(drawn(*second), drawn(*first));
  first->dolly(1, 0, 0);
  frame();
  EXPECT_EQ(b.draws, 4);
  EXPECT_EQ(c.draws, 2);

  // A view with a frozen layer records for itself (its red entities do not draw there)
  // and lends nothing: the other view records what it shared before, once, and lends
  // it back when the layer thaws.
  second->hideLayerInView(red.drawableId());
  frame();
  EXPECT_EQ(drawn(*second).size(), 1u);
  EXPECT_EQ(drawn(*first).size(), 3u);
  EXPECT_EQ(c.draws, 2);
  second->unhideAllLayersInView();
  frame();
  EXPECT_EQ(drawn(*second).size(), 3u);
  EXPECT_EQ(c.draws, 2);
}

TEST_F(NodeCacheTest, ModelNoticesKeepTheNodesInStep)
{
  RecordingView* view = addView(model.get());
  frame();
  auto* container = dynamic_cast<QvGsContainerNode*>(cache->findNode(&block));
  ASSERT_NE(container, nullptr);
  const std::uint32_t nodes = cache->nodeCount();

  // An erased child leaves the container, the index and the model.
  block.entities.erase(block.entities.begin() + 1);
  cache->onErased(&b, &block);
  EXPECT_EQ(cache->findNode(&b), nullptr);
  EXPECT_EQ(container->childCount(), 2u);
  EXPECT_EQ(cache->nodeCount(), nodes - 1);
  frame();
  EXPECT_EQ(drawn(*view).size(), 2u);

  // Dropping the views' records keeps what depends on no view property.
  cache->invalidate(1);
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(drawn(*view).size(), 2u);

  // A node already in a container cannot join another; a bad hint is refused.
  EXPECT_EQ(errorCodeOf([&] { container->addChild(&a); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { cache->invalidate(3); }), eInvalidInput);

  // The view dropping its drawables and the model dropping a node it drew from are
  // both safe: the view looks its root node up again.
  cache->detachNode(container);
  frame();
  EXPECT_EQ(drawn(*view).size(), 2u);
  EXPECT_EQ(block.draws, 2);
}

// Children leave their container from its end, its start or its middle; those left
// keep their drawing order, and a child added afterwards comes last.
TEST_F(NodeCacheTest, ErasedChildrenLeaveTheRestInDrawingOrder)
{
  Entity d{4, &green};
  Entity e{5, &red};
  Entity f{6, &green};
  block.entities.push_back(&d);
  block.entities.push_back(&e);
  RecordingView* view = addView(model.get());
  frame();
  auto* container = dynamic_cast<QvGsContainerNode*>(cache->findNode(&block));
  ASSERT_NE(container, nullptr);
  const auto children = [container] {
    std::vector<const QvGiDrawable*> out;
    for (const QvGsEntityNode* child = container->firstChild(); child; child = child->nextSibling())
      out.push_back(child->transientDrawable());
    return out;
  };
  const auto erase = [&](const Entity& gone) {
    block.entities.erase(std::find(block.entities.begin(), block.entities.end(), &gone));
    cache->onErased(&gone, &block);
  };
  for (const Entity* gone : {&e, &a, &c})
    erase(*gone);
  EXPECT_EQ(children(), (std::vector<const QvGiDrawable*>{&b, &d}));
  block.entities.push_back(&f);
  cache->onAdded(&f, &block);
  EXPECT_EQ(children(), (std::vector<const QvGiDrawable*>{&b, &d, &f}));
  erase(d);
  EXPECT_EQ(children(), (std::vector<const QvGiDrawable*>{&b, &f}));
  frame();
  const std::vector<Drawn> shown = drawn(*view);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NEAR(shown[0].from.y, 2, 1e-9);
  EXPECT_NEAR(shown[1].from.y, 6, 1e-9);
}

// Panned views play the recordings their views share without looking at each child, yet
// frozen layers, a child's change, a new regeneration kind or geometry that depends on
// the view's field still record what they reach.
TEST_F(NodeCacheTest, PannedViewsRecordWhatTheirLayersKindOrChangesReach)
{
  RecordingView* first = addView(model.get());
  frame();
  const std::vector<Drawn> atFirst = drawn(*first);
  for (const double step : {2.0, -2.0}) {
    first->dolly(step, 0, 0);
    frame();
  }
  EXPECT_EQ(draws(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(drawn(*first), atFirst);

  // A layer frozen in a panned view: its entities leave the view.
  first->hideLayerInView(red.drawableId());
  first->dolly(1, 0, 0);
  frame();
  ASSERT_EQ(drawn(*first).size(), 1u);
  EXPECT_NEAR(drawn(*first)[0].from.y, 2, 1e-9);
  first->unhideAllLayersInView();
  first->dolly(-1, 0, 0);
  frame();
  EXPECT_EQ(drawn(*first), atFirst);

  // A child modified without naming its container records at the next frame.
  c.color = 5;
  cache->onModified(&c, nullptr);
  const int before = c.draws;
  frame();
  EXPECT_EQ(c.draws, before + 1);
  ASSERT_EQ(drawn(*first).size(), 3u);
  EXPECT_EQ(drawn(*first)[2].color, indexColor(5));
  c.color = 1;
  cache->onModified(&c, &block);

  // An entity that asks for the regeneration kind: a second view's kind records it for
  // that kind, the first view panned meanwhile keeps its own; a new kind of the panned
  // view records it once, and its old kind finds its recording again.
  a.asksRegenKind = true;
  cache->onModified(&a, &block);
  RecordingView* second = addView(model.get());
  second->setRenderMode(3);
  first->dolly(1, 0, 0);
  frame();
  const std::vector<int> recorded = draws();
  first->dolly(-1, 0, 0);
  frame();
  EXPECT_EQ(draws(), recorded);
  EXPECT_EQ(drawn(*first), atFirst);
  // The others record for the new kind as well, as their fill follows it.
  first->setRenderMode(2);
  first->dolly(1, 0, 0);
  frame();
  frame();
  const std::vector<int> eachOnceMore{recorded[0] + 1, recorded[1] + 1, recorded[2] + 1};
  EXPECT_EQ(draws(), eachOnceMore);
  EXPECT_EQ(drawn(*first).size(), 3u);
  // The infinite line keeps one recording per view: its old kind records again.
  first->setRenderMode(0);
  first->dolly(-1, 0, 0);
  frame();
  EXPECT_EQ(draws(), (std::vector<int>{eachOnceMore[0], eachOnceMore[1] + 1, eachOnceMore[2]}));
  EXPECT_EQ(drawn(*first), atFirst);

  // A layer frozen in the second view makes every child keep recordings by view id;
  // the first view, panned, finds or records its own.
  second->hideLayerInView(red.drawableId());
  frame();
  first->dolly(1, 0, 0);
  frame();
  EXPECT_EQ(drawn(*first).size(), 3u);
  EXPECT_EQ(drawn(*second).size(), 1u);
  second->unhideAllLayersInView();
  first->dolly(-1, 0, 0);
  frame();
  EXPECT_EQ(drawn(*first), atFirst);
  EXPECT_EQ(drawn(*second).size(), 3u);

  // An xline depends on the field: each pan records it again, also after it changed
  // and recorded anew, until it is erased.
  b.infinite = true;
  cache->onModified(&b, &block);
  for (int move = 0; move < 3; ++move) {
    SCOPED_TRACE(move);
    const int drawnBefore = b.draws;
    if (move == 1)
      cache->onModified(&b, &block);
    first->dolly(1, 0, 0);
    frame();
    EXPECT_EQ(b.draws, drawnBefore + 1);
  }
  block.entities.erase(block.entities.begin() + 1);
  cache->onErased(&b, &block);
  first->dolly(1, 0, 0);
  frame();
  EXPECT_EQ(drawn(*first).size(), 2u);
}

// The children the view sees are displayed in drawing order, the query finding them by
// their places, as children leave from anywhere, new ones join and the view pans.
TEST_F(NodeCacheTest, DisplayShowsWhatThePannedViewSeesInDrawingOrder)
{
  std::deque<Entity> many;
  block.entities.clear();
  for (int i = 0; i < 200; ++i)
    block.entities.push_back(&many.emplace_back(0.5 * i + 0.25, &red));
  RecordingView* view = addView(model.get());
  const auto expectShown = [&](double targetY) {
    // The field is 40 high about the target.
    std::vector<double> expected;
    for (const Entity* entity : block.entities)
      if (std::abs(entity->from.y - targetY) < 20)
        expected.push_back(entity->from.y - targetY);
    const std::vector<Drawn> shown = drawn(*view);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
      EXPECT_NEAR(shown[i].from.y, expected[i], 1e-9) << i;
  };
  frame();
  expectShown(0);
  view->dolly(0, 30, 0);
  frame();
  expectShown(30);

  // Two thirds leave, from the start, the middle and the end, and new ones join: the
  // places are numbered again on the way.
  for (int i = 0; i < 200; ++i) {
    if (i % 3 == 0)
      continue;
    const Entity& gone = many[std::size_t(i)];
    block.entities.erase(std::find(block.entities.begin(), block.entities.end(), &gone));
    cache->onErased(&gone, &block);
  }
  for (int i = 0; i < 20; ++i) {
    const Entity& joined = many.emplace_back(0.5 * i + 0.4, &green);
    block.entities.push_back(&joined);
    cache->onAdded(&joined, &block);
  }
  frame();
  expectShown(30);
  for (const double targetY : {5.0, 60.0}) {
    view->dolly(0, targetY - view->cameraTarget().y, 0);
    frame();
    expectShown(targetY);
  }
}

// A fit asked of the next frame is measured in the walk that records: each entity draws
// once for both, what is on a layer that is off is left out as the extents pass leaves it
// out, and the frame draws through the view the fit set.
TEST_F(NodeCacheTest, AFitAskedOfTheFrameIsMeasuredByTheRecording)
{
  Layer off{0x23};
  off.off = true;
  Entity far{50, &off};
  far.to = QvGePoint3d(500, 50, 0);
  block.entities.push_back(&far);
  RecordingView* view = addView(model.get());
  view->setCamera(QvGePoint3d(7, 5, 10), QvGePoint3d(7, 5, 0), QvGeVector3d(0, 1, 0), 40, 40, 0);
  QvGeExtents3d expected;
  ASSERT_TRUE(view->viewExtents(expected));
  const std::vector<int> before{a.draws, b.draws, c.draws, far.draws};

  std::optional<QvGeExtents3d> measured;
  ASSERT_TRUE(view->fitWhenRecorded([&](const QvGeExtents3d& box) {
    measured = box;
    const QvGePoint3d target = view->cameraTarget() + QvGeVector3d((box.minPoint().x + box.maxPoint().x) / 2.0,
                                                                   (box.minPoint().y + box.maxPoint().y) / 2.0, 0.0);
    view->setCamera(target + QvGeVector3d(0, 0, 10), target, QvGeVector3d(0, 1, 0), 20, 20, 0);
  }));
  EXPECT_TRUE(view->fitsWhenRecorded());
  frame();
  EXPECT_FALSE(view->fitsWhenRecorded());
  EXPECT_EQ((std::vector<int>{a.draws, b.draws, c.draws, far.draws}),
            (std::vector<int>{before[0] + 1, before[1] + 1, before[2] + 1, before[3] + 1}));
  ASSERT_TRUE(measured);
  for (const auto& [got, want] :
       {std::pair{measured->minPoint(), expected.minPoint()}, std::pair{measured->maxPoint(), expected.maxPoint()}}) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
  }
  EXPECT_NEAR(measured->maxPoint().x, 3, 1e-12);
  // The target moved to (5, 2): the entities draw about it.
  const std::vector<Drawn> shown = drawn(*view);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NEAR(shown[0].from.x, -5, 1e-9);
  EXPECT_NEAR(shown[0].from.y, -1, 1e-9);

  // Drawables that hold recordings, an uncached drawable, a turned view and perspective
  // ask for the separate extents pass.
  const auto fitNothing = [](const QvGeExtents3d&) {};
  EXPECT_FALSE(view->fitWhenRecorded(fitNothing));
  RecordingView* other = addView(nullptr);
  EXPECT_FALSE(other->fitWhenRecorded(fitNothing));
  const QvSmartPtr<QvGsModel> fresh = base->newModel();
  dynamic_cast<QvGsBaseModel&>(*fresh).setOpenDrawableFn(&openLayer);
  other->removeAllDrawables();
  other->addDrawable(&block, fresh.get());
  other->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(1, 1, 0), 40, 40, 0);
  EXPECT_FALSE(other->fitWhenRecorded(fitNothing));
  other->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 40, 40, 1);
  EXPECT_FALSE(other->fitWhenRecorded(fitNothing));
  other->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 40, 40, 0);
  EXPECT_TRUE(other->fitWhenRecorded(fitNothing));
  other->removeAllDrawables();
}

// The frame after a fit measured while recording draws every child in drawing order
// without the spatial index, which the children join when something first asks for it:
// an erasure, the build the window asks for once shown, or the next frame. Each child
// is then in the index once, and a pan shows what it sees.
TEST_F(NodeCacheTest, ChildrenRecordedForAFitJoinTheIndexWhenItIsFirstAsked)
{
  std::deque<Entity> many;
  block.entities.clear();
  for (int i = 0; i < 200; ++i)
    block.entities.push_back(&many.emplace_back(0.5 * i + 0.25, &red));
  const std::vector<const Entity*> all = block.entities;
  enum class Ask
  {
    Erasure,
    Build,
    Frame
  };
  for (const Ask ask : {Ask::Erasure, Ask::Build, Ask::Frame}) {
    SCOPED_TRACE(int(ask));
    block.entities = all;
    const QvSmartPtr<QvGsModel> fresh = base->newModel();
    auto& freshCache = dynamic_cast<QvGsBaseModel&>(*fresh);
    freshCache.setOpenDrawableFn(&openLayer);
    RecordingView* view = addView(fresh.get());
    ASSERT_TRUE(view->fitWhenRecorded([&](const QvGeExtents3d& box) {
      const QvGePoint3d target((box.minPoint().x + box.maxPoint().x) / 2, (box.minPoint().y + box.maxPoint().y) / 2, 0);
      view->setCamera(target + QvGeVector3d(0, 0, 10), target, QvGeVector3d(0, 1, 0), 220, 110, 0);
    }));
    frame();
    std::vector<Drawn> shown = drawn(*view);
    ASSERT_EQ(shown.size(), all.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
      EXPECT_NEAR(shown[i].from.y, all[i]->from.y - 50, 1e-9) << i;

    const auto erase = [&](const Entity* gone) {
      block.entities.erase(std::find(block.entities.begin(), block.entities.end(), gone));
      freshCache.onErased(gone, &block);
    };
    if (ask == Ask::Erasure)
      erase(all.front());
    else if (ask == Ask::Build)
      view->indexRecordedChildren();
    else
      frame();
    for (std::size_t i = 1; i < all.size(); i += 3)
      erase(all[i]);
    view->setCamera(QvGePoint3d(0, 30, 10), QvGePoint3d(0, 30, 0), QvGeVector3d(0, 1, 0), 40, 40, 0);
    frame();
    std::vector<double> expected;
    for (const Entity* entity : block.entities)
      if (std::abs(entity->from.y - 30) < 20)
        expected.push_back(entity->from.y - 30);
    shown = drawn(*view);
    EXPECT_EQ(shown.size(), expected.size());
    if (shown.size() != expected.size()) { view->removeAllDrawables(); continue; }
    for (std::size_t i = 0; i < shown.size(); ++i)
      EXPECT_NEAR(shown[i].from.y, expected[i], 1e-9) << i;

    struct Found : QvSiVisitor
    {
      void visit(QvSiEntity* entity, bool) override { ++count[entity]; }
      std::map<QvSiEntity*, int> count;
    } found;
    const auto* container = dynamic_cast<const QvGsContainerNode*>(freshCache.findNode(&block));
    ASSERT_NE(container, nullptr);
    container->spatialIndex().query(QvSi::overallSpace(), found);
    EXPECT_EQ(found.count.size(), block.entities.size());
    EXPECT_TRUE(std::all_of(found.count.begin(), found.count.end(), [](const auto& entry) { return entry.second == 1; }));
    view->removeAllDrawables();
  }
}

} // namespace
