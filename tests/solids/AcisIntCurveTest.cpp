// Intersection-curve kinds: their records at the version boundaries, the law curve a
// helix becomes for older files, curves made from NURBS curves and from parameter
// lines, and hostile records.
#include "AcisSamples.h"
#include "AcisSubtypeFixtures.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisIntCurves.h"

#include "geometry/QvGeLineSeg3d.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

// The common part at level "none" of versions 20800 to 21199; 21200 adds the long.
const std::string kCommon = "none F 0 F 1 OPEN null_surface null_surface nullbs nullbs I I 0 0 0";
const std::string kLine = "straight 0 0 0 1 0 0 F 0 F 4";

struct KindCase
{
  const char* longName;
  const char* shortName;
  std::string fields20800;
  std::string fields21200;
  bool common = true;
};

std::string record(const KindCase& c, bool newer)
{
  const std::string name = newer ? c.longName : c.shortName;
  const std::string common = c.common ? kCommon + (newer ? " 5 " : " ") : " ";
  return "{ " + name + " " + common + (newer ? c.fields21200 : c.fields20800) + " }";
}

template <class T> T* tripOf(File& model, const std::string& text, std::int32_t version, SubtypeTrip& trip)
{
  trip = subtypeTrip(model, text, version);
  EXPECT_EQ(trip.code, 0) << text;
  return dynamic_cast<T*>(trip.subtype);
}

} // namespace

TEST(AcisIntCurveTest, EveryKindRoundTripsAtBothNameBoundaries)
{
  const KindCase cases[] = {
      {"exact_int_cur", "exactcur", "F 0 F 1", "F 0 F 1"},
      {"int_int_cur", "surfintcur", "", ""},
      {"offset_int_cur", "offsetintcur", kLine + " 0.5 0.25 0 0 1 @8 null_law @1 X 0",
       kLine + " 0.5 0.25 0 0 1 @1 X 0 @8 null_law"},
      {"law_int_cur", "lawintcur", "@1 X 0 1 @8 null_law", "@6 VEC(X) 0 0"},
      {"subset_int_cur", "subsetintcur", "tangent " + kLine, "curvature " + kLine},
      {"blend_int_cur", "bldcur", "surf1", "surf2"},
      {"par_int_cur", "parcur", "surf2", "surf1"},
      {"off_int_cur", "offintcur", "0.5 0.25", "-1 2"},
      {"off_surf_int_cur", "offsurfintcur", "F 0 F 1 I I " + kLine + " F 2 F 3 0.1 0.2 1",
       "I I F 0 F 1 " + kLine + " I F 3 0 0 1"},
      {"proj_int_cur", "projcur", kLine + " F 0 F 4 surf2", kLine + " surf1"},
      {"para_silh_int_cur", "parasil", "0 0 1 0.5", "1 0 0 -0.5"},
      {"surf_int_cur", "surfcur", "surf1", "surf2"},
      {"helix_int_cur", "helixintcur", "F 0 F 12.5 0 0 0 1 0 0 0 1 0 0 0 1 0.1",
       "F 0 F 12.5 0 0 0 1 0 0 0 1 0 0 0 1 0.1 0 0 1 plane 0 0 0 0 0 1 1 0 0 forward_v I I I I null_surface "
       "nullbs nullbs",
       false},
      {"spring_int_cur", "blndsprngcur", "right", "middle"},
  };
  for (const KindCase& c : cases)
    for (bool newer : {false, true}) {
      File model;
      const std::string text = record(c, newer);
      const SubtypeTrip trip = subtypeTrip(model, text, newer ? 21200 : 20800);
      ASSERT_EQ(trip.code, 0) << text;
      ASSERT_EQ(trip.writeCode, 0) << text;
      EXPECT_NE(dynamic_cast<Int_cur*>(trip.subtype), nullptr) << text;
      EXPECT_TRUE(sameText(trip.text, text)) << text;
      EXPECT_TRUE(sameText(trip.fromBinary, text)) << text;
    }
}

