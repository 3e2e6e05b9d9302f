#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/TestGsModule.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntimeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// A device with its views: ids, the update loop and its order, invalidation, the module's
// reactors, and the per-view records whose change masks tell the cache what changed.

namespace {

using Log = std::vector<std::string>;

// The id of a layer frozen in a view; no database is needed to compare it.
QvDbObjectId frozenLayer()
{
  static QvIdStub stub(nullptr, 0x1F);
  return QvDbObjectId(&stub);
}

// A line from (0, 0, 0) to (10, 5, 0) that counts its drawings.
class Line : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    ++draws;
    if (ownFill)
      worldDraw->traitsInterface().setFillKind(*ownFill);
    if (infinite) {
      worldDraw->worldGeometry().drawXline(from, to);
      return true;
    }
    const QvGePoint3d points[] = {from, to};
    worldDraw->worldGeometry().drawPolyline(2, points);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  QvGePoint3d from{0, 0, 0};
  QvGePoint3d to{10, 5, 0};
  bool infinite = false;
  std::optional<int> ownFill;
  mutable int draws = 0;
};

// A context that answers abort once the watched count reaches a limit.
class AbortingContext : public QvStaticRxObject<QvGiContext>
{
public:
  bool isAborted() const override { return watched && *watched >= limit; }
  const int* watched = nullptr;
  int limit = 0;
};

// A view that logs the steps of its update cycle.
class LoggingView : public QvGsBaseVectorizeView
{
public:
  void beginViewDrawing() override
  {
    log("begin");
    QvGsBaseVectorizeView::beginViewDrawing();
  }
  void endViewDrawing() override
  {
    log("end");
    QvGsBaseVectorizeView::endViewDrawing();
  }
  void redraw() override
  {
    log("redraw");
    QvGsBaseVectorizeView::redraw();
  }
  void configureStages() override { log("stages"); }
  void drawDrawables(bool regenerate) override
  {
    log(regenerate ? "draw:regenerate" : "draw");
    QvGsBaseVectorizeView::drawDrawables(regenerate);
  }
  void drawViewportFrame() override
  {
    log("frame");
    QvGsBaseVectorizeView::drawViewportFrame();
  }

  bool sceneDepthLimits(double& lowest, double& highest) const override
  {
    lowest = -100;
    highest = 100;
    return knowsDepth;
  }

  Log* sink = nullptr;
  bool knowsDepth = false;

private:
  void log(const std::string& step)
  {
    if (sink)
      sink->push_back(std::to_string(viewId()) + ":" + step);
  }
};

class DeviceTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    device = module.newDevice();
    base = dynamic_cast<QvGsBaseVectorizeDevice*>(device.get());
    ASSERT_NE(base, nullptr);
    base->setDrawingContext(&context);
    base->setOutputRect(GsDeviceRect{0, 400, 800, 0});
  }
  void TearDown() override
  {
    base = nullptr;
    device = nullptr;
    RuntimeTest::TearDown();
  }

  // A new view of the device, appended, with a camera on the window.
  LoggingView* addView()
  {
    const QvSmartPtr<QvGsBaseVectorizeView> view = base->newView();
    base->appendView(view.get());
    view->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 10, 10, 0);
    auto* logging = static_cast<LoggingView*>(view.get());
    logging->sink = &log;
    return logging;
  }

  QvStaticRxObject<TestGsModule<LoggingView>> module;
  AbortingContext context;
  // Views hold their drawables until the device goes in TearDown.
  Line line;
  QvSmartPtr<QvGsDevice> device;
  QvGsBaseVectorizeDevice* base = nullptr;
  Log log;
};

TEST_F(DeviceTest, DeviceWithoutViews)
{
  EXPECT_TRUE(base->allViewsValid());
  base->updateViews();
  EXPECT_EQ(base->viewByIndex(0), nullptr);
  EXPECT_FALSE(base->removeViewAt(0));
  EXPECT_EQ(base->module(), &module);
  module.makeForeignDevice = true;
  EXPECT_THROW(module.newDevice(), QvError_NotThatKindOfClass);
}

