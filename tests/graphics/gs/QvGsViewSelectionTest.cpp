#include "graphics/gi/LinetypeProbe.h"
#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModel.h"
#include "runtime/QvRuntimeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

// Selection by point and window, the view volume that spatial queries take, and
// linetypes dashing what a view draws.

namespace {

// A polyline or a circle, with an optional linetype.
class Shape : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    if (auto* subEntity = dynamic_cast<QvGiSubEntityTraits*>(traits)) {
      subEntity->setLayerId(layer);
      subEntity->setLinetypeId(linetype);
      subEntity->setDashScale(linetypeScale);
    }
    return attributes;
  }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    if (child)
      worldDraw->worldGeometry().drawNested(child);
    else if (radius > 0)
      worldDraw->worldGeometry().drawCircle(points.front(), radius, QvGeVector3d(0, 0, 1));
    else
      worldDraw->worldGeometry().drawPolyline(std::int32_t(points.size()), points.data());
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  std::vector<QvGePoint3d> points;
  double radius = 0.0;
  QvDbObjectId layer;
  QvDbObjectId linetype;
  double linetypeScale = 1.0;
  // A block-like shape draws its child instead, which takes its by-block values.
  const QvGiDrawable* child = nullptr;
  std::uint32_t attributes = kDrawableIsAnEntity;
};

// A layer whose entities' by-layer linetype is the one it names.
class HandLayer : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    if (auto* layerTraits = dynamic_cast<QvGiLayerTraits*>(traits))
      layerTraits->setLinetypeId(linetype);
    return kLayerPlottable;
  }
  bool drawInWorld(QvGiWorldDraw*) const override { return true; }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  QvDbObjectId linetype;
};

class PickLog : public QvGiSelectionReactor
{
public:
  bool selected(const QvGiPathNode& node) override
  {
    picked.insert(node.transientDrawable());
    return true;
  }
  std::set<const QvGiDrawable*> picked;
};

// A view of 100 × 100 pixels on the drawing's square (0, 0)–(100, 100), looking down
// z, so that a device pixel's coordinates are the drawing's x and y.
class ViewSelectionTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    view.setDeviceRect(GsDeviceRect{0, 0, 100, 100});
    view.setCamera(QvGePoint3d(50, 50, 10), QvGePoint3d(50, 50, 0), QvGeVector3d(0, 1, 0), 100, 100, 0);
    low.points = {{10, 10, 0}, {40, 10, 0}};
    high.points = {{60, 60, 0}, {90, 60, 0}};
    ring.points = {{70, 20, 0}};
    ring.radius = 5;
    sunk.points = {{10, 80, -5}, {40, 80, -5}};
    for (Shape* shape : {&low, &high, &ring, &sunk})
      view.addDrawable(shape, nullptr);
    view.outputPort().setTarget(drawn);
  }

  std::set<const QvGiDrawable*> pick(std::vector<QvGePoint2d> points, std::int32_t mode = 1)
  {
    PickLog log;
    view.selectAt(points.data(), std::uint32_t(points.size()), log, mode);
    return log.picked;
  }

  // The view holds the shapes and goes first.
  Shape low, high, ring, sunk;
  RecordingGeometry drawn;
  QvStaticRxObject<QvGsBaseVectorizeView> view;
};

using Picked = std::set<const QvGiDrawable*>;

TEST_F(ViewSelectionTest, APointPicksWhatIsDrawnThroughItsPixel)
{
  EXPECT_EQ(pick({{25, 10}}), Picked{&low});
  EXPECT_EQ(pick({{25, 10.4}}), Picked{&low});
  EXPECT_EQ(pick({{25, 11}}), Picked{});
  // A circle is picked on its rim, not inside.
  EXPECT_EQ(pick({{65, 20}}), Picked{&ring});
  EXPECT_EQ(pick({{70, 20}}), Picked{});
  // Nothing is left behind: the output goes where it went, in the coordinates it had.
  EXPECT_TRUE(drawn.kinds().empty());
  const QvGeMatrix4x4 toPixels = view.rectMatrix() * view.projectionMatrix();
  view.setEyeToOutputMatrix(toPixels);
  pick({{25, 10}});
  EXPECT_TRUE(view.eyeToOutputMatrix().equalWithin(toPixels));
  view.beginViewDrawing();
  view.redraw();
  view.endViewDrawing();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_NEAR(drawn[0].points[1].x, 40, 1e-9);
}

