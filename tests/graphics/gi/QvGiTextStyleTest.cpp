#include "geometry/QvGeAngle.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kSteepest = 1.4835298641951802;

TEST(QvGiTextStyleTest, WidthFactorAndTrackingRepairValuesOutOfRange)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    double given, xScale, tracking;
  } cases[] = {
      {0.5, 0.5, 1.0},    {0.0, 1.0, 1.0}, {-2.0, 1.0, 1.0}, {nan, 1.0, 1.0},
      {0.75, 0.75, 0.75}, {4.0, 4.0, 4.0}, {4.5, 4.5, 1.0},
  };
  for (const auto& c : cases) {
    QvGiTextStyle style;
    style.putXScale(c.given);
    style.putTracking(c.given);
    EXPECT_EQ(style.xScale, c.xScale) << c.given;
    EXPECT_EQ(style.tracking, c.tracking) << c.given;
  }
}

TEST(QvGiTextStyleTest, ObliqueAngleIsNormalisedAndSteepAnglesDropToZero)
{
  const struct
  {
    double given, stored;
  } cases[] = {
      {0.2, 0.2},
      {-0.2, 2 * kGePi - 0.2},
      {2 * kGePi + 0.2, 0.2},
      {kSteepest, kSteepest},
      {kSteepest + 1e-9, 0.0},
      {kGePi, 0.0},
      {2 * kGePi - kSteepest, 2 * kGePi - kSteepest},
      {-kSteepest - 1e-9, 0.0},
  };
  for (const auto& c : cases) {
    QvGiTextStyle style;
    style.putObliqueAngle(c.given);
    EXPECT_NEAR(style.obliqueAngle, c.stored, 1e-12) << c.given;
  }
}

TEST(QvGiTextStyleTest, NamesMarkFontsUnloadedAndChooseTheFontKind)
{
  QvGiTextStyle style;
  EXPECT_EQ(style.textSize, 0.2);
  EXPECT_EQ(style.flags, 0);
  style.markFontsLoaded(true);
  style.putTypeface(u"Arial", true, false, 0, 34);
  EXPECT_FALSE(style.fontsLoaded());
  EXPECT_FALSE(style.flags & kTextStyleShxFont);
  bool bold = false, italic = true;
  std::uint8_t charset = 9, pitch = 0;
  EXPECT_EQ(QvString(style.typeface(bold, italic, charset, pitch)), QvString(u"Arial"));
  EXPECT_TRUE(bold);
  EXPECT_FALSE(italic);
  EXPECT_EQ(charset, 0);
  EXPECT_EQ(pitch, 34);

  style.set(u"txt", u"bigfont", 2.5, 0.8, 0.1, 1.0, true, true, false, false, false);
  EXPECT_TRUE(style.flags & kTextStyleShxFont);
  EXPECT_EQ(style.fontDescriptor.typeface.length(), 0);
  EXPECT_EQ(style.bigFontFileName(), QvString(u"bigfont"));
  EXPECT_TRUE(style.isBackward());
  EXPECT_TRUE(style.isUpsideDown());
  EXPECT_EQ(style.flags & (kTextStyleBackward | kTextStyleUpsideDown), 0x82);
  style.putBackward(false);
  EXPECT_FALSE(style.isBackward());
}

} // namespace