TEST_F(DeviceTest, ViewIdsAreReusedAndGivenBack)
{
  QvSmartPtr<QvGsBaseVectorizeView> views[3] = {base->newView(), base->newView(), base->newView()};
  EXPECT_EQ(views[2]->viewId(), 2);
  views[1] = nullptr;
  EXPECT_FALSE(base->isValidViewId(1));
  // A drawable asks its viewport draw the same of the view's device.
  const QvGiViewportDraw& draw = views[0]->vectorizer().viewportDraw();
  EXPECT_FALSE(draw.isValidViewportId(1));
  EXPECT_TRUE(draw.isValidViewportId(2));
  EXPECT_FALSE(draw.isValidViewportId(3));
  EXPECT_FALSE(draw.isValidViewportId(-1));
  QvSmartPtr<QvGsBaseVectorizeView> again = base->newView();
  EXPECT_EQ(again->viewId(), 1);
  // The newest id going back lowers the counter instead.
  views[2] = nullptr;
  EXPECT_FALSE(base->isValidViewId(2));
  EXPECT_EQ(base->newView()->viewId(), 2);
  EXPECT_TRUE(base->isValidViewId(0));
}

TEST_F(DeviceTest, ForeignViewsAreRefused)
{
  const QvSmartPtr<QvGsDevice> other = module.newDevice();
  const QvSmartPtr<QvGsBaseVectorizeView> foreign = dynamic_cast<QvGsBaseVectorizeDevice*>(other.get())->newView();
  try {
    base->appendView(foreign.get());
    FAIL() << "no error";
  } catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidInput);
  }
  EXPECT_THROW(base->removeView(foreign.get()), QvError_InvalidIndex);
  EXPECT_FALSE(base->removeViewAt(5));
}

TEST_F(DeviceTest, UpdateRedrawsEachInvalidViewInOrderAndDrawsInEyeOrDeviceCoordinates)
{
  LoggingView* first = addView();
  LoggingView* second = addView();
  first->addDrawable(&line, nullptr);
  second->addDrawable(&line, nullptr);
  RecordingGeometry eye;
  RecordingGeometry pixels;
  first->outputPort().setTarget(eye);
  second->outputPort().setTarget(pixels);
  second->setEyeToOutputMatrix(second->rectMatrix() * second->projectionMatrix());
  second->setBorderVisible(true);

  base->updateViews();
  EXPECT_EQ(log, (Log{"0:begin", "0:redraw", "0:stages", "0:draw:regenerate", "0:frame", "0:end", "1:begin", "1:redraw",
                      "1:stages", "1:draw:regenerate", "1:frame", "1:end"}));
  EXPECT_TRUE(base->allViewsValid());
  ASSERT_EQ(eye.kinds(), "polyline");
  EXPECT_NEAR(eye[0].points[1].x, 10, 1e-9);
  EXPECT_NEAR(eye[0].points[1].y, 5, 1e-9);
  // The second view in pixels: the line ends at the top right corner, and the frame
  // runs round the window.
  ASSERT_EQ(pixels.kinds(), "polyline,polyline");
  EXPECT_NEAR(pixels[0].points[0].x, 400, 1e-9);
  EXPECT_NEAR(pixels[0].points[0].y, 200, 1e-9);
  EXPECT_NEAR(pixels[0].points[1].x, 800, 1e-9);
  EXPECT_NEAR(pixels[0].points[1].y, 0, 1e-9);
  ASSERT_EQ(pixels[1].points.size(), 5u);
  EXPECT_NEAR(pixels[1].points[0].x, 0, 1e-9);
  EXPECT_NEAR(pixels[1].points[0].y, 400, 1e-9);
  EXPECT_NEAR(pixels[1].points[2].x, 800, 1e-9);

  // Up to date: nothing is drawn again until one view is invalidated, which invalidates both.
  log.clear();
  base->updateViews();
  EXPECT_TRUE(log.empty());
  first->markInvalid();
  EXPECT_FALSE(second->isUpToDate());
  base->updateViews();
  EXPECT_EQ(line.draws, 4);

  // Hidden, without area or off the output: not redrawn and left invalid.
  base->invalidateAll();
  first->hide();
  second->setDeviceRect(GsDeviceRect{900, 0, 1000, 100});
  log.clear();
  base->updateViews();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(base->allViewsValid());
}

TEST_F(DeviceTest, HiddenAndShadedModesFillWhatSetsNoFillOfItsOwn)
{
  LoggingView* view = addView();
  view->addDrawable(&line, nullptr);
  RecordingGeometry eye;
  eye.setContext(&view->vectorizer());
  view->outputPort().setTarget(eye);
  const struct
  {
    std::int32_t mode;
    std::optional<int> ownFill;
    int drawn;
  } cases[] = {{0, {}, kFillNever},         {1, {}, kFillNever}, {2, {}, kFillAlways},
               {3, {}, kFillAlways},        {6, {}, kFillAlways}, {3, kFillNever, kFillNever},
               {0, kFillAlways, kFillAlways}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    line.ownFill = c.ownFill;
    view->setRenderMode(c.mode);
    eye.clear();
    base->invalidateAll();
    base->updateViews();
    ASSERT_EQ(eye.kinds(), "polyline");
    ASSERT_TRUE(eye[0].traits);
    EXPECT_EQ(eye[0].traits->fillKind, c.drawn);
  }
}

