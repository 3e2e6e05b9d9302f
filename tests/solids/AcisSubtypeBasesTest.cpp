// The common part of spline-surface and intersection-curve subtypes: layouts by level
// and version, approximations made through other subtypes, and hostile counts.
#include "AcisSamples.h"
#include "AcisSubtypeFixtures.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisSubtypeBases.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

// A spline-surface kind that is its common part alone, or whose approximation is
// another subtype's.
class CommonSplSur : public Spl_sur
{
public:
  using Spl_sur::Spl_sur;
  std::string typeName(std::int32_t) const override { return "common_spl_sur"; }
  void readFields(AUXStreamIn& in) override
  {
    readCommon(in);
    in.readSubtypeEnd();
  }
  void writeFields(AUXStreamOut& out) override { writeCommon(out); }
  bool makeApproximation(BS3_Surface& target) const override
  {
    ++calls;
    if (!base)
      return Spl_sur::makeApproximation(target);
    const BS3_Surface* surface = base->nurbsSurface();
    if (surface)
      target = *surface;
    return surface != nullptr;
  }
  const Spl_sur* base = nullptr;
  mutable int calls = 0;
};

class CommonIntCur : public Int_cur
{
public:
  using Int_cur::Int_cur;
  std::string typeName(std::int32_t) const override { return "common_int_cur"; }
  void readFields(AUXStreamIn& in) override
  {
    readCommon(in);
    in.readSubtypeEnd();
  }
  void writeFields(AUXStreamOut& out) override { writeCommon(out); }
};

// Subtypes belong to their model, which deletes them.

// Reads the common part at a version and writes it back; the result code.
template <class Subtype>
int roundTrip(Subtype& subtype, const std::string& text, std::int32_t version, std::string& back)
{
  const std::vector<std::uint8_t> bytes = bytesOf(text + " }");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, version);
  const int code = errorCodeOf([&] { subtype.readFields(in); });
  if (code == 0) {
    AUXStreamOutTextOD out(back, version, 1e-7);
    subtype.writeFields(out);
  }
  return code;
}

constexpr const char* kBilinear = "nubs 1 1 open open none none 2 2 0 1 1 1 0 1 1 1 0 0 0 1 0 0 0 1 0 1 1 0";

} // namespace

TEST(AcisSubtypeBasesTest, SplineSurfaceLayoutsByLevelAndVersion)
{
  struct Case
  {
    std::int32_t version;
    std::string text;
    std::int32_t level;
  };
  const Case cases[] = {
      {299, std::string(kBilinear) + " 0.001", kApproxFull},
      {499, std::string(kBilinear) + " 0.001 0 0 0 1 0.5 0 0", kApproxFull},
      {700, std::string("full ") + kBilinear + " 0.001 0 0 0 0 0 0", kApproxFull},
      {700, "summary 2 0 1 2 0 1 0.001 OPEN CLOSED NON_SINGULAR SINGULAR_LOW 1 0.5 0 0 0 0 0", kApproxSummary},
      {700, "none F 0 F 1 I I PERIODIC OPEN NON_SINGULAR SINGULARITY_UNKNOWN 0 0 0 0 0 0", kApproxNone},
      {21200, "historical I I I I UNKNOWN OPEN SINGULAR_BOTH NON_SINGULAR 0 0 0 2 0.25 0.75 0 0", kApproxHistorical},
  };
  for (const Case& c : cases) {
    File model;
    CommonSplSur& subtype = *new CommonSplSur(&model);
    std::string back;
    ASSERT_EQ(roundTrip(subtype, c.text, c.version, back), 0) << c.text;
    EXPECT_EQ(tokensOf(back), tokensOf(c.text)) << c.version << " " << c.text;
    EXPECT_EQ(subtype.level(), c.level) << c.text;
    EXPECT_EQ(subtype.approximation() != nullptr, c.level == kApproxFull) << c.text;
  }
}

