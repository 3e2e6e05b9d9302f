#pragma once
#include "geometry/QvGePoint3d.h"
#include "runtime/QvString.h"

#include <cstdint>

// The display texts of typed values, made from a datum and a format string of %-codes
// ("%by", "%bl", "%tc", "%fn", "%lu", "%pr", ...) and printf conversions. A format
// comes from a file: it never reaches a printf-family call as a format. One conversion
// of it, whose flags, width and precision are checked, formats the one value given;
// everything else is copied as it stands, "%%" as one percent sign.

// The value through the first conversion of the format that fits a number ("%d", "%x",
// "%f", "%g", ...); an integer meets a real conversion as a double and a real an integer
// one as its whole part. Width and precision above 255 and '*' make a conversion text.
QvString formatOneNumber(const QvString& format, std::int64_t value);
QvString formatOneNumber(const QvString& format, double value);

// The display texts of the data kinds.
QvString formatLongValue(std::int32_t value, const QvString& format);
QvString formatDoubleValue(double value, const QvString& format);
QvString formatStringValue(const QvString& text, const QvString& format);
// Seconds since 1970, universal time, shown as the local date and time: by a strftime-
// style pattern when the format holds '%' (empty: "%#c"), else by a date and time
// picture ("dd/MM/yyyy HH:mm"). Names of days and months are the C locale's.
QvString formatDateValue(std::int64_t seconds, const QvString& format);
// The coordinates that "%pt" selects (default y and z) in the units of "%lu".
QvString formatPointValue(const QvGePoint3d& point, const QvString& format);
// A real in the units of "%lu" with its precision, factor and prefix and suffix; a
// units kind other than 1 to 5 throws eInvalidInput.
QvString formatDoubleWithUnits(double value, const QvString& format);
