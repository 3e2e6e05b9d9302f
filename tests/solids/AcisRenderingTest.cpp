// Refinements, vertex templates and rendering entities with their shaders: records at
// their versions, defaults, keyword spellings and hostile values.
#include "AcisSamples.h"
#include "AcisSubtypeFixtures.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisRendering.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

const std::string kAllPairs = "@5 grid  2 @3 tri 4 @4 surf 1 @3 adj 1 @4 grad 1 @9 postcheck 1 @4 stol 0.5 @4 ntol 15 "
                              "@4 dsil 0.25 @8 flatness 0.1 @7 pixarea 0.2 @4 hmax 3 @6 gridar 4 @5 mgrid 100 "
                              "@5 ugrid 5 @5 vgrid 6 @10 end_fields";
const std::string kDistant = "@7 distant @9 intensity -2 0.75 @5 color -4 1 0.5 0 @8 location -5 0 0 10 @2 to -5 0 0 "
                             "0 @7 shadows -6 1 @17 shadow resolution -1 256 @14 shadow quality -1 3 @15 shadow "
                             "softness -2 0.5";

// Reads one shader from SAT text at 700.
int shaderOf(const std::string& text, std::unique_ptr<Shader>& shader)
{
  const std::vector<std::uint8_t> bytes = bytesOf(text + " #");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, 700);
  return errorCodeOf([&] { shader = readShader(in); });
}

} // namespace

TEST(AcisRenderingTest, RecordsRoundTripAtTheirVersions)
{
  struct Case
  {
    std::int32_t version;
    std::string records;
  };
  const Case cases[] = {
      {700, "eye_refinement $-1 -1 " + kAllPairs + " #"},
      {106, "refinement $-1 7 8 0.5 0.25 0.125 3 0.01 9 1 #"},
      {700, "vertex_template $-1 -1 3 1 -2 3 #"},
      {700, "vertex_template $-1 -1 0 #"},
      {700, "rh_entity $-1 -1 7 #"},
      {700, "rh_background-rh_entity $-1 -1 7 @5 plain @5 color -4 1 0 0 #"},
      {700, "rh_light-rh_entity $-1 -1 2 " + kDistant + " #"},
      {700, "rh_material-rh_entity $-1 -1 1 @6 chrome @10 base color -4 1 1 1 @6 vector -5 0 0 1 @3 mix -2 0.5 "
            "@4 none @6 mirror @14 ambient factor -2 0.1 @14 diffuse factor -2 0.2 @15 specular factor -2 0.3 "
            "@13 mirror factor -2 0.4 @9 roughness -2 0.5 @11 simple wood @5 scale -2 2 @16 light wood color -4 1 1 0 "
            "@15 dark wood color -4 0.5 0.5 0 @13 point on axis -5 0 0 0 @14 axis direction -5 0 0 1 @5 noise -2 "
            "0.25 #"},
      {700, "rh_material-rh_entity $-1 -1 1 @9 chrome 2D @14 ambient factor -2 1 @14 diffuse factor -2 2 @15 "
            "specular factor -2 3 @13 chrome factor -2 4 @9 roughness -2 5 @5 phong @14 ambient factor -2 1 @14 "
            "diffuse factor -2 2 @15 specular factor -2 3 @8 exponent -2 4 @14 specular color -4 1 1 1 @15 wrapped "
            "checker @4 size -2 1 @9 odd color -4 0 0 0 @10 even color -4 1 1 1 @6 marble @5 scale -2 1 @6 detail "
            "-1 3 @12 ground color -4 1 1 1 @10 vein color -4 0 0 0 @13 vein contrast -2 0.5 @5 grain -2 0.1 @11 "
            "grain scale -2 2 #"},
  };
  for (const Case& c : cases)
    expectRecordsRoundTrip(c.version, c.records);
}

