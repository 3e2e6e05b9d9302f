#include "database/core/QvDbFiler.h"
#include "solids/entities/QvModelerDataFiling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ModelerDataFilingTest, SatLinesSplitIntoGroupsOf255AndJoinBack)
{
  struct Case
  {
    std::size_t length;
    std::vector<std::pair<int, std::size_t>> groups;
  };
  const Case cases[] = {
      {255, {{1, 255}}},
      {256, {{3, 255}, {1, 1}}},
      // The rest of a line always comes as a group 1, so that no line runs into the next.
      {510, {{3, 255}, {1, 255}}},
      {600, {{3, 255}, {3, 255}, {1, 90}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string line;
    for (std::size_t i = 0; i < c.length; ++i)
      line += char('!' + i % 90);
    std::vector<std::uint8_t> bytes(line.begin(), line.end());
    bytes.insert(bytes.end(), {'\r', '\n', '\n', 'x', '\n'});
    const std::vector<SatGroup> groups = splitSatLines(bytes, true);
    ASSERT_EQ(groups.size(), c.groups.size() + 1);
    for (std::size_t i = 0; i < c.groups.size(); ++i) {
      EXPECT_EQ(groups[i].code, c.groups[i].first);
      EXPECT_EQ(groups[i].text.size(), c.groups[i].second);
    }
    EXPECT_EQ(groups.back().code, 1);

    SatLineJoiner joiner(true);
    for (const SatGroup& group : groups)
      group.code == 1 ? joiner.line(group.text) : joiner.piece(group.text);
    EXPECT_EQ(joiner.finish(), line + "\nx\n");
  }
}

TEST(ModelerDataFilingTest, ShortPieceEndsItsLineAndTextTurnsOnThePrintableRange)
{
  SatLineJoiner joiner(false);
  joiner.piece(std::string(254, 'a'));
  joiner.line("b");
  EXPECT_EQ(joiner.finish(), std::string(254, 'a') + "\nb\n");

  struct Turn
  {
    std::uint8_t in;
    QvSatTurnRange last;
    std::uint8_t out;
  };
  const Turn turns[] = {{'!', kSatThroughTilde, '~'}, {'~', kSatThroughTilde, '!'},  {127, kSatThroughDelete, 32},
                        {127, kSatThroughTilde, 127}, {'\t', kSatThroughTilde, ' '}, {' ', kSatThroughDelete, ' '},
                        {200, kSatThroughDelete, 200}};
  for (const Turn& turn : turns)
    EXPECT_EQ(transformSatChar(turn.in, turn.last), turn.out) << int(turn.in);
}

TEST(ModelerDataFilingTest, LongWiresKeepEveryStepthPointAndTheLast)
{
  const std::vector<std::uint32_t> kept = decimatedPointIndices(1000);
  ASSERT_EQ(kept.size(), 251u);
  for (std::size_t i = 0; i + 1 < kept.size(); ++i)
    EXPECT_EQ(kept[i], 4 * i);
  EXPECT_EQ(kept.back(), 999u);
  EXPECT_EQ(decimatedPointIndices(255).size(), 255u);
  EXPECT_EQ(decimatedPointIndices(256).size(), 129u);
  EXPECT_TRUE(decimatedPointIndices(0).empty());
}

TEST(ModelerDataFilingTest, SaveVersionFollowsTheDrawingVersion)
{
  const std::pair<int, std::uint32_t> rows[] = {{kDwgAC1012, 106}, {kDwgR14, 106},     {kDwgAC1500, 400},
                                                {kDwgR2000, 400},  {kDwgR2004, 20800}, {kDwgR2007, 21200}};
  for (const auto& [dwg, sat] : rows)
    EXPECT_EQ(satVersionForDrawing(dwg), sat) << dwg;
  EXPECT_THROW(satVersionForDrawing(kDwgR2007 + 1), QvError);
  EXPECT_EQ(satVersionToWrite(kModelerBinary | 21200, nullptr), 21200u);
}