TEST(AcisIntCurveTest, FieldsThatChangeWithTheVersion)
{
  // Below 500 a law curve carries its start and end; an end equal to the start
  // becomes the start plus the approximation's span.
  const std::string old =
      "nubs 1 open 2 0 1 2 1 0 0 0 1 0 0 0.001 null_surface null_surface nullbs nullbs F 0 F 2 0 0 0 ";
  File model;
  SubtypeTrip trip;
  auto* law = tripOf<Law_int_cur>(model, "{ lawintcur " + old + "1 1 1 X 0 0 }", 400, trip);
  ASSERT_NE(law, nullptr);
  EXPECT_EQ(law->startParam(), 1.0);
  EXPECT_EQ(law->endParam(), 3.0);
  EXPECT_TRUE(sameText(trip.text, "{ lawintcur " + old + "1 3 1 X 0 0 }"));
  // At 500 they are the common part's range.
  const std::string at500 = subtypeText(*law, 500);
  File newer;
  auto* law500 = tripOf<Law_int_cur>(newer, at500, 500, trip);
  ASSERT_NE(law500, nullptr);
  EXPECT_EQ(law500->startParam(), 0.0);
  EXPECT_EQ(law500->endParam(), 2.0);
  EXPECT_TRUE(sameText(trip.text, at500));

  struct Case
  {
    std::int32_t version;
    std::string text;
    std::string back; // empty: the text
  };
  const std::string v104 = "nullbs 0 null_surface null_surface nullbs nullbs";
  const std::string v201 = v104 + " I I";
  const std::string v20800 = kCommon;
  const Case cases[] = {
      {201, "{ offsetintcur " + v201 + " " + kLine + " 0.5 0.25 0 0 1 7 8 }", ""},
      {202, "{ offsetintcur " + v201 + " " + kLine + " 0.5 0.25 0 0 1 8 null_law 8 null_law }", ""},
      {200, "{ exactcur " + v201 + " }", ""},
      {201, "{ exactcur " + v201 + " F 1 I }", ""},
      // The dropped interval goes back as the curve's range when that is bounded.
      {20800, "{ projcur " + v20800 + " " + kLine + " F 9 F 9 surf1 }",
       "{ projcur " + v20800 + " " + kLine + " F 0 F 4 surf1 }"},
      {20800, "{ projcur " + v20800 + " straight 0 0 0 1 0 0 I I F 9 F 9 surf1 }",
       "{ projcur " + v20800 + " straight 0 0 0 1 0 0 I I F 0 F 1 surf1 }"},
      {104, "{ bldcur " + v104 + " }", ""},
      {104, "{ parcur " + v104 + " }", ""},
      // "middle" has no word below 21200: it goes as "left".
      {20800, "{ blndsprngcur " + v20800 + " left }", ""},
  };
  for (const Case& c : cases) {
    File caseModel;
    const SubtypeTrip caseTrip = subtypeTrip(caseModel, c.text, c.version);
    ASSERT_EQ(caseTrip.code, 0) << c.text;
    EXPECT_TRUE(sameText(caseTrip.text, c.back.empty() ? c.text : c.back)) << c.text;
    EXPECT_TRUE(sameText(caseTrip.fromBinary, caseTrip.text)) << c.text;
  }
  File sidedModel;
  auto* blend = tripOf<Blend_int_cur>(sidedModel, "{ bldcur " + v104 + " }", 104, trip);
  ASSERT_NE(blend, nullptr);
  EXPECT_FALSE(blend->onFirstSurface());
  auto* spring = tripOf<Spring_int_cur>(sidedModel, "{ spring_int_cur " + kCommon + " 0 middle }", 21200, trip);
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->side(), kEdgeMiddle);
  const std::vector<std::string> older = tokensOf(subtypeText(*spring, 21100));
  EXPECT_EQ(older[older.size() - 2], "left");
  EXPECT_EQ(spring->side(), kEdgeMiddle) << "a save below 21200 keeps the model";
}

TEST(AcisIntCurveTest, HelixBelow20800IsWrittenAsALawCurve)
{
  File model;
  SubtypeTrip trip;
  auto* helix = tripOf<Helix_int_cur>(model, "{ helixintcur F 0 F 12.5 1 2 3 1 0 0 0 1 0 0 0 3.14159265358979 0.5 }",
                                      20800, trip);
  ASSERT_NE(helix, nullptr);
  EXPECT_EQ(helix->range().upper, 12.5);
  EXPECT_NEAR(helix->surface(0) ? 0.0 : 1.0, 0.0, 0.0);
  EXPECT_EQ(helix->surface(0)->geKind(), kSurfaceNull);
  const std::vector<std::string> tokens = tokensOf(subtypeText(*helix, 700));
  ASSERT_GE(tokens.size(), 3u);
  EXPECT_EQ(tokens[1], "lawintcur");
  const std::string text = "(VEC(1.000000,0.000000,0.000000)*COS(X)+VEC(0.000000,1.000000,0.000000)*SIN(X))*"
                           "(1+X*0.079577)+X*VEC(0.000000,0.000000,0.500000)+VEC(1.000000,2.000000,3.000000)";
  EXPECT_NE(std::find(tokens.begin(), tokens.end(), text), tokens.end());
  // Read back, the law curve carries the helix's range.
  File lawModel;
  auto* law = tripOf<Law_int_cur>(lawModel, subtypeText(*helix, 700), 700, trip);
  ASSERT_NE(law, nullptr);
  EXPECT_EQ(law->law().text(), text);
  EXPECT_EQ(law->range().upper, 12.5);
  EXPECT_EQ(law->lawCount(), 0);
}