TEST(AcisRenderingTest, RefinementKeywordsAndDefaults)
{
  struct Case
  {
    std::string fields;
    double mgrid;
  };
  const Case cases[] = {
      {"@5 mgrid 100 @10 end_fields", 100},
      {"@5 MGRID 100 @10 END_FIELDS", 100},
      {"@6 mgrid  100 @11 end_fields ", 100},
      // An unknown keyword ends the list: what follows is not taken.
      {"@5 other 1 @5 mgrid 100 @10 end_fields", 512},
  };
  for (const Case& c : cases) {
    File model;
    ASSERT_EQ(readInto(model, satOf(700, "eye_refinement $-1 -1 " + c.fields + " #\n")), 0) << c.fields;
    const Refinement* refinement = allOf<Refinement>(model).at(0);
    EXPECT_EQ(refinement->valueOf("mgrid"), c.mgrid) << c.fields;
    EXPECT_EQ(refinement->valueOf("grid"), 1.0) << c.fields;
    EXPECT_EQ(refinement->valueOf("tri"), 3.0) << c.fields;
    EXPECT_EQ(refinement->valueOf("ntol"), 3.05551815032959) << c.fields;
    // Every pair is written back.
    const std::vector<std::string> tokens = recordsOf(written(model, 700 | kTypeText));
    EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(), [](const std::string& t) { return t[0] == '@'; }), 17)
        << c.fields;
  }
}

TEST(AcisRenderingTest, ShadersByNameAndTheirParameters)
{
  std::unique_ptr<Shader> shader;
  // Names are exact.
  EXPECT_EQ(shaderOf("@6 Marble", shader), kAcisInconsistent);
  EXPECT_EQ(shaderOf("@4 NONE", shader), kAcisInconsistent);
  ASSERT_EQ(shaderOf("@4 none", shader), 0);
  EXPECT_EQ(shader->parameterCount(), 0u);

  // Parameter names ignore case and may come in any order; a member not named keeps 0.
  ASSERT_EQ(shaderOf("@6 marble @10 VEIN COLOR -4 0.5 0.25 1 @5 scale -2 2 @6 detail -1 3 @5 grain -2 0.1 @11 grain "
                     "scale -2 2 @13 vein contrast -2 0.5 @5 other -2 9",
                     shader),
            0);
  EXPECT_EQ(shader->value("vein color")[1], 0.25);
  EXPECT_EQ(shader->value("detail")[0], 3.0);
  EXPECT_EQ(shader->value("ground color")[0], 0.0);

  // The eight values of a distant light, and a mirror's two factors apart.
  ASSERT_EQ(shaderOf(kDistant, shader), 0);
  EXPECT_EQ(shader->value("shadows")[0], 1.0);
  EXPECT_EQ(shader->value("shadow quality")[0], 3.0);
  EXPECT_EQ(shader->value("shadow resolution")[0], 256.0);
  EXPECT_EQ(shader->value("location")[2], 10.0);
  ASSERT_EQ(shaderOf("@6 mirror @15 specular factor -2 0.3 @13 mirror factor -2 0.4 @14 ambient factor -2 0.1 @14 "
                     "diffuse factor -2 0.2 @9 roughness -2 0.5",
                     shader),
            0);
  EXPECT_EQ(shader->value("specular factor")[0], 0.3);
  EXPECT_EQ(shader->value("mirror factor")[0], 0.4);

  // "chrome" takes its members by code.
  ASSERT_EQ(shaderOf("@6 chrome @1 a -2 0.5 @1 b -5 1 2 3 @1 c -4 0.1 0.2 0.3", shader), 0);
  EXPECT_EQ(shader->value("mix")[0], 0.5);
  EXPECT_EQ(shader->value("vector")[1], 2.0);
  EXPECT_EQ(shader->value("base color")[2], 0.3);
}

TEST(AcisRenderingTest, HostileValuesGiveTheirCodes)
{
  std::unique_ptr<Shader> shader;
  // An unknown parameter is skipped by its code; the next one is read in its place.
  ASSERT_EQ(shaderOf("@5 plain @5 other -2 9", shader), 0);
  EXPECT_EQ(shader->value("color")[0], 0.0);
  // An unknown code cannot be skipped; a code that is not the member's kind is refused.
  EXPECT_EQ(shaderOf("@5 plain @5 color -3 1 0 0", shader), kAcisMalformed);
  EXPECT_EQ(shaderOf("@6 marble @6 detail -2 0.5 @5 scale -2 2", shader), kAcisMalformed);

  struct Case
  {
    std::string records;
    int code;
  };
  const Case cases[] = {
      {"vertex_template $-1 -1 2000000000 1 #", kAcisMalformed},
      {"vertex_template $-1 -1 -1 #", kAcisMalformed},
      {"rh_background-rh_entity $-1 -1 7 @6 Marble #", kAcisInconsistent},
      {"rh_material-rh_entity $-1 -1 7 @4 none @4 none @4 none #", kAcisMalformed},
  };
  for (const Case& c : cases) {
    File model;
    EXPECT_EQ(readInto(model, satOf(700, c.records + "\n")), c.code) << c.records;
  }
}
