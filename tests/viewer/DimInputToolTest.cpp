#include "viewer/DimInputTool.h"
#include "viewer/SettingsFile.h"

#include <gtest/gtest.h>

#include <cmath>

// The dimension input tool's rounding, derived sizes and horizontal or vertical axis.

namespace {

TEST(DimInputToolTest, RoundsToFourDecimalsAndKeepsHugeValues)
{
  EXPECT_DOUBLE_EQ(roundTo4Decimals(24.56789), 24.5679);
  EXPECT_DOUBLE_EQ(roundTo4Decimals(300000.123456), 300000.1235);
  EXPECT_DOUBLE_EQ(roundTo4Decimals(0.00004), 0.0);
  // Past about 9.2e14 the ten-thousandths leave the 64-bit integers.
  EXPECT_EQ(roundTo4Decimals(1e16), 1e16);
  EXPECT_EQ(roundTo4Decimals(-1e16), -1e16);
  EXPECT_EQ(roundTo4Decimals(1e300), 1e300);
  EXPECT_TRUE(std::isnan(roundTo4Decimals(std::nan(""))));
}

TEST(DimInputToolTest, DerivesTheSizesFromTheZoomWhileTheExtensionIsUnset)
{
  const struct
  {
    double twelvePixels;
    double rounded;
  } cases[] = {{24.56789, 24.5679}, {300000.123456, 300000.1235}};
  for (const auto& c : cases) {
    DimensionInputSettings dimension;
    deriveDefaultSizes(dimension, [&](int pixels) { return c.twelvePixels / 12 * pixels; });
    EXPECT_DOUBLE_EQ(dimension.arrowSize, c.rounded);
    EXPECT_DOUBLE_EQ(dimension.textHeight, c.rounded);
    EXPECT_DOUBLE_EQ(dimension.extend, roundTo4Decimals(c.twelvePixels / 12 * 5));
  }
  // A set extension keeps all three.
  DimensionInputSettings set;
  set.extend = 0.25;
  deriveDefaultSizes(set, [](int pixels) { return 100.0 * pixels; });
  EXPECT_EQ(set.extend, 0.25);
  EXPECT_EQ(set.arrowSize, 0.5);
  EXPECT_EQ(set.textHeight, 1.5);
}

TEST(DimInputToolTest, ChoosesTheAxisByWhereTheCursorLies)
{
  // The measured points (100, 100) and (200, 300).
  const struct
  {
    POINT cursor;
    bool before;
    bool horizontal;
  } cases[] = {
      {{150, 50}, false, true}, // between them across, above both: horizontal
      {{150, 350}, false, true}, // below both
      {{250, 200}, true, false}, // right of both, between them down: vertical
      {{50, 200}, true, false}, // left of both
      {{150, 200}, true, false}, // inside both ranges: vertical
      {{250, 350}, true, true}, // outside both: the last choice stays
      {{250, 350}, false, false}, //
  };
  for (const auto& c : cases) {
    POINT first{100, 100}, second{200, 300};
    bool horizontal = c.before;
    chooseOrientation(horizontal, c.cursor, first, second);
    EXPECT_EQ(horizontal, c.horizontal) << c.cursor.x << "," << c.cursor.y;
    if (horizontal) {
      EXPECT_EQ(first.y, c.cursor.y);
      EXPECT_EQ(second.y, c.cursor.y);
      EXPECT_EQ(first.x, 100);
    } else {
      EXPECT_EQ(first.x, c.cursor.x);
      EXPECT_EQ(second.x, c.cursor.x);
      EXPECT_EQ(second.y, 300);
    }
  }
}

} // namespace
