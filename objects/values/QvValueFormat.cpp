#include "objects/values/QvValueFormat.h"

#include "database/text/QvDbUserIO.h"
#include "runtime/JulianTimeStamp.h"
#include "runtime/QvError.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Text = std::u16string;
using TextView = std::u16string_view;

constexpr int kMaxWidth = 255;

TextView viewOf(const QvString& text)
{
  return TextView(text.text(), std::size_t(text.length()));
}

QvString toQvString(const Text& text)
{
  return QvString(text.c_str(), int(text.size()));
}

bool isDigit(char16_t ch)
{
  return ch >= u'0' && ch <= u'9';
}

// The number after the first occurrence of the code, read as scanf's %d reads it
// (blanks, a sign, digits); nothing when the code or its number is missing.
std::optional<int> codeNumber(TextView format, TextView code)
{
  const std::size_t at = format.find(code);
  if (at == TextView::npos)
    return std::nullopt;
  std::size_t i = at + code.size();
  while (i < format.size() && (format[i] == u' ' || format[i] == u'\t'))
    ++i;
  bool negative = false;
  if (i < format.size() && (format[i] == u'-' || format[i] == u'+'))
    negative = format[i++] == u'-';
  if (i >= format.size() || !isDigit(format[i]))
    return std::nullopt;
  long long number = 0;
  for (; i < format.size() && isDigit(format[i]); ++i)
    number = std::min<long long>(number * 10 + (format[i] - u'0'), 0x7FFFFFFF);
  return int(negative ? -number : number);
}

int codeNumberOr(TextView format, TextView code, int fallback)
{
  return codeNumber(format, code).value_or(fallback);
}

bool holds(TextView format, TextView code)
{
  return format.find(code) != TextView::npos;
}

// One printf conversion of a format text: where it starts and ends, and the parts our
// own directive is made of.
struct Conversion
{
  std::size_t end = 0;
  std::string flags;
  int width = -1;
  int precision = -1;
  char16_t kind = 0;
  bool usable = true;
};

Conversion parseConversion(TextView format, std::size_t start)
{
  Conversion conversion;
  std::size_t i = start + 1;
  while (i < format.size() && TextView(u"-+ 0#").find(format[i]) != TextView::npos)
    conversion.flags.push_back(char(format[i++]));
  const auto number = [&](int& out) {
    if (i < format.size() && format[i] == u'*') {
      conversion.usable = false;
      ++i;
      return;
    }
    if (i >= format.size() || !isDigit(format[i]))
      return;
    long long value = 0;
    for (; i < format.size() && isDigit(format[i]); ++i)
      value = std::min<long long>(value * 10 + (format[i] - u'0'), kMaxWidth + 1);
    out = int(value);
    if (value > kMaxWidth)
      conversion.usable = false;
  };
  number(conversion.width);
  if (i < format.size() && format[i] == u'.') {
    ++i;
    conversion.precision = 0;
    number(conversion.precision);
  }
  // Size prefixes say nothing here: the value has its own size.
  while (i < format.size() && TextView(u"hlLqjztI").find(format[i]) != TextView::npos) {
    if (format[i] == u'I' && format.substr(i, 3) == u"I64")
      i += 2;
    else if (format[i] == u'I' && format.substr(i, 3) == u"I32")
      i += 2;
    ++i;
  }
  if (i < format.size())
    conversion.kind = format[i++];
  conversion.end = i;
  return conversion;
}

bool isIntegerKind(char16_t kind)
{
  return kind != 0 && TextView(u"diouxX").find(kind) != TextView::npos;
}

bool isRealKind(char16_t kind)
{
  return kind != 0 && TextView(u"eEfFgGaA").find(kind) != TextView::npos;
}

std::u16string directiveOf(const Conversion& conversion, const char16_t* size)
{
  std::u16string directive = u"%";
  for (char flag : conversion.flags)
    directive.push_back(char16_t(flag));
  if (conversion.width >= 0)
    directive += QvString::format(u"%d", conversion.width).toStdU16();
  if (conversion.precision >= 0)
    directive += QvString::format(u".%d", conversion.precision).toStdU16();
  directive += size;
  directive.push_back(conversion.kind);
  return directive;
}

