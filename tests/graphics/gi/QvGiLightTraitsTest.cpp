#include "graphics/gi/QvGiLightTraits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(QvGiLightTraitsTest, NewTraitsHoldTheDefaultsOfTheirKind)
{
  QvStaticRxObject<QvGiPointLightTraitsImpl> point;
  QvStaticRxObject<QvGiSpotLightTraitsImpl> spot;
  QvStaticRxObject<QvGiDistantLightTraitsImpl> distant;
  const QvGiStandardLightTraits* lights[] = {&point, &spot, &distant};
  for (const QvGiStandardLightTraits* light : lights) {
    EXPECT_FALSE(light->isOn());
    EXPECT_EQ(light->intensity(), 0.0);
    EXPECT_EQ(light->lightColor(), 0xC2000000u);
    const QvGiShadowParameters shadow = light->shadowParameters();
    EXPECT_TRUE(shadow.shadowsOn);
    EXPECT_EQ(shadow.shadowType, 0);
    EXPECT_EQ(shadow.shadowMapSize, 256);
    EXPECT_EQ(shadow.shadowSoftness, 1);
  }
  EXPECT_EQ(point.data().lightType, 2);
  EXPECT_EQ(spot.data().lightType, 3);
  EXPECT_EQ(distant.data().lightType, 1);

  EXPECT_TRUE(point.position().coincides(QvGePoint3d()));
  const QvGiLightAttenuation attenuation = point.attenuation();
  EXPECT_EQ(attenuation.attenuationType, 0);
  EXPECT_FALSE(attenuation.useLimits);
  EXPECT_EQ(attenuation.startLimit, 1.0);
  EXPECT_EQ(attenuation.endLimit, 10.0);
  EXPECT_EQ(spot.attenuation(), attenuation);
  EXPECT_TRUE(spot.targetLocation().coincides(QvGePoint3d()));
  EXPECT_EQ(spot.hotspot(), 0.0);
  EXPECT_EQ(spot.falloff(), 0.0);
  EXPECT_EQ(distant.lightDirection(), QvGeVector3d());
  EXPECT_FALSE(distant.isSunlight());
}

TEST(QvGiLightTraitsTest, SettersStoreWhatGettersGiveBack)
{
  QvStaticRxObject<QvGiSpotLightTraitsImpl> spot;
  spot.setOn(true);
  spot.setIntensity(2.5);
  spot.setLightColor(0xC2102030u);
  spot.setShadowParameters({false, 2, 1024, 7});
  spot.setPosition({1, 2, 3});
  spot.setTargetLocation({4, 5, 6});
  spot.setAttenuation({1, true, 2.0, 20.0});
  EXPECT_TRUE(spot.isOn());
  EXPECT_EQ(spot.intensity(), 2.5);
  EXPECT_EQ(spot.lightColor(), 0xC2102030u);
  EXPECT_EQ(spot.shadowParameters(), (QvGiShadowParameters{false, 2, 1024, 7}));
  EXPECT_TRUE(spot.position().coincides(QvGePoint3d(1, 2, 3)));
  EXPECT_TRUE(spot.targetLocation().coincides(QvGePoint3d(4, 5, 6)));
  EXPECT_EQ(spot.attenuation(), (QvGiLightAttenuation{1, true, 2.0, 20.0}));
  // The light type stays that of the kind.
  EXPECT_EQ(spot.data().lightType, 3);

  QvStaticRxObject<QvGiDistantLightTraitsImpl> distant;
  distant.setLightDirection({0, 0, -1});
  distant.setIsSunlight(true);
  EXPECT_EQ(distant.lightDirection(), QvGeVector3d(0, 0, -1));
  EXPECT_TRUE(distant.isSunlight());
}

TEST(QvGiLightTraitsTest, HotspotAndFalloffAreTakenOnlyAsAConeOfAtMost160Degrees)
{
  const double degree = 1.0 / 57.29577951308232;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    double hotspot;
    double falloff;
    bool taken;
  };
  const Case cases[] = {
      {0.4, 0.5, true},
      {0.5, 0.4, false},
      {0.5, 0.5, true},
      {0.0, 0.0, true},
      {-0.1, 0.5, false},
      {0.1, -0.5, false},
      {10 * degree, 160 * degree, true},
      {160 * degree, 160 * degree, true},
      {10 * degree, 160.001 * degree, false},
      {nan, 0.5, false},
      {0.1, nan, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hotspot << " " << c.falloff);
    QvStaticRxObject<QvGiSpotLightTraitsImpl> spot;
    ASSERT_TRUE(spot.setHotspotAndFalloff(0.01, 0.02));
    EXPECT_EQ(spot.setHotspotAndFalloff(c.hotspot, c.falloff), c.taken);
    EXPECT_EQ(spot.hotspot(), c.taken ? c.hotspot : 0.01);
    EXPECT_EQ(spot.falloff(), c.taken ? c.falloff : 0.02);
  }
}

} // namespace
