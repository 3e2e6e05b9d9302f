#include "runtime/JulianTimeStamp.h"

#include "platform/win32/WinTime.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::uint32_t kUnixEpochDay = 2'440'588; // 1 January 1970
constexpr std::uint32_t kLastDay = std::numeric_limits<std::uint32_t>::max();

void setFromSystemTime(JulianTimeStamp& stamp, const SYSTEMTIME& parts)
{
  stamp.fromCalendarDate(parts.wMonth, parts.wDay, parts.wYear);
  stamp.setTimeOfDay(parts.wHour, parts.wMinute, parts.wSecond, parts.wMilliseconds);
}

// Moves the stamp's calendar date and time of day between zones with one of the
// FILETIME shifts. A date the shift refuses (before 1601 in universal time, or a
// time of day past 24 hours) throws eOutOfRange.
void shiftZone(JulianTimeStamp& stamp, BOOL (*shift)(const FILETIME*, FILETIME*))
{
  std::int16_t month, day, year, hour, minute, second, millisecond;
  stamp.toCalendarDate(month, day, year);
  stamp.timeOfDayParts(hour, minute, second, millisecond);
  SYSTEMTIME parts{WORD(year), WORD(month),  0,            WORD(day),
                   WORD(hour), WORD(minute), WORD(second), WORD(millisecond)};
  FILETIME before;
  FILETIME after;
  if (!SystemTimeToFileTime(&parts, &before) || !shift(&before, &after) ||
      !FileTimeToSystemTime(&after, &parts))
    raiseError(eOutOfRange);
  setFromSystemTime(stamp, parts);
}

// The calendar date and time of day in a C record; the other members are zero.
std::tm calendarParts(const JulianTimeStamp& stamp)
{
  std::int16_t month, day, year;
  stamp.toCalendarDate(month, day, year);
  std::tm parts{};
  parts.tm_sec = stamp.secondOfMinute();
  parts.tm_min = stamp.minuteOfHour();
  parts.tm_hour = stamp.hourOfDay();
  parts.tm_mday = day;
  parts.tm_mon = month - 1;
  parts.tm_year = year - 1900;
  return parts;
}

// The C locale, so that day and month names never follow the process locale.
locale_t cLocale()
{
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  return locale;
}

// Formats the parts in the C locale into out; false when strftime gives no text. The
// text passes as UTF-8, whose bytes strftime copies as they are.
bool formatParts(const std::tm& parts, const char* format, QvString& out)
{
  // Room for 256 characters of up to four bytes each.
  char buffer[1024];
  const std::size_t length = strftime_l(buffer, sizeof buffer, format, &parts, cLocale());
  if (length == 0)
    return false;
  out = QvString::fromUtf8(std::string_view(buffer, length));
  return true;
}

} // namespace

JulianTimeStamp::JulianTimeStamp(int kind)
{
  if (kind == kInitLocalTime)
    setToLocalNow();
  else if (kind == kInitUniversalTime)
    setToUniversalNow();
}

void JulianTimeStamp::set(std::uint32_t julianDay, std::uint32_t milliseconds)
{
  m_day = julianDay;
  m_milliseconds = milliseconds;
}

void JulianTimeStamp::setFromJulianDate(double julianDate)
{
  if (std::isnan(julianDate))
    raiseError(eOutOfRange);
  if (julianDate < 0)
    return;
  double whole;
  const double fraction = std::modf(julianDate, &whole);
  if (whole > double(kLastDay))
    raiseError(eOutOfRange);
  m_day = std::uint32_t(whole);
  m_milliseconds = std::uint32_t(fraction * double(kMillisecondsPerDay) + 0.5);
}

double JulianTimeStamp::asJulianDate() const
{
  constexpr double kDaysPerMillisecond = 1.0 / double(kMillisecondsPerDay);
  return m_milliseconds * kDaysPerMillisecond + m_day;
}

