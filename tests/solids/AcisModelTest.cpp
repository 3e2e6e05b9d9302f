// The model container, its records, references, attributes and subtypes.
#include "AcisSamples.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisTopology.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

// The records of a written SAT, one per line, without their line ends.
std::vector<std::string> recordLines(const std::string& sat)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = sat.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(sat.substr(start, end - start));
  return lines;
}

bool hasLine(const std::string& sat, const std::string& line)
{
  const std::vector<std::string> lines = recordLines(sat);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(AcisModelTest, ShortStreamsAndEndMarkers)
{
  File model;
  std::uint32_t typeVersion = 12345;
  EXPECT_EQ(readInto(model, "106 1 1 0 body", &typeVersion), 0);
  EXPECT_EQ(typeVersion, 12345u);
  EXPECT_EQ(model.entityCount(), 0);
  // Fifteen bytes that are not the signature are text.
  EXPECT_EQ(readInto(model, "106 0 1 0\nbody ", &typeVersion), 0);
  EXPECT_EQ(typeVersion, 106u | kTypeText);
  for (const char* marker : {"end-of-acis-data", "END-OF-ACIS-DATA"}) {
    const std::string sat = std::string("106 0 1 0\nbody $-1 $-1 $-1 $-1 #\n") + marker + "\nlump $-1 #\n";
    EXPECT_EQ(readInto(model, sat), 0) << marker;
    EXPECT_EQ(countOf<Body>(model), 1) << marker;
    EXPECT_EQ(countOf<Lump>(model), 0) << marker;
  }
  // A header count smaller than the records stops the read there; one larger than
  // the bytes left is malformed.
  EXPECT_EQ(readInto(model, "106 1 1 0\nbody $-1 $-1 $-1 $-1 #\nbody $-1 $-1 $-1 $-1 #\n"), 0);
  EXPECT_EQ(countOf<Body>(model), 1);
  EXPECT_EQ(readInto(model, "106 2000000000 1 0\nbody $-1 $-1 $-1 $-1 #\n"), kAcisMalformed);
  // Data ending in its header.
  EXPECT_EQ(readInto(model, "700 0 1 0\n@5 abcde "), kAcisMalformed);
}

TEST(AcisModelTest, RecordNumbersPlaceRecords)
{
  File model;
  const std::string sat = "106 0 1 0\n"
                          "-0 body $-1 $2 $-1 $-1 #\n"
                          "-2 lump $-1 $-1 $5 $0 #\n"
                          "-5 shell $-1 $-1 $-1 $-1 $2 #\n"
                          "End-of-ACIS-data\n";
  ASSERT_EQ(readInto(model, sat), 0);
  ASSERT_EQ(model.entityCount(), 4);
  const Body* body = model.firstBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->firstLump(), model.entityAt(2));
  EXPECT_EQ(body->firstLump()->firstShell(), model.entityAt(3));
  EXPECT_EQ(body->firstLump()->firstShell()->lump(), body->firstLump());
  for (int i = 0; i < model.entityCount(); ++i)
    EXPECT_EQ(model.entityAt(i)->index(), i);
  // Numbers written on request, from "-0" on, and none in SAB.
  const std::string numbered = written(model, kTypeRecordNumbers | 700);
  EXPECT_NE(numbered.find("\r\n-0 body "), std::string::npos);
  EXPECT_NE(numbered.find("\r\n-2 shell "), std::string::npos);
  const std::string binary = written(model, kTypeBinary | 700);
  EXPECT_EQ(binary.substr(15, 8), std::string("\xbc\x02\0\0\0\0\0\0", 8));

  // Numbers that are negative, or beyond what the bytes left can hold, are malformed
  // and insert nothing.
  for (const char* number : {"-2000000000", "2000000000", "5", "-2147483648"}) {
    const std::string bad = std::string("106 0 1 0\n") + number + " body $-1 $-1 $-1 $-1 #\n";
    EXPECT_EQ(readInto(model, bad), kAcisMalformed) << number;
  }
}

