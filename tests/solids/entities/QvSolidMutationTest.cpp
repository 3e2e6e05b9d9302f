#include "SolidTestSupport.h"
#include "entities/dimension/ReportingAudit.h"
#include "runtime/QvMemoryStream.h"
#include "solids/entities/QvModelerDataFiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SolidMutationTest = EntityDrawingTest;

// The groups of a DXF record as (code, value) lines.
std::vector<std::string> linesOf(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string textOf(const std::vector<std::string>& lines)
{
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// One damage of a record's groups: a group dropped, a value replaced by a huge count,
// by garbage or by a cut, two groups swapped, the record cut short.
std::string mutatedDxf(const std::string& text, std::mt19937& random)
{
  std::vector<std::string> lines = linesOf(text);
  const std::size_t groups = lines.size() / 2;
  const std::size_t pick = 1 + random() % (groups - 1);
  const std::size_t value = 2 * pick + 1;
  static const char* const kHuge[] = {"2147483647", "-2147483648", "99999999999", "1e308", "nan"};
  switch (random() % 6) {
  case 0:
    lines.erase(lines.begin() + std::ptrdiff_t(2 * pick), lines.begin() + std::ptrdiff_t(value + 1));
    break;
  case 1: {
    std::string& line = lines[value];
    const std::size_t at = line.empty() ? 0 : random() % line.size();
    line.insert(at, std::string(" ") + kHuge[random() % 5] + " ");
    break;
  }
  case 2:
    lines[value] = std::string(std::size_t(random() % 600), char('!' + random() % 90));
    break;
  case 3:
    lines[value].resize(lines[value].size() / 2);
    break;
  case 4:
    std::swap(lines[value], lines[2 * (1 + random() % (groups - 1)) + 1]);
    break;
  default:
    lines.resize(2 * pick);
    break;
  }
  return textOf(lines);
}

// The record's groups with its SAT groups (1 and 3) replaced by those given.
std::string withSatGroups(const std::string& text, const std::vector<std::string>& sat)
{
  const std::vector<std::string> lines = linesOf(text);
  std::vector<std::string> kept;
  bool placed = false;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string code = lines[i].substr(lines[i].find_first_not_of(' '));
    if (code != "1" && code != "3") {
      kept.insert(kept.end(), {lines[i], lines[i + 1]});
      continue;
    }
    if (!placed)
      kept.insert(kept.end(), sat.begin(), sat.end());
    placed = true;
  }
  return textOf(kept);
}

// The record's SAT groups as they stand.
std::vector<std::string> satGroupsOf(const std::string& text)
{
  const std::vector<std::string> lines = linesOf(text);
  std::vector<std::string> sat;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string code = lines[i].substr(lines[i].find_first_not_of(' '));
    if (code == "1" || code == "3")
      sat.insert(sat.end(), {lines[i], lines[i + 1]});
  }
  return sat;
}

} // namespace