TEST_F(DeviceTest, ViewThatKnowsItsDepthMeasuresFirstAndScalesDepthToTheScene)
{
  LoggingView* view = addView();
  view->knowsDepth = true;
  line.from = QvGePoint3d(0, 0, -2);
  line.to = QvGePoint3d(1, 0, 6);
  view->addDrawable(&line, nullptr);
  RecordingGeometry eye;
  view->outputPort().setTarget(eye);
  base->updateViews();
  // The extents pass draws once before the stages; the draw pass does not regenerate.
  EXPECT_EQ(log, (Log{"0:begin", "0:redraw", "0:stages", "0:draw", "0:frame", "0:end"}));
  EXPECT_EQ(line.draws, 2);
  EXPECT_EQ(eye.size(), 1u);
  double front = 0;
  double back = 0;
  ASSERT_TRUE(view->depthRange(front, back));
  EXPECT_DOUBLE_EQ(front, 6);
  EXPECT_DOUBLE_EQ(back, -2);
  // Depth runs from 0 at the front to 1 at the back; a front clip nearer than the
  // scene's front moves the front.
  const QvGeMatrix4x4 projection = view->projectionMatrix();
  EXPECT_DOUBLE_EQ(projection(2, 2), -0.125);
  EXPECT_DOUBLE_EQ(projection(2, 3), 0.75);
  view->setFrontClipOn(true);
  view->setFrontClipDistance(2);
  EXPECT_DOUBLE_EQ(view->projectionMatrix()(2, 2), -0.25);
}

TEST_F(DeviceTest, AbortLeavesTheRemainingViewsInvalid)
{
  LoggingView* first = addView();
  LoggingView* second = addView();
  first->addDrawable(&line, nullptr);
  second->addDrawable(&line, nullptr);
  // Abort once the first view has drawn its line: that view ends invalid, the second
  // is not reached, and the next update draws both.
  context.watched = &line.draws;
  context.limit = 1;
  base->updateViews();
  EXPECT_FALSE(first->isUpToDate());
  EXPECT_FALSE(second->isUpToDate());
  EXPECT_EQ(line.draws, 1);
  context.watched = nullptr;
  base->updateViews();
  EXPECT_TRUE(base->allViewsValid());
  EXPECT_EQ(line.draws, 3);
}

TEST_F(DeviceTest, ZoomExtentsFitsTheDrawables)
{
  LoggingView* view = addView();
  line.from = QvGePoint3d(2, 3, 0);
  line.to = QvGePoint3d(6, 5, 0);
  view->addDrawable(&line, nullptr);
  QvGeExtents3d box;
  ASSERT_TRUE(view->viewExtents(box));
  EXPECT_NEAR(box.minPoint().x, 2, 1e-9);
  EXPECT_NEAR(box.maxPoint().y, 5, 1e-9);
  ASSERT_TRUE(view->zoomExtents());
  EXPECT_NEAR(view->cameraTarget().x, 4, 1e-9);
  EXPECT_NEAR(view->cameraTarget().y, 4, 1e-9);
  EXPECT_NEAR(view->cameraPosition().z, 10, 1e-9);
  EXPECT_DOUBLE_EQ(view->viewFieldWidth(), 4.0);
  EXPECT_DOUBLE_EQ(view->viewFieldHeight(), 2.0);
  // Nothing, or a single point, has no extents.
  view->removeAllDrawables();
  EXPECT_FALSE(view->viewExtents(box));
  line.to = line.from;
  view->addDrawable(&line, nullptr);
  EXPECT_FALSE(view->viewExtents(box));
  EXPECT_FALSE(view->zoomExtents());
}

