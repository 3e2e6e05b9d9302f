#include "database/core/QvDbEntity.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "views/QvDbLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One record of a DXF twin as the test reads the text itself: its type and, by subclass
// marker, the first value of each group code.
struct TwinRecord
{
  std::string type;
  std::map<std::string, std::map<int, std::string>> sections;
  // The owner (the 330 outside a group of braces).
  std::string owner;

  const std::string& value(const std::string& section, int code) const
  {
    static const std::string none;
    const auto s = sections.find(section);
    if (s == sections.end())
      return none;
    const auto v = s->second.find(code);
    return v == s->second.end() ? none : v->second;
  }
  double number(const std::string& section, int code) const { return std::strtod(value(section, code).c_str(), nullptr); }
};

std::string trim(std::string text)
{
  while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::vector<TwinRecord> readTwinRecords(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<TwinRecord> records;
  std::string codeLine;
  std::string valueLine;
  std::string section;
  bool inBraces = false;
  while (std::getline(in, codeLine) && std::getline(in, valueLine)) {
    const int code = std::atoi(trim(codeLine).c_str());
    const std::string value = trim(valueLine);
    if (code == 0) {
      records.push_back({value, {}, {}});
      section = "";
      inBraces = false;
      continue;
    }
    if (records.empty())
      continue;
    TwinRecord& record = records.back();
    if (code == 100) {
      section = value;
      continue;
    }
    if (code == 102) {
      inBraces = value.front() == '{';
      continue;
    }
    if (inBraces)
      continue;
    if (code == 330 && section.empty() && record.owner.empty())
      record.owner = value;
    record.sections[section].emplace(code, value);
  }
  return records;
}

std::string handleText(const QvDbObjectId& id)
{
  return id.isNullId() ? std::string() : id.handleOf().toText().toUtf8();
}

QvDbObjectId idOfHandle(QvDbDatabase* drawing, const std::string& handle)
{
  return drawing->idFromHandle(QvDbHandleValue(std::strtoull(handle.c_str(), nullptr, 16)));
}

// The viewports of each block in the twin, by their list number (DXF 69), the file's
// order among equal numbers.
std::map<std::string, std::vector<std::string>> twinViewportsByBlock(const std::vector<TwinRecord>& records)
{
  std::map<std::string, std::vector<std::pair<int, std::string>>> numbered;
  for (const TwinRecord& record : records)
    if (record.type == "VIEWPORT")
      numbered[record.owner].emplace_back(std::atoi(record.value("AcDbViewport", 69).c_str()), record.value("", 5));
  std::map<std::string, std::vector<std::string>> result;
  for (auto& [block, viewports] : numbered) {
    std::stable_sort(viewports.begin(), viewports.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& viewport : viewports)
      result[block].push_back(viewport.second);
  }
  return result;
}

struct SampleTwin
{
  const char* drawing;
  const char* twin;
};

const SampleTwin kLayoutSamples[] = {
    {"example_2000.dwg", "example_2000.dxf"}, {"example_2000.dxf", "example_2000.dxf"},
    {"example_2000.dxfb", "example_2000.dxf"}, {"sample_2000.dwg", "sample_2000.dxf"},
    {"sample_2000.dxf", "sample_2000.dxf"},   {"example_2004.dwg", "example_2004.dxf"},
    {"example_2004.dxf", "example_2004.dxf"}, {"example_2007.dwg", "example_2007.dxf"},
    {"example_2007.dxf", "example_2007.dxf"}, {"example_r14.dwg", "example_2000.dxf"},
    {"example_r13.dwg", "example_2000.dxf"},
};

// DXF gives 16 significant digits.
void expectClose(double value, double expected)
{
  EXPECT_NEAR(value, expected, 1e-13 * std::max(1.0, std::abs(expected)));
}

void expectPoint(const TwinRecord& twin, int code, const QvGePoint3d& point, bool threeD = true)
{
  SCOPED_TRACE(code);
  expectClose(point.x, twin.number("AcDbLayout", code));
  expectClose(point.y, twin.number("AcDbLayout", code + 10));
  if (threeD)
    expectClose(point.z, twin.number("AcDbLayout", code + 20));
}

}

using QvDbLayoutSamplesTest = DwgLoadingTest;