TEST(AcisModelTest, AsmHeaderAndBodies)
{
  File model;
  const std::string sat = "400 0 1 0\n@4 test @3 4.0 @4 date\n-1 1e-07 1e-10\n"
                          "body $-1 $-1 $-1 $-1 #\nEnd-of-ACIS-data\n";
  ASSERT_EQ(readInto(model, sat), 0);
  ASSERT_EQ(model.entityCount(), 2);
  EXPECT_NE(dynamic_cast<Attrib_Unknown_AsmHeader*>(model.entityAt(0)), nullptr);
  EXPECT_EQ(static_cast<Attrib_Unknown_AsmHeader*>(model.entityAt(0))->versionText(), "208.0.4.7009");
  const std::string at700 = written(model, 700);
  EXPECT_EQ(headerNumbers(at700), (std::vector<std::string>{"700", "1", "1", "0"}));
  EXPECT_EQ(at700.find("asmheader"), std::string::npos);
  EXPECT_NE(at700.find("@33 Zarvenholtquimbrelax ACIS Builder @12 ACIS 7.00 NT @"), std::string::npos);
  const std::string at20800 = written(model, 20800);
  EXPECT_EQ(headerNumbers(at20800), (std::vector<std::string>{"20800", "2", "2", "0"}));
  EXPECT_NE(at20800.find("\nasmheader $-1 -1 @12 208.0.4.7009 #"), std::string::npos);

  // Two bodies: refused under the single-body flag, which leaves the model empty.
  const std::string two = "106 0 2 0\nbody $-1 $-1 $-1 $-1 #\nbody $-1 $-1 $-1 $-1 #\n";
  EXPECT_EQ(readInto(model, two, nullptr, true), kAcisMalformed);
  EXPECT_EQ(model.entityCount(), 0);
  ASSERT_EQ(readInto(model, two), 0);
  EXPECT_TRUE(model.hasSeveralBodies());
  EXPECT_EQ(model.bodyKind(), 2);
  // Bodies come first after the header record.
  ASSERT_EQ(readInto(model, "106 0 1 0\nlump $-1 $-1 $-1 $1 #\nbody $-1 $0 $-1 $-1 #\n"), 0);
  EXPECT_NE(dynamic_cast<Body*>(model.entityAt(1)), nullptr);
  EXPECT_EQ(model.firstBody()->firstLump(), model.entityAt(2));
}

TEST(AcisModelTest, UnknownRecordsKeepTheirNamesAndTokens)
{
  const std::string records[] = {
      "one-two-attrib $-1 $-1 $-1 $2 7 word 3 a b $3 #",
      "foo $-1 1 2.5 $0 #",
      "foo-bar $-1 $1 #",
      "kept-coedge $-1 $-1 $-1 $-1 $-1 forward $-1 $-1 F 0 F 1 #",
  };
  std::string sat = "400 0 1 0\n@1 a @1 b @1 c\n-1 1e-07 1e-10\n";
  for (const std::string& record : records)
    sat += record + "\n";
  File model;
  ASSERT_EQ(readInto(model, sat), 0);
  const auto* attribute = dynamic_cast<Attrib*>(model.entityAt(1));
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->unknownPart()->name(), "one-two");
  EXPECT_NE(dynamic_cast<UnknownEntity*>(model.entityAt(2)), nullptr);
  EXPECT_NE(dynamic_cast<UnknownEntity*>(model.entityAt(3)), nullptr);
  EXPECT_NE(dynamic_cast<Coedge*>(model.entityAt(4)), nullptr);
  // Written back under the names read, every token in order; at 20800 the header
  // record the read added is written first and the references follow it.
  const std::string text = written(model);
  for (const std::string& record : records)
    EXPECT_TRUE(hasLine(text, record)) << record;
  const std::string at20800 = written(model, 20800);
  EXPECT_TRUE(hasLine(at20800, "one-two-attrib $-1 -1 $-1 $-1 $3 7 word 3 a b $4 #")) << at20800;
  EXPECT_TRUE(hasLine(at20800, "foo $-1 -1 1 2.5 $1 #"));
  EXPECT_TRUE(hasLine(at20800, "foo-bar $-1 -1 $2 #"));
}

TEST(AcisModelTest, ReferencesResolveOrFailBeforeTheirPass)
{
  File model;
  ASSERT_EQ(readInto(model, "106 0 1 0\nbody $-1 $5 $-1 $-1 #\nlump $-1 $-1 $-1 $0 #\nlump $-1 $-1 $-1 $-1 #\n"), 0);
  ASSERT_EQ(model.entityCount(), 4);
  EXPECT_EQ(model.firstBody()->firstLump(), nullptr);
  EXPECT_EQ(model.firstBody()->firstWire(), nullptr);

  // A link getter before the model resolves its references.
  const std::vector<std::uint8_t> bytes = bytesOf("loop $-1 $1 $-1 $-1 #");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, 106);
  File empty;
  ENTITY* loop = readEntityRecord(empty, in);
  ASSERT_NE(dynamic_cast<Loop*>(loop), nullptr);
  EXPECT_EQ(errorCodeOf([&] { static_cast<Loop*>(loop)->next(); }), kAcisInconsistent);
}

