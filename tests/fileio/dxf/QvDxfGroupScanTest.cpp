#include "fileio/dxf/QvDxfTextGroups.h"
#include "fileio/SplitReadTestSupport.h"
#include "runtime/QvResult.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kScanNone = std::numeric_limits<std::uint32_t>::max();

std::string fileText(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where the group that holds the offset ends and the next begins, in a file of code and
// value lines ending in LF or CR LF.
std::size_t nextGroupStart(const std::string& text, std::size_t offset)
{
  std::size_t line = text.rfind('\n', offset);
  line = line == std::string::npos ? 0 : line + 1;
  // Counts the lines from the start up to there, to know whether it is a code line.
  const std::size_t index = std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(line), '\n'));
  if (index % 2 != 0)
    line = text.find('\n', line) + 1;
  return line;
}

// A DXF drawing read with its groups scanned ahead on a second thread and on one alone.
class GroupScanTest : public SplitReadTest
{
protected:
  void splitWork(bool split) override { setDxfScanMinimum(split ? 0 : kScanNone); }
  void TearDown() override { setDxfScanMinimum(m_before); }

  // Read, or recovered when there is an audit record.
  QvSmartPtr<QvDbDatabase> readFile(const std::string& path, QvDbAuditInfo* audit)
  {
    const QvString name = QvString::fromUtf8(path);
    return audit ? m_host.recoverFile(name, kShareDenyWrite, audit, QvString())
                 : m_host.readFile(name, kShareDenyWrite, false, QvString());
  }

private:
  std::uint32_t m_before = dxfScanMinimum();
};

TEST_F(GroupScanTest, EverySampleLoadsTheSameWithItsGroupsScannedAhead)
{
  std::vector<std::string> names;
  const std::filesystem::path root = sampleFile("example_2000.dxf").parent_path();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    if (extension == ".dxf")
      names.push_back(std::filesystem::relative(entry.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_GT(names.size(), 50u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    expectSameSplit([&](QvDbAuditInfo*) { return readSample(name); }, false);
  }
}

// A drawing of more groups than the scan holds at once, damaged at places spread over
// it (a code line that is no number, the file cut): the same error naming the same
// line, read or recovered, and the same drawing where it recovers.
TEST_F(GroupScanTest, DamagedCopiesFailTheSameWithTheScan)
{
  const std::string original = fileText(sampleFile("example_2000.dxf"));
  ASSERT_GT(original.size(), std::size_t(1) << 20);
  const TempFolder folder;
  expectSameSplit([&](QvDbAuditInfo* audit) { return readFile(sampleFile("example_2000.dxf").string(), audit); },
                  true);
  for (int step = 1; step < 6; ++step) {
    const std::size_t offset = nextGroupStart(original, original.size() * std::size_t(step) / 6);
    SCOPED_TRACE(offset);
    std::string damaged = original;
    damaged[offset] = 'x';
    const std::string damagedPath = folder.write("damaged.dxf", damaged);
    for (const bool audited : {false, true})
      expectSameSplit([&](QvDbAuditInfo* audit) { return readFile(damagedPath, audit); }, false, audited);
    const std::string cutPath = folder.write("cut.dxf", original.substr(0, offset + 1));
    expectSameSplit([&](QvDbAuditInfo* audit) { return readFile(cutPath, audit); }, false);
  }
}

// The scanner alone: groups in order and looked back at, positions that are no group
// start, and the stop at the first group it cannot read.
TEST(DxfGroupScannerTest, GivesTheGroupsItReadAndNoOthers)
{
  std::string text;
  std::vector<std::uint32_t> starts;
  constexpr int kGroups = 200000;
  for (int i = 0; i < kGroups; ++i) {
    starts.push_back(std::uint32_t(text.size()));
    text += i % 3 == 0 ? " 10\r\n" + std::to_string(i) + ".5\r\n" : "8\n" + std::to_string(i) + "\n";
  }
  const std::uint32_t damagedAt = std::uint32_t(text.size());
  text += "nine\nvalue\n0\nEOF\n";
  QvDxfGroupScanner scanner(text.data(), std::uint32_t(text.size()), 0);
  QvDxfTextGroup group;
  for (int i = 0; i < kGroups; ++i) {
    ASSERT_TRUE(scanner.groupAt(starts[std::size_t(i)], group)) << i;
    ASSERT_EQ(group.code, i % 3 == 0 ? 10 : 8);
    ASSERT_EQ(group.value, i % 3 == 0 ? std::to_string(i) + ".5" : std::to_string(i));
    ASSERT_EQ(group.hasReal, i % 3 == 0);
    if (group.hasReal)
      ASSERT_EQ(group.real, i + 0.5);
    ASSERT_EQ(group.end, i + 1 < kGroups ? starts[std::size_t(i) + 1] : damagedAt);
    // A look back within the record.
    if (i % 1000 == 999) {
      ASSERT_TRUE(scanner.groupAt(starts[std::size_t(i) - 50], group));
      ASSERT_EQ(group.end, starts[std::size_t(i) - 49]);
    }
  }
  EXPECT_FALSE(scanner.groupAt(starts[10], group)) << "long passed";
  EXPECT_FALSE(scanner.groupAt(starts[kGroups - 1] + 1, group)) << "within a line";
  EXPECT_FALSE(scanner.groupAt(damagedAt, group)) << "where the scan stopped";
  EXPECT_FALSE(scanner.groupAt(std::uint32_t(text.size()) - 6, group)) << "past the stop";
  EXPECT_TRUE(scanner.groupAt(starts[kGroups - 1], group)) << "still kept";
}

// Reading a group in place: the errors of each line and how far the position moved.
TEST(DxfGroupScannerTest, ReadsAGroupOrNamesTheLineThatFails)
{
  struct Case
  {
    std::string text;
    int result;
    int lines;
    std::uint32_t position;
  };
  const std::string tooLong(kDxfValueLineLimit + 1, 'a');
  const std::vector<Case> cases = {
      {"  70 \r\n16\r\n", eOk, 2, 11},
      {"1\n\n", eOk, 2, 3},
      {"1\r\ntext", eOk, 2, 7},
      {"", eEndOfFile, 1, 0},
      {"1\n", eEndOfFile, 2, 2},
      {"x\nvalue\n", eInvalidGroupCode, 1, 2},
      {"40000\nvalue\n", eOk, 2, 12},
      {"-1\nvalue\n", eInvalidGroupCode, 1, 3},
      // A code line past its limit is cut: its last digit is the value, on the same line.
      {std::string(kDxfCodeLineLimit + 1, '1') + "\nvalue\n", eOk, 1, std::uint32_t(kDxfCodeLineLimit + 2)},
      {"1\n" + tooLong + "\n", eStringTooLong, 2, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text.substr(0, 20));
    std::uint32_t position = 0;
    QvDxfTextGroup group;
    int lines = 0;
    EXPECT_EQ(readDxfTextGroup(test.text.data(), std::uint32_t(test.text.size()), position, group, lines),
              test.result);
    EXPECT_EQ(lines, test.lines);
    EXPECT_EQ(position, test.position);
  }
}

} // namespace