TEST(AcisSubtypeBasesTest, IntersectionCurveLayouts)
{
  const std::string surfaces = " plane 0 0 0 0 0 1 1 0 0 forward_v I I I I null_surface nullbs nullbs";
  struct Case
  {
    std::int32_t version;
    std::string text;
    bool bounded;
    double lower, upper;
  };
  const Case cases[] = {
      {400, "nubs 1 open 2 0 1 2 1 0 0 0 1 0 0 0.001" + surfaces + " F 0 F 2 0 0 0", true, 0, 2},
      {700, "full nullbs 0" + surfaces + " I I 0 0 0", false, 0, 0},
      {700, "summary 3 1 2 3 0.5 CLOSED" + surfaces + " I I 0 0 0", true, 1, 3},
      {21200, "none F -1 F 1 PERIODIC" + surfaces + " I I 1 0.5 0 0 7", true, -1, 1},
  };
  for (const Case& c : cases) {
    File model;
    CommonIntCur& subtype = *new CommonIntCur(&model);
    std::string back;
    ASSERT_EQ(roundTrip(subtype, c.text, c.version, back), 0) << c.text;
    EXPECT_EQ(tokensOf(back), tokensOf(c.text)) << c.text;
    EXPECT_EQ(subtype.range().isBounded(), c.bounded) << c.text;
    EXPECT_EQ(subtype.range().lower, c.lower) << c.text;
    EXPECT_EQ(subtype.range().upper, c.upper) << c.text;
  }
  File model;
  CommonIntCur& line = *new CommonIntCur(&model);
  std::string back;
  ASSERT_EQ(roundTrip(line, cases[0].text, 400, back), 0);
  EXPECT_EQ(line.paramSpan(), 2.0);
  EXPECT_NEAR(line.paramOf(QvGePoint3d(0.5, 0, 0)), 1.0, 1e-9);
  CommonIntCur& empty = *new CommonIntCur(&model);
  EXPECT_EQ(empty.approximation(), nullptr);
  EXPECT_EQ(empty.paramSpan(), 0.0);
  EXPECT_EQ(errorCodeOf([&] { empty.paramOf(QvGePoint3d()); }), kAcisInconsistent);
  CommonIntCur& unknownSurface = *new CommonIntCur(&model);
  EXPECT_EQ(roundTrip(unknownSurface, "full nullbs 0 planar", 700, back), kAcisInconsistent);
}

TEST(AcisSubtypeBasesTest, ApproximationsThroughOtherSubtypes)
{
  File model;
  CommonSplSur& source = *new CommonSplSur(&model);
  std::string back;
  ASSERT_EQ(roundTrip(source, std::string("full ") + kBilinear + " 0 0 0 0 0 0 0", 700, back), 0);

  // Through a chain to the source: the surface arrives and is kept.
  CommonSplSur& middle = *new CommonSplSur(&model);
  CommonSplSur& top = *new CommonSplSur(&model);
  middle.base = &source;
  top.base = &middle;
  ASSERT_NE(top.nurbsSurface(), nullptr);
  EXPECT_EQ(top.nurbsSurface()->evaluate(QvGePoint2d(1, 1)).y, 1.0);
  EXPECT_EQ(top.calls, 1);

  // Loops through "ref" and the depth cap are tested on the kinds read from files.
}

