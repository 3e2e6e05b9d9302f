// Spline-surface kinds: records at their version boundaries, the surfaces that
// revolutions, sums, pipes, offsets and rolling-ball blends build, and hostile records.
#include "AcisSamples.h"
#include "AcisSubtypeFixtures.h"
#include "QvTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisSplSurfaces.h"

#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ACIS;

namespace {

const std::string kZAxis = "straight 0 0 0 0 0 1 F 0 F 10";

// A rolling-ball blend on a spine along z between two lines parallel to it at the
// given angles about the spine, radius 1.
std::string rollingBall(double left, double right, const char* section = "circular")
{
  const auto line = [](double angle) {
    return "@11 blendsupcur null_surface straight " + std::to_string(std::cos(angle)) + " " +
           std::to_string(std::sin(angle)) + " 0 0 0 1 I I nullbs 0 0 0 ";
  };
  return "{ rbblnsur " + line(left) + line(right) + kZAxis + " 1 0 single_radius var_radius uncalibrated 1 1 " +
         section + " F 0 F 1 F 0 F 10 0 0 0 0 none F 0 F 1 F 0 F 10 OPEN OPEN NON_SINGULAR NON_SINGULAR 0 0 0 0 0 0 }";
}

std::string pipe(double radius)
{
  return "{ pipesur " + std::to_string(radius) + " " + kZAxis + " straight 1 0 0 0 0 1 F 0 F 10 I I " + kNone + " }";
}

template <class T> T* kindOf(File& model, const std::string& text, std::int32_t version)
{
  const SubtypeTrip trip = subtypeTrip(model, text, version);
  EXPECT_EQ(trip.code, 0) << text;
  EXPECT_EQ(trip.writeCode, 0) << text;
  EXPECT_TRUE(sameText(trip.text, text)) << text;
  EXPECT_TRUE(sameText(trip.fromBinary, text)) << text;
  return dynamic_cast<T*>(trip.subtype);
}

} // namespace

TEST(AcisSplSurfaceTest, KindsRoundTripAtTheirVersions)
{
  struct Case
  {
    std::int32_t version;
    std::string text;
  };
  const std::string rot499 = "straight 1 0 0 0 0 1 F 0 F 5 0 0 0 0 0 1 F 0 F 5 F 0 F 6.2831853071795862 0 0 0 0 0 0";
  const Case cases[] = {
      {499, "{ rotsur " + rot499 + " }"},
      {700, "{ rotsur straight 1 0 0 0 0 1 F 0 F 5 0 0 0 0 0 1 " + kNone + " }"},
      {21200, "{ rot_spl_sur 20900 straight 1 0 0 0 0 1 F 0 F 5 0 0 0 0 0 1 " + kNone + " }"},
      {499, "{ sumsur straight 0 0 0 1 0 0 F 0 F 1 straight 0 0 0 0 1 0 F 0 F 1 0 0 0 F 0 F 1 F 0 F 1 0 0 0 0 0 0 }"},
      {700, "{ subsur F 0 F 1 I I plane 0 0 0 0 0 1 1 0 0 forward_v I I I I }"},
      {21100, "{ exactsur " + kNone + " I I I I }"},
      {21200, "{ exact_spl_sur 20900 " + kNone + " I I I I EXTENDED_G1 }"},
      {21200, "{ VBL_SURF 20900 0 3 0.001 }"},
      {20800, "{ vertexblendsur 1 deg non_cross 0 0 1 smooth non_smooth 0.5 1 0 0 0 1 0 0 0 1 4 0.001 }"},
      {20800, rollingBall(6.0, 0.2)},
      {20800, pipe(-2)},
      {20800, "{ tubesur " + kNone + " 2 " + kZAxis + " }"},
      {20800, "{ offsur plane 0 0 0 0 0 1 1 0 0 forward_v F 0 F 1 F 0 F 1 2.5 reversed forward " + kNone + " }"},
      {20800, "{ cylsur straight 1 0 0 0 1 0 F 0 F 1 0 0 1 0 0 0 " + kNone + " }"},
      {400, "{ tapersur plane 0 0 0 0 0 1 1 0 0 forward_v I I I I " + kZAxis + " I I F 0 F 1 2 0 0 0 0 0 0 }"},
      {20800, "{ orthosur plane 0 0 0 0 0 1 1 0 0 forward_v I I I I " + kZAxis + " nullbs 0.5 " + kNone + " T }"},
      {499,
       "{ sweepsur normal " + kZAxis + " " + kZAxis +
           " angled 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 1 2 3 4 5 6 8 null_law 8 null_law 8 null_law nullbs 0 0 0 0 0 0 0 }"},
  };
  for (const Case& c : cases) {
    File model;
    kindOf<Spl_sur>(model, c.text, c.version);
  }
}

