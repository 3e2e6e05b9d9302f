// The ACIS data of the sample drawings' solids and regions, read, resolved and written
// back.
#include "AcisSamples.h"

#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisTopology.h"
#include "runtime/QvMemoryStream.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

std::int32_t versionOf(const AcisSample& sample)
{
  return std::atoi(sample.sat.c_str());
}

// The text after the header lines, which carry the writer's product and date.
std::string recordsText(const std::string& sat)
{
  std::size_t at = sat.find('\n');
  if (std::atoi(sat.c_str()) >= 200)
    at = sat.find('\n', sat.find('\n', at + 1) + 1);
  return sat.substr(at + 1);
}

std::vector<QvGePoint3d> vertexPositions(const File& model)
{
  std::vector<QvGePoint3d> positions;
  for (int i = 0; i < model.entityCount(); ++i)
    if (const auto* vertex = dynamic_cast<const Vertex*>(model.entityAt(i)))
      positions.push_back(vertex->position());
  return positions;
}

// Each attribute's kept name and tokens, in table order.
std::vector<std::string> keptAttributes(const File& model)
{
  std::vector<std::string> kept;
  for (int i = 0; i < model.entityCount(); ++i)
    if (const auto* attribute = dynamic_cast<const Attrib*>(model.entityAt(i))) {
      std::string text = attribute->unknownPart() ? attribute->unknownPart()->name() : "";
      text += " owner " + std::to_string(ENTITY::indexOf(attribute->owner()));
      if (attribute->unknownPart())
        for (const Token& token : attribute->unknownPart()->tokens())
          text += " " + token.text;
      kept.push_back(text);
    }
  return kept;
}

void expectSameModel(const File& expected, const File& actual, const std::string& what)
{
  EXPECT_EQ(actual.entityCount(), expected.entityCount()) << what;
  EXPECT_EQ(countOf<Face>(actual), countOf<Face>(expected)) << what;
  EXPECT_EQ(countOf<Coedge>(actual), countOf<Coedge>(expected)) << what;
  EXPECT_EQ(countOf<Edge>(actual), countOf<Edge>(expected)) << what;
  const std::vector<QvGePoint3d> positions = vertexPositions(expected);
  const std::vector<QvGePoint3d> actualPositions = vertexPositions(actual);
  ASSERT_EQ(actualPositions.size(), positions.size()) << what;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    EXPECT_EQ(actualPositions[i].x, positions[i].x) << what;
    EXPECT_EQ(actualPositions[i].y, positions[i].y) << what;
    EXPECT_EQ(actualPositions[i].z, positions[i].z) << what;
  }
  EXPECT_EQ(keptAttributes(actual), keptAttributes(expected)) << what;
}

} // namespace

TEST(AcisFileTest, SamplesReadAndWriteBackAtTheirVersionTokenForToken)
{
  const std::vector<AcisSample> samples = readableAcisSamples();
  ASSERT_EQ(samples.size(), 15u);
  const std::int32_t versions[] = {106, 106, 400, 20800, 21200};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const AcisSample& sample = samples[i];
    ASSERT_EQ(versionOf(sample), versions[i / 3]) << sample.name;
    File model;
    std::uint32_t typeVersion = 0;
    ASSERT_EQ(readInto(model, sample.sat, &typeVersion), 0) << sample.name;
    EXPECT_EQ(typeVersion, std::uint32_t(versions[i / 3]) | kTypeText) << sample.name;
    const std::string text = written(model);
    std::string difference;
    EXPECT_EQ(headerNumbers(text), headerNumbers(sample.sat)) << sample.name;
    // The drawings of 2000 and later keep their data without the end marker, which the
    // header's record count makes optional; the model always writes it.
    std::vector<std::string> tokens = recordTokens(text);
    ASSERT_EQ(tokens.back(), "End-of-ACIS-data");
    if (recordTokens(sample.sat).back() != "End-of-ACIS-data")
      tokens.pop_back();
    EXPECT_TRUE(sameTokens(tokens, recordTokens(sample.sat), &difference)) << sample.name << " " << difference;
  }
}

TEST(AcisFileTest, SolidAndRegionsHaveTheirTopology)
{
  for (const AcisSample& sample : readableAcisSamples()) {
    File model;
    ASSERT_EQ(readInto(model, sample.sat), 0) << sample.name;
    EXPECT_EQ(countOf<Attrib_Unknown_AsmHeader>(model), 1) << sample.name;
    EXPECT_NE(dynamic_cast<Attrib_Unknown_AsmHeader*>(model.entityAt(0)), nullptr) << sample.name;
    EXPECT_EQ(countOf<Body>(model), 1) << sample.name;
    EXPECT_EQ(countOf<Lump>(model), 1) << sample.name;
    EXPECT_EQ(countOf<Shell>(model), 1) << sample.name;
    if (sample.name.find("3DSOLID") == std::string::npos) {
      EXPECT_EQ(countOf<Face>(model), 1) << sample.name;
      EXPECT_EQ(countOf<Edge>(model), 4) << sample.name;
      EXPECT_EQ(model.bodyKind(), 3) << sample.name;
      continue;
    }
    EXPECT_EQ(model.bodyKind(), 1) << sample.name;
    const int faces = countOf<Face>(model);
    const int edges = countOf<Edge>(model);
    const int vertices = countOf<Vertex>(model);
    EXPECT_EQ(faces, 8) << sample.name;
    EXPECT_EQ(countOf<Loop>(model), 10) << sample.name;
    EXPECT_EQ(countOf<Coedge>(model), 36) << sample.name;
    EXPECT_EQ(edges, 18) << sample.name;
    EXPECT_EQ(vertices, 12) << sample.name;
    EXPECT_EQ(vertices - edges + faces, 2) << sample.name;
    // The walk from the body reaches every face; each face keeps its history attribute.
    const Shell* shell = model.firstBody()->firstLump()->firstShell();
    int walked = 0;
    for (const Face* face = shell->firstFace(); face; face = face->next(), ++walked) {
      const Attrib* attribute = face->firstAttribute();
      ASSERT_NE(attribute, nullptr) << sample.name;
      ASSERT_NE(attribute->unknownPart(), nullptr) << sample.name;
      EXPECT_TRUE(equalsNoCase(attribute->unknownPart()->name(), "persubent-acadsolidhistory")) << sample.name;
      EXPECT_EQ(attribute->owner(), face) << sample.name;
      const TokenList& tokens = attribute->unknownPart()->tokens();
      ASSERT_GE(tokens.size(), 4u) << sample.name;
      std::int32_t value = 0;
      for (std::size_t t = tokens.size() - 4; t < tokens.size(); ++t)
        EXPECT_TRUE(parseLong(tokens[t].text, value)) << sample.name;
      for (const Loop* loop = face->firstLoop(); loop; loop = loop->next())
        EXPECT_GE(loop->coedgeCount(), 3) << sample.name;
    }
    EXPECT_EQ(walked, 8) << sample.name;
  }
}