TEST(AcisIntCurveTest, CurvesFromNurbsAndFromParameterLines)
{
  // A NURBS curve becomes an intcurve on an exact curve that is its copy.
  File model;
  const QvGeNurbCurve3d nurbs(QvGeLineSeg3d(QvGePoint3d(0, 0, 0), QvGePoint3d(2, 1, 0)));
  ENTITY* entity = curveFromGeCurve(model, nurbs);
  auto* intcurve = dynamic_cast<Intcurve*>(entity);
  ASSERT_NE(intcurve, nullptr);
  EXPECT_NE(dynamic_cast<Exact_int_cur*>(intcurve->definition().subtype()), nullptr);
  const QvGeNurbCurve3d* copy = intcurve->definition().nurbsCurve();
  ASSERT_NE(copy, nullptr);
  EXPECT_LT(copy->evaluate(copy->endParameter()).distance(QvGePoint3d(2, 1, 0)), 1e-6);

  // A summary curve on a plane whose parameter curve is the line u = 1 from v = 2
  // back to v = 0 takes the plane's iso-line, reversed.
  const std::string summary =
      "{ int_int_cur summary 2 0 2 0 OPEN plane 0 0 0 0 0 1 1 0 0 forward_v F -5 F 5 F -5 F 5 null_surface "
      "nubs 1 open 2 0 1 2 1 1 2 1 0 nullbs I I 0 0 0 0 }";
  SubtypeTrip trip;
  auto* line = tripOf<Int_int_cur>(model, summary, 21200, trip);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(sameText(trip.text, summary));
  const BS3_Curve* approximation = line->approximation();
  ASSERT_NE(approximation, nullptr);
  const QvGeNurbCurve3d& curve = approximation->curve();
  EXPECT_NEAR(curve.startParameter(), 0.0, 1e-8);
  EXPECT_NEAR(curve.endParameter(), 2.0, 1e-8);
  EXPECT_LT(curve.evaluate(curve.startParameter()).distance(QvGePoint3d(1, 2, 0)), 1e-6);
  EXPECT_LT(curve.evaluate(curve.endParameter()).distance(QvGePoint3d(1, 0, 0)), 1e-6);
  // A slanted parameter line gives none.
  const std::string slanted =
      "{ int_int_cur summary 2 0 2 0 OPEN plane 0 0 0 0 0 1 1 0 0 forward_v F -5 F 5 F -5 F 5 null_surface "
      "nubs 1 open 2 0 1 2 1 0 0 1 1 nullbs I I 0 0 0 0 }";
  auto* other = tripOf<Int_int_cur>(model, slanted, 21200, trip);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->approximation(), nullptr);

  // Older readers take only a curve: a summary curve written for them carries its
  // iso-line, one that has none an empty curve.
  File fresh;
  auto* unasked = tripOf<Int_int_cur>(fresh, summary, 21200, trip);
  ASSERT_NE(unasked, nullptr);
  const std::vector<std::string> old = tokensOf(subtypeText(*unasked, 400));
  ASSERT_GT(old.size(), 3u);
  EXPECT_EQ(old[2], "nubs") << subtypeText(*unasked, 400);
  EXPECT_EQ(tokensOf(subtypeText(*other, 400))[2], "nullbs");
}

TEST(AcisIntCurveTest, HostileRecordsFailWithTheirCodes)
{
  const std::string v500 = "none F 0 F 1 OPEN null_surface null_surface nullbs nullbs I I 0 0 0 ";
  struct Case
  {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"{ lawintcur " + v500 + "@1 X 0 2000000000 @8 null_law }", kAcisMalformed},
      {"{ lawintcur " + v500 + "@1 X 1000000 @4 EDGE }", kAcisMalformed},
      {"{ lawintcur " + v500 + "@1 X 1 @4 edge null_curve I I 0 0 0 }", kAcisInconsistent},
      {"{ offsetintcur " + v500 + "planar 0 0 0 }", kAcisInconsistent},
      {"{ subsetintcur " + v500 + "sideways " + kLine + " }", kAcisMalformed},
      {"{ blndsprngcur " + v500 + "middle }", kAcisMalformed},
  };
  for (const Case& c : cases) {
    File model;
    EXPECT_EQ(subtypeTrip(model, c.text, 700).code, c.code) << c.text;
  }
}