TEST(AcisSplSurfaceTest, RevolutionsSumsPipesAndOffsetsBuildTheirSurfaces)
{
  File model;
  // A line parallel to its axis turns into a cylinder of its distance.
  auto* rot = kindOf<Rot_spl_sur>(
      model, "{ rotsur straight 1 0 0 0 0 1 F 0 F 5 0 0 0 0 0 1 F 0 F 5 F 0 F 6.2831853071795862 0 0 0 0 0 0 }", 499);
  ASSERT_NE(rot, nullptr);
  const BS3_Surface* cylinder = rot->nurbsSurface();
  ASSERT_NE(cylinder, nullptr);
  QvGeParamRange u, v;
  cylinder->getParamRanges(u, v);
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const QvGePoint3d p = cylinder->evaluate(
          QvGePoint2d(u.lower + (u.upper - u.lower) * i / 9.0, v.lower + (v.upper - v.lower) * j / 9.0));
      EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9) << i << " " << j;
    }
  // Two lines sum to a plane.
  auto* sum = kindOf<Sum_spl_sur>(
      model, "{ sumsur straight 0 0 0 1 0 0 F 0 F 2 straight 0 0 0 0 1 0 F 0 F 3 0 0 0 F 0 F 2 F 0 F 3 0 0 0 0 0 0 }",
      499);
  ASSERT_NE(sum, nullptr);
  const BS3_Surface* plane = sum->nurbsSurface();
  ASSERT_NE(plane, nullptr);
  plane->getParamRanges(u, v);
  const QvGePoint3d corner = plane->evaluate(QvGePoint2d(u.upper, v.upper));
  EXPECT_NEAR(corner.x, 2.0, 1e-9);
  EXPECT_NEAR(corner.y, 3.0, 1e-9);
  EXPECT_NEAR(plane->evaluate(QvGePoint2d((u.lower + u.upper) / 2, v.lower)).z, 0.0, 1e-12);

  // Curves are given to a sum once.
  EXPECT_EQ(errorCodeOf([&] { sum->setCurves(nullptr, nullptr, QvGePoint3d()); }), kAcisMalformed);
  // A revolution made from a profile takes its range in u and a whole turn in v.
  QvGeParamRange profileRange = unboundedRange();
  profileRange.setBounded(0.0, 4.0);
  auto profile = std::make_unique<StraightDef>(&model, QvGePoint3d(3, 0, 0), QvGeVector3d(0, 0, 1));
  profile->setRange(profileRange);
  auto* made = new Rot_spl_sur(&model, std::move(profile), QvGePoint3d(), QvGeVector3d(0, 0, 1));
  EXPECT_EQ(made->rangeU().upper, 4.0);
  EXPECT_EQ(made->rangeV().upper, kGeTwoPi);
  ASSERT_NE(made->nurbsSurface(), nullptr);
  made->nurbsSurface()->getParamRanges(u, v);
  const QvGePoint3d onMade = made->nurbsSurface()->evaluate(QvGePoint2d(u.upper, (v.lower + v.upper) / 3));
  EXPECT_NEAR(std::hypot(onMade.x, onMade.y), 3.0, 1e-9);
  EXPECT_NEAR(onMade.z, 4.0, 1e-9);

  // A pipe of radius -2 sweeps circles of radius 2 with the normal reversed.
  auto* inward = kindOf<Pipe_spl_sur>(model, pipe(-2), 20800);
  auto* outward = kindOf<Pipe_spl_sur>(model, pipe(2), 20800);
  ASSERT_NE(inward, nullptr);
  ASSERT_NE(outward, nullptr);
  const BS3_Surface* in = inward->nurbsSurface();
  const BS3_Surface* out = outward->nurbsSurface();
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  in->getParamRanges(u, v);
  for (double s : {0.2, 0.5, 0.9}) {
    const QvGePoint2d uv(u.lower + (u.upper - u.lower) * s, v.lower + (v.upper - v.lower) * s);
    const QvGePoint3d p = in->evaluate(uv);
    EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-9) << s;
    QvGeVector3dArray derivatives;
    QvGeVector3d normalIn, normalOut;
    in->evaluateWithNormal(uv, 1, derivatives, normalIn);
    const QvGePoint2d outUv = out->paramAtPoint(p);
    out->evaluateWithNormal(outUv, 1, derivatives, normalOut);
    EXPECT_LT(normalIn.dot(normalOut), -0.99) << s;
  }

  // An offset plane lies at its distance from the base.
  auto* offset = kindOf<Off_spl_sur>(
      model, "{ offsur plane 0 0 0 0 0 1 1 0 0 forward_v F 0 F 1 F 0 F 1 2.5 reversed forward " + kNone + " }", 20800);
  ASSERT_NE(offset, nullptr);
  const BS3_Surface* moved = offset->nurbsSurface();
  ASSERT_NE(moved, nullptr);
  moved->getParamRanges(u, v);
  EXPECT_NEAR(moved->evaluate(QvGePoint2d((u.lower + u.upper) / 2, v.upper)).z, 2.5, 1e-12);

  // Bounded intervals parametrise the offset's approximation; below 500 the record
  // carries the base approximation's ranges, and the model keeps its own.
  auto* sphere = kindOf<Off_spl_sur>(
      model, "{ offsur sphere 0 0 0 2 1 0 0 0 0 1 forward_v F -3 F 3 F -1.5 F 1.5 1 reversed forward " + kNone + " }",
      20800);
  ASSERT_NE(sphere, nullptr);
  const auto expectSpans = [&](const char* when) {
    BS3_Surface approximation;
    ASSERT_TRUE(sphere->makeApproximation(approximation)) << when;
    approximation.getParamRanges(u, v);
    EXPECT_EQ(u.lower, -3.0) << when;
    EXPECT_EQ(u.upper, 3.0) << when;
    EXPECT_EQ(v.lower, -1.5) << when;
    EXPECT_EQ(v.upper, 1.5) << when;
  };
  expectSpans("read");
  // Its poles, rows of one repeated point, move along the surface normal too.
  BS3_Surface grown;
  ASSERT_TRUE(sphere->makeApproximation(grown));
  grown.getParamRanges(u, v);
  for (double end : {u.lower, u.upper})
    EXPECT_NEAR(grown.evaluate(QvGePoint2d(end, (v.lower + v.upper) / 2)).distance(QvGePoint3d()), 3.0, 1e-9) << end;
  const std::vector<std::string> older = tokensOf(subtypeText(*sphere, 400));
  const auto distance = std::find(older.begin(), older.end(), "forward") - 6;
  ASSERT_GE(distance - older.begin(), 0) << subtypeText(*sphere, 400);
  EXPECT_EQ(std::vector<std::string>(distance + 1, distance + 5),
            (std::vector<std::string>{"0", "1", "-3.1415926535897931", "3.1415926535897931"}));
  expectSpans("saved below 500");
}