TEST_F(DeviceTest, XlinesAreCutToTheFieldAndAddNoExtents)
{
  LoggingView* view = addView();
  Line xline;
  xline.infinite = true;
  xline.from = QvGePoint3d(0, 1, 0);
  xline.to = QvGePoint3d(1, 1, 0);
  view->addDrawable(&xline, nullptr);
  RecordingGeometry eye;
  view->outputPort().setTarget(eye);
  base->updateViews();
  // The 20 × 10 field keeps x from -10 to 10.
  ASSERT_EQ(eye.size(), 1u);
  ASSERT_EQ(eye[0].points.size(), 2u);
  EXPECT_NEAR(std::abs(eye[0].points[0].x - eye[0].points[1].x), 20, 1e-9);
  EXPECT_NEAR(eye[0].points[0].y, 1, 1e-9);
  EXPECT_NE(view->dependencyMask() & kViewPropFieldCorners, 0u);
  QvGeExtents3d box;
  EXPECT_FALSE(view->viewExtents(box));
  EXPECT_EQ(eye.size(), 1u);
  // Behind the back clip plane nothing is left.
  view->setBackClipOn(true);
  view->setBackClipDistance(1);
  eye.clear();
  base->updateViews();
  EXPECT_EQ(eye.size(), 0u);
  view->removeAllDrawables();
}

