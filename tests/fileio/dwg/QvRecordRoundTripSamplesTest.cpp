#include "database/DxfGroupsSupport.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbViewportTable.h"
#include "DwgLoadingTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

// Drawings of R14 to 2000 hold the viewport settings of newer releases in the VPORT
// table's round-trip xrecord, and the special light layer under its older name: both
// come back as the drawing is read.

namespace {

std::string sampleFileText(const std::string& name)
{
  std::ifstream in(sampleFile(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The file's own pairs "VTR_..." + entry name, by entry name: the value's text.
std::map<std::string, std::string> viewportPairs(const std::string& dxfText)
{
  std::map<std::string, std::string> pairs;
  for (const FileRecord& record : recordsOf(dxfText)) {
    if (record.type != "XRECORD")
      continue;
    for (std::size_t i = 0; i + 1 < record.groups.size(); ++i) {
      const Group& group = record.groups[i];
      if (group.code != 102 || group.value.rfind("VTR_", 0) != 0)
        continue;
      const std::size_t nameAt = group.value.find_last_of('_') + 1;
      std::string value = record.groups[i + 1].value;
      value.erase(0, value.find_first_not_of(' '));
      pairs[group.value.substr(nameAt)] = value;
    }
  }
  return pairs;
}

class QvRecordRoundTripSamplesTest : public DwgLoadingTest
{
};

} // namespace

TEST_F(QvRecordRoundTripSamplesTest, ViewportSettingsAndTheLightLayerComeBackFromOlderDrawings)
{
  struct Case
  {
    const char* sample;
    const char* dxfTwin;
  };
  const Case cases[] = {
      {"example_r14.dxf", "example_r14.dxf"}, {"example_r14.dwg", "example_r14.dxf"},
      {"sample_r14.dxf", "sample_r14.dxf"},   {"r14/Leader.dxf", "r14/Leader.dxf"},
      {"2000/PolyLine3D.dxf", "2000/PolyLine3D.dxf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const std::map<std::string, std::string> pairs = viewportPairs(sampleFileText(c.dxfTwin));
    ASSERT_EQ(pairs.size(), 7u);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(c.sample);
    const QvSmartPtr<QvDbViewportTable> table(drawing->viewportTableId().openObjectOrThrow(kForRead).get());
    const QvSmartPtr<QvDbViewportTableRecord> active(table->findActiveRecordId().openObjectOrThrow(kForRead).get());
    const QvDbViewportTableRecordImpl* d = active->vportImpl();
    EXPECT_EQ(d->visualStyleId.handleOf().toText().toUtf8(), pairs.at("VISUALSTYLE"));
    EXPECT_EQ(d->gridFlags, std::stoi(pairs.at("GRIDDISPLAY")));
    EXPECT_EQ(d->gridMajor, std::stoi(pairs.at("GRIDMAJOR")));
    EXPECT_EQ(d->defaultLightingOn, std::stoi(pairs.at("DEFAULTLIGHTING")) != 0);
    EXPECT_EQ(d->defaultLightingType, std::stoi(pairs.at("DEFAULTLIGHTINGTYPE")));
    EXPECT_EQ(d->brightness, std::stod(pairs.at("BRIGHTNESS")));
    EXPECT_EQ(d->contrast, std::stod(pairs.at("CONTRAST")));
    // The pairs are spent: the xrecord and the table's extension dictionary are gone.
    EXPECT_TRUE(table->extensionDictionaryId().isNullId());
  }

  // The light layer of an R14 drawing is the current one again: starred, thawed,
  // unlocked, without description.
  for (const char* sample : {"example_r14.dxf", "example_r14.dwg"}) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(sample);
    const QvSmartPtr<QvDbLayerTable> layers(drawing->layerTableId().openObjectOrThrow(kForRead).get());
    EXPECT_FALSE(layers->has(u"ADSK_SYSTEM_LIGHTS"));
    ASSERT_TRUE(layers->has(u"*ADSK_SYSTEM_LIGHTS"));
    const QvSmartPtr<QvDbLayerTableRecord> lights(layers->getAt(u"*ADSK_SYSTEM_LIGHTS").openObjectOrThrow(kForRead).get());
    EXPECT_FALSE(lights->isFrozen());
    EXPECT_FALSE(lights->isLocked());
    EXPECT_TRUE(lights->description().isEmpty());
  }
}
