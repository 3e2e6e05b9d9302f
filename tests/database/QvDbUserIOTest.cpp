#include "database/text/QvDbUserIO.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

QvCmColor indexColor(std::int16_t index)
{
  QvCmColor color;
  color.setColorIndex(index);
  return color;
}

QvCmColor rgbColor(std::uint32_t rgb)
{
  QvCmColor color;
  color.setColorWord((std::uint32_t{kColorByColor} << 24) | rgb);
  return color;
}

QvCmColor methodColor(std::uint8_t method)
{
  QvCmColor color;
  color.setColorMethod(method);
  return color;
}

struct NumberCase
{
  double value;
  int units;
  int precision;
  int flags;
  int fractionStyle;
  char16_t separator;
  const char16_t* text;
  char16_t thousands = 0;
};

const NumberCase kNumberCases[] = {
    {1.5, kUnitsDecimal, 4, 0, 0, 0, u"1.5000"},
    {1.5, kUnitsDecimal, 4, kUnitsNoTrailingZeros, 0, 0, u"1.5"},
    {100.0, kUnitsDecimal, 2, kUnitsNoTrailingZeros, 0, 0, u"100"},
    {100.0, kUnitsDecimal, 0, kUnitsNoTrailingZeros, 0, 0, u"100"},
    {0.5, kUnitsDecimal, 2, kUnitsNoLeadingZero, 0, 0, u".50"},
    {0.0, kUnitsDecimal, 2, kUnitsNoLeadingZero | kUnitsNoTrailingZeros, 0, 0, u"0"},
    {-0.25, kUnitsDecimal, 3, kUnitsNoLeadingZero, 0, 0, u"-.250"},
    {1234.5, kUnitsDecimal, 4, 0, 0, u',', u"1234,5000"},
    {2.0 / 3.0, kUnitsDecimal, 6, 0, 0, 0, u"0.666667"},
    {1e20, kUnitsDecimal, 4, 0, 0, 0, u"1.0000E+20"},
    {15.0, kUnitsScientific, 4, 0, 0, 0, u"1.5000E+01"},
    {-1.5e-300, kUnitsScientific, 2, 0, 0, 0, u"-1.50E-300"},
    {-18.5, kUnitsArchitectural, 4, 0, 0, 0, u"-1'-6 1/2\""},
    {-18.5, kUnitsArchitectural, 4, 0, 1, 0, u"-1'6-1/2\""},
    {6.0, kUnitsArchitectural, 4, kUnitsNoZeroFeet, 0, 0, u"6\""},
    {24.0, kUnitsArchitectural, 4, kUnitsNoZeroInches, 0, 0, u"2'"},
    {24.0, kUnitsArchitectural, 4, 0, 0, 0, u"2'-0\""},
    {0.0, kUnitsArchitectural, 4, kUnitsNoZeroFeet | kUnitsNoZeroInches, 0, 0, u"0\""},
    {30.3, kUnitsArchitectural, 3, 0, 0, 0, u"2'-6 1/4\""},
    {30.25, kUnitsEngineering, 2, 0, 0, 0, u"2'6.25\""},
    {6.5, kUnitsEngineering, 2, kUnitsNoZeroFeet, 0, u',', u"6,50\""},
    {24.0, kUnitsEngineering, 1, kUnitsNoZeroInches, 0, 0, u"2'0.0\""},
    {0.75, kUnitsFractional, 3, 0, 0, 0, u"0 3/4"},
    {0.75, kUnitsFractional, 3, 0, 1, 0, u"0-3/4"},
    {2.0, kUnitsFractional, 4, kUnitsNoZeroInches, 0, 0, u"2"},
    {1e10, kUnitsFractional, 2, 0, 0, 0, u"1.00E+10"},
    {2147483647.0, kUnitsFractional, 30, 0, 0, 0, u"2147483647"},
    {3e10, kUnitsEngineering, 1, 0, 0, 0, u"3.0E+10"},
    {25769803775.5, kUnitsArchitectural, 1, 0, 0, 0, u"2147483647'-11 1/2\""},
    {25769803775.75, kUnitsArchitectural, 1, 0, 0, 0, u"2.6E+10"},
    {1234567.891, kUnitsDecimal, 2, 0, 0, 0, u"1,234,567.89", u','},
    {-123456.0, kUnitsDecimal, 0, 0, 0, u',', u"-123.456", u'.'},
    {999.5, kUnitsDecimal, 1, 0, 0, 0, u"999.5", u','},
    {1234567.0, kUnitsFractional, 2, 0, 0, 0, u"1 234 567", u' '},
    {12000.0 * 12.0 + 6.0, kUnitsEngineering, 1, 0, 0, 0, u"12,000'6.0\"", u','},
    {1.5e7, kUnitsScientific, 2, 0, 0, 0, u"1.50E+07", u','},
};

std::vector<std::u16string> formatAllNumbers()
{
  std::vector<std::u16string> texts;
  for (const NumberCase& c : kNumberCases)
    texts.push_back(QvDbUserIO::formatNumberWithUnits(c.value, c.units, c.precision, c.flags, c.fractionStyle,
                                                      c.separator, c.thousands)
                        .toStdU16());
  return texts;
}

}

TEST(QvDbUserIO, ColorToText)
{
  EXPECT_EQ(QvDbUserIO::colorToText(QvCmColor()), u"BYLAYER");
  EXPECT_EQ(QvDbUserIO::colorToText(methodColor(kColorByBlock)), u"BYBLOCK");
  EXPECT_EQ(QvDbUserIO::colorToText(rgbColor(0xFF0080)), u"RGB:255,0,128");
  EXPECT_EQ(QvDbUserIO::colorToText(indexColor(7)), u"7");
  EXPECT_EQ(QvDbUserIO::colorToText(methodColor(kColorForeground)), u"7");
  EXPECT_EQ(QvDbUserIO::colorToText(methodColor(kColorNone)), u"");
}