template <class Value> QvString formatOne(const QvString& formatText, Value value)
{
  const TextView format = viewOf(formatText);
  Text out;
  bool used = false;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != u'%') {
      out.push_back(format[i++]);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == u'%') {
      out.push_back(u'%');
      i += 2;
      continue;
    }
    const Conversion conversion = parseConversion(format, i);
    const bool integer = isIntegerKind(conversion.kind);
    const bool real = isRealKind(conversion.kind);
    if (used || !conversion.usable || (!integer && !real)) {
      out.append(format.substr(i, conversion.end - i));
      i = conversion.end;
      continue;
    }
    used = true;
    if (integer) {
      long long whole = 0;
      if constexpr (std::is_floating_point_v<Value>)
        whole = std::isfinite(value) && std::fabs(value) < 9.2e18 ? static_cast<long long>(value) : 0;
      else
        whole = value;
      out += QvString::format(directiveOf(conversion, u"ll").c_str(), whole).toStdU16();
    } else {
      out += QvString::format(directiveOf(conversion, u"").c_str(), double(value)).toStdU16();
    }
    i = conversion.end;
  }
  return toQvString(out);
}

// The format less its last count characters.
QvString withoutTail(const QvString& format, int count)
{
  return format.substring(0, std::max(0, format.length() - count));
}

QvString applyTextCase(QvString text, TextView format)
{
  switch (codeNumberOr(format, u"%tc", 0)) {
  case 1:
    text.toUpperInPlace();
    break;
  case 2:
    text.toLowerInPlace();
    break;
  case 3:
    if (!text.isEmpty()) {
      QvString first = text.substring(0, 1);
      first.toUpperInPlace();
      text = first + text.tailFrom(1);
    }
    break;
  default:
    break;
  }
  return text;
}

QvString applyFileName(QvString path, int code)
{
  if (!(code & 4))
    path = withoutTail(path, 4);
  const int separator = std::max(path.findLastChar(u'\\'), path.findLastChar(u'/'));
  if (separator < 0)
    return path;
  if (!(code & 2))
    return path.substring(0, separator);
  if (code & 1)
    return path;
  return path.tailFrom(separator + 1);
}

// "%ct": 2 gives 12 (feet to inches); 8 and 9 followed by "[factor]" give the factor.
double conversionFactor(TextView format)
{
  const std::size_t at = format.find(u"%ct");
  const std::optional<int> code = codeNumber(format, u"%ct");
  if (!code)
    return 1.0;
  if (*code == 2)
    return 12.0;
  if (*code != 8 && *code != 9)
    return 1.0;
  std::size_t i = at + 3;
  while (i < format.size() && isDigit(format[i]))
    ++i;
  if (i >= format.size() || format[i] != u'[')
    return 1.0;
  const std::size_t close = format.find(u']', i);
  if (close == TextView::npos)
    return 1.0;
  const std::string number = QvString(toQvString(Text(format.substr(i + 1, close - i - 1)))).toUtf8();
  double factor = 0.0;
  std::sscanf(number.c_str(), "%lf", &factor);
  return std::isfinite(factor) ? factor : 0.0;
}

struct UnitsCodes
{
  int units;
  int precision;
  int suppression;
  char16_t decimalSeparator;
  char16_t thousandsSeparator;
};

// Points take no thousands separator.
UnitsCodes unitsCodesOf(TextView format, bool thousands)
{
  return {codeNumberOr(format, u"%lu", 0), codeNumberOr(format, u"%pr", 4), codeNumberOr(format, u"%zs", 0),
          char16_t(codeNumberOr(format, u"%ds", 0)), char16_t(thousands ? codeNumberOr(format, u"%th", 0) : 0)};
}

QvString numberWithUnits(double value, const UnitsCodes& codes)
{
  return QvDbUserIO::formatNumberWithUnits(value, codes.units, codes.precision, codes.suppression, 0,
                                           codes.decimalSeparator, codes.thousandsSeparator);
}

// Names of the C locale.
constexpr const char16_t* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kMonthNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                           u"July",    u"August",   u"September", u"October", u"November", u"December"};

struct DateParts
{
  int year;
  int month;
  int day;
  int weekday;
  int yearDay;
  int hour;
  int minute;
  int second;
};

DateParts datePartsOf(const JulianTimeStamp& stamp)
{
  std::int16_t month = 1, day = 1, year = 1970, hour = 0, minute = 0, second = 0, millisecond = 0;
  stamp.toCalendarDate(month, day, year);
  stamp.timeOfDayParts(hour, minute, second, millisecond);
  JulianTimeStamp newYear;
  newYear.set(stamp.julianDay(), 0);
  newYear.fromCalendarDate(1, 1, year);
  return {year, month,  day,   int((stamp.julianDay() + 1) % 7), int(stamp.julianDay() - newYear.julianDay()),
          hour, minute, second};
}

void appendNumber(Text& out, int value, int digits)
{
  out += QvString::format(u"%0*d", digits, value).toStdU16();
}

void appendName(Text& out, const char16_t* name, int letters)
{
  const TextView whole(name);
  out.append(letters > 0 ? whole.substr(0, std::size_t(letters)) : whole);
}

