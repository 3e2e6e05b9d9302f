#include "database/text/QvDbUserIO.h"

#include "runtime/EntityColor.h"
#include "runtime/QvError.h"

#include <cmath>
#include <cstdint>

QV_DEFINE_RTTI_MEMBERS(QvDbUserIO, QvEdUserIO, u"QvDbUserIO")

namespace {

struct ColorName
{
  const char16_t* name;
  std::int16_t index;
};
constexpr ColorName kColorNames[] = {
    {u"RED", 1}, {u"YELLOW", 2}, {u"GREEN", 3}, {u"CYAN", 4}, {u"BLUE", 5}, {u"MAGENTA", 6},
};

// Above these a style cannot hold the value (its feet or its fraction would leave 32
// bits) and the value is written in scientific form.
constexpr double kLargestDecimal = 9999999999999998.0;
constexpr double kLargestEngineering = 25769803775.0;
constexpr double kLargestArchitectural = 25769803776.0;
constexpr double kLargestFractional = 2147483647.0;
constexpr int kLargestFractionPrecision = 30;

constexpr double kFeetPerInch = 0.08333333333333333;

bool isTooLarge(double value, int units, int precision)
{
  switch (units) {
  case kUnitsDecimal: return value > kLargestDecimal;
  case kUnitsEngineering: return value > kLargestEngineering;
  case kUnitsArchitectural: return value > kLargestArchitectural - std::ldexp(1.0, -precision);
  case kUnitsFractional: return value > kLargestFractional;
  default: return false;
  }
}

// "%.*E", with a three-digit exponent that begins with 0 cut to two digits.
QvString scientific(double value, int precision)
{
  QvString text = QvString::format(u"%.*E", precision, value);
  const int exponent = text.findLastChar(u'E');
  if (exponent >= 0 && text.length() - exponent == 5 && text[exponent + 2] == u'0')
    text.deleteAt(exponent + 2, 1);
  return text;
}

// A whole number and a fraction in steps of 1/2^precision, reduced: "6 1/2" or "6-1/2".
// Writes nothing for a zero value when zero may be left out.
void appendFraction(QvString& text, double value, int precision, int fractionStyle, bool dashBefore,
                    bool zeroMayBeLeftOut)
{
  std::int64_t denominator = std::int64_t{1} << precision;
  const auto units = static_cast<std::int64_t>(value * static_cast<double>(denominator) + 0.5);
  const std::int64_t whole = units / denominator;
  std::int64_t numerator = units % denominator;
  while (numerator != 0 && numerator % 2 == 0) {
    numerator /= 2;
    denominator /= 2;
  }
  if (whole == 0 && numerator == 0 && zeroMayBeLeftOut)
    return;
  if (dashBefore)
    text += u'-';
  text += QvString::format(u"%I64d", static_cast<long long>(whole));
  if (numerator != 0) {
    text += fractionStyle == 0 ? u' ' : u'-';
    text += QvString::format(u"%I64d/%I64d", static_cast<long long>(numerator), static_cast<long long>(denominator));
  }
}

}

QvString QvDbUserIO::colorToText(const QvCmColor& color)
{
  switch (color.colorMethod()) {
  case kColorByLayer:
    return QvString(u"BYLAYER");
  case kColorByBlock:
    return QvString(u"BYBLOCK");
  case kColorByColor: {
    const EntityColor packed(color.colorWord());
    return QvString::format(u"RGB:%d,%d,%d", packed.red(), packed.green(), packed.blue());
  }
  case kColorByACI:
  case kColorForeground:
    return QvString::format(u"%d", color.colorIndex());
  default:
    return QvString();
  }
}

QvCmColor QvDbUserIO::colorFromText(const QvString& text)
{
  QvString work = text;
  work.stripLeadingChar(u'"');
  work.stripTrailingChar(u'"');
  work.toUpperInPlace();

  QvCmColor color;
  if (work == u"BYLAYER") {
    color.setColorMethod(kColorByLayer);
    return color;
  }
  if (work == u"BYBLOCK") {
    color.setColorMethod(kColorByBlock);
    return color;
  }
  if (work.firstChars(4) == u"RGB:") {
    QvString components = work.tailFrom(4);
    std::uint32_t word = std::uint32_t{kColorByColor} << 24;
    for (const int shift : {16, 8, 0})
      word |= static_cast<std::uint32_t>(parseIntInRange(popToken(components, u","), 0, 255)) << shift;
    color.setColorWord(word);
    return color;
  }
  for (const ColorName& entry : kColorNames) {
    if (work == entry.name) {
      color.setColorIndex(entry.index);
      return color;
    }
  }
  color.setColorIndex(static_cast<std::int16_t>(parseIntInRange(popToken(work, u","), 0, 256)));
  return color;
}