// A solid whose model yields nothing to draw (a record deleted, no data, too little) is
// kept, and says why: a recovering load with a finding, a plain load with a warning to
// the host once its first drawing has read the model, never before and never twice.
TEST_F(SolidMutationTest, ModelsThatDrawNothingAreReportedWithTheirReason)
{
  std::string text = sampleEntityText("example_2000.dxf", "2E1");
  ASSERT_FALSE(text.empty());
  if (const std::size_t xdata = text.find("\n1001\n"); xdata != std::string::npos)
    text.resize(xdata + 1);
  const std::vector<std::string> sat = satGroupsOf(text);
  ASSERT_GT(sat.size(), 20u);
  // The groups of the SAT lines: three header lines, then the body's record.
  constexpr std::size_t kBodyValue = 7;
  std::vector<std::string> bodyDeleted = sat;
  bodyDeleted.erase(bodyDeleted.begin() + kBodyValue - 1, bodyDeleted.begin() + kBodyValue + 1);
  // A record's text edited as the file holds it, turned.
  const auto edited = [&](std::size_t value, const std::string& from, const std::string& to) {
    std::vector<std::string> groups = sat;
    std::string line = groups[value];
    transformSatText(line, kSatThroughDelete);
    const std::size_t at = line.find(from);
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos)
      line.replace(at, from.size(), to);
    transformSatText(line, kSatThroughDelete);
    groups[value] = line;
    return groups;
  };
  // The body's lump reference turned to a record that is not there: no lump.
  const std::vector<std::string> badReference = edited(kBodyValue, "body $-1 $1 ", "body $-1 $9999 ");
  // The first face (record 3) with a sense that is no word of the format.
  const std::vector<std::string> badWord = edited(kBodyValue + 6, " forward single ", " sideways single ");
  const struct
  {
    const char* what;
    std::vector<std::string> sat;
    const char* reason; // empty: nothing reported
  } cases[] = {
      {"sound", sat, ""},
      {"the body's record deleted", bodyDeleted, "The ACIS data holds no face or wire"},
      {"a reference to no record", badReference, "The ACIS data holds no face or wire"},
      {"a word that is none", badWord, "Malformed ACIS data in record 3 (at byte "},
      {"no data", {}, "The ACIS data holds no face or wire"},
      {"8 bytes", {"  1", "12345678"}, "The ACIS data holds no face or wire"},
  };
  for (const auto& c : cases) {
    for (const bool recovering : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (recovering ? ", recovering" : ""));
      ReportingAudit audit;
      audit.setRepairsErrors(true);
      m_warnings.clear();
      const QvSmartPtr<QvDb3dSolid> solid = QvDb3dSolid::makeObject();
      EXPECT_EQ(readDxfTextInto(solid.get(), withSatGroups(text, c.sat), kDwgR2007, recovering ? &audit : nullptr),
                eOk);
      if (!recovering) {
        EXPECT_TRUE(m_warnings.empty()) << (m_warnings.empty() ? "" : m_warnings[0]);
        draw(solid.get());
        draw(solid.get());
      }
      std::vector<std::string> reports = recovering ? audit.reports : m_warnings;
      if (!*c.reason) {
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0]);
        continue;
      }
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_NE(reports[0].find(c.reason), std::string::npos) << reports[0];
      if (recovering) {
        EXPECT_EQ(audit.errorsFound(), 1);
        EXPECT_TRUE(reports[0].ends_with("|Invalid|Ignored")) << reports[0];
      } else {
        EXPECT_TRUE(reports[0].starts_with("AcDb3dSolid(")) << reports[0];
      }
    }
  }
}

// A region draws its face loops, not its mesh: a plain load's region without a model says
// so when those are first drawn, the sample's region does not.
TEST_F(SolidMutationTest, RegionsThatDrawNothingAreReportedWhenDrawn)
{
  std::string text = sampleEntityText("example_2000.dxf", "176");
  ASSERT_FALSE(text.empty());
  if (const std::size_t xdata = text.find("\n1001\n"); xdata != std::string::npos)
    text.resize(xdata + 1);
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "no model" : "sample");
    m_warnings.clear();
    const QvSmartPtr<QvDbRegion> region = QvDbRegion::makeObject();
    EXPECT_EQ(readDxfTextInto(region.get(), empty ? withSatGroups(text, {"  1", "12345678"}) : text), eOk);
    EXPECT_TRUE(m_warnings.empty()) << (m_warnings.empty() ? "" : m_warnings[0]);
    draw(region.get());
    ASSERT_EQ(m_warnings.size(), empty ? 1u : 0u) << ::testing::PrintToString(m_warnings);
    if (empty)
      EXPECT_TRUE(m_warnings[0].starts_with("AcDbRegion(") &&
                  m_warnings[0].find("The ACIS data holds no face or wire") != std::string::npos)
          << m_warnings[0];
  }
}