TEST(QvDbUserIO, ColorFromText)
{
  struct Case
  {
    const char16_t* text;
    std::uint32_t word;
  };
  const Case cases[] = {
      {u"bylayer", 0xC0000000},      {u"ByBlock", 0xC1000000},       {u"\"\"BYLAYER\"", 0xC0000000},
      {u"rgb:255,0,128", 0xC2FF0080}, {u"RGB:1,2", 0xC2010200},       {u"RGB:1,2,3,x", 0xC2010203},
      {u"magenta", 0xC3000006},      {u"Red", 0xC3000001},           {u"7", 0xC3000007},
      {u"0", 0xC1000000},            {u"256", 0xC0000000},           {u"+5", 0xC3000005},
      {u"", 0xC1000000},             {u"12,34", 0xC300000C},         {u"\"3\"", 0xC3000003},
  };
  for (const Case& c : cases) {
    const QvCmColor color = QvDbUserIO::colorFromText(QvString(c.text));
    EXPECT_EQ(color.colorWord(), c.word) << QvString(c.text).toUtf8();
    EXPECT_TRUE(color.colorName().isEmpty());
    EXPECT_TRUE(color.bookName().isEmpty());
  }
  for (const char16_t* bad : {u"RGB:256,0,0", u"RGB: 1,2,3", u"RGB:-1,0,0", u"WHITE", u"257", u"-1", u" 7",
                              u"7 ", u"99999999999", u"by layer"})
    EXPECT_EQ(errorCodeOf([&] { QvDbUserIO::colorFromText(QvString(bad)); }), eInvalidInput)
        << QvString(bad).toUtf8();

  // Every colour's text reads back as the same colour.
  for (const QvCmColor& color : {QvCmColor(), methodColor(kColorByBlock), rgbColor(0x0A0B0C), indexColor(255)})
    EXPECT_EQ(QvDbUserIO::colorFromText(QvDbUserIO::colorToText(color)).colorWord(), color.colorWord());
}

TEST(QvDbUserIO, IntegersAndTokens)
{
  EXPECT_EQ(QvDbUserIO::parseIntInRange(QvString(u"-12"), -20, 0), -12);
  EXPECT_EQ(QvDbUserIO::parseIntInRange(QvString(u"+-5"), 0, 0), 0);
  EXPECT_EQ(QvDbUserIO::parseIntInRange(QvString(u""), 0, 1), 0);
  EXPECT_EQ(QvDbUserIO::parseIntInRange(QvString(u"2147483647"), 0, INT32_MAX), INT32_MAX);
  EXPECT_EQ(errorCodeOf([] { QvDbUserIO::parseIntInRange(QvString(u"5-3"), 0, 9); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([] { QvDbUserIO::parseIntInRange(QvString(u"10"), 0, 9); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([] { QvDbUserIO::parseIntInRange(QvString(u"1.5"), 0, 9); }), eInvalidInput);

  QvString text(u"a,b;c");
  EXPECT_EQ(QvDbUserIO::popToken(text, u",;"), u"a");
  EXPECT_EQ(text, u"b;c");
  EXPECT_EQ(QvDbUserIO::popToken(text, u",;"), u"b");
  EXPECT_EQ(QvDbUserIO::popToken(text, u",;"), u"c");
  EXPECT_TRUE(text.isEmpty());
  EXPECT_TRUE(QvDbUserIO::popToken(text, u",").isEmpty());
}

TEST(QvDbUserIO, NumbersInEveryUnitStyle)
{
  const std::vector<std::u16string> texts = formatAllNumbers();
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(texts[i], kNumberCases[i].text) << i;

  EXPECT_EQ(QvDbUserIO::formatFixed(0.125, 3, kUnitsNoLeadingZero, u','), u",125");
  for (const int units : {0, 6})
    EXPECT_EQ(errorCodeOf([&] { QvDbUserIO::formatNumberWithUnits(1.0, units, 2, 0, 0, 0, 0); }), eInvalidInput);
  for (const double value : {std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(errorCodeOf([&] { QvDbUserIO::formatNumberWithUnits(value, kUnitsArchitectural, 2, 0, 0, 0, 0); }),
              eInvalidInput);
  EXPECT_EQ(errorCodeOf([] { QvDbUserIO::formatNumberWithUnits(1.0, kUnitsFractional, 31, 0, 0, 0, 0); }),
            eInvalidInput);
  EXPECT_EQ(errorCodeOf([] { QvDbUserIO::formatNumberWithUnits(1.0, kUnitsDecimal, -1, 0, 0, 0, 0); }), eInvalidInput);
}

// The process locale has no say in how numbers are written.
TEST(QvDbUserIO, NumbersIgnoreTheProcessLocale)
{
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "no German locale on this machine";
  const std::vector<std::u16string> texts = formatAllNumbers();
  const std::u16string fixed = QvDbUserIO::formatFixed(1234.5, 2, 0, 0).toStdU16();
  const std::u16string color = QvDbUserIO::colorToText(rgbColor(0x010203)).toStdU16();
  std::setlocale(LC_NUMERIC, previous.c_str());
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(texts[i], kNumberCases[i].text) << i;
  EXPECT_EQ(fixed, u"1234.50");
  EXPECT_EQ(color, u"RGB:1,2,3");
}