int QvDbUserIO::parseIntInRange(const QvString& text, int minimum, int maximum)
{
  QvString rest = text;
  rest.stripLeadingSet(u"+-");
  rest.stripLeadingSet(u"0123456789");
  if (!rest.isEmpty())
    throw QvError(eInvalidInput);

  // Converted as far as it reads as a number: one sign, then digits. Values beyond 32
  // bits stop at the bound, which is out of every range given here.
  const char16_t* p = text.text();
  const bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+')
    ++p;
  std::int64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    if (value > INT32_MAX)
      throw QvError(eInvalidInput);
  }
  if (negative)
    value = -value;
  if (value < minimum || value > maximum)
    throw QvError(eInvalidInput);
  return static_cast<int>(value);
}

QvString QvDbUserIO::popToken(QvString& text, const char16_t* delimiters)
{
  const int found = text.findOneOf(delimiters);
  if (found < 0) {
    QvString token = text;
    text.setEmpty();
    return token;
  }
  QvString token = text.firstChars(found);
  text = text.tailFrom(found + 1);
  return token;
}

QvString QvDbUserIO::formatFixed(double value, int precision, int flags, char16_t separator)
{
  QvString text = QvString::format(u"%.*f", precision, value);
  if (precision > 0 && (flags & kUnitsNoTrailingZeros)) {
    text.stripTrailingChar(u'0');
    text.stripTrailingChar(u'.');
  }
  if ((flags & kUnitsNoLeadingZero) && value < 1.0 && text.length() > 1 && text[0] == u'0')
    text.deleteAt(0, 1);
  if (separator != 0)
    text.replaceChar(u'.', separator);
  return text;
}

namespace {

// The thousands separator between each three digits of the text's leading run of digits
// (the whole number, or the feet), counted from its end.
QvString withThousands(const QvString& text, char16_t thousands)
{
  if (thousands == 0)
    return text;
  int digits = 0;
  while (digits < text.length() && text[digits] >= u'0' && text[digits] <= u'9')
    ++digits;
  QvString grouped;
  for (int i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0)
      grouped += thousands;
    grouped += text[i];
  }
  return grouped + text.tailFrom(digits);
}

}

QvString QvDbUserIO::formatNumberWithUnits(double value, int units, int precision, int flags, int fractionStyle,
                                           char16_t separator, char16_t thousands)
{
  if (units < kUnitsScientific || units > kUnitsFractional || precision < 0 || !std::isfinite(value))
    throw QvError(eInvalidInput);
  const bool fractions = units == kUnitsArchitectural || units == kUnitsFractional;
  if (fractions && precision > kLargestFractionPrecision)
    throw QvError(eInvalidInput);

  const QvString sign = value < 0.0 ? QvString(u"-") : QvString();
  value = std::fabs(value);
  if (units == kUnitsScientific || isTooLarge(value, units, precision))
    return sign + scientific(value, precision);
  return sign + withThousands(unsignedWithUnits(value, units, precision, flags, fractionStyle, separator), thousands);
}

QvString QvDbUserIO::unsignedWithUnits(double value, int units, int precision, int flags, int fractionStyle,
                                       char16_t separator)
{
  QvString text;
  if (units == kUnitsDecimal)
    return formatFixed(value, precision, flags, separator);
  if (units == kUnitsFractional) {
    appendFraction(text, value, precision, fractionStyle, false, false);
    return text;
  }

  const auto feet = static_cast<std::int64_t>(value * kFeetPerInch);
  const double inches = value - static_cast<double>(feet) * 12.0;
  const bool feetWritten = feet != 0 || !(flags & kUnitsNoZeroFeet);
  if (feetWritten)
    text += QvString::format(u"%I64d'", static_cast<long long>(feet));
  if (units == kUnitsEngineering) {
    text += formatFixed(inches, precision, flags, separator);
    text += u'"';
    return text;
  }
  const int before = text.length();
  appendFraction(text, inches, precision, fractionStyle, fractionStyle == 0 && feetWritten,
                 feetWritten && (flags & kUnitsNoZeroInches));
  if (text.length() != before)
    text += u'"';
  return text;
}
