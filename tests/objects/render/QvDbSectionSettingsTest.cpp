#include "database/drawing/QvDbDatabase.h"
#include "objects/render/QvDbSectionSettings.h"
#include "RenderTestSupport.h"

// Section settings: the sample's records, their nested DXF markers, records of one type
// read twice, and the DWG geometry records of the plain type and the others.

namespace {

const QvDbHandleValue kSampleSettings(0x22A);

std::string typeRecord(int type, int int91, const std::string& geometry)
{
  return "1\nSectionTypeSettings\n90\n" + std::to_string(type) + "\n91\n" + std::to_string(int91) +
         "\n92\n0\n1\nText\n" + geometry + "3\nSectionTypeSettingsEnd\n";
}

std::string geometryRecord(int type, int kind, int lineweight)
{
  return "2\nSectionGeometrySettings\n90\n" + std::to_string(type) + "\n91\n" + std::to_string(kind) +
         "\n92\n13\n62\n5\n8\nCut\n6\nDashed\n40\n1.5\n370\n" + std::to_string(lineweight) +
         "\n70\n-2\n71\n3\n72\n4\n2\nANGLE\n41\n0.5\n42\n21\n43\n2\n3\nSectionGeometrySettingsEnd\n";
}

class SectionSettingsTest : public RenderTest
{
protected:
  QvSmartPtr<QvDbSectionSettings> settingsFrom(const std::string& groups)
  {
    return fromDxfText<QvDbSectionSettings>("0\nSECTION_SETTINGS\n5\n7D0\n100\nAcDbSectionSettings\n" + groups);
  }
  // Every way of carrying the settings gives back their groups.
  void expectTravels(const QvDbSectionSettings* settings)
  {
    const std::vector<std::string> groups = ownGroups(settings, "AcDbSectionSettings");
    for (DxfForm form : {DxfForm::text, DxfForm::binary})
      EXPECT_EQ(ownGroups(throughDxf(settings, form).get(), "AcDbSectionSettings"), groups);
    EXPECT_EQ(ownGroups(throughCopy(settings).get(), "AcDbSectionSettings"), groups);
    EXPECT_EQ(ownGroups(throughDwgFile(settings, kDwgR2007).get(), "AcDbSectionSettings"), groups);
  }
};

} // namespace

TEST_F(SectionSettingsTest, SampleSettingsHoldTheirRecordsAndTravel)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("2018/LiveSection1.dxf");
  ASSERT_TRUE(drawing);
  const QvSmartPtr<QvDbSectionSettings> settings(drawing->idFromHandle(kSampleSettings).openObjectOrThrow(kForRead));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->headerValue(), 4);
  const auto types = settings->typeSettings();
  ASSERT_EQ(types.size(), 1u);
  const SectionTypeSettings& record = types.begin()->second;
  EXPECT_EQ(record.sectionType, 4);
  EXPECT_EQ(record.int91, 17);
  ASSERT_EQ(record.geometry.size(), 4u);
  const SectionGeometrySettings& first = record.geometry.begin()->second;
  EXPECT_EQ(first.kind, 1);
  EXPECT_EQ(first.layerName.toUtf8(), "Defpoints");
  EXPECT_EQ(first.linetypeName.toUtf8(), "Continuous");
  EXPECT_DOUBLE_EQ(first.real40, 1.1);
  EXPECT_EQ(first.lineweight, 40);
  EXPECT_EQ(record.geometry.at(2).text2.toUtf8(), "ANGLE");
  EXPECT_DOUBLE_EQ(record.geometry.at(2).real42, 21.0);
  expectTravels(settings.get());
}

// A new object starts with every value defined; records of one key keep the last one
// read; markers match without regard to case; a missing marker is a bad sequence.
TEST_F(SectionSettingsTest, DxfRecordsByTheirMarkers)
{
  EXPECT_EQ(QvDbSectionSettings::makeObject()->headerValue(), 0);
  const struct
  {
    const char* what;
    std::string groups;
    int result;
    std::vector<int> types;
    int int91OfFirst;
    std::size_t geometryOfFirst;
  } cases[] = {
      {"two types, plain and other",
       "90\n3\n91\n2\n" + typeRecord(2, 8, "93\n1\n" + geometryRecord(2, 1, 30)) +
           typeRecord(1, 7, "93\n2\n" + geometryRecord(1, 4, -1) + geometryRecord(1, 2, 25)),
       eOk,
       {1, 2},
       7,
       2},
      {"the second record of a type wins",
       "90\n3\n91\n2\n" + typeRecord(1, 7, "93\n1\n" + geometryRecord(1, 4, -1)) + typeRecord(1, 9, "93\n0\n"),
       eOk,
       {1},
       9,
       0},
      {"a marker in lower case",
       "90\n3\n91\n1\n1\nsectiontypesettings\n90\n5\n91\n6\n93\n1\n2\nsectiongeometrysettings\n91\n3\n3\nx\n3\n"
       "sectiontypesettingsend\n",
       eOk,
       {5},
       6,
       1},
      {"another text skips the record", "90\n3\n91\n1\n1\nOther\n90\n5\n", eOk, {}, 0, 0},
      {"a type record without its marker", "90\n3\n91\n1\n90\n5\n", eBadDxfSequence, {}, 0, 0},
      {"a geometry record without its marker",
       "90\n3\n91\n1\n1\nSectionTypeSettings\n90\n5\n93\n1\n91\n3\n",
       eBadDxfSequence,
       {},
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QvSmartPtr<QvDbSectionSettings> settings = settingsFrom(c.groups);
    EXPECT_EQ(lastResult(), c.result);
    const auto records = settings->typeSettings();
    std::vector<int> types;
    for (const auto& [type, record] : records) {
      EXPECT_EQ(record.sectionType, type);
      types.push_back(type);
    }
    EXPECT_EQ(types, c.types);
    if (types.empty())
      continue;
    const SectionTypeSettings& first = records.begin()->second;
    EXPECT_EQ(first.int91, c.int91OfFirst);
    EXPECT_EQ(first.geometry.size(), c.geometryOfFirst);
    if (c.result == eOk)
      expectTravels(settings.get());
  }
}

// Geometry records of the plain type go to DWG without three trailing bytes, the others
// with them; the reader follows the type each record gives and takes every bit.
TEST_F(SectionSettingsTest, DwgGeometryRecordsFollowTheirType)
{
  for (int type : {1, 2, -7}) {
    SCOPED_TRACE(type);
    const QvSmartPtr<QvDbSectionSettings> settings =
        settingsFrom("90\n0\n91\n1\n" + typeRecord(type, 0, "93\n1\n" + geometryRecord(type, 1, 9)));
    EXPECT_EQ(lastResult(), eOk);
    expectTravels(settings.get());
  }
}