TEST_F(ViewSelectionTest, AWindowPicksWhatCrossesOrLiesInIt)
{
  EXPECT_EQ(pick({{50, 0}, {100, 100}}), (Picked{&high, &ring}));
  // Corners in any order give the same rectangle.
  EXPECT_EQ(pick({{100, 100}, {50, 0}}), (Picked{&high, &ring}));
  EXPECT_EQ(pick({{0, 100}, {50, 0}}), (Picked{&low, &sunk}));
  // Crossing one end of a line, or the rim of the circle, is enough.
  EXPECT_EQ(pick({{35, 5}, {45, 15}}), Picked{&low});
  EXPECT_EQ(pick({{73, 15}, {80, 25}}), Picked{&ring});
  // A window wholly inside the circle, or over empty paper, picks nothing.
  EXPECT_EQ(pick({{68, 18}, {72, 22}}), Picked{});
  EXPECT_EQ(pick({{45, 30}, {55, 50}}), Picked{});
  // More points make a polygon: a triangle over the low line's middle only.
  EXPECT_EQ(pick({{20, 0}, {30, 0}, {25, 50}}), Picked{&low});
}

TEST_F(ViewSelectionTest, InsideAndFenceModesPickByTheirOwnRule)
{
  // Inside: only what lies wholly in the window; the ring's rim crosses it.
  EXPECT_EQ(pick({{50, 18}, {100, 100}}, 0), Picked{&high});
  EXPECT_EQ(pick({{50, 0}, {100, 100}}, 0), (Picked{&high, &ring}));
  EXPECT_EQ(pick({{0, 0}, {100, 100}}, 0), (Picked{&low, &high, &ring, &sunk}));
  // Fence: a polyline through the device points picks what it crosses.
  EXPECT_EQ(pick({{25, 0}, {25, 100}}, 2), (Picked{&low, &sunk}));
  EXPECT_EQ(pick({{0, 50}, {100, 50}}, 2), Picked{});
}

TEST_F(ViewSelectionTest, ClipPlanesAndPerspectiveLimitWhatIsPicked)
{
  const std::vector<QvGePoint2d> left = {{0, 100}, {50, 0}};
  view.setBackClipDistance(-1);
  view.setBackClipOn(true);
  EXPECT_EQ(pick(left), Picked{&low});
  view.setBackClipDistance(-10);
  EXPECT_EQ(pick(left), (Picked{&low, &sunk}));
  view.setFrontClipDistance(-2);
  view.setFrontClipOn(true);
  EXPECT_EQ(pick(left), Picked{&sunk});
  view.setBackClipOn(false);
  view.setFrontClipOn(false);
  // A perspective view picks nothing and fails nothing.
  view.setCamera(QvGePoint3d(50, 50, 10), QvGePoint3d(50, 50, 0), QvGeVector3d(0, 1, 0), 100, 100, 1);
  EXPECT_EQ(pick(left), Picked{});
  EXPECT_EQ(pick({}), Picked{});
}

