#include "entities/render/QvDbLight.h"
#include "geometry/QvGeMatrix4x4.h"
#include "RenderTestSupport.h"

#include <numbers>

// Lights: their DWG and DXF forms, the traits of each light type, their transform, that
// they draw nothing, and what older releases do with them.

namespace {

class LightTest : public RenderTestOn<EntityDrawingTest>
{
protected:
  QvSmartPtr<QvDbLight> addedLight()
  {
    QvSmartPtr<QvDbLight> light = QvDbLight::makeObject();
    addToModelSpace(light.get());
    return light;
  }

  LightTraitsClasses lightTraits;
};

constexpr const char* kLightRecord = "0\nLIGHT\n5\n7A0\n100\nAcDbEntity\n8\n0\n100\nAcDbLight\n90\n1\n1\nLamp\n70\n2\n";

TEST_F(LightTest, ANewLightTravelsThroughEveryForm)
{
  QvSmartPtr<QvDbLight> light = addedLight();
  const std::vector<std::string> groups = ownGroups(light.get(), "AcDbLight");
  // Cone angles go to DXF in degrees.
  EXPECT_NE(std::find(groups.begin(), groups.end(), "50=45.0"), groups.end());
  EXPECT_NE(std::find(groups.begin(), groups.end(), "51=50.0"), groups.end());
  double inner = 0.0;
  double outer = 0.0;
  fromDxfText<QvDbLight>(dxfOf(light.get(), DxfForm::text))->coneAngles(inner, outer);
  EXPECT_NEAR(inner, std::numbers::pi / 4, 1e-12);
  EXPECT_NEAR(outer, 50 * std::numbers::pi / 180, 1e-12);

  light->setName(u"Lamp");
  light->setLightType(kGiPointLight);
  QvCmColor color;
  color.setColorIndex(5);
  light->setLightColor(color);
  light->setPosition(QvGePoint3d(1, 2, 3));
  light->setRange({2, true, 3.5, 7.5});
  LightTraitsRecord record;
  record.shadowMapSize = 2048;
  record.shadowSoftness = 3;
  light->setTraitsRecord(record);
  const std::vector<std::string> dressed = ownGroups(light.get(), "AcDbLight");
  for (const int version : {kDwgR2000, kDwgR2004, kDwgR2007}) {
    EXPECT_TRUE(sameGroups(ownGroups(throughDwg(light.get(), version).get(), "AcDbLight"), dressed)) << version;
    // DXF of 2000 gives the colour as its word in a second group 90.
    const QvSmartPtr<QvDbLight> read = fromDxfText<QvDbLight>(dxfOf(light.get(), DxfForm::text, version), version);
    EXPECT_EQ(read->lightColor(), color) << version;
    EXPECT_TRUE(sameGroups(ownGroups(read.get(), "AcDbLight"), dressed)) << version;
  }
  EXPECT_TRUE(sameGroups(ownGroups(throughCopy(light.get()).get(), "AcDbLight"), dressed));
}

TEST_F(LightTest, DxfGroupsKeepTheirDefaultsAndPowersOfTwo)
{
  const struct
  {
    const char* groups;
    std::int16_t mapSize;
    double rangeStart;
    double rangeEnd;
  } cases[] = {
      {"91\n1000\n", 256, 1.0, 10.0},
      {"91\n1024\n41\n2.0\n", 1024, 2.0, 10.0},
      // The low 16 bits of 65600 are 64.
      {"91\n65600\n42\n20.0\n", 64, 1.0, 20.0},
  };
  for (const auto& c : cases) {
    // The light held other ranges before: missing groups give the defaults.
    QvSmartPtr<QvDbLight> light = QvDbLight::makeObject();
    light->setRange({0, false, 5.0, 6.0});
    EXPECT_EQ(readDxfTextInto(light.get(), std::string(kLightRecord) + c.groups + "0\nEOF\n"), eOk);
    EXPECT_EQ(light->name().toUtf8(), "Lamp");
    EXPECT_EQ(light->lightType(), kGiPointLight);
    EXPECT_EQ(light->traitsRecord().shadowMapSize, c.mapSize) << c.groups;
    EXPECT_EQ(light->range().startLimit, c.rangeStart) << c.groups;
    EXPECT_EQ(light->range().endLimit, c.rangeEnd) << c.groups;
  }
}

TEST_F(LightTest, EachTypeSetsTheTraitsOfItsKind)
{
  QvSmartPtr<QvDbLight> light = addedLight();
  light->setIntensity(3.0);
  light->setLightType(kGiDistantLight);
  const QvSmartPtr<QvGiDistantLightTraitsImpl> distant = QvGiDistantLightTraitsImpl::makeThroughClass();
  light->setDrawableAttributes(distant.get());
  EXPECT_EQ(distant->lightDirection(), QvGeVector3d(1, 1, 1));
  EXPECT_FALSE(distant->isSunlight());
  EXPECT_TRUE(distant->isOn());
  EXPECT_EQ(distant->intensity(), 3.0);
  EXPECT_EQ(light->drawableKind(), std::uint32_t(kGiDistantLight));

  light->setLightType(kGiPointLight);
  light->setPosition(QvGePoint3d(4, 5, 6));
  light->setRange({1, true, 2.0, 8.0});
  const QvSmartPtr<QvGiPointLightTraitsImpl> point = QvGiPointLightTraitsImpl::makeThroughClass();
  light->setDrawableAttributes(point.get());
  EXPECT_TRUE(point->position().coincides(QvGePoint3d(4, 5, 6)));
  EXPECT_EQ(point->attenuation(), (LightRangeRecord{1, true, 2.0, 8.0}));

  light->setLightType(kGiSpotLight);
  light->setConeAngles(0.2, 0.4);
  const QvSmartPtr<QvGiSpotLightTraitsImpl> spot = QvGiSpotLightTraitsImpl::makeThroughClass();
  light->setDrawableAttributes(spot.get());
  EXPECT_TRUE(spot->targetLocation().coincides(QvGePoint3d(1, 1, 1)));
  EXPECT_EQ(spot->hotspot(), 0.2);
  EXPECT_EQ(spot->falloff(), 0.4);
  // A cone the traits cannot hold leaves theirs.
  light->setConeAngles(0.5, 0.4);
  light->setDrawableAttributes(spot.get());
  EXPECT_EQ(spot->hotspot(), 0.2);
  // Traits of another light kind are refused after the common values.
  light->setIntensity(9.0);
  EXPECT_EQ(errorCodeOf([&] { light->setDrawableAttributes(point.get()); }), eNotThatKindOfClass);
  EXPECT_EQ(point->intensity(), 9.0);
}

TEST_F(LightTest, ALightMovesWithItsTargetAndDrawsNothing)
{
  QvSmartPtr<QvDbLight> light = addedLight();
  light->setLightType(kGiDistantLight);
  QvGeMatrix4x4 move;
  move(0, 3) = 10.0;
  move(2, 3) = -2.0;
  EXPECT_EQ(light->transformInPlace(move), eOk);
  EXPECT_TRUE(light->position().coincides(QvGePoint3d(10, 0, -2)));
  EXPECT_TRUE(light->target().coincides(QvGePoint3d(11, 1, -1)));
  EXPECT_EQ(light->target() - light->position(), QvGeVector3d(1, 1, 1));
  draw(light.get());
  EXPECT_EQ(sink.size(), 0u);
}

TEST_F(LightTest, OlderReleasesEraseOrMarkTheLight)
{
  const struct
  {
    int version;
    int mode;
    bool erased;
    bool marked;
  } cases[] = {{16, 0, true, false},
               {kDwgR14, 1, true, false},
               {kDwgAC1500, 1, false, true},
               {kDwgR2004, 0, false, true},
               {kDwgR2007, 1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    QvSmartPtr<QvDbLight> light = QvDbLight::makeObject();
    const QvDbObjectId id = addToModelSpace(light.get());
    light->objectImpl()->writeRoundTripData(light.get(), c.mode, c.version);
    EXPECT_EQ(id.fetchObject(kForRead) == nullptr, c.erased);
    const std::vector<std::string> marker{"1001:ACAD", "1000:AcDbSavedByObjectVersion", "1070:0"};
    EXPECT_EQ(describe(light->getXData(u"ACAD").get()), c.marked ? marker : std::vector<std::string>{});
    light->objectImpl()->readRoundTripData(light.get(), 0, c.version);
    EXPECT_TRUE(describe(light->getXData(u"ACAD").get()).empty());
  }
}

} // namespace