TEST(AcisSplSurfaceTest, RollingBallSectionsTouchBothSupports)
{
  struct Case
  {
    double left, right, a0, a1;
  };
  const Case cases[] = {
      {6.0, 0.2, 6.0, 0.2 + kGeTwoPi},
      {1.0, 1.0005, 0.999, 1.0015},
  };
  const ABc_NURBSCurve spine = ABc_NURBSCurve::fromLineSegment(QvGePoint3d(0, 0, 0), QvGePoint3d(0, 0, 10));
  for (const Case& c : cases) {
    File model;
    auto* blend = kindOf<Rb_Blend_spl_sur>(model, rollingBall(c.left, c.right), 20800);
    ASSERT_NE(blend, nullptr);
    QvGeCircArc3d arc;
    double a0 = 0.0, a1 = 0.0;
    ASSERT_TRUE(blend->crossSectionArc(spine, 0.5, arc, a0, a1));
    EXPECT_NEAR(a0, c.a0, 1e-5) << c.left;
    EXPECT_NEAR(a1, c.a1, 1e-5) << c.right;
  }
  File model;
  // An elliptical spine over [0, 10] gets a knot at every twentieth of it.
  auto* ellipse = kindOf<Rb_Blend_spl_sur>(model, rollingBall(2.0, 0.5), 20800);
  ASSERT_NE(ellipse, nullptr);
  const ABc_NURBSCurve elliptical =
      ellipse->ellipseSpine(QvGeEllipArc3d(QvGeCircArc3d().assignCircle(QvGePoint3d(), QvGeVector3d(0, 0, 1), 2)));
  for (int i = 1; i < 20; ++i) {
    bool near = false;
    for (double knot : elliptical.knots().knots())
      near = near || std::abs(knot - i * 0.5) < 0.05;
    EXPECT_TRUE(near) << i;
  }
  EXPECT_NEAR(elliptical.startParam(), 0.0, 1e-12);
  EXPECT_NEAR(elliptical.endParam(), 10.0, 1e-12);

  auto* blend = kindOf<Rb_Blend_spl_sur>(model, rollingBall(2.0, 0.5), 20800);
  ASSERT_NE(blend, nullptr);
  const BS3_Surface* surface = blend->nurbsSurface();
  ASSERT_NE(surface, nullptr);
  QvGeParamRange u, v;
  surface->getParamRanges(u, v);
  // The section ends lie on the supports, the lines at angles 2.0 and 0.5.
  const auto onSupport = [](const QvGePoint3d& p) {
    return std::min(std::hypot(p.x - std::cos(2.0), p.y - std::sin(2.0)),
                    std::hypot(p.x - std::cos(0.5), p.y - std::sin(0.5)));
  };
  for (double s : {0.0, 0.5, 1.0}) {
    const double along = v.lower + (v.upper - v.lower) * s;
    EXPECT_LT(onSupport(surface->evaluate(QvGePoint2d(u.lower, along))), 1e-6) << s;
    EXPECT_LT(onSupport(surface->evaluate(QvGePoint2d(u.upper, along))), 1e-6) << s;
  }
}