TEST_F(ViewSelectionTest, TheViewVolumeHoldsTheFieldOverTheDepthTheClipsLeave)
{
  const QvGeExtents3d inside({10, 10, 0}, {20, 20, 0});
  const QvGeExtents3d deep({10, 10, -5}, {20, 20, 0});
  const QvGeExtents3d outside({200, 200, 0}, {210, 210, 0});
  const QvGeExtents3d beyond({60, 60, 0}, {70, 70, 0});
  // Empty extents: the whole space.
  EXPECT_EQ(&view.viewVolumeShape(QvGeExtents3d(), 0, nullptr), &QvSi::overallSpace());

  const QvSiShape& field = view.viewVolumeShape(deep, 0, nullptr);
  EXPECT_NE(&field, &QvSi::overallSpace());
  EXPECT_TRUE(field.contains(deep, false));
  EXPECT_TRUE(field.contains(inside, false));
  EXPECT_FALSE(field.intersects(outside, false));
  EXPECT_TRUE(field.intersects(QvGeExtents3d({90, 90, -1}, {110, 110, 0}), false));
  EXPECT_FALSE(field.contains(QvGeExtents3d({90, 90, -1}, {110, 110, 0}), false));

  // A selection window narrows it.
  const QvGePoint2d window[] = {{0, 0}, {50, 50}};
  const QvSiShape& picked = view.viewVolumeShape(deep, 2, window);
  EXPECT_TRUE(picked.contains(inside, false));
  EXPECT_FALSE(picked.intersects(beyond, false));

  // Flat index extents make a flat volume: flat extents in it are held by their four
  // corners, thick ones are not.
  const QvSiShape& flat = view.viewVolumeShape(inside, 0, nullptr);
  EXPECT_TRUE(flat.contains(inside, false));
  EXPECT_FALSE(flat.contains(deep, false));
  EXPECT_TRUE(flat.intersects(deep, false));

  // Wholly behind the back plane, or with the planes crossed: no space.
  view.setBackClipDistance(1);
  view.setBackClipOn(true);
  EXPECT_EQ(&view.viewVolumeShape(deep, 0, nullptr), &QvSi::noSpace());
  view.setBackClipDistance(-1);
  const QvSiShape& clipped = view.viewVolumeShape(deep, 0, nullptr);
  EXPECT_TRUE(clipped.contains(inside, false));
  EXPECT_FALSE(clipped.contains(deep, false));
  view.setFrontClipDistance(-1);
  view.setFrontClipOn(true);
  EXPECT_EQ(&view.viewVolumeShape(deep, 0, nullptr), &QvSi::noSpace());
  view.setBackClipOn(false);
  view.setFrontClipOn(false);

  // In perspective every child is drawn.
  view.setCamera(QvGePoint3d(50, 50, 10), QvGePoint3d(50, 50, 0), QvGeVector3d(0, 1, 0), 100, 100, 1);
  EXPECT_EQ(&view.viewVolumeShape(outside, 0, nullptr), &QvSi::overallSpace());
}

TEST_F(ViewSelectionTest, TheVolumeFollowsATurnedCamera)
{
  // Looking along -x from (100, 50, 0) with z up: the field spans y and z.
  view.setCamera(QvGePoint3d(100, 50, 0), QvGePoint3d(50, 50, 0), QvGeVector3d(0, 0, 1), 100, 100, 0);
  const QvSiShape& shape = view.viewVolumeShape(QvGeExtents3d({0, 0, -10}, {100, 100, 10}), 0, nullptr);
  EXPECT_TRUE(shape.contains(QvGeExtents3d({10, 10, -10}, {90, 90, 10}), false));
  EXPECT_FALSE(shape.intersects(QvGeExtents3d({10, 10, 60}, {90, 90, 70}), false));
  EXPECT_FALSE(shape.intersects(QvGeExtents3d({10, 110, 0}, {90, 120, 0}), false));
}

// A drawing context with a dashed linetype, and the global linetype scale it chooses.
class DashingContext : public QvStaticRxObject<HandDrawContext>
{
public:
  double globalLinetypeScale() const override { return global; }
  double global = 1.0;
};

// Lengths of the dashes that reached the output, in drawing units.
std::vector<double> dashLengths(const RecordingGeometry& drawn)
{
  std::vector<double> lengths;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    double length = 0.0;
    for (std::size_t j = 1; j < drawn[i].points.size(); ++j)
      length += (drawn[i].points[j] - drawn[i].points[j - 1]).norm();
    lengths.push_back(length);
  }
  return lengths;
}

// Ids for records made by hand, each with a stub of its own.
class HandIds
{
public:
  QvDbObjectId operator()()
  {
    m_stubs.push_back(std::make_unique<QvIdStub>(nullptr, QvDbHandleValue(m_stubs.size() + 1)));
    return QvDbObjectId(m_stubs.back().get());
  }

private:
  std::vector<std::unique_ptr<QvIdStub>> m_stubs;
};