TEST(AcisModelTest, HistoryFromSeven)
{
  File model;
  ASSERT_EQ(readInto(model, "600 0 1 0\n@1 a @1 b @1 c\n-1 1e-07 1e-10\nbody $-1 $-1 $-1 $-1 #\n"), 0);
  EXPECT_EQ(model.firstBody()->history(), -1);
  EXPECT_TRUE(hasLine(written(model), "body $-1 $-1 $-1 $-1 #"));
  ASSERT_EQ(readInto(model, "700 0 1 0\n@1 a @1 b @1 c\n-1 1e-07 1e-10\nbody $-1 7 $-1 $-1 $-1 $-1 #\n"), 0);
  EXPECT_EQ(model.firstBody()->history(), 7);
  EXPECT_TRUE(hasLine(written(model), "body $-1 7 $-1 $-1 $-1 $-1 #"));
}

TEST(AcisModelTest, AttributeChains)
{
  File model;
  Body* body = new Body(model);
  auto* first = new Adesk_attached_color(model, 3);
  auto* second = new Attrib_Unknown_AsmHeader(model);
  (void)second;
  auto* third = new Adesk_attached_truecolor(model);
  body->attachAttribute(first);
  EXPECT_EQ(errorCodeOf([&] { body->attachAttribute(first); }), kAcisInvalidArgument);
  EXPECT_EQ(errorCodeOf([&] { body->attachAttribute(nullptr); }), kAcisInvalidArgument);
  body->attachAttribute(third);
  EXPECT_EQ(body->firstAttribute(), first);
  EXPECT_EQ(first->next(), third);
  EXPECT_EQ(third->previous(), first);
  EXPECT_EQ(third->owner(), body);
  body->detachAttribute(first);
  EXPECT_EQ(body->firstAttribute(), third);
  EXPECT_EQ(third->previous(), nullptr);
  EXPECT_TRUE(first->isFree());
  EXPECT_EQ(errorCodeOf([&] { body->detachAttribute(first); }), kAcisInvalidArgument);
}

TEST(AcisModelTest, AttributeRecordsReadAndWriteBack)
{
  const struct
  {
    std::int32_t version;
    const char* record;
    const char* writtenBack; // null: the same
  } cases[] = {
      {700, "color-adesk-attrib $-1 -1 $-1 $-1 $1 70000 #", "color-adesk-attrib $-1 -1 $-1 $-1 $1 4464 #"},
      {700, "color-adesk-attrib $-1 -1 $-1 $-1 $1 65535 #", nullptr},
      {700, "id_attribute-st-attrib-attrib $-1 -1 $-1 $-1 $1 12 #", "id_attribute-st-attrib $-1 -1 $-1 $-1 $1 12 #"},
      {700, "rgb_color-st-attrib $-1 -1 $-1 $-1 $1 1 0.50196078431372548 0 #", nullptr},
      {700, "integer_attrib-name_attrib-gen-attrib $-1 -1 $-1 $-1 $1 keep keep_all apply copy @4 size 42 #", nullptr},
      {500, "string_attrib-name_attrib-gen-attrib $-1 $-1 $-1 $1 lose lose lose 1 n 5 value #", nullptr},
      {600, "string_attrib-name_attrib-gen-attrib $-1 $-1 $-1 $1 lose lose lose lose 1 n 5 value #", nullptr},
      {700, "entity_attrib-name_attrib-gen-attrib $-1 -1 $-1 $-1 $1 lose lose lose lose @1 n $1 #", nullptr},
      {700, "tag-sys-attrib $-1 -1 $-1 $-1 $1 origin_live $1 #", nullptr},
      {700, "tag-sys-attrib $-1 -1 $-1 $-1 $1 origin_lost 77 #", nullptr},
      {21200, "vertedge-sys-attrib $-1 -1 $-1 $-1 $1 2 $1 5 $1 6 #", nullptr},
      {700, "vertedge-sys-attrib $-1 -1 $-1 $-1 $1 0 #", nullptr},
      {300, "vblend-blend-sys-attrib $-1 $-1 $-1 $1 0.5 Slope_Continuous #",
       "vblend-blend-sys-attrib $-1 $-1 $-1 $1 0.5 slope_continuous #"},
      {400, "vblend-blend-sys-attrib $-1 $-1 $-1 $1 0.5 unset_continuity bl_v_auto_linear #", nullptr},
      {700, "render-rbase-attrib $-1 -1 $-1 $-1 $1 $-1 $-1 3 0 #", nullptr},
      {106, "ptlist-lwd-attrib $-1 $-1 $-1 $1 3 1 2 3 #", nullptr},
      {107, "ptlist-lwd-attrib $-1 $-1 $-1 $1 3 1 2 3 #", "ptlist-eye-attrib $-1 $-1 $-1 $1 3 1 2 3 #"},
      {107, "ref_vt-eye-attrib $-1 $-1 $-1 $1 $1 $-1 #", nullptr},
      {700,
       "const_round-ffblend-blend-sys-attrib $-1 -1 $-1 $-1 $1 convex $1 $-1 1 2 3 4 set free 5 6 cap "
       "null_surface 0 0 2.5 #",
       nullptr},
  };
  for (const auto& c : cases) {
    const std::string header = c.version >= 200 ? "@1 a @1 b @1 c\n-1 1e-07 1e-10\n" : "";
    // From 20800 the header record comes first and the body is record 1.
    std::string body = c.version >= 700 ? "body $-1 -1 $-1 $-1 $-1 $-1 #\n" : "body $-1 $-1 $-1 $-1 #\n";
    if (c.version >= kVersionAsmHeader)
      body = "asmheader $-1 -1 @12 208.0.4.7009 #\n" + body;
    const std::string sat = std::to_string(c.version) + " 0 1 0\n" + header + body + c.record + "\n";
    File model;
    ASSERT_EQ(readInto(model, sat), 0) << c.record;
    const std::string text = written(model);
    EXPECT_TRUE(hasLine(text, c.writtenBack ? c.writtenBack : c.record)) << c.record << "\n" << text;
  }
  // Words that are no row of their table.
  for (const char* word : {"02", "4", "smooth"}) {
    File model;
    const std::string sat = std::string("400 0 1 0\n@1 a @1 b @1 c\n-1 1e-07 1e-10\n") +
                            "vblend-blend-sys-attrib $-1 $-1 $-1 $-1 0.5 " + word + " bl_v_auto_unset #\n";
    EXPECT_EQ(readInto(model, sat), kAcisMalformed) << word;
  }
}