TEST(AcisSplSurfaceTest, SweptKindsMakeTheirCrossSections)
{
  File model;
  // A rolling-ball section runs from the left contact to the right one, with as many
  // control points as the swept surface has across; made before the surface, it is
  // the same.
  const ABc_NURBSCurve line = ABc_NURBSCurve::fromLineSegment(QvGePoint3d(0, 0, 0), QvGePoint3d(0, 0, 10));
  auto* unswept = kindOf<Rb_Blend_spl_sur>(model, rollingBall(2.0, 0.5), 20800);
  ASSERT_NE(unswept, nullptr);
  const std::unique_ptr<ABc_NURBSCurve> early = unswept->makeCrossSection(line, 0.5);
  ASSERT_NE(early, nullptr);
  auto* blend = kindOf<Rb_Blend_spl_sur>(model, rollingBall(2.0, 0.5), 20800);
  ASSERT_NE(blend, nullptr);
  const BS3_Surface* surface = blend->nurbsSurface();
  ASSERT_NE(surface, nullptr);
  const std::unique_ptr<ABc_NURBSCurve> arc = blend->makeCrossSection(line, 0.5);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->controlPointCount(), surface->numControlPointsU());
  ASSERT_EQ(early->controlPointCount(), arc->controlPointCount());
  for (std::size_t k = 0; k < arc->controlPoints().size(); ++k) {
    EXPECT_LT(early->controlPoints()[k].point().distance(arc->controlPoints()[k].point()), 1e-12) << k;
    EXPECT_NEAR(early->controlPoints()[k].w, arc->controlPoints()[k].w, 1e-12) << k;
  }
  QvGePoint3d start, end;
  ASSERT_TRUE(arc->pointAt(arc->startParam(), start));
  ASSERT_TRUE(arc->pointAt(arc->endParam(), end));
  EXPECT_LT(start.distance(QvGePoint3d(std::cos(2.0), std::sin(2.0), 5)), 1e-6);
  EXPECT_LT(end.distance(QvGePoint3d(std::cos(0.5), std::sin(0.5), 5)), 1e-6);

  // A pipe's section is its circle about the spine point, its zero angle towards the
  // reference curve; a negative radius turns it round.
  QvGeParamRange spineRange = unboundedRange();
  spineRange.setBounded(0.0, 10.0);
  QvGeNurbCurve3d spineNurbs;
  ASSERT_TRUE(StraightDef(&model, QvGePoint3d(), QvGeVector3d(0, 0, 1)).getNurbs(spineNurbs, spineRange));
  const ABc_NURBSCurve spine = ABc_NURBSCurve::fromNurbCurve(spineNurbs);
  const double middle = (spine.startParam() + spine.endParam()) / 2;
  QvGePoint3d centre;
  ASSERT_TRUE(spine.pointAt(middle, centre));
  for (double radius : {2.0, -2.0}) {
    auto* pipeSurface = kindOf<Pipe_spl_sur>(model, pipe(radius), 20800);
    ASSERT_NE(pipeSurface, nullptr);
    const std::unique_ptr<ABc_NURBSCurve> circle = pipeSurface->makeCrossSection(spine, middle);
    ASSERT_NE(circle, nullptr) << radius;
    const double from = circle->startParam(), to = circle->endParam();
    QvGePoint3d p;
    for (double s : {0.0, 0.1, 0.35, 0.8}) {
      ASSERT_TRUE(circle->pointAt(from + (to - from) * s, p)) << radius << " " << s;
      EXPECT_NEAR(p.distance(centre), 2.0, 1e-9) << radius << " " << s;
      EXPECT_NEAR(p.z, centre.z, 1e-12) << radius << " " << s;
    }
    ASSERT_TRUE(circle->pointAt(from, p));
    EXPECT_LT(p.distance(centre + QvGeVector3d(-2, 0, 0)), 1e-9) << radius;
    ASSERT_TRUE(circle->pointAt((from + to) / 2, p));
    EXPECT_LT(p.distance(centre + QvGeVector3d(2, 0, 0)), 1e-9) << radius;
    ASSERT_TRUE(circle->pointAt(from + (to - from) / 4, p));
    EXPECT_NEAR(p.y, radius > 0 ? -2.0 : 2.0, 1e-9) << radius;
  }
  // A tube has no section of its own.
  auto* tube = kindOf<Tube_spl_sur>(model, "{ tubesur " + kNone + " 2 " + kZAxis + " }", 20800);
  ASSERT_NE(tube, nullptr);
  EXPECT_EQ(errorCodeOf([&] { tube->makeCrossSection(spine, middle); }), kAcisNoOperation);
}