using ViewLinetypeTest = RuntimeTest;

// Ten pixels to the unit about (5, 0): a pattern three units long is well visible.
void showTenPixelsToTheUnit(QvGsBaseVectorizeView& view, QvGiContext& context)
{
  view.setDeviceRect(GsDeviceRect{0, 0, 100, 100});
  view.setCamera(QvGePoint3d(5, 0, 10), QvGePoint3d(5, 0, 0), QvGeVector3d(0, 1, 0), 10, 10, 0);
  view.setDrawingContext(&context);
}

TEST_F(ViewLinetypeTest, ADashedLinetypeReachesTheOutputThroughTheView)
{
  HandIds newId;
  QvStaticRxObject<HandLinetype> dashed;
  dashed.elements = pattern({2, -1});
  QvStaticRxObject<HandLinetype> continuous;
  continuous.kind = kGiLinetypeContinuous;
  DashingContext context;
  const QvDbObjectId dashedId = newId();
  const QvDbObjectId continuousId = newId();
  context.records[dashedId] = &dashed;
  context.records[continuousId] = &continuous;

  Shape line;
  line.points = {{0, 0, 0}, {10, 0, 0}};
  line.linetype = dashedId;
  RecordingGeometry drawn;
  QvStaticRxObject<QvGsBaseVectorizeView> view;
  showTenPixelsToTheUnit(view, context);
  view.addDrawable(&line, nullptr);
  view.outputPort().setTarget(drawn);
  const auto draw = [&] {
    drawn.clear();
    view.beginViewDrawing();
    view.redraw();
    view.endViewDrawing();
    return dashLengths(drawn);
  };

  // Dashes of 2 with gaps of 1 along 10 units: four of them, in eye coordinates.
  std::vector<double> dashes = draw();
  ASSERT_EQ(dashes.size(), 4u);
  for (const double length : dashes)
    EXPECT_LE(length, 2.0 + 1e-9);
  EXPECT_NEAR(drawn[0].points.front().x, -5, 1e-9);
  double total = 0.0;
  for (const double length : dashes)
    total += length;
  EXPECT_NEAR(total, 7.0, 1e-9);

  // The entity's scale, the drawing's and the view's multiplier all scale the pattern.
  line.linetypeScale = 0.5;
  context.global = 2.0;
  view.setLinetypeScaleMultiplier(0.5);
  dashes = draw();
  EXPECT_EQ(dashes.size(), 7u);
  // A scale of nothing draws solid.
  context.global = 0.0;
  EXPECT_EQ(draw(), std::vector<double>{10.0});
  context.global = 1.0;
  view.setLinetypeScaleMultiplier(1.0);
  line.linetypeScale = 1.0;

  // A pattern shorter than two pixels is not dashed.
  view.scaleField(0.01);
  EXPECT_EQ(draw(), std::vector<double>{10.0});
  view.scaleField(100);
  EXPECT_EQ(draw().size(), 4u);

  // Dashes belong to render mode 0; back in it, they return.
  view.setRenderMode(1);
  EXPECT_EQ(draw(), std::vector<double>{10.0});
  view.setRenderMode(0);
  EXPECT_EQ(draw().size(), 4u);

  // A continuous linetype, or one that cannot be opened, draws solid.
  line.linetype = continuousId;
  EXPECT_EQ(draw(), std::vector<double>{10.0});
  line.linetype = newId();
  EXPECT_EQ(draw(), std::vector<double>{10.0});

  // By layer: the layer's linetype dashes.
  QvStaticRxObject<HandLinetype> byLayer;
  byLayer.kind = kGiLinetypeByLayer;
  QvStaticRxObject<HandLinetype> byBlock;
  byBlock.kind = kGiLinetypeByBlock;
  HandLayer layer;
  layer.linetype = dashedId;
  const QvDbObjectId byLayerId = newId();
  const QvDbObjectId byBlockId = newId();
  const QvDbObjectId layerId = newId();
  context.records[byLayerId] = &byLayer;
  context.records[byBlockId] = &byBlock;
  context.records[layerId] = &layer;
  line.layer = layerId;
  line.linetype = byLayerId;
  EXPECT_EQ(draw().size(), 4u);
  HandLayer plainLayer;
  plainLayer.linetype = continuousId;
  const QvDbObjectId plainLayerId = newId();
  context.records[plainLayerId] = &plainLayer;
  line.layer = plainLayerId;
  EXPECT_EQ(draw(), std::vector<double>{10.0});
  line.layer = layerId;

  // By block: the enclosing block's linetype dashes; at the top there is none.
  line.linetype = byBlockId;
  EXPECT_EQ(draw(), std::vector<double>{10.0});
  Shape block;
  block.child = &line;
  block.attributes = kAttributeChildrenByBlock;
  block.linetype = dashedId;
  view.removeAllDrawables();
  view.addDrawable(&block, nullptr);
  EXPECT_EQ(draw().size(), 4u);
  view.removeAllDrawables();
}

