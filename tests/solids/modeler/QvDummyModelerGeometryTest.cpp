#include "EntityTestSupport.h"
#include "solids/entities/SolidTestSupport.h"
#include "runtime/QvMemoryStream.h"
#include "solids/acis/AcisFile.h"
#include "solids/modeler/QvDummyModelerGeometry.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string bytesOf(QvStreamBuf* stream)
{
  std::string bytes(stream->size(), '\0');
  stream->toStart();
  if (!bytes.empty())
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  return bytes;
}

// SAB bytes: the signature, version 21200, some record bytes holding a false start of
// the marker, then the marker spelt as given and bytes after it that belong to the
// fields that follow.
std::string sabWithMarker(const std::string& marker)
{
  const std::string version("\xD0\x52\x00\x00", 4);
  return std::string("ACIS BinaryFile") + version + "\x0D\x03" + "Enx" + "\x04\x01\x02" + marker;
}

const std::string kDashMarker = "\x0D\x10"
                                "End-of-ACIS-data";
const std::string kTokenMarker = std::string("\x0D\x03"
                                             "End"
                                             "\x0E\x02"
                                             "of"
                                             "\x0D\x04"
                                             "ACIS"
                                             "\x0D\x04"
                                             "data");
const std::string kTrailing = "\x55\xAA";

class DummyModelerGeometryTest : public EntityTest
{
protected:
  void SetUp() override
  {
    EntityTest::SetUp();
    dummy = QvDummyModelerGeometry::makeThroughClass();
  }
  void TearDown() override
  {
    dummy = nullptr;
    EntityTest::TearDown();
  }
  QvSmartPtr<QvDummyModelerGeometry> dummy;
};

} // namespace