// Every layout the twin lists, field by field, with its viewports as the twin numbers them.
TEST_F(QvDbLayoutSamplesTest, LayoutsMatchTheirTwins)
{
  for (const SampleTwin& sample : kLayoutSamples) {
    SCOPED_TRACE(sample.drawing);
    const std::vector<TwinRecord> twin = readTwinRecords(sampleFile(sample.twin));
    const auto viewportsByBlock = twinViewportsByBlock(twin);
    const QvSmartPtr<QvDbDatabase> drawing = readSample(sample.drawing);
    ASSERT_TRUE(drawing);
    int layouts = 0;
    for (const TwinRecord& record : twin) {
      if (record.type != "LAYOUT")
        continue;
      ++layouts;
      const std::string name = record.value("AcDbLayout", 1);
      SCOPED_TRACE(name);
      const QvSmartPtr<QvDbLayout> layout(idOfHandle(drawing.get(), record.value("", 5)).openObjectOrThrow(kForRead));
      ASSERT_TRUE(layout);
      EXPECT_EQ(layout->getLayoutName().toUtf8(), name);
      EXPECT_EQ(layout->tabPosition(), std::atoi(record.value("AcDbLayout", 71).c_str()));
      EXPECT_EQ(layout->layoutFlags(), std::atoi(record.value("AcDbLayout", 70).c_str()));
      expectPoint(record, 10, QvGePoint3d(layout->limitsMin().x, layout->limitsMin().y, 0), false);
      expectPoint(record, 11, QvGePoint3d(layout->limitsMax().x, layout->limitsMax().y, 0), false);
      expectPoint(record, 12, layout->insertionBase());
      expectPoint(record, 14, layout->extentsMin());
      expectPoint(record, 15, layout->extentsMax());
      QvGePoint3d origin;
      QvGeVector3d xAxis;
      QvGeVector3d yAxis;
      layout->getUcs(origin, xAxis, yAxis);
      expectPoint(record, 13, origin);
      expectPoint(record, 16, QvGePoint3d(xAxis.x, xAxis.y, xAxis.z));
      expectPoint(record, 17, QvGePoint3d(yAxis.x, yAxis.y, yAxis.z));
      expectClose(layout->elevation(), record.number("AcDbLayout", 146));
      EXPECT_EQ(layout->orthoUcsType(), std::atoi(record.value("AcDbLayout", 76).c_str()));
      const std::string block = record.value("AcDbLayout", 330);
      EXPECT_EQ(handleText(layout->ownedBlockId()), block);
      const QvSmartPtr<QvDbBlockTableRecord> owned(layout->ownedBlockId().openObjectOrThrow(kForRead));
      EXPECT_EQ(owned->linkedLayoutId(), layout->objectImpl()->objectId());

      const auto expected = viewportsByBlock.find(block);
      std::vector<std::string> listed;
      for (const QvDbObjectId& id : layout->viewportIds())
        listed.push_back(handleText(id));
      EXPECT_EQ(listed, expected == viewportsByBlock.end() ? std::vector<std::string>() : expected->second);
      // The model layout of sample_2000.dwg files none, where its twin names the "*Active"
      // viewport record.
      const std::string& lastActive = record.value("AcDbLayout", 331);
      const std::string active = handleText(layout->lastActiveViewportId());
      if (!lastActive.empty() && !(active.empty() && name == "Model"))
        EXPECT_EQ(active, lastActive);
      if (!listed.empty())
        EXPECT_EQ(layout->activityIds().length(), listed.size());

      // The page.
      const QvDbPlotSettingsImpl* page = layout->plotSettingsImpl();
      EXPECT_EQ(page->plotConfigurationName.toUtf8(), record.value("AcDbPlotSettings", 2));
      EXPECT_EQ(layout->getMediaName().toUtf8(), record.value("AcDbPlotSettings", 4));
      double width = 0;
      double height = 0;
      layout->getPaperSize(width, height);
      expectClose(width, record.number("AcDbPlotSettings", 44));
      expectClose(height, record.number("AcDbPlotSettings", 45));
      double margins[4];
      layout->getPlotPaperMargins(margins[0], margins[1], margins[2], margins[3]);
      for (int i = 0; i < 4; ++i)
        expectClose(margins[i], record.number("AcDbPlotSettings", 40 + i));
      EXPECT_EQ(layout->getFlags(), std::atoi(record.value("AcDbPlotSettings", 70).c_str()));
      EXPECT_EQ(layout->getPaperUnits(), std::atoi(record.value("AcDbPlotSettings", 72).c_str()));
      EXPECT_EQ(layout->getPlotRotation(), std::atoi(record.value("AcDbPlotSettings", 73).c_str()));
      EXPECT_EQ(layout->getPlotType(), std::atoi(record.value("AcDbPlotSettings", 74).c_str()));
      EXPECT_EQ(layout->getStdScaleType(), std::atoi(record.value("AcDbPlotSettings", 75).c_str()));
      expectClose(layout->getStdScaleFactor(), record.number("AcDbPlotSettings", 147));
    }
    EXPECT_EQ(layouts, 3);
  }
}

// DXF files of R13 and R14 keep no layouts: the drawing gets "Model" and "Layout1", the
// latter listing the viewports of the paper-space block as the twin numbers them.
TEST_F(QvDbLayoutSamplesTest, OldDxfDrawingsGetModelAndPaperLayouts)
{
  for (const char* sample : {"example_r14.dxf", "example_r13.dxf", "sample_r14.dxf"}) {
    SCOPED_TRACE(sample);
    const auto viewportsByBlock = twinViewportsByBlock(readTwinRecords(sampleFile(sample)));
    const QvSmartPtr<QvDbDatabase> drawing = readSample(sample);
    ASSERT_TRUE(drawing);
    const QvSmartPtr<QvDbDictionary> layouts(drawing->layoutDictionaryId(false).openObjectOrThrow(kForRead));
    std::map<std::string, std::vector<std::string>> listed;
    for (const QvDbDictItem& entry : layouts->entries()) {
      const QvSmartPtr<QvDbLayout> layout(entry.id.openObjectOrThrow(kForRead));
      std::vector<std::string>& ids = listed[layout->getLayoutName().toUtf8()];
      for (const QvDbObjectId& id : layout->viewportIds())
        ids.push_back(handleText(id));
      EXPECT_EQ(layout->ownedBlockId(), layout->getLayoutName() == QvString(u"Model") ? drawing->modelSpaceRecordId()
                                                                                       : drawing->paperSpaceRecordId());
    }
    std::vector<std::string> paperViewports;
    for (const auto& [block, viewports] : viewportsByBlock)
      if (idOfHandle(drawing.get(), block) == drawing->paperSpaceRecordId())
        paperViewports = viewports;
    EXPECT_EQ(listed, (std::map<std::string, std::vector<std::string>>{{"Model", {}}, {"Layout1", paperViewports}}));
  }
}