TEST(AcisFileTest, NewerVersionIsRefusedAndItsBytesStayUntouched)
{
  const std::vector<AcisSample> samples = acisSamplesOf("example_2010.dxf");
  ASSERT_EQ(samples.size(), 3u);
  for (const AcisSample& sample : samples) {
    ASSERT_EQ(versionOf(sample), 21500);
    const std::vector<std::uint8_t> bytes = bytesOf(sample.sat);
    File model;
    EXPECT_EQ(model.readBytes(bytes), kAcisUnsupported) << sample.name;
    EXPECT_EQ(bytes, bytesOf(sample.sat));
    EXPECT_EQ(model.version(), 21500);
    EXPECT_EQ(model.entityCount(), 0);
  }
}

TEST(AcisFileTest, ConverterInterfaceReadsAndWritesAsTheDirectCalls)
{
  const AcisSample sample = readableAcisSamples().at(6);
  File direct;
  std::uint32_t directVersion = 0;
  ASSERT_EQ(readInto(direct, sample.sat, &directVersion), 0);

  File model;
  ISATConverter& converter = model;
  const QvSmartPtr<QvMemoryStream> input = QvMemoryStream::makeStream();
  input->writeBlock(sample.sat.data(), std::uint32_t(sample.sat.size()));
  input->toStart();
  std::uint32_t typeVersion = 0;
  ASSERT_TRUE(converter.readFrom(input.get(), &typeVersion, true));
  EXPECT_EQ(typeVersion, directVersion);
  for (const std::uint32_t wanted : {0u, kTypeRecordNumbers | 700u}) {
    SCOPED_TRACE(wanted);
    const QvSmartPtr<QvMemoryStream> output = QvMemoryStream::makeStream();
    ASSERT_TRUE(converter.writeTo(output.get(), wanted, true));
    std::string text(output->size(), '\0');
    output->toStart();
    output->readBlock(text.data(), std::uint32_t(text.size()));
    // The header's date line is the time of writing.
    const std::string expected = written(direct, wanted);
    EXPECT_EQ(headerNumbers(text), headerNumbers(expected));
    EXPECT_EQ(recordsText(text), recordsText(expected));
  }

  // Failures come back as false: no stream to write to, a version the model does not read.
  EXPECT_FALSE(converter.writeTo(nullptr, 0, true));
  const std::string newer = "21500 0 1 0\n@4 test @4 test @4 test\n1 9.9999999999999995e-07 1e-10\n";
  const QvSmartPtr<QvMemoryStream> refused = QvMemoryStream::makeStream();
  refused->writeBlock(newer.data(), std::uint32_t(newer.size()));
  refused->toStart();
  EXPECT_FALSE(converter.readFrom(refused.get(), nullptr, true));
}

TEST(AcisFileTest, SamplesSurviveSabAndEveryVersion)
{
  for (const AcisSample& sample : readableAcisSamples()) {
    File model;
    ASSERT_EQ(readInto(model, sample.sat), 0) << sample.name;
    const std::string sat = written(model);

    File fromSab;
    std::uint32_t typeVersion = 0;
    const std::string sab = written(model, kTypeBinary);
    ASSERT_EQ(sab.substr(0, 15), "ACIS BinaryFile");
    ASSERT_EQ(readInto(fromSab, sab, &typeVersion), 0) << sample.name;
    EXPECT_EQ(typeVersion, std::uint32_t(versionOf(sample)) | kTypeBinary);
    expectSameModel(model, fromSab, sample.name + " SAB");
    EXPECT_EQ(recordsText(written(fromSab)), recordsText(sat)) << sample.name;

    for (const std::int32_t version : {106, 400, 700, 20800, 21200}) {
      const std::string what = sample.name + " at " + std::to_string(version);
      const std::string text = written(model, std::uint32_t(version));
      File again;
      ASSERT_EQ(readInto(again, text), 0) << what;
      EXPECT_EQ(again.version(), version);
      expectSameModel(model, again, what);
      std::string difference;
      EXPECT_TRUE(sameTokens(recordTokens(written(again)), recordTokens(text), &difference)) << what << difference;
      // The asm header record is written from 20800 on only.
      EXPECT_EQ(text.find("asmheader") != std::string::npos, version >= kVersionAsmHeader) << what;
    }
  }
}