TEST(AcisSplSurfaceTest, HostileRecordsAndLoopsEndWithTheirCodes)
{
  // A section that cannot be written is refused before any of its tokens.
  File model;
  const SubtypeTrip trip = subtypeTrip(model, rollingBall(6.0, 0.2, "rot_ellipse"), 20800);
  ASSERT_EQ(trip.code, 0);
  EXPECT_EQ(trip.writeCode, kAcisMalformed);
  EXPECT_EQ(trip.text, "");
  // A pipe whose spine is a curve on the pipe itself gets no surface, at once.
  File loop;
  SubtypeTrip looped = subtypeTrip(
      loop,
      "{ pipesur 2 intcurve forward { surfintcur summary 2 0 1 0 OPEN spline forward { ref 0 } I I I I null_surface "
      "nubs 1 open 2 0 1 1 1 0 0 0 1 nullbs I I 0 0 0 } I I straight 1 0 0 0 0 1 I I I I " +
          kNone + " }",
      20800);
  ASSERT_EQ(looped.code, 0);
  auto* pipeSurface = dynamic_cast<Pipe_spl_sur*>(looped.subtype);
  ASSERT_NE(pipeSurface, nullptr);
  EXPECT_EQ(pipeSurface->nurbsSurface(), nullptr);
  struct Case
  {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"{ VBL_SURF 20900 2000000000 3 0.001 }", kAcisMalformed},
      {"{ VBL_SURF 20900 1 circle_arc 3 0.001 }", kAcisInconsistent},
      {"{ lawsur 20900 @1 X 0 1000000 " + kNone + " }", kAcisMalformed},
      {"{ rb_blend_spl_sur 20900 @11 BLENDSUPSUR null_surface }", kAcisInconsistent},
      {"{ exact_spl_sur 20900 " + kNone + " I I I I EXTENDED_G3 }", kAcisMalformed},
  };
  for (const Case& c : cases) {
    File caseModel;
    EXPECT_EQ(subtypeTrip(caseModel, c.text, 21200).code, c.code) << c.text;
  }
  // Parts of parts nested far deeper than any model are refused, not followed.
  std::string deep;
  for (int i = 0; i < 100000; ++i)
    deep += "{ subsur I I I I spline forward ";
  File deepModel;
  EXPECT_EQ(subtypeTrip(deepModel, deep, 700).code, kAcisMalformed);
}