// A blend's fields come and go with the version it is written at: a model read at 700
// and saved older drops the fields the older record has not.
TEST(AcisModelTest, BlendRecordsFollowTheVersionWrittenTo)
{
  const struct
  {
    const char* record; // as read at 700, after the attribute part
    std::int32_t version;
    const char* written; // after the attribute part
  } cases[] = {
      {"const_round convex $1 $-1 1 2 3 4 set free 5 6 cap null_surface 7 8 2.5", 700,
       "const_round convex $1 $-1 1 2 3 4 set free 5 6 cap null_surface 7 8 2.5"},
      {"const_round convex $1 $-1 1 2 3 4 set free 5 6 cap null_surface 7 8 2.5", 400,
       "const_round convex $1 $-1 1 2 3 4 set free cap null_surface 2.5"},
      {"const_round convex $1 $-1 1 2 3 4 set free 5 6 cap null_surface 7 8 2.5", 107,
       "const_round convex $1 $-1 1 2 3 4 1 0 null_surface 2.5"},
      {"const_round convex $1 $-1 1 2 3 4 set free 5 6 cap null_surface 7 8 2.5", 106,
       "const_round convex $1 $-1 1 2 null_surface 2.5"},
      {"const_chamfer concave $1 $1 1 2 3 4 free set 5 6 roll_on null_surface 0 0 1.5 0.5", 400,
       "const_chamfer concave $1 $1 1 2 3 4 free set roll_on null_surface 1.5 0.5"},
      {"const_blend cusp $-1 $-1 1 2 3 4 set set 5 6 default null_surface 0 0", 400,
       "const_blend cusp $-1 $-1 1 2 3 4 set set default null_surface"},
  };
  for (const auto& c : cases) {
    const std::string record = c.record;
    const std::size_t word = record.find(' ');
    const std::string read = "700 0 1 0\n@1 a @1 b @1 c\n-1 1e-07 1e-10\nbody $-1 -1 $-1 $-1 $-1 $-1 #\n" +
                             record.substr(0, word) + "-ffblend-blend-sys-attrib $-1 -1 $-1 $-1 $0" +
                             record.substr(word) + " #\n";
    File model;
    ASSERT_EQ(readInto(model, read), 0) << c.record;
    const std::string expected = std::string(c.written);
    const std::size_t space = expected.find(' ');
    const std::string attributePart = c.version >= 700 ? " $-1 -1 $-1 $-1 $0" : " $-1 $-1 $-1 $0";
    const std::string line =
        expected.substr(0, space) + "-ffblend-blend-sys-attrib" + attributePart + expected.substr(space) + " #";
    const std::string text = written(model, std::uint32_t(c.version));
    EXPECT_TRUE(hasLine(text, line)) << c.record << " at " << c.version << "\n" << text;
  }
}

