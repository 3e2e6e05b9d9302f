#include "runtime/EntityColor.h"

#include "QvRuntimeFixture.h"
#include "runtime/QvBackgroundPalette.h"
#include "runtime/QvColorTable.h"

namespace {

TEST(EntityColorTest, AssignIndexPacksTheMethodAndIndex)
{
  const struct
  {
    int index;
    std::uint32_t word;
  } cases[] = {
      {0, 0xC1000000}, {256, 0xC0000000}, {7, 0xC3000007}, {257, 0xC3000101}, {1, 0xC3000001},
  };
  for (const auto& c : cases) {
    EntityColor color(0xC2123456);
    color.assignIndex(c.index);
    EXPECT_EQ(color.word(), c.word) << c.index;
  }
  for (int bad : {-1, 258}) {
    EntityColor color(0xC2123456);
    EXPECT_EQ(errorCodeOf([&] { color.assignIndex(bad); }), eInvalidInput);
    EXPECT_EQ(color.word(), 0xC2123456u);
  }
}

TEST(EntityColorTest, AssignMethodAcceptsSixMethods)
{
  const struct
  {
    std::uint8_t method;
    std::uint32_t word;
  } cases[] = {
      {kColorByLayer, 0xC0000000}, {kColorByBlock, 0xC1000000}, {kColorByColor, 0xC2000000},
      {kColorByACI, 0xC3003456},   {kColorForeground, 0xC3000007}, {kColorNone, 0xC8000000},
  };
  for (const auto& c : cases) {
    EntityColor color(0xC2123456);
    color.assignMethod(c.method);
    EXPECT_EQ(color.word(), c.word) << int(c.method);
  }
  for (std::uint8_t bad : {0xC4, 0xC6, 0xC7, 0x12}) {
    EntityColor color(0xC2123456);
    EXPECT_EQ(errorCodeOf([&] { color.assignMethod(bad); }), eInvalidInput);
    EXPECT_EQ(color.word(), 0xC2123456u);
  }
}

TEST(EntityColorTest, ToIndexedReadsEveryMethod)
{
  const struct
  {
    std::uint32_t word;
    int index;
  } cases[] = {
      {0xC0000000, 256}, {0xC1000000, 0}, {0xC3000005, 5}, {0xC3000101, 257}, {0xC5000000, 7},
      {0xC8000000, 257}, {0xC4000000, 0}, {0xC7000000, 0}, {0x12000003, 0},
      // True colours go to the nearest table entry: pure red is entries 1 and 10 alike
      // and the first wins; black is nearest to (76, 0, 0) at 18, never ByBlock.
      {0xC2FF0000, 1}, {0xC2000000, 18}, {0xC2FFFFFF, 7}, {0xC2FF7F7F, 11},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EntityColor(c.word).toIndexed(), c.index) << std::hex << c.word;
}

TEST(EntityColorTest, SetFromCopiesByMethod)
{
  EntityColor color;
  color.setFrom(EntityColor(0xC2123456));
  EXPECT_EQ(color.word(), 0xC2123456u);
  color.setFrom(EntityColor(0xC3000021));
  EXPECT_EQ(color.word(), 0xC3000021u);
  color.setFrom(EntityColor(0xC0FFFFFF));
  EXPECT_EQ(color.word(), 0xC0000000u);
  EXPECT_EQ(errorCodeOf([&] { color.setFrom(EntityColor(0xC3001000)); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { color.setFrom(EntityColor(0xC6000000)); }), eInvalidInput);
  EXPECT_EQ(color.word(), 0xC0000000u);
}

TEST(ColorTableTest, SpotChecksOfTheStandardTable)
{
  const struct
  {
    int index;
    std::uint32_t rgb;
  } cases[] = {
      {0, 0x000000},   {1, 0xFF0000},   {2, 0xFFFF00},   {5, 0x0000FF},   {7, 0xFFFFFF},
      {8, 0x808080},   {9, 0xC0C0C0},   {10, 0xFF0000},  {11, 0xFF7F7F},  {20, 0xFF3F00},
      {21, 0xFF9F7F},  {18, 0x4C0000},  {250, 0x333333}, {255, 0xFFFFFF}, {256 + 11, 0xFF7F7F},
      // Hue 120, value 204, half saturation: (102, 204, 102).
      {93, 0x66CC66},
  };
  for (const auto& c : cases)
    EXPECT_EQ(colorOfIndex(c.index), c.rgb) << c.index;
}

TEST(BackgroundPaletteTest, BackgroundBrightnessChoosesThePalette)
{
  const std::uint32_t* dark = paletteForBackground(0x000000);
  const std::uint32_t* light = paletteForBackground(0xFFFFFF);
  EXPECT_EQ(paletteForBackground(0x7F7F7F), dark);
  EXPECT_EQ(paletteForBackground(0x000080), light);
  EXPECT_EQ(paletteForBackground(0x800000), light);

  const struct
  {
    int index;
    std::uint32_t darkColor;
    std::uint32_t lightColor;
  } cases[] = {
      {0, 0x000000, 0xFFFFFF},   {1, 0x0000FF, 0x0000FF},   {6, 0xFF00FF, 0xFF00FF},
      {7, 0xFFFFFF, 0x000000},   {8, 0x989898, 0x808080},   {9, 0xC0C0C0, 0xC0C0C0},
      // Red 255, green and blue 127.5: rounded on dark, cut on light.
      {11, 0x8080FF, 0x7F7FFF},
      // Value 166 or 0.65 at half saturation: 83 and floor(82.875).
      {13, 0x5353A6, 0x5252A5},
      // Hue 345 at half saturation: (255, 127.5, 159.375).
      {241, 0x9F80FF, 0x9F7FFF},
      {250, 0x545454, 0x000000}, {254, 0xDDDDDD, 0xB7B7B7}, {255, 0xFFFFFF, 0xB3B3B3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dark[c.index], c.darkColor) << c.index;
    EXPECT_EQ(light[c.index], c.lightColor) << c.index;
  }
}

}