TEST(AcisSplSurfaceTest, FieldsThatChangeWithTheVersion)
{
  struct Case
  {
    std::int32_t readVersion, writeVersion;
    std::string text, back;
  };
  const std::string bilinear = "nubs 1 1 open open none none 2 2 0 1 1 1 0 1 1 1 0 0 0 1 0 0 0 1 0 1 1 0";
  const std::string sweep500 = "{ sweepsur normal " + kZAxis + " " + kZAxis +
                               " angled 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 1 2 5 6 @8 null_law @8 null_law @8 null_law "
                               "full " +
                               bilinear + " 0 0 0 0 0 0 0 }";
  const Case cases[] = {
      // A revolution of 499 gains its common part at 500.
      {499, 500, "{ rotsur straight 1 0 0 0 0 1 F 0 F 5 0 0 0 0 0 1 F 0 F 5 F 0 F 6.25 0 0 0 0 0 0 }",
       "{ rotsur straight 1 0 0 0 0 1 F 0 F 5 0 0 0 0 0 1 none F 0 F 5 F 0 F 6.25 OPEN OPEN NON_SINGULAR "
       "NON_SINGULAR 0 0 0 0 0 0 }"},
      // A sweep below 400 is an exact surface whose intervals are its knot spans.
      {500, 300, sweep500, "{ exactsur " + bilinear + " 0 0 0 0 0 0 0 F 0 F 1 F 0 F 1 }"},
      {500, 21200, sweep500,
       "{ sweep_spl_sur 20900 normal " + kZAxis + " " + kZAxis +
           " angled 0 0 1 0 0 0 0 0 0 1 0 0 0 1 0 0 0 1 1 2 5 6 @8 null_law @8 null_law @8 null_law full " + bilinear +
           " 0 0 0 0 0 0 0 }"},
      // Before 202 the sweep's laws are not in the record.
      {201, 500,
       "{ sweepsur normal " + kZAxis + " " + kZAxis + " angled 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 1 2 3 4 5 6 " + bilinear +
           " 0 }",
       "{ sweepsur normal " + kZAxis + " " + kZAxis +
           " angled 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 1 2 5 6 10 VEC(0,0,0) 0 1 0 0 10 VEC(1,1,1) 0 full " + bilinear +
           " 0 0 0 0 0 0 0 }"},
      // Without an extension type below 21200 it reads back as "UNEXTENDED".
      {21100, 21200, "{ exactsur " + kNone + " I I I I }", "{ exact_spl_sur 20900 " + kNone + " I I I I UNEXTENDED }"},
      // A cylinder below 20800 is the sum of its profile and its line.
      {20800, 700, "{ cylsur straight 1 0 0 0 1 0 F 0 F 1 0 0 1 0 0 0 " + kNone + " }",
       "{ sumsur straight 1 0 0 0 1 0 F 0 F 1 straight 0 0 0 0 0 1 I I 0 0 0 " + kNone + " }"},
      // An old blend's ranges are bounded from one another before they are written.
      {20800, 400, rollingBall(6.0, 0.2),
       "{ rbblnsur 11 blendsupcur null_surface straight 0.960170 -0.279415 0 0 0 1 I I nullbs 0 0 0 11 blendsupcur "
       "null_surface straight 0.980067 0.198669 0 0 0 1 I I nullbs 0 0 0 " +
           kZAxis +
           " 1 0 single_radius var_radius uncalibrated 1 1 circular F 0 F 1 F 0 F 1 F 0 F 10 0 0 F 0 F 10 0 0 0 0 }"},
  };
  for (const Case& c : cases) {
    File model;
    const SubtypeTrip trip = subtypeTrip(model, c.text, c.readVersion, c.writeVersion);
    ASSERT_EQ(trip.code, 0) << c.text;
    ASSERT_EQ(trip.writeCode, 0) << c.text;
    const std::string& expected = c.back.empty() ? c.text : c.back;
    EXPECT_TRUE(sameText(trip.text, expected)) << c.text;
    EXPECT_TRUE(sameText(trip.fromBinary, expected)) << c.text;
  }
  File model;
  const SubtypeTrip trip = subtypeTrip(model, "{ exactsur " + kNone + " I I I I }", 21100);
  ASSERT_NE(dynamic_cast<Exact_spl_sur*>(trip.subtype), nullptr);
  EXPECT_EQ(static_cast<Exact_spl_sur*>(trip.subtype)->extension(), 0);
  // A part of a plane has no approximation of its own.
  const SubtypeTrip sub =
      subtypeTrip(model, "{ subsur F 0 F 1 I I " + std::string("plane 0 0 0 0 0 1 1 0 0 forward_v I I I I }"), 700);
  ASSERT_NE(dynamic_cast<Sub_spl_sur*>(sub.subtype), nullptr);
  EXPECT_EQ(static_cast<Sub_spl_sur*>(sub.subtype)->nurbsSurface(), nullptr);
}

