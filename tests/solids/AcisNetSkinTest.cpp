// Net and skin surfaces: their curves and numbers at the version boundaries, written
// back as read, and hostile counts.
#include "AcisSamples.h"
#include "AcisSubtypeFixtures.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisNetSkin.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

// A base curve on the x axis over [2, 5]: the short form below 21200, the long one
// from it (without and with a surface).
const std::string kShortCurve = "0.5 straight 0 0 0 1 0 0 F 2 F 5";
const std::string kLongCurve = "0.5 1 straight 0 0 0 1 0 0 F 2 F 5 211 0 0 3 2 0 1 0 null_curve 0";
const std::string kLongCurveOnSurface =
    "0.5 1 straight 0 0 0 1 0 0 F 2 F 5 211 0 0 3 2 0 1 1 " + kPlane + " nubs 1 open 2 0 1 1 1 0 0 1 0 null_curve 0";

std::string repeat(const std::string& text, int count)
{
  std::string all;
  for (int i = 0; i < count; ++i)
    all += text + " ";
  return all;
}

} // namespace

TEST(AcisNetSkinTest, NetsAndSkinsRoundTripAtTheirVersions)
{
  struct Case
  {
    std::int32_t version;
    std::string text;
    std::int32_t u, v;
    std::size_t curveValues;
  };
  const std::string grid6 = "1 2 3 4 5 6 7 8 9 10 11 12";
  const std::string laws = "@8 null_law @1 X 0 @8 null_law @8 null_law";
  const Case cases[] = {
      {600, "{ netsur 3 " + repeat(kShortCurve, 3) + "2 " + repeat(kShortCurve, 2) + grid6 + " " + kNone + " }", 2, 3,
       5},
      {20700,
       "{ netsur 3 " + repeat(kShortCurve, 3) + "2 " + repeat(kShortCurve, 2) + grid6 + " " + laws + " " + kNone + " }",
       2, 3, 5},
      {20900, "{ netsur 1 " + kShortCurve + " " + kPlane + " 1 " + kShortCurve + " 1 2 " + laws + " " + kNone + " }", 1,
       1, 2},
      {21200,
       "{ net_spl_sur 20900 3 " + repeat(kLongCurve, 3) + "2 " + repeat(kLongCurveOnSurface, 2) + grid6 +
           " -1 -1 2 -1 -1 1 " + repeat("0 0 1", 6) + laws + " " + kNone + " }",
       2, 3, 5},
  };
  for (const Case& c : cases) {
    File model;
    const SubtypeTrip trip = subtypeTrip(model, c.text, c.version);
    ASSERT_EQ(trip.code, 0) << c.text;
    EXPECT_TRUE(sameText(trip.text, c.text)) << c.text;
    EXPECT_TRUE(sameText(trip.fromBinary, c.text)) << c.text;
    const auto* net = dynamic_cast<const Net_spl_sur*>(trip.subtype);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->uCount(), c.u);
    EXPECT_EQ(net->vCount(), c.v);
    EXPECT_EQ(net->gridSize(), std::size_t(c.u * c.v));
    EXPECT_EQ(net->curveValueCount(), c.curveValues);
    EXPECT_EQ(net->gridVectorCount(), std::size_t(c.u * c.v));
    EXPECT_EQ(net->law(1).text(), c.version >= 700 ? "X" : "null_law");
  }

  const std::string section21100 = "1 2 3 4 " + kShortCurve + " 0 0 1 " + kPlane + " 0.5 @1 X 0 null_pcurve";
  const std::string section21200 = "1 2 3 4 " + kLongCurveOnSurface + " 0 0 1 0.5 @1 X 0 null_pcurve";
  const Case skins[] = {
      {201, "{ skinsur 1 1 2 3 4 " + kShortCurve + " 0 0 1 " + kPlane + " 0.5 nullbs 0 }", 0, 0, 0},
      {399, "{ skinsur TRUE ISO SKIN 1 1 2 3 4 " + kShortCurve + " 0 0 1 " + kPlane + " 0.5 nullbs 0 0 0 0 0 0 0 }", 0,
       0, 0},
      {21100,
       "{ skinsur FALSE ARC PERPENDICULAR 2 " + repeat(section21100, 2) + "1 " + kShortCurve.substr(4) + " " + kNone +
           " }",
       0, 0, 0},
      {21200, "{ skin_spl_sur 20900 FALSE ISO SKIN 1 " + section21200 + " 0 " + kNone + " }", 0, 0, 0},
  };
  for (const Case& c : skins) {
    File model;
    const SubtypeTrip trip = subtypeTrip(model, c.text, c.version);
    ASSERT_EQ(trip.code, 0) << c.text;
    EXPECT_TRUE(sameText(trip.text, c.text)) << c.text;
    EXPECT_TRUE(sameText(trip.fromBinary, c.text)) << c.text;
    EXPECT_NE(dynamic_cast<const Skin_spl_sur*>(trip.subtype), nullptr);
  }
}

TEST(AcisNetSkinTest, CurveRangesOfOldRecords)
{
  struct Case
  {
    std::string curve;
    double span, start;
  };
  const Case cases[] = {
      {"straight 0 0 0 1 0 0 F 2 F 5", 3, 2},
      {"straight 0 0 0 1 0 0 I I", 0, 0},
      {"degenerate_curve 1 1 1 I I", 0, 0},
      {"intcurve forward { exactcur full nubs 1 open 2 0 1 10 1 0 0 0 1 0 0 0 null_surface null_surface nullbs "
       "nullbs I I 0 0 0 0 I I } I I",
       10, 0},
  };
  for (const Case& c : cases) {
    File model;
    const std::vector<std::uint8_t> bytes = bytesOf("0.5 " + c.curve + " #");
    ByteSource source(bytes);
    AUXStreamInTextOD in(source, 21100);
    AcisFiler filer(in);
    NetSplineCurveU curve;
    ASSERT_EQ(errorCodeOf([&] { curve.fileFields(filer, &model); }), 0) << c.curve;
    EXPECT_EQ(curve.paramSpan(), c.span) << c.curve;
    EXPECT_EQ(curve.paramStart(), c.start) << c.curve;
    ASSERT_NE(curve.surface(), nullptr);
    EXPECT_EQ(curve.surface()->geKind(), kSurfaceNull);
  }
  NetSkinBaseCurve curve;
  EXPECT_FALSE(curve.curveRange().isBounded());
}

TEST(AcisNetSkinTest, HostileCountsFailFast)
{
  const std::string cases[] = {
      "{ netsur 100000 " + kShortCurve + " }",
      "{ netsur 1 " + kShortCurve + " 100000 " + kShortCurve + " }",
      "{ netsur -1 }",
      "{ skinsur TRUE ISO SKIN 2000000000 }",
      "{ skinsur TRUE ISO SKIN 1 1 2 3 4 " + kShortCurve + " 0 0 1 " + kPlane + " 0.5 @1 X 0 pcurves }",
      "{ skinsur TRUE ISO SKIN 0 100000 " + kNone + " }",
  };
  for (const std::string& text : cases) {
    File model;
    EXPECT_NE(subtypeTrip(model, text, 21100).code, 0) << text;
  }
  File model;
  EXPECT_EQ(subtypeTrip(model, cases[0], 21100).code, kAcisMalformed);
  EXPECT_EQ(subtypeTrip(model, cases[4], 21100).code, kAcisInconsistent);
}