TEST_F(DeviceTest, DrawablesLineweightsAndCopy)
{
  LoggingView* view = addView();
  EXPECT_THROW(view->addDrawable(nullptr, nullptr), QvError);
  view->addDrawable(&line, nullptr);
  view->addDrawable(&line, nullptr);
  EXPECT_TRUE(view->removeDrawable(&line));
  EXPECT_EQ(view->drawables().size(), 1u);
  Line other;
  EXPECT_FALSE(view->removeDrawable(&other));

  // 211 is the last table entry; an unlisted value takes entry 0.
  const std::uint8_t widths[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  view->setLineweightTable(24, widths);
  EXPECT_EQ(view->lineweightToPixels(211), 24);
  EXPECT_EQ(view->lineweightToPixels(7), 1);
  view->setLineweightTable(3, widths);
  EXPECT_THROW(view->lineweightToPixels(211), QvError_InvalidIndex);

  // By the scale, whatever the scale, a width of 0 to 1024 pixels.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct
  {
    double scale;
    std::int32_t lineweight;
    std::int32_t pixels;
  } scaled[] = {{0.1, 211, 21}, {0.1, 7, 0}, {nan, 211, 0}, {infinity, 211, 1024}, {-infinity, 211, 0},
                {1e30, 211, 1024}, {1.0, -3, 0}, {infinity, 0, 0}};
  for (const auto& c : scaled) {
    view->setLineweightScale(c.scale);
    EXPECT_EQ(view->lineweightToPixels(c.lineweight), c.pixels) << c.scale << " " << c.lineweight;
  }
  view->setLineweightTable(3, widths);

  LoggingView* copy = addView();
  view->setRenderMode(2);
  view->setFrontClipOn(true);
  view->setFrontClipDistance(3);
  view->dolly(1, 0, 0);
  view->copyViewTo(*copy);
  EXPECT_EQ(copy->renderMode(), 2);
  EXPECT_EQ(copy->regenerationKind(), 3);
  EXPECT_TRUE(copy->isFrontClipOn());
  EXPECT_EQ(copy->frontClipDistance(), 3);
  EXPECT_NEAR(copy->cameraTarget().x, 1, 1e-9);
  EXPECT_EQ(copy->lineweightTable().size(), 3u);
  // A source without a table empties the other's through the scale.
  view->setLineweightScale(2);
  view->copyViewTo(*copy);
  EXPECT_TRUE(copy->lineweightTable().empty());
  EXPECT_EQ(copy->lineweightScale(), 2);
}

TEST_F(DeviceTest, ClipRegionPointTestCountsLoops)
{
  LoggingView* view = addView();
  const std::int32_t sizes[] = {4, 4};
  const QvGePoint2d points[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {25, 25}, {75, 25}, {75, 75}, {25, 75}};
  view->setClipRegion(2, sizes, points);
  EXPECT_FALSE(view->pointInView(QvGePoint2d(50, 50)));
  EXPECT_TRUE(view->pointInView(QvGePoint2d(10, 50)));
  EXPECT_FALSE(view->pointInView(QvGePoint2d(150, 50)));
}

class Reactor : public GsModuleReactor
{
public:
  void viewCreated(QvGsBaseVectorizeView*) override
  {
    ++told;
    if (module && victim)
      module->removeReactor(victim);
  }
  QvGsBaseModule* module = nullptr;
  GsModuleReactor* victim = nullptr;
  int told = 0;
};

TEST_F(DeviceTest, ReactorRemovedByAnotherIsNotTold)
{
  Reactor first;
  Reactor second;
  first.module = &module;
  first.victim = &second;
  module.addReactor(&first);
  module.addReactor(&first);
  module.addReactor(&second);
  const QvSmartPtr<QvGsBaseVectorizeView> view = base->newView();
  EXPECT_EQ(first.told, 1);
  EXPECT_EQ(second.told, 0);
  EXPECT_EQ(view->module(), &module);
  module.removeReactor(&first);
}

TEST_F(DeviceTest, ViewRecordsYieldChangeMasks)
{
  LoggingView* view = addView();
  LoggingView* other = addView();
  const QvSmartPtr<QvGsModel> model = base->newModel();
  auto* cache = dynamic_cast<QvGsBaseModel*>(model.get());
  ASSERT_NE(cache, nullptr);
  view->addDrawable(&line, model.get());
  view->addDrawable(&line, model.get());
  EXPECT_EQ(view->cachedDrawableCount(), 2);
  EXPECT_THROW(cache->viewRecord(0), QvError_InvalidIndex);

  base->updateViews();
  EXPECT_EQ(cache->viewChanges(view->viewId()), std::uint32_t(kViewPropAll));
  // Both entries are the line's one node in the model: it records once.
  EXPECT_EQ(line.draws, 1);
  view->markInvalid();
  base->updateViews();
  EXPECT_EQ(cache->viewChanges(view->viewId()), 0u);

  // Camera, clip and frozen layers reach the mask through the view's invalidation.
  const struct
  {
    const char* name;
    void (*change)(QvGsBaseVectorizeView&);
  } changes[] = {
      {"dolly", [](QvGsBaseVectorizeView& v) { v.dolly(1, 0, 0); }},
      {"clip", [](QvGsBaseVectorizeView& v) { v.setBackClipOn(true); }},
      {"layer", [](QvGsBaseVectorizeView& v) { v.hideLayerInView(frozenLayer()); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    change.change(*view);
    // Unset, or dropped when it was the last record.
    const std::int32_t id = view->viewId();
    EXPECT_TRUE(std::int32_t(cache->viewRecordCount()) <= id || !cache->viewRecord(id).isSet());
    base->updateViews();
    EXPECT_EQ(cache->viewChanges(view->viewId()), std::uint32_t(kViewPropAll));
    view->markInvalid();
    base->updateViews();
    EXPECT_EQ(cache->viewChanges(view->viewId()), 0u);
  }
  view->unhideAllLayersInView();

  // A render mode change replaces the record and names what differs.
  view->setRenderMode(1);
  base->updateViews();
  view->setRenderMode(3);
  base->updateViews();
  const std::uint32_t mask = cache->viewChanges(view->viewId());
  EXPECT_EQ(mask & (kViewPropRegenKind | kViewPropRenderMode), std::uint32_t(kViewPropRegenKind | kViewPropRenderMode));
  EXPECT_EQ(mask & kViewPropCameraPosition, 0u);
  EXPECT_EQ(cache->viewRecord(view->viewId()).renderMode, 3);
  // The other view has no cached drawables: the model keeps no record of it.
  EXPECT_LE(cache->viewRecordCount(), std::uint32_t(other->viewId()) + 1);
}

TEST_F(DeviceTest, RecordsCompareByTheirRows)
{
  LoggingView* view = addView();
  view->hideLayerInView(frozenLayer());
  QvGsBaseModel::ViewProps a;
  a.clear();
  QvGsBaseModel::ViewProps b;
  b.clear();
  EXPECT_EQ(a.differenceMask(b), std::uint32_t(kViewPropAll));
  a.setFromView(*view);
  b.setFromView(*view);
  EXPECT_EQ(a.differenceMask(b), 0u);
  // Only the deviation of kind 0 is compared.
  b.deviations[2] *= 2;
  EXPECT_EQ(a.differenceMask(b), 0u);
  b.deviations[0] *= 2;
  EXPECT_EQ(a.differenceMask(b), std::uint32_t(kViewPropDeviation));
  // Equal layer lists that are different arrays compare equal; the camera alone moves one row each.
  QvGsBaseModel::ViewProps c = a;
  c.frozenLayers = std::make_shared<const std::vector<QvDbObjectId>>(*a.frozenLayers);
  c.cameraPosition = QvGePoint3d(1, 1, 1);
  EXPECT_EQ(a.differenceMask(c), std::uint32_t(kViewPropCameraPosition));
  // Reading the view for a record marks nothing the drawables asked for.
  view->setDependencyMask(0);
  a.setFromView(*view);
  EXPECT_EQ(view->dependencyMask(), 0u);
}

} // namespace