TEST(AcisSplSurfaceTest, RadiusCountsAndSections)
{
  const std::string head = "@11 blendsupcur null_surface " + kZAxis + " nullbs 0 0 0 @11 blendsupcur null_surface " +
                           kZAxis + " nullbs 0 0 0 " + kZAxis + " 1 0 ";
  const std::string tail = " F 0 F 1 F 0 F 10 0 0 0 0 " + kNone + " }";
  struct Case
  {
    std::string radii;
    std::int32_t count;
  };
  const Case cases[] = {
      {"no_radius", 0},
      {"single_radius two_ends calibrated 1 2 3 4 circular", 1},
      {"two_radii fixed_width uncalibrated 1 2 3 elliptical 1 2 3 4 5 6 left thumbweights 0.5 0.25", 2},
      {"two_radii functional uncalibrated 1 2 nullbs var_radius uncalibrated 1 2 rounded_chamfer radius var_radius "
       "calibrated 1 1",
       2},
      {"single_radius var_radius uncalibrated 1 1 rounded_chamfer no_radius", 1},
  };
  for (const Case& c : cases) {
    File model;
    const std::string text = "{ rbblnsur " + head + c.radii + tail;
    auto* blend = kindOf<Rb_Blend_spl_sur>(model, text, 20800);
    ASSERT_NE(blend, nullptr) << c.radii;
    EXPECT_EQ(blend->radiusCount(), c.count) << c.radii;
    // In SAB from 20800 the count is stored less one.
    std::string binary;
    AUXStreamOutBinaryOD out(binary, 20800, 1e-7);
    model.resetSubtypeNumbers();
    ASSERT_EQ(errorCodeOf([&] { writeSubtype(*blend, out); }), 0) << c.radii;
    const std::string tag = std::string(1, char(kTagEnum)) + char(c.count - 1) + std::string(3, char(c.count ? 0 : -1));
    EXPECT_NE(binary.find(tag), std::string::npos) << c.radii;
  }
}