// One or two letters give the number, three the short name, four the whole name.
void appendNumberOrName(Text& out, int number, const char16_t* name, int letters)
{
  if (letters >= 3)
    appendName(out, name, letters == 3 ? 3 : 0);
  else
    appendNumber(out, number, letters);
}

// A strftime-style pattern; '#' drops leading zeros of numbers and makes "%#c" and "%#x"
// the long forms. An unknown conversion is kept as text.
Text formatByPattern(const DateParts& d, TextView pattern)
{
  Text out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%' || i + 1 >= pattern.size()) {
      out.push_back(pattern[i]);
      continue;
    }
    const std::size_t start = i++;
    const bool noZeros = pattern[i] == u'#';
    if (noZeros && ++i >= pattern.size()) {
      out.append(pattern.substr(start));
      break;
    }
    const int width = noZeros ? 1 : 2;
    const int hour12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    switch (pattern[i]) {
    case u'a':
      appendName(out, kDayNames[d.weekday], 3);
      break;
    case u'A':
      appendName(out, kDayNames[d.weekday], 0);
      break;
    case u'b':
      appendName(out, kMonthNames[d.month - 1], 3);
      break;
    case u'B':
      appendName(out, kMonthNames[d.month - 1], 0);
      break;
    case u'c':
      out += formatByPattern(d, noZeros ? u"%A, %B %#d, %Y %H:%M:%S" : u"%m/%d/%y %H:%M:%S");
      break;
    case u'x':
      out += formatByPattern(d, noZeros ? u"%A, %B %#d, %Y" : u"%m/%d/%y");
      break;
    case u'X':
      out += formatByPattern(d, u"%H:%M:%S");
      break;
    case u'd':
      appendNumber(out, d.day, width);
      break;
    case u'H':
      appendNumber(out, d.hour, width);
      break;
    case u'I':
      appendNumber(out, hour12, width);
      break;
    case u'j':
      appendNumber(out, d.yearDay + 1, noZeros ? 1 : 3);
      break;
    case u'm':
      appendNumber(out, d.month, width);
      break;
    case u'M':
      appendNumber(out, d.minute, width);
      break;
    case u'S':
      appendNumber(out, d.second, width);
      break;
    case u'p':
      out += d.hour < 12 ? u"AM" : u"PM";
      break;
    case u'w':
      appendNumber(out, d.weekday, 1);
      break;
    case u'y':
      appendNumber(out, d.year % 100, width);
      break;
    case u'Y':
      appendNumber(out, d.year, 1);
      break;
    case u'%':
      out.push_back(u'%');
      break;
    default:
      out.append(pattern.substr(start, i + 1 - start));
      break;
    }
  }
  return out;
}

// A date or time picture: runs of d, M, y, g, h, H, m, s and t, text in single quotes
// ('' is a quote), every other character as it stands.
Text formatByPicture(const DateParts& d, TextView picture)
{
  Text out;
  for (std::size_t i = 0; i < picture.size();) {
    const char16_t ch = picture[i];
    if (ch == u'\'') {
      std::size_t j = i + 1;
      for (; j < picture.size(); ++j) {
        if (picture[j] != u'\'')
          out.push_back(picture[j]);
        else if (j + 1 < picture.size() && picture[j + 1] == u'\'')
          out.push_back(picture[++j]);
        else
          break;
      }
      i = j + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == ch)
      ++run;
    const int n = int(std::min<std::size_t>(run, 4));
    const int hour12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    switch (ch) {
    case u'd':
      appendNumberOrName(out, d.day, kDayNames[d.weekday], n);
      break;
    case u'M':
      appendNumberOrName(out, d.month, kMonthNames[d.month - 1], n);
      break;
    case u'y':
      if (run >= 3)
        appendNumber(out, d.year, 4);
      else
        appendNumber(out, d.year % 100, n);
      break;
    case u'g':
      out += u"A.D.";
      break;
    case u'h':
      appendNumber(out, hour12, std::min(n, 2));
      break;
    case u'H':
      appendNumber(out, d.hour, std::min(n, 2));
      break;
    case u'm':
      appendNumber(out, d.minute, std::min(n, 2));
      break;
    case u's':
      appendNumber(out, d.second, std::min(n, 2));
      break;
    case u't':
      appendName(out, d.hour < 12 ? u"AM" : u"PM", n == 1 ? 1 : 0);
      break;
    default:
      out.append(picture.substr(i, run));
      break;
    }
    i += run;
  }
  return out;
}

} // namespace

QvString formatOneNumber(const QvString& format, std::int64_t value)
{
  return formatOne(format, value);
}

QvString formatOneNumber(const QvString& format, double value)
{
  return formatOne(format, value);
}

