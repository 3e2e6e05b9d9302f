// Parameter curves and the pcurve entity, the tolerant coedge, edge and vertex: their
// records at the version boundaries, the 2D curves they give and the renumbering of
// their references.
#include "AcisSamples.h"
#include "AcisSubtypeFixtures.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisParamCurves.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

// The line u = 1 from v = 0 to v = 2, and one from (0, 0) to (3, 1).
const std::string kIsoLine = "nubs 1 open 2 0 1 2 1 1 0 1 2";
const std::string kSlant = "nubs 1 open 2 0 1 1 1 0 0 3 1";
const std::string kExp = "exppc " + kSlant + " 0.25 " + kPlane;
// An intersection curve between two planes whose parameter curves are kIsoLine and
// kSlant, at 700 and at 104.
const std::string kIntcurve700 = "intcurve-curve $-1 -1 $-1 forward { surfintcur full nullbs 0 " + kPlane + " " +
                                 kPlane + " " + kIsoLine + " " + kSlant + " I I 0 0 0 } I I #";
const std::string kIntcurve104 = "intcurve-curve $-1 0 { surfintcur nullbs 0 plane 0 0 0 0 0 1 1 0 0 0 plane 0 0 0 0 "
                                 "0 1 1 0 0 0 " +
                                 kIsoLine + " " + kSlant + " } #";

} // namespace

TEST(AcisParamCurveTest, RecordsRoundTripAtTheirVersions)
{
  struct Case
  {
    std::int32_t version;
    std::string records;
  };
  const std::string asm20800 = "asmheader $-1 -1 @5 223.0 #\n";
  const std::string coedge = "$-1 -1 $-1 $-1 $-1 $-1 $-1 forward $-1 $-1";
  const Case cases[] = {
      {600, "pcurve $-1 0 forward { " + kExp + " } 0.5 0 #"},
      {700, "pcurve $-1 -1 $-1 0 reversed { " + kExp + " } 0 -1 #"},
      {21200, asm20800 + "pcurve $-1 -1 $-1 0 forward { exp_par_cur " + kSlant + " 0.25 " + kPlane + " } 0 0 #"},
      {700, "pcurve $-1 -1 $-1 0 forward { lawpc " + kSlant + " 0 " + kPlane + " @1 X 0 -1 2 } 0 0 #"},
      {700, "pcurve $-1 -1 $-1 0 forward { imppc forward { surfintcur full nullbs 0 " + kPlane + " " + kPlane + " " +
                kIsoLine + " nullbs I I 0 0 0 } I I surf2 } 0 0 #"},
      {700, "pcurve $-1 -1 $-1 1 $1 0.5 0.25 #\n" + kIntcurve700},
      {105, "pcurve $-1 -2 $1 0 0 #\n" + kIntcurve104},
      {20800, asm20800 + "tcoedge-coedge " + coedge + " 0.1 0.2 #"},
      {21200, asm20800 + "tcoedge-coedge " + coedge + " 0.1 0.2 $0 #"},
      {700, "tedge-edge $-1 -1 $-1 $-1 0 $-1 1 $-1 $-1 forward @7 unknown 1e-05 #"},
      {700, "tvertex-vertex $-1 -1 $-1 $-1 $-1 0.001 #"},
  };
  for (const Case& c : cases)
    expectRecordsRoundTrip(c.version, c.records);
}

TEST(AcisParamCurveTest, CurvesFromTheSubtypeOrTheIntersectionCurve)
{
  // Kind 0 with offsets: the subtype's curve moved, made once.
  File model;
  ASSERT_EQ(readInto(model, satOf(700, "pcurve $-1 -1 $-1 0 forward { " + kExp + " } 0.5 0 #\n")), 0);
  const PCurve* moved = allOf<PCurve>(model).at(0);
  const QvGeNurbCurve2d* curve = moved->parameterCurve();
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(moved->parameterCurve(), curve);
  EXPECT_NEAR(curve->evaluate(curve->startParameter()).x, 0.5, 1e-6);
  EXPECT_NEAR(curve->evaluate(curve->endParameter()).x, 3.5, 1e-6);
  EXPECT_NEAR(curve->evaluate(curve->endParameter()).y, 1.0, 1e-6);

  // Kinds 1 and -2: the intersection curve's first and second parameter curves,
  // unreversed; at 104 there are no offsets.
  struct Case
  {
    std::int32_t version;
    std::string records;
    double endX;
  };
  const Case cases[] = {
      {700, "pcurve $-1 -1 $-1 1 $1 0.5 0.25 #\n" + kIntcurve700, 1.0},
      {700, "pcurve $-1 -1 $-1 2 $1 0 0 #\n" + kIntcurve700, 3.0},
  };
  for (const Case& c : cases) {
    File caseModel;
    ASSERT_EQ(readInto(caseModel, satOf(c.version, c.records + "\n")), 0) << c.records;
    const QvGeNurbCurve2d* found = allOf<PCurve>(caseModel).at(0)->parameterCurve();
    ASSERT_NE(found, nullptr) << c.records;
    EXPECT_NEAR(found->evaluate(found->endParameter()).x, c.endX, 1e-6) << c.records;
  }
  // Below 105 the record has no offsets: read at 104 record by record.
  File oldModel;
  const std::vector<std::uint8_t> bytes = bytesOf("pcurve $-1 -2 $1 #\n" + kIntcurve104 + "\n");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, 104);
  PCurve* old = nullptr;
  ASSERT_EQ(errorCodeOf([&] {
              old = dynamic_cast<PCurve*>(readEntityRecord(oldModel, in));
              readEntityRecord(oldModel, in);
              for (int i = 0; i < oldModel.entityCount(); ++i)
                oldModel.entityAt(i)->resolveRefs();
            }),
            0);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->kind(), -2);
  EXPECT_EQ(old->definition().offset(0), 0.0);
  const QvGeNurbCurve2d* second = old->parameterCurve();
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(second->evaluate(second->endParameter()).x, 3.0, 1e-6);
  // A kind whose reference is no intersection curve gives none; so does kind 3.
  for (const std::string records :
       {std::string("pcurve $-1 -1 $-1 1 $1 0 0 #\nstraight-curve $-1 -1 $-1 0 0 0 1 0 0 I I #"),
        "pcurve $-1 -1 $-1 3 $1 0 0 #\n" + kIntcurve700}) {
    File caseModel;
    ASSERT_EQ(readInto(caseModel, satOf(700, records + "\n")), 0) << records;
    EXPECT_EQ(allOf<PCurve>(caseModel).at(0)->parameterCurve(), nullptr) << records;
  }
  // "surf1" of an embedded intersection curve picks its first curve, "surf2" its second.
  for (const char* side : {"surf1", "surf2"}) {
    File caseModel;
    const std::string record = "pcurve $-1 -1 $-1 0 forward { imppc forward { surfintcur full nullbs 0 " + kPlane +
                               " " + kPlane + " " + kIsoLine + " " + kSlant + " I I 0 0 0 } I I " + side + " } 0 0 #";
    ASSERT_EQ(readInto(caseModel, satOf(700, record + "\n")), 0) << side;
    const QvGeNurbCurve2d* found = allOf<PCurve>(caseModel).at(0)->parameterCurve();
    ASSERT_NE(found, nullptr) << side;
    EXPECT_NEAR(found->evaluate(found->endParameter()).x, std::string(side) == "surf1" ? 1.0 : 3.0, 1e-6) << side;
  }
}