// Within one frame a drawable of a model drawn in render mode 1 and then one drawn in
// the view's render mode 0 ask the same of the linetype stage, by layer on a dashed
// layer: the first is drawn solid, the second dashed.
TEST_F(ViewLinetypeTest, AModelsRenderModeLeavesTheNextDrawableItsDashes)
{
  HandIds newId;
  DashingContext context;
  const auto add = [&](QvGiDrawable& record) {
    const QvDbObjectId id = newId();
    context.records[id] = &record;
    return id;
  };
  // A layer of dashes 2 long with gaps of 1, and the linetype that stands for it.
  HandLayer layer;
  QvStaticRxObject<HandLinetype> dashed;
  dashed.elements = pattern({2, -1});
  layer.linetype = add(dashed);
  const QvDbObjectId layerId = add(layer);
  QvStaticRxObject<HandLinetype> byLayer;
  byLayer.kind = kGiLinetypeByLayer;
  const QvDbObjectId byLayerId = add(byLayer);

  Shape inModel;
  Shape direct;
  inModel.points = {{0, 0, 0}, {10, 0, 0}};
  direct.points = {{0, 2, 0}, {10, 2, 0}};
  for (Shape* shape : {&inModel, &direct}) {
    shape->layer = layerId;
    shape->linetype = byLayerId;
  }
  const QvSmartPtr<QvGsModel> model = QvRxObjectImpl<QvGsBaseModel>::createObject();
  model->setRenderModeOverride(1);
  RecordingGeometry drawn;
  QvStaticRxObject<QvGsBaseVectorizeView> view;
  showTenPixelsToTheUnit(view, context);
  view.addDrawable(&inModel, model.get());
  view.addDrawable(&direct, nullptr);
  view.outputPort().setTarget(drawn);
  view.beginViewDrawing();
  view.redraw();
  view.endViewDrawing();
  view.removeAllDrawables();

  // In eye coordinates: the model's line at y 0, the other at y 2.
  std::vector<double> solid;
  std::vector<double> dashes;
  const std::vector<double> lengths = dashLengths(drawn);
  for (std::size_t i = 0; i < drawn.size(); ++i)
    (drawn[i].points.front().y < 1 ? solid : dashes).push_back(lengths[i]);
  EXPECT_EQ(solid, std::vector<double>{10.0});
  EXPECT_EQ(dashes.size(), 4u);
}

TEST_F(ViewLinetypeTest, LeavingRenderModeZeroTurnsTheLinetypeStageOffOnce)
{
  QvStaticRxObject<QvGsBaseVectorizeView> view;
  EXPECT_TRUE(view.linetyper().isEnabled());
  view.setRenderMode(1);
  view.setRenderMode(2);
  EXPECT_FALSE(view.linetyper().isEnabled());
  view.setRenderMode(0);
  EXPECT_TRUE(view.linetyper().isEnabled());
  view.setRenderMode(0);
  EXPECT_TRUE(view.linetyper().isEnabled());
  view.setRenderMode(1);
  EXPECT_FALSE(view.linetyper().isEnabled());
}

} // namespace
