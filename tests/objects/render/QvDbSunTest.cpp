#include "objects/render/QvDbSun.h"
#include "RenderTestSupport.h"
#include "ZoneGuard.h"

#include <cmath>
#include <numbers>

// The sun: the direction of its light from the date, time and place, its DWG and DXF
// forms, and its marker for older releases.

namespace {

class SunTest : public RenderTest
{
protected:
  // The direction the sun's distant-light traits are given.
  static QvGeVector3d tracedDirection(const QvDbSun* sun)
  {
    const QvSmartPtr<QvGiDistantLightTraitsImpl> traits = QvGiDistantLightTraitsImpl::makeThroughClass();
    sun->setDrawableAttributes(traits.get());
    EXPECT_TRUE(traits->isSunlight());
    return traits->lightDirection();
  }

  LightTraitsClasses lightTraits;
};

constexpr double kDegree = std::numbers::pi / 180.0;

// The same astronomy as the sun's, in degrees and hours of universal time.
QvGeVector3d expectedDirection(double julianDay, double universalHours, double latitude, double longitude)
{
  const double n = julianDay - 2451545.0;
  const double meanLongitude = std::fmod(280.472 + 0.9856474 * n, 360.0);
  const double anomaly = std::fmod(357.528 + 0.9856003 * n, 360.0);
  const double lambda = meanLongitude + 1.915 * std::sin(anomaly * kDegree) + 0.02 * std::sin(2 * anomaly * kDegree);
  const double declination = std::asin(std::sin((23.439 - 0.0000004 * n) * kDegree) * std::sin(lambda * kDegree));
  // Noon is the hour angle 0 (the sun due south).
  const double hourAngle = (universalHours - 12.0) * 15.0 * kDegree + longitude * kDegree;
  const double phi = latitude * kDegree;
  return QvGeVector3d(
      -std::cos(declination) * std::sin(hourAngle),
      std::cos(hourAngle) * std::cos(declination) * std::sin(phi) - std::cos(phi) * std::sin(declination),
      -(std::cos(phi) * std::cos(hourAngle) * std::cos(declination) + std::sin(phi) * std::sin(declination)));
}

::testing::AssertionResult near(const QvGeVector3d& a, const QvGeVector3d& b, double tolerance)
{
  if ((a - b).norm() <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") against (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

TEST_F(SunTest, SunlightFollowsTheDateTimeAndPlace)
{
  const struct
  {
    const char* zone;
    std::uint32_t milliseconds;
    double latitude;
    QvGeVector3d direction;
  } cases[] = {
      // Noon of 1 January 2000 on the equator: the declination is about -22.99 degrees.
      {"UTC0", 43200000, 0.0, {0.0, 0.3906, -0.9206}},
      {"UTC0", 43200000, -23.0, {0.0, -0.0001, -1.0}},
      // Local 4:00 eight hours west of Greenwich is noon there.
      {"PST8", 14400000, 0.0, expectedDirection(2451545.0 + 4.0 / 24.0, 12.0, 0.0, 0.0)},
  };
  for (const auto& c : cases) {
    ZoneGuard zone(c.zone);
    JulianTimeStamp when;
    when.set(2451545, c.milliseconds);
    EXPECT_TRUE(near(QvDbSun::sunlightDirection(when, c.latitude, 0.0), c.direction, 2e-4)) << c.zone;
  }
  const QvGeVector3d noon = QvDbSun::sunlightDirection(JulianTimeStamp(), 0.0, 0.0);
  EXPECT_TRUE(std::isfinite(noon.x) && std::isfinite(noon.y) && std::isfinite(noon.z));
}

TEST_F(SunTest, TheSampleSunShinesFromWhereTheDrawingLies)
{
  ZoneGuard zone("PST8PDT");
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_2007.dxf");
  ASSERT_TRUE(drawing);
  const std::vector<QvSmartPtr<QvDbSun>> suns = objectsOf<QvDbSun>(drawing.get());
  ASSERT_EQ(suns.size(), 1u);
  const QvDbSun* sun = suns[0].get();
  EXPECT_EQ(sun->dateTime().julianDay(), 2458383u);
  EXPECT_EQ(sun->dateTime().milliseconds(), 54000000u);
  EXPECT_DOUBLE_EQ(drawing->currentLATITUDE(), 37.795);
  EXPECT_DOUBLE_EQ(drawing->currentLONGITUDE(), -122.394);
  // 15:00 on 17 September 2018 in daylight-saving time is 22:00 universal.
  const QvGeVector3d expected = expectedDirection(2458383.0 + 15.0 / 24.0, 22.0, 37.795, -122.394);
  EXPECT_TRUE(near(tracedDirection(sun), expected, 1e-9));
  EXPECT_GT(expected.z, -1.0);

  // Standard light traits of another kind are refused once their common values are set.
  const QvSmartPtr<QvGiSpotLightTraitsImpl> spot = QvGiSpotLightTraitsImpl::makeThroughClass();
  EXPECT_EQ(errorCodeOf([&] { sun->setDrawableAttributes(spot.get()); }), eNotThatKindOfClass);
  EXPECT_EQ(spot->isOn(), sun->isOn());
  EXPECT_EQ(spot->intensity(), sun->intensity());
}

TEST_F(SunTest, FilesKeepOnlyShadowMapSizesOfPowersOfTwo)
{
  for (const std::int16_t size : {100, 512, 8192, 64, 4096, 32, -512}) {
    const std::string record = "0\nSUN\n5\n7A0\n100\nAcDbSun\n90\n1\n71\n" + std::to_string(size) + "\n0\nEOF\n";
    const QvSmartPtr<QvDbSun> sun = fromDxfText<QvDbSun>(record);
    const bool kept = size == 512 || size == 64 || size == 4096;
    EXPECT_EQ(sun->traitsRecord().shadowMapSize, kept ? size : 256) << size;
  }
}

TEST_F(SunTest, DwgFormsCheckTheirClassVersionAndTimeOfDay)
{
  QvSmartPtr<QvDbSun> sun = added<QvDbSun>();
  sun->setOn(true);
  sun->setIntensity(2.5);
  QvCmColor color;
  color.setRGB(10, 20, 30);
  sun->setSunColor(color);
  JulianTimeStamp when;
  when.set(2458383, 90000000);
  sun->setDateTime(when);
  LightTraitsRecord record;
  record.shadowsOn = false;
  record.shadowType = 2;
  record.shadowMapSize = 1024;
  record.shadowSoftness = 4;
  sun->setTraitsRecord(record);
  sun->setFlag291(true);

  // The day's end holds in DWG; DXF keeps what it was given.
  const QvSmartPtr<QvDbSun> dwg = throughDwgFile(sun.get(), kDwgR2007);
  EXPECT_EQ(dwg->dateTime().milliseconds(), 86399999u);
  EXPECT_EQ(fromDxfText<QvDbSun>(dxfOf(sun.get(), DxfForm::text))->dateTime().milliseconds(), 90000000u);
  for (const QvSmartPtr<QvDbSun>& read : {dwg, throughCopy(sun.get())}) {
    EXPECT_TRUE(read->isOn());
    EXPECT_EQ(read->intensity(), 2.5);
    EXPECT_EQ(read->sunColor(), color);
    EXPECT_EQ(read->traitsRecord(), record);
    EXPECT_TRUE(read->flag291());
  }
  EXPECT_TRUE(
      sameGroups(ownGroups(throughDxf(sun.get(), DxfForm::text).get(), "AcDbSun"), ownGroups(sun.get(), "AcDbSun")));

  // A class version of 0 ends the read with the sun as it was.
  QvDbDwgCopyFiler filer(m_database.get());
  sun->QvDbObject::writeDwgData(&filer);
  filer.writeInt32(0);
  filer.writeBool(false);
  filer.rewind();
  QvSmartPtr<QvDbSun> unread = added<QvDbSun>();
  EXPECT_EQ(unread->readDwgData(&filer), eOk);
  EXPECT_EQ(unread->dateTime().julianDay(), 0u);
  EXPECT_EQ(unread->traitsRecord(), LightTraitsRecord());
}

TEST_F(SunTest, AnglesOutOfTheirRangeAreRefused)
{
  QvSmartPtr<QvDbSun> sun = QvDbSun::makeObject();
  const double pi = std::numbers::pi;
  EXPECT_EQ(sun->setHorizontalAngle(pi), eOk);
  EXPECT_EQ(sun->setHorizontalAngle(3.2), eInvalidInput);
  EXPECT_EQ(sun->horizontalAngle(), pi);
  EXPECT_EQ(sun->setVerticalAngle(-pi / 2), eOk);
  EXPECT_EQ(sun->setVerticalAngle(1.6), eInvalidInput);
  EXPECT_EQ(sun->setVerticalAngle(std::nan("")), eInvalidInput);
  EXPECT_EQ(sun->verticalAngle(), -pi / 2);
}

TEST_F(SunTest, OlderReleasesEraseOrMarkTheSun)
{
  const struct
  {
    int version;
    int mode;
    bool erased;
    bool marked;
  } cases[] = {{16, 0, true, false},        {kDwgR2000, 0, false, true},   {kDwgR2000, 1, true, false},
               {kDwgR2004, 0, false, true}, {kDwgAC701a, 1, false, false}, {kDwgR2007, 0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    QvSmartPtr<QvDbSun> sun = QvDbSun::makeObject();
    const QvDbObjectId id = addToDrawing(sun.get());
    // Extended data of "ACAD" before the marker stays in front of it.
    sun->setXData(buildResBufChain({newResBufString(1001, u"ACAD"), newResBufString(1000, u"kept")}).get());
    sun->objectImpl()->writeRoundTripData(sun.get(), c.mode, c.version);
    // Without undo an erased object leaves the drawing.
    EXPECT_EQ(id.fetchObject(kForRead) == nullptr, c.erased);
    const std::vector<std::string> marked{"1001:ACAD", "1000:kept", "1000:AcDbSavedByObjectVersion", "1070:0"};
    const std::vector<std::string> plain{"1001:ACAD", "1000:kept"};
    EXPECT_EQ(describe(sun->getXData(u"ACAD").get()), c.marked ? marked : plain);
    if (!c.marked)
      continue;
    sun->objectImpl()->readRoundTripData(sun.get(), 0, kDwgR2007);
    EXPECT_EQ(describe(sun->getXData(u"ACAD").get()).size(), 4u) << "a current file keeps the marker";
    sun->objectImpl()->readRoundTripData(sun.get(), 0, c.version);
    EXPECT_EQ(describe(sun->getXData(u"ACAD").get()), plain);
  }
}

} // namespace
