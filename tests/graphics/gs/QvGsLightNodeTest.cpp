#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gs/CacheDeviceTest.h"
#include "graphics/gs/QvGsContainerNode.h"
#include "graphics/gs/QvGsLightNode.h"
#include "graphics/gs/QvGsModuleObject.h"
#include "graphics/gs/RecordingView.h"

#include <gtest/gtest.h>

#include <vector>

// Light nodes: what they read of their lights, and how containers find lights among
// and inside their children and hand them to views that shade.

namespace {

// A light of any kind, setting the traits its kind has.
class Light : public QvStaticRxObject<QvGiDrawable>
{
public:
  explicit Light(std::uint32_t lightKind)
      : kind(lightKind)
  {
  }
  std::uint32_t drawableKind() const override { return kind; }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    if (auto* standard = dynamic_cast<QvGiStandardLightTraits*>(traits)) {
      standard->setOn(on);
      standard->setIntensity(intensity);
    }
    if (auto* point = dynamic_cast<QvGiPointLightTraits*>(traits))
      point->setPosition(position);
    if (auto* spot = dynamic_cast<QvGiSpotLightTraits*>(traits)) {
      spot->setPosition(position);
      spot->setTargetLocation(target);
      spot->setHotspotAndFalloff(0.2, 0.4);
    }
    if (auto* distant = dynamic_cast<QvGiDistantLightTraits*>(traits)) {
      distant->setLightDirection(direction);
      distant->setIsSunlight(true);
    }
    return attributes;
  }
  bool drawInWorld(QvGiWorldDraw*) const override { return true; }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  std::uint32_t kind;
  bool on = true;
  double intensity = 0.5;
  QvGePoint3d position{1, 2, 3};
  QvGePoint3d target{1, 2, 0};
  QvGeVector3d direction{0, 0, -1};
  std::uint32_t attributes = 0;
};

// A line that may hold a light inside it, drawn under a shift: a block reference.
class Reference : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    ++draws;
    const QvGePoint3d points[] = {{0, 0, 0}, {5, 0, 0}};
    worldDraw->geometryInterface().pushModelMatrix(QvGeMatrix4x4::translationOf(shift));
    worldDraw->geometryInterface().drawPolyline(2, points);
    if (inner)
      worldDraw->geometryInterface().drawNested(inner);
    worldDraw->geometryInterface().popModelMatrix();
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  QvGeVector3d shift;
  const QvGiDrawable* inner = nullptr;
  mutable int draws = 0;
};

// A block-like drawable drawing what it holds, in order.
class Holder : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0x2; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    for (const QvGiDrawable* drawable : held)
      worldDraw->geometryInterface().drawNested(drawable);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  std::vector<const QvGiDrawable*> held;
};

class Context : public QvStaticRxObject<QvGiContext>
{
public:
  QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId&) const override { return nullptr; }
};

// A view that keeps the lights it is given: their kinds and where they stand.
class LitView : public RecordingView
{
public:
  struct Given
  {
    std::int32_t kind;
    QvGePoint3d at;
    QvGeVector3d toward;
  };
  void addDistantLight(const QvGiDistantLightTraitsData& light) override
  {
    given.push_back({light.lightType, QvGePoint3d(), light.lightDirection});
  }
  void addPointLight(const QvGiPointLightTraitsData& light) override
  {
    given.push_back({light.lightType, light.position, QvGeVector3d()});
  }
  void addSpotLight(const QvGiSpotLightTraitsData& light) override
  {
    given.push_back({light.lightType, light.position, light.targetLocation - light.position});
  }
  std::vector<Given> given;
};

QvSmartPtr<QvGiDrawable> openNothing(const QvDbObjectId&)
{
  return nullptr;
}

class LightNodeTest : public CacheDeviceTest<LitView>
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    // The light traits classes are the graphics system module's.
    gsModuleInstance();
    openDevice(context, &openNothing, GsDeviceRect{0, 400, 800, 0});
  }
  void TearDown() override
  {
    view = nullptr;
    releaseGsModule();
    CacheDeviceTest::TearDown();
  }
  LitView& addView(const QvGiDrawable* drawable)
  {
    view = base->newView();
    base->appendView(view.get());
    view->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 40, 40, 0);
    view->addDrawable(const_cast<QvGiDrawable*>(drawable), model.get());
    return static_cast<LitView&>(*view);
  }
  void frame()
  {
    static_cast<LitView&>(*view).given.clear();
    base->invalidateAll();
    base->updateViews();
  }

  Context context;
  QvSmartPtr<QvGsBaseVectorizeView> view;
};