QvString formatLongValue(std::int32_t value, const QvString& format)
{
  const TextView codes = viewOf(format);
  if (holds(codes, u"%by")) {
    const QvString printf = withoutTail(format, 4);
    switch (codeNumberOr(codes, u"%by", 0)) {
    case 1:
      return formatOneNumber(printf, std::int64_t(value));
    case 2:
      return formatOneNumber(printf, value / 2048.0);
    case 3:
      return formatOneNumber(printf, value / 2097152.0);
    default:
      return QvString();
    }
  }
  if (holds(codes, u"%bl")) {
    static constexpr const char16_t* kWords[][2] = {
        {u"False", u"True"}, {u"No", u"Yes"}, {u"Off", u"On"}, {u"Disabled", u"Enabled"}};
    const int kind = codeNumberOr(codes, u"%bl", 0);
    const QvString word =
        kind >= 1 && kind <= 4 ? QvString(kWords[kind - 1][value != 0]) : QvString(value ? u"1" : u"0");
    return applyTextCase(word, viewOf(withoutTail(format, 4)));
  }
  return formatOneNumber(format.findFirstChar(u'%') < 0 ? QvString(u"%d") : format, std::int64_t(value));
}

QvString formatDoubleValue(double value, const QvString& format)
{
  const TextView codes = viewOf(format);
  if (holds(codes, u"%lu") || holds(codes, u"%au"))
    return formatDoubleWithUnits(value, format);
  return formatOneNumber(format.isEmpty() || format.findFirstChar(u'q') >= 0 ? QvString(u"%g") : format, value);
}

QvString formatStringValue(const QvString& text, const QvString& format)
{
  const TextView codes = viewOf(format);
  const QvString shown = holds(codes, u"%fn") ? applyFileName(text, codeNumberOr(codes, u"%fn", 0)) : text;
  return applyTextCase(shown, codes);
}

QvString formatDateValue(std::int64_t seconds, const QvString& format)
{
  JulianTimeStamp stamp;
  stamp.setFromUnixTime(seconds);
  stamp.utcToLocal();
  const DateParts parts = datePartsOf(stamp);
  const TextView picture = format.isEmpty() ? TextView(u"%#c") : viewOf(format);
  if (picture.find(u'%') != TextView::npos)
    return toQvString(formatByPattern(parts, picture));
  // The picture splits into its date and time parts at the first letter of the later one;
  // the character before that part (a blank) belongs to neither.
  const std::size_t timeAt = picture.find_first_of(u"hHmst");
  const std::size_t dateAt = picture.find_first_of(u"dMyg");
  TextView datePart = picture;
  TextView timePart;
  if (timeAt != TextView::npos && dateAt == TextView::npos) {
    timePart = picture;
    datePart = TextView();
  } else if (timeAt != TextView::npos) {
    const std::size_t later = std::max(timeAt, dateAt);
    const TextView laterPart = picture.substr(later);
    const TextView earlierPart = picture.substr(0, later == 0 ? 0 : later - 1);
    datePart = timeAt < dateAt ? laterPart : earlierPart;
    timePart = timeAt < dateAt ? earlierPart : laterPart;
  }
  Text text = formatByPicture(parts, datePart);
  const Text time = formatByPicture(parts, timePart);
  if (!time.empty())
    text += text.empty() ? time : u" " + time;
  return toQvString(text);
}

QvString formatPointValue(const QvGePoint3d& point, const QvString& format)
{
  const TextView codes = viewOf(format);
  const UnitsCodes units = unitsCodesOf(codes, false);
  const int selected = codeNumberOr(codes, u"%pt", 6);
  const char16_t separator = char16_t(codeNumberOr(codes, u"%ls", 0));
  const double coordinates[] = {point.x, point.y, point.z};
  QvString text;
  for (int axis = 0; axis < 3; ++axis) {
    if (!(selected & (1 << axis)))
      continue;
    // A separator of code 0 puts nothing between the coordinates.
    if (!text.isEmpty() && separator != 0)
      text += separator;
    text += numberWithUnits(coordinates[axis], units);
  }
  return text;
}

QvString formatDoubleWithUnits(double value, const QvString& format)
{
  const TextView codes = viewOf(format);
  QvString prefix;
  QvString suffix;
  if (const std::size_t at = codes.find(u"%ps["); at != TextView::npos) {
    const std::size_t comma = codes.find(u',', at + 4);
    if (comma != TextView::npos) {
      const std::size_t close = codes.find(u']', comma + 1);
      prefix = toQvString(Text(codes.substr(at + 4, comma - at - 4)));
      suffix = toQvString(Text(codes.substr(comma + 1, close == TextView::npos ? TextView::npos : close - comma - 1)));
    }
  }
  return prefix + numberWithUnits(value * conversionFactor(codes), unitsCodesOf(codes, true)) + suffix;
}