TEST(AcisModelTest, BlendReferencesFollowTheCompaction)
{
  // Record numbers with gaps: the face is written as record 1 and the blend as 2.
  const std::string sat = "700 0 1 0\n@1 a @1 b @1 c\n-1 1e-07 1e-10\n"
                          "-0 body $-1 -1 $-1 $-1 $-1 $-1 #\n"
                          "-4 face $5 -1 $-1 $-1 $-1 $-1 $-1 $-1 forward single #\n"
                          "-5 const_round-ffblend-blend-sys-attrib $-1 -1 $-1 $-1 $4 convex $4 $4 1 2 3 4 set set 5 6 "
                          "default null_surface 0 0 2.5 #\n";
  File model;
  ASSERT_EQ(readInto(model, sat), 0);
  const auto* blend = dynamic_cast<Attrib_FFblend_ConstRound*>(model.entityAt(3));
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->firstEntity(), model.entityAt(2));
  EXPECT_TRUE(hasLine(written(model), "const_round-ffblend-blend-sys-attrib $-1 -1 $-1 $-1 $1 convex $1 $1 1 2 3 4 "
                                      "set set 5 6 default null_surface 0 0 2.5 #"));
}

// Each kind answers to its long and its short name, in any case; a name of no kind makes
// nothing here (the reader keeps it as an unknown subtype).
TEST(AcisModelTest, SubtypeNamesMakeTheirKinds)
{
  const struct
  {
    const char* name;
    const char* kind;
  } cases[] = {
      {"EXACTSUR", "exact_spl_sur"},        {"exact_spl_sur", "exact_spl_sur"}, {"orthosur", "ortho_spl_sur"},
      {"ortho_spl_sur", "ortho_spl_sur"},   {"tubesur", "tubesur"},             {"tube_spl_sur", "tubesur"},
      {"varblendsplsur", "varblendsplsur"}, {"var_blend_spl_sur", "varblendsplsur"},
      {"lawsur", "lawsur"},                 {"law_spl_sur", "lawsur"},          {"Helix_int_cur", "helix_int_cur"},
      {"helixintcur", "helix_int_cur"},
  };
  for (const auto& c : cases) {
    File model;
    const SUBTYPE_OBJECT* subtype = makeSubtype(model, c.name);
    ASSERT_NE(subtype, nullptr) << c.name;
    EXPECT_EQ(subtype->typeName(21200), c.kind) << c.name;
  }
  File model;
  EXPECT_EQ(makeSubtype(model, "KEPT_SUR"), nullptr);
}

TEST(AcisModelTest, SubtypesAreSharedAndWrittenOnceInFull)
{
  const std::string sat = "{ KEPT_SUR 1 { nested 2 } 3 } { ref 0 } { REF 0 } { ref 9 } tail";
  const std::vector<std::uint8_t> bytes = bytesOf(sat);
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, 700);
  File model;
  SUBTYPE_OBJECT* first = readSubtype(model, in);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->typeName(700), "KEPT_SUR");
  EXPECT_EQ(readSubtype(model, in), first);
  EXPECT_EQ(readSubtype(model, in), first);
  EXPECT_EQ(readSubtype(model, in), nullptr);
  EXPECT_EQ(in.readTypeName(), "tail");
  EXPECT_EQ(model.subtypeCount(), 1);
  model.resetSubtypeNumbers();
  for (int round = 0; round < 2; ++round) {
    std::string text;
    AUXStreamOutTextOD out(text, 700, 1e-7);
    writeSubtype(*first, out);
    writeSubtype(*first, out);
    EXPECT_EQ(text, "{ KEPT_SUR 1 { nested 2 } 3 } { ref 0 } ");
    model.resetSubtypeNumbers();
  }
  // In SAB alike.
  std::string binary;
  AUXStreamOutBinaryOD out(binary, 700, 1e-7);
  writeSubtype(*first, out);
  writeSubtype(*first, out);
  out.writeRecordEnd();
  const std::vector<std::uint8_t> binaryBytes = bytesOf(binary);
  ByteSource binarySource(binaryBytes);
  AUXStreamInBinaryOD binaryIn(binarySource, 700);
  File again;
  SUBTYPE_OBJECT* read = readSubtype(again, binaryIn);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(readSubtype(again, binaryIn), read);
  EXPECT_EQ(static_cast<SubUnknown*>(read)->tokens(), static_cast<SubUnknown*>(first)->tokens());
}