void JulianTimeStamp::toCalendarDate(std::int16_t& month, std::int16_t& day, std::int16_t& year) const
{
  if (m_day == 0) {
    month = 1;
    day = 1;
    year = 1990;
    return;
  }
  // Fliegel and Van Flandern, in 64 bits so that no day overflows, with the day read
  // as signed and every division truncating.
  std::int64_t l = std::int64_t(std::int32_t(m_day)) + 68569;
  const std::int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t j = 80 * l / 2447;
  const std::int64_t k = j / 11;
  const std::int64_t fullYear = 100 * (n - 49) + i + k;
  // The range is checked on the full year: a year kept in 16 bits first would let
  // days tens of thousands of years away pass as dates of this era.
  if (fullYear < 1801 || fullYear > 2099) {
    month = 1;
    day = 1;
    year = 1601;
    return;
  }
  day = std::int16_t(l - 2447 * j / 80);
  month = std::int16_t(j + 2 - 12 * k);
  year = std::int16_t(fullYear);
}

void JulianTimeStamp::fromCalendarDate(int month, int day, int year)
{
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 ||
      year > std::numeric_limits<std::int16_t>::max())
    raiseError(eOutOfRange);
  const std::int64_t a = (month - 14) / 12;
  m_day = std::uint32_t(day - 32075 + 1461 * (year + 4800 + a) / 4 + 367 * (month - 2 - 12 * a) / 12 -
                        3 * ((year + 4900 + a) / 100) / 4);
}

std::int16_t JulianTimeStamp::monthOfYear() const
{
  std::int16_t month, day, year;
  toCalendarDate(month, day, year);
  return month;
}

std::int16_t JulianTimeStamp::dayOfMonth() const
{
  std::int16_t month, day, year;
  toCalendarDate(month, day, year);
  return day;
}

std::int16_t JulianTimeStamp::calendarYear() const
{
  std::int16_t month, day, year;
  toCalendarDate(month, day, year);
  return year;
}

void JulianTimeStamp::timeOfDayParts(std::int16_t& hour, std::int16_t& minute, std::int16_t& second,
                                     std::int16_t& millisecond) const
{
  hour = hourOfDay();
  minute = minuteOfHour();
  second = secondOfMinute();
  millisecond = millisecondOfSecond();
}

void JulianTimeStamp::setTimeOfDay(int hour, int minute, int second, int millisecond)
{
  setHour(hour);
  setMinute(minute);
  setSecond(second);
  setMillisecond(millisecond);
}

// The milliseconds word is not clamped to one day, so an hour can pass 23; even the
// largest word gives 1193 hours, which fits the 16-bit part.
std::int16_t JulianTimeStamp::hourOfDay() const
{
  return std::int16_t(m_milliseconds / 3'600'000);
}

