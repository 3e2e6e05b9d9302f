#include "SolidTestSupport.h"
#include "runtime/QvMemoryStream.h"

#include <gtest/gtest.h>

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

} // namespace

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