TEST(AcisSplSurfaceTest, BoundaryGeometriesAndSupportsByName)
{
  struct Case
  {
    std::int32_t version, writeVersion;
    std::string text, back;
  };
  const std::string deg = "0 0 0 1 1 0 0.5 1 0 0 0 1 0 0 0 1";
  const Case cases[] = {
      {199, 199, "{ vertexblendsur 1 3 " + deg + " 4 0.001 }", ""},
      {199, 200, "{ vertexblendsur 1 3 " + deg + " 4 0.001 }",
       "{ vertexblendsur 1 deg non_cross 0 0 1 smooth non_smooth 0.5 1 0 0 0 1 0 0 0 1 4 0.001 }"},
      {700, 700,
       "{ vertexblendsur 1 CIRCLE non_cross 0 0 1 smooth smooth 0.5 " + kZAxis +
           " torus 1 0 0 0.1 0.2 forward 4 0.001 }",
       "{ vertexblendsur 1 circle non_cross 0 0 1 smooth smooth 0.5 " + kZAxis +
           " torus 1 0 0 0.1 0.2 forward 4 0.001 }"},
      {700, 700,
       "{ vertexblendsur 2 circle non_cross 0 0 1 smooth smooth 0.5 " + kZAxis +
           " pipe nullbs reversed 0.5 0.1 0.2 forward plane cross 0 0 1 non_smooth smooth 1 0 1 0 2 3 " + kZAxis +
           " 4 0.001 }",
       ""},
      {700, 700,
       "{ vertexblendsur 1 pcurve non_cross 0 0 1 smooth smooth 0.5 " +
           std::string("plane 0 0 0 0 0 1 1 0 0 forward_v I I I I") + " nullbs forward 2 4 0.001 }",
       ""},
      {106, 106,
       "{ vertexblendsur 2 circle 0.5 straight 0 0 0 0 0 1 1 0 1 10 1 0 0 1 0.1 0.2 7 2 0.5 straight 0 0 0 0 0 "
       "1 1 0 1 10 0 0.1 0.2 7 4 0.001 }",
       "{ vertexblendsur 2 2 0.5 straight 0 0 0 0 0 1 1 0 1 10 1 0 0 1 0.1 0.2 7 2 0.5 straight 0 0 0 0 0 1 1 0 1 10 0 "
       "0.1 0.2 7 4 0.001 }"},
  };
  for (const Case& c : cases) {
    File model;
    const SubtypeTrip trip = subtypeTrip(model, c.text, c.version, c.writeVersion);
    ASSERT_EQ(trip.code, 0) << c.text;
    EXPECT_TRUE(sameText(trip.text, c.back.empty() ? c.text : c.back)) << c.text;
  }
  // Supports: short names below 21200 with no trailing curves, long ones from it.
  const std::string support = "null_surface " + kZAxis + " nullbs 0 0 0";
  const std::string blend = kZAxis + " 1 0 no_radius F 0 F 1 F 0 F 10 0 0 0 0 " + kNone;
  File model;
  SubtypeTrip old;
  ASSERT_EQ(errorCodeOf([&] {
              old = subtypeTrip(
                  model, "{ rbblnsur @11 blendsupsur " + support + " @11 blendsuppnt " + support + " " + blend + " }",
                  21100, 21200);
            }),
            0);
  ASSERT_EQ(old.code, 0);
  EXPECT_TRUE(sameText(old.text, "{ rb_blend_spl_sur 20900 @21 blend_support_surface " + support +
                                     " nullbs 0 nullbs @25 blend_support_point_curve " + support + " nullbs 0 nullbs " +
                                     blend + " 0 0 0 }"));
}

TEST(AcisSplSurfaceTest, ApproximationsThroughReferencesEndOnLoopsAndDepth)
{
  const std::string bilinear = "nubs 1 1 open open none none 2 2 0 1 1 1 0 1 1 1 0 0 0 1 0 0 0 1 0 1 1 0";
  // Parts of parts of a surface, nested depth times around an exact surface.
  const auto nested = [&](int depth) {
    std::string text = "{ exactsur full " + bilinear + " 0 0 0 0 0 0 0 I I I I }";
    for (int i = 0; i < depth; ++i)
      text = "{ subsur I I I I spline forward " + text + " I I I I }";
    return text;
  };
  // Through a chain to the exact surface: the surface arrives and is kept.
  File model;
  SubtypeTrip trip = subtypeTrip(model, nested(3), 700);
  ASSERT_EQ(trip.code, 0);
  const auto* top = dynamic_cast<const Sub_spl_sur*>(trip.subtype);
  ASSERT_NE(top, nullptr);
  const BS3_Surface* surface = top->nurbsSurface();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->evaluate(QvGePoint2d(1, 1)).y, 1.0);
  EXPECT_EQ(top->nurbsSurface(), surface);

  // A part whose surface leads back to itself through "ref" gets none, at once.
  File loop;
  trip = subtypeTrip(
      loop, "{ subsur I I I I spline forward { subsur I I I I spline forward { ref 0 } I I I I } I I I I }", 700);
  ASSERT_EQ(trip.code, 0);
  ASSERT_NE(dynamic_cast<const Sub_spl_sur*>(trip.subtype), nullptr);
  EXPECT_EQ(static_cast<const Sub_spl_sur*>(trip.subtype)->nurbsSurface(), nullptr);

  // A chain deeper than the cap gets none; one within it gets the surface.
  for (int depth : {Spl_sur::kMaxApproximationDepth - 1, Spl_sur::kMaxApproximationDepth + 5}) {
    File deep;
    trip = subtypeTrip(deep, nested(depth), 700);
    ASSERT_EQ(trip.code, 0) << depth;
    EXPECT_EQ(static_cast<const Spl_sur*>(trip.subtype)->nurbsSurface() != nullptr,
              depth < Spl_sur::kMaxApproximationDepth)
        << depth;
  }
}