TEST(AcisSubtypeBasesTest, ApproximationsAreReplacedReversedAndTestedForClosure)
{
  File model;
  CommonSplSur& surface = *new CommonSplSur(&model);
  std::string back;
  ASSERT_EQ(roundTrip(surface, kNone, 700, back), 0);
  EXPECT_EQ(surface.approximation(), nullptr);
  BS3_Surface& empty = surface.newApproximation();
  EXPECT_EQ(surface.approximation(), &empty);
  EXPECT_TRUE(empty.isNull());
  EXPECT_EQ(surface.level(), kApproxFull);
  // Only kinds that sweep a section make one.
  const ABc_NURBSCurve spine;
  EXPECT_EQ(errorCodeOf([&] { surface.makeCrossSection(spine, 0.0); }), kAcisNoOperation);

  const std::string surfaces = " plane 0 0 0 0 0 1 1 0 0 forward_v I I I I null_surface nullbs nullbs";
  struct Case
  {
    const char* curve;
    bool closed;
  };
  const Case cases[] = {
      {"nubs 1 open 2 0 1 2 1 0 0 0 1 0 0", false},
      {"nubs 1 open 3 0 1 1 1 2 1 0 0 0 1 0 0 0 0 0", true},
      {"nurbs 2 open 2 0 2 1 2 1 0 0 1 1 0 1 0.707106781186548 0 1 0 1", false},
  };
  for (const Case& c : cases) {
    CommonIntCur& curve = *new CommonIntCur(&model);
    ASSERT_EQ(roundTrip(curve, std::string("full ") + c.curve + " 0.001" + surfaces + " I I 0 0 0", 700, back), 0)
        << c.curve;
    EXPECT_EQ(curve.isApproximationClosed(), c.closed) << c.curve;
    // Reversed, it runs from its old end over the same knots.
    const QvGeNurbCurve3d& approximation = curve.approximation()->curve();
    const QvGePoint3d end = approximation.evaluate(approximation.endParameter());
    curve.reverseApproximation();
    EXPECT_LT(approximation.evaluate(approximation.startParameter()).distance(end), 1e-8) << c.curve;
    EXPECT_EQ(curve.isApproximationClosed(), c.closed) << c.curve;
    // Its parameter curves and surfaces.
    const Int_cur::ParameterCurves sides = curve.parameterCurves();
    EXPECT_EQ(sides.curves[1], &curve.parameterCurve(1));
    EXPECT_EQ(sides.surfaces[0], curve.surface(0));
    EXPECT_EQ(sides.surfaces[0]->geKind(), kSurfacePlane);
    // A new approximation is empty, and closure cannot be asked of it.
    EXPECT_TRUE(curve.newApproximation().isNull());
    EXPECT_EQ(curve.approximation(), nullptr);
    EXPECT_EQ(errorCodeOf([&] { curve.isApproximationClosed(); }), kAcisInconsistent);
  }
}

TEST(AcisSubtypeBasesTest, ThirdOrderDiscontinuitiesAreSizedAndSet)
{
  Discontinuity_info info;
  info.resizeThird(3);
  info.setThird(1, 0.5);
  info.setThird(2, 0.75);
  EXPECT_EQ(errorCodeOf([&] { info.setThird(3, 1.0); }), kAcisInconsistent);
  info.resizeThird(2);
  EXPECT_EQ(info.order(2), (std::vector<double>{0.0, 0.5}));
  EXPECT_EQ(errorCodeOf([&] { info.setThird(2, 1.0); }), kAcisInconsistent);
  std::string text;
  AUXStreamOutTextOD out(text, 700, 1e-7);
  info.write(out);
  EXPECT_EQ(tokensOf(text), tokensOf("0 0 2 0 0.5"));
}

TEST(AcisSubtypeBasesTest, CountsAreCheckedBeforeSizing)
{
  const char* hostile[] = {
      "none I I I I OPEN OPEN NON_SINGULAR NON_SINGULAR 2000000000 0",
      "none I I I I OPEN OPEN NON_SINGULAR NON_SINGULAR 0 0 -1",
      "summary 1500000000 1 0.5 OPEN OPEN NON_SINGULAR NON_SINGULAR 0 0 0 0 0 0",
      "full nubs 0 1 open open none none 1 1 0 1 0 1",
      "none I I I I AJAR OPEN NON_SINGULAR NON_SINGULAR 0 0 0 0 0 0",
  };
  for (const char* text : hostile) {
    File model;
    CommonSplSur& subtype = *new CommonSplSur(&model);
    std::string back;
    EXPECT_EQ(roundTrip(subtype, text, 700, back), kAcisMalformed) << text;
  }
}