TEST(AcisParamCurveTest, DefinitionsByNameAndOldVersions)
{
  struct Case
  {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"null_pcurve", 0},
      {"NULL_PCurve", 0},
      {"pcurve forward { " + kExp + " } 0 0", 0},
      {"pcurve forward { ref 7 } 0 0", kAcisMalformed},
      {"pcurves forward", kAcisInconsistent},
      {"pcurve forward { " + kExp.substr(0, 5) + " 1 open } 0 0", kAcisMalformed},
  };
  for (const Case& c : cases) {
    File model;
    const std::vector<std::uint8_t> bytes = bytesOf(c.text + " #");
    ByteSource source(bytes);
    AUXStreamInTextOD in(source, 700);
    std::unique_ptr<PCurveDef> definition;
    EXPECT_EQ(errorCodeOf([&] { definition = readPCurveDef(model, in); }), c.code) << c.text;
    if (c.code != 0)
      continue;
    const bool null = !equalsNoCase(c.text.substr(0, 6), "pcurve");
    std::string text;
    AUXStreamOutTextOD out(text, 700, 1e-7);
    model.resetSubtypeNumbers();
    writePCurveDef(*definition, out);
    std::string difference;
    EXPECT_TRUE(sameTokens(tokensOf(text), tokensOf(null ? "null_pcurve" : c.text), &difference))
        << c.text << " " << difference;
    EXPECT_EQ(definition->parCur() != nullptr, !null) << c.text;
    // Below 105 a definition cannot be written.
    std::string old;
    AUXStreamOutTextOD oldOut(old, 104, 1e-7);
    model.resetSubtypeNumbers();
    EXPECT_EQ(errorCodeOf([&] { writePCurveDef(*definition, oldOut); }), null ? 0 : kAcisInconsistent) << c.text;
  }
}

TEST(AcisParamCurveTest, TolerantCoedgeReferenceIsRenumberedWithTheTable)
{
  const std::string asm20800 = "asmheader $-1 -1 @5 223.0 #\n";
  File model;
  ASSERT_EQ(readInto(model, satOf(21200, asm20800 + "tvertex-vertex $-1 -1 $-1 $-1 0 $-1 0.001 #\n" +
                                             "tcoedge-coedge $-1 -1 $-1 $-1 $-1 $-1 $-1 forward $-1 $-1 0.1 "
                                             "0.2 $3 #\n" +
                                             "tedge-edge $-1 -1 $-1 $-1 0 $-1 1 $-1 $-1 forward @7 unknown 1e-05 #\n")),
            0);
  Tcoedge* coedge = allOf<Tcoedge>(model).at(0);
  Tedge* edge = allOf<Tedge>(model).at(0);
  ASSERT_EQ(coedge->reference(), edge);
  EXPECT_EQ(coedge->parameter(1), 0.2);
  EXPECT_EQ(edge->tolerance(), 1e-05);
  EXPECT_EQ(allOf<Tvertex>(model).at(0)->tolerance(), 0.001);
  // The vertex goes: the edge moves up to 2, and the reference with it.
  model.releaseEntity(allOf<Tvertex>(model).at(0));
  model.compact();
  const std::vector<std::string> tokens = recordsOf(written(model, 21200 | kTypeText));
  const auto coedgeAt = std::find(tokens.begin(), tokens.end(), "tcoedge-coedge");
  ASSERT_NE(coedgeAt, tokens.end());
  EXPECT_EQ(*(coedgeAt + 13), "$2");
}