std::int16_t JulianTimeStamp::minuteOfHour() const
{
  return std::int16_t(m_milliseconds / 60'000 % 60);
}

std::int16_t JulianTimeStamp::secondOfMinute() const
{
  return std::int16_t(m_milliseconds / 1000 % 60);
}

std::int16_t JulianTimeStamp::millisecondOfSecond() const
{
  return std::int16_t(m_milliseconds % 1000);
}

void JulianTimeStamp::setHour(int hour)
{
  if (hour < 0 || hour > 23)
    raiseError(eOutOfRange);
  storeMilliseconds(m_milliseconds % 3'600'000 + std::int64_t{hour} * 3'600'000);
}

void JulianTimeStamp::setMinute(int minute)
{
  if (minute < 0 || minute > 59)
    raiseError(eOutOfRange);
  storeMilliseconds(m_milliseconds + (std::int64_t{minute} - minuteOfHour()) * 60'000);
}

void JulianTimeStamp::setSecond(int second)
{
  if (second < 0 || second > 59)
    raiseError(eOutOfRange);
  storeMilliseconds(m_milliseconds + (std::int64_t{second} - secondOfMinute()) * 1000);
}

void JulianTimeStamp::setMillisecond(int millisecond)
{
  if (millisecond < 0 || millisecond > 999)
    raiseError(eOutOfRange);
  storeMilliseconds(std::int64_t{m_milliseconds} / 1000 * 1000 + millisecond);
}

// Setting a part of a milliseconds word that already lies near its 32-bit limit can
// carry past it; such a word is refused rather than wrapped.
void JulianTimeStamp::storeMilliseconds(std::int64_t milliseconds)
{
  if (milliseconds > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
    raiseError(eOutOfRange);
  m_milliseconds = std::uint32_t(milliseconds);
}

bool JulianTimeStamp::isEqual(const JulianTimeStamp& other) const
{
  return m_day == other.m_day && m_milliseconds == other.m_milliseconds;
}

bool JulianTimeStamp::isAfter(const JulianTimeStamp& other) const
{
  return m_day > other.m_day || (m_day == other.m_day && m_milliseconds > other.m_milliseconds);
}

bool JulianTimeStamp::isBefore(const JulianTimeStamp& other) const
{
  return !isAfter(other) && !isEqual(other);
}

void JulianTimeStamp::add(const JulianTimeStamp& other)
{
  const std::int64_t total = std::int64_t{m_day} * kMillisecondsPerDay + m_milliseconds +
                             std::int64_t{other.m_day} * kMillisecondsPerDay + other.m_milliseconds;
  if (total / kMillisecondsPerDay > kLastDay)
    raiseError(eOutOfRange);
  m_day = std::uint32_t(total / kMillisecondsPerDay);
  m_milliseconds = std::uint32_t(total % kMillisecondsPerDay);
}

void JulianTimeStamp::setToLocalNow()
{
  SYSTEMTIME now;
  GetLocalTime(&now);
  setFromSystemTime(*this, now);
}

// Reads the universal clock itself: converting the local time back would be ambiguous
// in the hour that repeats when daylight saving ends.
void JulianTimeStamp::setToUniversalNow()
{
  SYSTEMTIME now;
  GetSystemTime(&now);
  setFromSystemTime(*this, now);
}

void JulianTimeStamp::localToUtc()
{
  shiftZone(*this, LocalFileTimeToFileTime);
}

void JulianTimeStamp::utcToLocal()
{
  shiftZone(*this, FileTimeToLocalFileTime);
}

std::int64_t JulianTimeStamp::toUnixTime() const
{
  std::tm parts = calendarParts(*this);
  // Let the zone rules decide whether daylight saving was in force: forcing standard
  // time would put summer stamps an hour late.
  parts.tm_isdst = -1;
  // mktime leaves tm_wday alone when it fails; -1 is a legitimate result.
  parts.tm_wday = -1;
  const std::time_t seconds = std::mktime(&parts);
  if (parts.tm_wday < 0)
    raiseError(eOutOfRange);
  return seconds;
}

void JulianTimeStamp::setFromUnixTime(std::int64_t seconds)
{
  // Floor division, so that seconds before 1970 land on the day before, not after.
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t secondsOfDay = seconds % kSecondsPerDay;
  if (secondsOfDay < 0) {
    --days;
    secondsOfDay += kSecondsPerDay;
  }
  const std::int64_t day = days + kUnixEpochDay;
  if (day < 0 || day > kLastDay)
    raiseError(eOutOfRange);
  m_day = std::uint32_t(day);
  m_milliseconds = std::uint32_t(secondsOfDay * 1000);
}

void JulianTimeStamp::ctimeText(QvString& out) const
{
  const std::time_t seconds = toUnixTime();
  std::tm parts{};
  if (!localtime_r(&seconds, &parts) || !formatParts(parts, "%a %b %e %H:%M:%S %Y", out))
    raiseError(eOutOfRange);
}

void JulianTimeStamp::formatText(const QvString& format, QvString& out) const
{
  if (format.length() == 0)
    return;
  std::tm parts = calendarParts(*this);
  parts.tm_wday = int((std::int64_t{m_day} + 1) % 7);
  formatParts(parts, format.toUtf8().c_str(), out);
}