// The same of DWG: a solid without data says so, the sample's solid does not.
TEST_F(SolidMutationTest, DwgSolidsThatDrawNothingAreReported)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_2000.dwg");
  const QvSmartPtr<QvDb3dSolid> sample = entityOfHandle<QvDb3dSolid>(drawing.get(), "2E1");
  ASSERT_TRUE(sample);
  const QvSmartPtr<QvDb3dSolid> empty = QvDb3dSolid::makeObject();
  addToModelSpace(empty.get());
  for (const auto& [solid, reported] : {std::pair{sample.get(), false}, std::pair{empty.get(), true}}) {
    SCOPED_TRACE(reported ? "empty" : "sample");
    m_warnings.clear();
    const QvSmartPtr<QvDb3dSolid> copy = throughDwg(solid, kDwgR2000);
    // The sample's solid names a layer of its own drawing, which the read reports too.
    const auto acisWarnings = [&] {
      std::vector<std::string> found;
      std::copy_if(m_warnings.begin(), m_warnings.end(), std::back_inserter(found),
                   [](const std::string& warning) { return warning.find("ACIS") != std::string::npos; });
      return found;
    };
    EXPECT_TRUE(acisWarnings().empty());
    draw(copy.get());
    const std::vector<std::string> reports = acisWarnings();
    ASSERT_EQ(reports.size(), reported ? 1u : 0u) << ::testing::PrintToString(m_warnings);
    if (reported)
      EXPECT_TRUE(reports[0].starts_with("AcDb3dSolid(") &&
                  reports[0].find("The ACIS data holds no face or wire") != std::string::npos)
          << reports[0];
  }
}

// Damaged records of the sample solids and regions end their load without a crash, and
// whatever loads draws or draws nothing.
TEST_F(SolidMutationTest, DamagedRecordsLoadOrFailAndDrawOrDrawNothing)
{
  std::mt19937 random(82);
  struct Record
  {
    const char* file;
    const char* handle;
    bool solid;
  };
  const Record records[] = {{"example_2000.dxf", "2E1", true}, {"example_2000.dxf", "176", false}};
  for (const Record& record : records) {
    std::string text = sampleEntityText(record.file, record.handle);
    ASSERT_FALSE(text.empty());
    if (const std::size_t xdata = text.find("\n1001\n"); xdata != std::string::npos)
      text.resize(xdata + 1);
    for (int round = 0; round < 60; ++round) {
      const std::string damaged = mutatedDxf(text, random);
      QvSmartPtr<QvDbModelerGeometryEntity> entity;
      if (record.solid)
        entity = QvDb3dSolid::makeObject();
      else
        entity = QvDbRegion::makeObject();
      errorCodeOf([&] { readDxfTextInto(entity.get(), damaged); });
      draw(entity.get());
    }
  }

  QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_2004.dwg");
  QvSmartPtr<QvDb3dSolid> solid = entityOfHandle<QvDb3dSolid>(drawing.get(), "2E1");
  ASSERT_TRUE(solid);
  for (int version : {kDwgR2000, kDwgR2004, kDwgR2007}) {
    for (int round = 0; round < 60; ++round) {
      const int kind = int(random() % 3);
      const std::uint32_t pick = random();
      const std::uint8_t flip = std::uint8_t(1u << (random() % 8));
      QvSmartPtr<QvDb3dSolid> copy;
      readMutatedDwg(solid.get(), version, [&](std::vector<std::uint8_t>& bytes, std::uint64_t& bitLength) {
        if (bytes.empty())
          return;
        const std::size_t at = pick % bytes.size();
        if (kind == 0)
          bitLength = std::min<std::uint64_t>(bitLength, std::uint64_t(at) * 8 + flip % 8);
        else if (kind == 1)
          bytes[at] ^= flip;
        else
          std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), at + 4)),
                    std::uint8_t(0xFF));
      });
    }
  }
}