TEST_F(DummyModelerGeometryTest, KeepsSatToTheEndAndSabUpToItsEndMarker)
{
  struct Case
  {
    const char* name;
    std::string input;
    std::uint32_t typeVersion;
    std::string kept;
  };
  const std::string sat = "400 0 1 0\n@7 unknown 14 ACIS 7.0 NT 24 Tue Jan 01 00:00:00 2000\nEnd-of-ACIS-data\n";
  const Case cases[] = {
      {"SAT", sat, 0x1000190, sat},
      {"SAB, dashes", sabWithMarker(kDashMarker) + kTrailing, 0x20052D0, sabWithMarker(kDashMarker)},
      {"SAB, tokens", sabWithMarker(kTokenMarker) + kTrailing, 0x20052D0, sabWithMarker(kTokenMarker)},
      {"14 bytes", std::string(14, '7'), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvMemoryStream> input = streamOf(c.input);
    std::uint32_t typeVersion = 1;
    EXPECT_EQ(dummy->readFromStream(input.get(), &typeVersion, true), eOk);
    EXPECT_EQ(typeVersion, c.typeVersion);
    // The bytes after the marker are left to the reader that follows.
    EXPECT_EQ(input->position(), std::uint32_t(c.kept.empty() ? 0 : c.kept.size()));
    QvSmartPtr<QvMemoryStream> output = QvMemoryStream::makeStream();
    EXPECT_EQ(dummy->writeToStream(output.get(), 0, true), eOk);
    EXPECT_EQ(bytesOf(output.get()), c.kept);
  }
}

// The bytes read stay, every one written back, and the type version is 0.
TEST_F(DummyModelerGeometryTest, SabWithoutItsEndMarkerStopsAtTheInputsEndKeepingItsBytes)
{
  for (const std::string& cut : {kDashMarker.substr(0, 10), kTokenMarker.substr(0, 9), std::string("EEEE")}) {
    SCOPED_TRACE(cut);
    QvSmartPtr<QvMemoryStream> input = streamOf(sabWithMarker(cut));
    std::uint32_t typeVersion = 1;
    EXPECT_EQ(errorCodeOf([&] { dummy->readFromStream(input.get(), &typeVersion, true); }), eDwgObjectImproperlyRead);
    EXPECT_EQ(typeVersion, 0u);
    EXPECT_TRUE(input->atEnd());
    std::uint32_t kept = 1;
    dummy->readFromStream(nullptr, &kept, true);
    EXPECT_EQ(kept, 0u);
    QvSmartPtr<QvMemoryStream> output = QvMemoryStream::makeStream();
    dummy->writeToStream(output.get(), 0, true);
    EXPECT_EQ(bytesOf(output.get()), sabWithMarker(cut));
  }
}

TEST_F(DummyModelerGeometryTest, WritesNothingInAnotherEncodingAndAnswersEmptyResults)
{
  dummy->readFromStream(streamOf(sabWithMarker(kDashMarker)).get(), nullptr, true);
  QvSmartPtr<QvMemoryStream> output = QvMemoryStream::makeStream();
  EXPECT_EQ(dummy->writeToStream(output.get(), kModelerText | 400, true), eOk);
  EXPECT_EQ(output->size(), 0u);
  EXPECT_EQ(dummy->writeToStream(output.get(), kModelerBinary | 700, true), eOk);
  EXPECT_EQ(bytesOf(output.get()), sabWithMarker(kDashMarker));

  QvGePlane plane;
  QvGeMatrix4x4 matrix;
  QvArray<QvRxObjectPtr> pieces;
  EXPECT_EQ(dummy->getPlane(plane), eGeneralModelingFailure);
  EXPECT_FALSE(dummy->getTransformation(matrix));
  EXPECT_FALSE(dummy->explodeToEntities(pieces));
  EXPECT_TRUE(dummy->drawInWorld(nullptr, kModelerDrawEdges));
  EXPECT_EQ(dummy->geometryKind(), kModelerNoBody);
}

TEST_F(DummyModelerGeometryTest, OnDemandSwitchesToTheModelerOnlyWhenTheDummyCannotServe)
{
  ACIS::File box;
  ASSERT_EQ(box.makeBox(1, 2, 3), eOk);
  std::string sat;
  ASSERT_EQ(box.writeBytes(sat, ACIS::kTypeText | 400), eOk);
  struct Case
  {
    const char* name;
    std::uint32_t typeVersion;
    bool standardSave;
    bool switches;
  };
  const Case cases[] = {
      {"own form", 0, true, false},
      {"same version, text", kModelerText | 400, true, false},
      {"another version", kModelerText | 700, true, true},
      {"binary", kModelerBinary, true, true},
      {"another save flag", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvSmartPtr<QvModelerGeometryOnDemand> onDemand = QvModelerGeometryOnDemand::makeThroughClass();
    EXPECT_EQ(onDemand->readFromStream(streamOf(sat).get(), nullptr, true), eOk);
    QvSmartPtr<QvMemoryStream> output = QvMemoryStream::makeStream();
    EXPECT_EQ(onDemand->writeToStream(output.get(), c.typeVersion, c.standardSave), eOk);
    EXPECT_EQ(!onDemand->isStillDummy(), c.switches);
    EXPECT_NE(output->size(), 0u);
    EXPECT_EQ(dynamic_cast<QvModelerGeometryImpl*>(onDemand->held()) != nullptr, c.switches);
  }
}

TEST_F(DummyModelerGeometryTest, OnDemandHandsSabWithoutMarkerToTheModeler)
{
  QvSmartPtr<QvModelerGeometryOnDemand> onDemand = QvModelerGeometryOnDemand::makeThroughClass();
  // Data no model reads either: the failure is the dummy's.
  QvSmartPtr<QvMemoryStream> input = streamOf(sabWithMarker("EEE"));
  EXPECT_EQ(errorCodeOf([&] { onDemand->readFromStream(input.get(), nullptr, true); }), eDwgObjectImproperlyRead);
  EXPECT_FALSE(onDemand->isStillDummy());
  EXPECT_EQ(onDemand->geometryKind(), kModelerNoBody);
}

TEST_F(DummyModelerGeometryTest, DataTooShortForAModelWritesNothingInAnyForm)
{
  for (std::uint32_t typeVersion : {0u, kModelerText | 400u, kModelerBinary | 20800u}) {
    QvSmartPtr<QvModelerGeometryOnDemand> onDemand = QvModelerGeometryOnDemand::makeThroughClass();
    EXPECT_EQ(onDemand->readFromStream(streamOf(std::string(14, '7')).get(), nullptr, true), eOk);
    QvSmartPtr<QvMemoryStream> output = QvMemoryStream::makeStream();
    EXPECT_EQ(onDemand->writeToStream(output.get(), typeVersion, true), eOk);
    EXPECT_EQ(output->size(), 0u) << typeVersion;
  }
}
