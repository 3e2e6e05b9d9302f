#pragma once
#include "database/core/QvCmColor.h"
#include "runtime/QvEdCommand.h"
#include "runtime/QvString.h"

// Unit styles of formatNumberWithUnits.
enum QvLinearUnits : int
{
  kUnitsScientific = 1,
  kUnitsDecimal = 2,
  // Feet and decimal inches.
  kUnitsEngineering = 3,
  // Feet and fractional inches.
  kUnitsArchitectural = 4,
  kUnitsFractional = 5,
};

// Flags of formatNumberWithUnits and formatFixed.
enum QvUnitsFormatFlag : int
{
  // Leaves out a zero feet part (engineering and architectural).
  kUnitsNoZeroFeet = 1,
  // Leaves out zero inches behind a written feet part (architectural).
  kUnitsNoZeroInches = 2,
  // Drops the leading zero of a decimal number below 1.
  kUnitsNoLeadingZero = 4,
  // Drops trailing zeros, then a trailing decimal point, when the precision is above 0.
  kUnitsNoTrailingZeros = 8,
};

// Colours and lengths as text, the way users type them and system variables and field
// values show them. Registered as a class; it has no instances. Numbers are written in
// the C locale whatever the process locale.
class QvDbUserIO : public QvEdUserIO
{
  QV_DECLARE_MEMBERS(QvDbUserIO);

  // "BYLAYER", "BYBLOCK", "RGB:r,g,b", or the colour index ("7" for the foreground);
  // an empty text for the other methods. Names are not used.
  static QvString colorToText(const QvCmColor& color);
  // Reads the forms above without regard to case, inside double quotes or not, and the
  // names "RED" to "MAGENTA" (indexes 1 to 6); an index is read up to the first ',',
  // 0 giving ByBlock and 256 ByLayer. Anything else throws eInvalidInput.
  static QvCmColor colorFromText(const QvString& text);
  // A base-10 integer of signs and digits only, within minimum and maximum; anything
  // else throws eInvalidInput. An empty text reads as 0.
  static int parseIntInRange(const QvString& text, int minimum, int maximum);
  // The part of the text before the first character of the set; the text keeps what
  // follows that character (nothing when there is none).
  static QvString popToken(QvString& text, const char16_t* delimiters);

  // A length in a unit style (QvLinearUnits). precision counts the digits after the
  // decimal point, or in the fraction styles the power of two of the smallest fraction
  // (0 to 30). fractionStyle 0 writes 1'-6 1/2", any other 1'6-1/2". A separator other
  // than 0 replaces the decimal point; a thousands separator other than 0 stands between
  // each three digits of the whole number (of the feet in the feet styles). Values too
  // large for their style fall back to scientific. An unknown style, a negative or too
  // large precision and a value that is not finite throw eInvalidInput.
  static QvString formatNumberWithUnits(double value, int units, int precision, int flags, int fractionStyle,
                                        char16_t separator, char16_t thousands);
  // The decimal form of styles 2 and 3.
  static QvString formatFixed(double value, int precision, int flags, char16_t separator);

private:
  // A value not below 0 in a style other than scientific, small enough for it.
  static QvString unsignedWithUnits(double value, int units, int precision, int flags, int fractionStyle,
                                    char16_t separator);
};