TEST_F(LightNodeTest, ALightNodeReadsItsKindAndTraits)
{
  Light distant(kGiDistantLight);
  Light point(kGiPointLight);
  Light spot(kGiSpotLight);
  for (const Light* light : {&distant, &point, &spot}) {
    auto* node = dynamic_cast<QvGsLightNode*>(cache->nodeFor(light));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->lightKind(), std::int32_t(light->kind));
    EXPECT_TRUE(node->isOn());
    EXPECT_EQ(cache->nodeFor(light), node);
  }
  const auto& distantData =
      std::get<QvGiDistantLightTraitsData>(static_cast<QvGsLightNode*>(cache->findNode(&distant))->lightData());
  EXPECT_TRUE(distantData.isSunlight);
  EXPECT_DOUBLE_EQ(distantData.intensity, 0.5);
  EXPECT_TRUE(distantData.lightDirection.isEqualWithin(QvGeVector3d(0, 0, -1)));
  const auto& pointData =
      std::get<QvGiPointLightTraitsData>(static_cast<QvGsLightNode*>(cache->findNode(&point))->lightData());
  EXPECT_TRUE(pointData.position.coincides(QvGePoint3d(1, 2, 3)));
  EXPECT_EQ(pointData.attenuation.endLimit, 10.0);
  EXPECT_EQ(pointData.shadow.shadowMapSize, 256);
  auto* spotNode = static_cast<QvGsLightNode*>(cache->findNode(&spot));
  const auto& spotData = std::get<QvGiSpotLightTraitsData>(spotNode->lightData());
  EXPECT_TRUE(spotData.targetLocation.coincides(QvGePoint3d(1, 2, 0)));
  EXPECT_DOUBLE_EQ(spotData.falloff, 0.4);

  // Invalidation reads the traits again at once.
  spot.on = false;
  spot.position = QvGePoint3d(7, 7, 7);
  cache->onModified(&spot, nullptr);
  EXPECT_FALSE(spotNode->isOn());
  EXPECT_TRUE(std::get<QvGiSpotLightTraitsData>(spotNode->lightData()).position.coincides(QvGePoint3d(7, 7, 7)));

  // A kind outside 1 to 3 is refused, when made and when read again.
  Light odd(4);
  EXPECT_EQ(errorCodeOf([&] { QvGsLightNode stray(*cache, &odd); }), eInvalidInput);
  spot.kind = 4;
  EXPECT_EQ(errorCodeOf([&] { spotNode->invalidate(nullptr, nullptr, 0); }), eInvalidInput);
  EXPECT_EQ(spotNode->lightKind(), 0);
  spot.kind = kGiSpotLight;
  spotNode->readLightTraits();
  EXPECT_EQ(spotNode->lightKind(), 3);

  // A block-like light is a container; a drawable of another kind an entity.
  Light blockLike(kGiPointLight);
  blockLike.attributes = 0x2;
  EXPECT_NE(dynamic_cast<QvGsContainerNode*>(cache->nodeFor(&blockLike)), nullptr);
  Reference plain;
  QvGsNode* entity = cache->nodeFor(&plain);
  EXPECT_NE(dynamic_cast<QvGsEntityNode*>(entity), nullptr);
  EXPECT_EQ(dynamic_cast<QvGsLightNode*>(entity), nullptr);
}

TEST_F(LightNodeTest, ContainersCollectLightsAndHandThemToShadingViews)
{
  Light top(kGiPointLight);
  Light inner(kGiSpotLight);
  inner.position = QvGePoint3d(0, 0, 0);
  inner.target = QvGePoint3d(1, 0, 0);
  Light dark(kGiDistantLight);
  dark.on = false;
  Reference reference;
  reference.shift = QvGeVector3d(10, 0, 0);
  reference.inner = &inner;
  Holder holder;
  holder.held = {&top, &reference, &dark};
  // A light that has its node already joins the list all the same.
  cache->nodeFor(&top);
  LitView& lit = addView(&holder);
  lit.setRenderMode(3);
  frame();

  auto* container = dynamic_cast<QvGsContainerNode*>(cache->findNode(&holder));
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->childCount(), 3u);
  // The reference stays an entity; the light inside it joins under its shift.
  EXPECT_EQ(dynamic_cast<QvGsLightNode*>(cache->findNode(&reference)), nullptr);
  auto* innerNode = dynamic_cast<QvGsLightNode*>(cache->findNode(&inner));
  ASSERT_NE(innerNode, nullptr);
  EXPECT_TRUE(innerNode->transform().equalWithin(QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0))));
  ASSERT_EQ(container->lights().size(), 3u);
  EXPECT_EQ(container->lights()[0], cache->findNode(&top));
  EXPECT_EQ(container->lights()[2], innerNode);
  EXPECT_EQ(reference.draws, 1);
  EXPECT_FALSE(lit.sink.primitives().empty());

  // The lights that are on, where the view sees them: the spot moved with the reference.
  frame();
  ASSERT_EQ(lit.given.size(), 2u);
  EXPECT_EQ(lit.given[0].kind, kGiPointLight);
  EXPECT_TRUE(lit.given[0].at.coincides(QvGePoint3d(1, 2, 3)));
  EXPECT_EQ(lit.given[1].kind, kGiSpotLight);
  EXPECT_TRUE(lit.given[1].at.coincides(QvGePoint3d(10, 0, 0)));
  EXPECT_TRUE(lit.given[1].toward.isEqualWithin(QvGeVector3d(1, 0, 0)));
  EXPECT_EQ(reference.draws, 1);

  // Render modes up to 2 do not shade.
  lit.setRenderMode(2);
  frame();
  EXPECT_TRUE(lit.given.empty());
  lit.setRenderMode(3);

  // A light that goes leaves the list, whether a child or found inside one.
  cache->onErased(&top, &holder);
  cache->onErased(&inner, nullptr);
  ASSERT_EQ(container->lights().size(), 1u);
  EXPECT_EQ(container->childCount(), 2u);
  frame();
  EXPECT_TRUE(lit.given.empty());
  dark.on = true;
  cache->onModified(&dark, &holder);
  frame();
  ASSERT_EQ(lit.given.size(), 1u);
  EXPECT_EQ(lit.given[0].kind, kGiDistantLight);

  // A container that goes first leaves its lights to the model.
  cache->onErased(&holder, nullptr);
  EXPECT_NE(cache->findNode(&dark), nullptr);
  view->removeAllDrawables();
}

} // namespace
