#pragma once
#include <cstdint>

class QvString;

// A date and time of day: the Julian Day Number (1 January 1970 is day 2440588;
// day 0 means "not set") and the milliseconds since midnight. Dates read as
// Gregorian calendar dates between 1801 and 2099; other days read as 1 January
// 1601, and a stamp that is not set reads as 1 January 1990. Range failures throw
// QvError(eOutOfRange) and leave the stamp as it was, unless said otherwise.
class JulianTimeStamp
{
public:
  // Kinds of the initialising constructor; any other kind leaves the stamp cleared.
  static constexpr int kInitLocalTime = 2;
  static constexpr int kInitUniversalTime = 3;

  JulianTimeStamp() = default;
  explicit JulianTimeStamp(int kind);

  void set(std::uint32_t julianDay, std::uint32_t milliseconds);
  std::uint32_t julianDay() const { return m_day; }
  std::uint32_t milliseconds() const { return m_milliseconds; }

  // A julian date is days and fractions of a day. Negative dates change nothing;
  // NaN and days past 32 bits throw.
  void setFromJulianDate(double julianDate);
  double asJulianDate() const;

  void toCalendarDate(std::int16_t& month, std::int16_t& day, std::int16_t& year) const;
  // Month 1 to 12, day 1 to 31 (not checked against the month's length: 31 February
  // is 3 March), year 1 to 32767. Leaves the time of day alone.
  void fromCalendarDate(int month, int day, int year);
  std::int16_t monthOfYear() const;
  std::int16_t dayOfMonth() const;
  std::int16_t calendarYear() const;

  void timeOfDayParts(std::int16_t& hour, std::int16_t& minute, std::int16_t& second,
                      std::int16_t& millisecond) const;
  // Sets the parts in this order, so a bad later part leaves the earlier ones set.
  void setTimeOfDay(int hour, int minute, int second, int millisecond);
  std::int16_t hourOfDay() const;
  std::int16_t minuteOfHour() const;
  std::int16_t secondOfMinute() const;
  std::int16_t millisecondOfSecond() const;
  void setHour(int hour);
  void setMinute(int minute);
  void setSecond(int second);
  void setMillisecond(int millisecond);

  bool isEqual(const JulianTimeStamp& other) const;
  bool isAfter(const JulianTimeStamp& other) const;
  bool isBefore(const JulianTimeStamp& other) const;
  // Adds the other stamp's days and milliseconds, carrying whole days.
  void add(const JulianTimeStamp& other);

  void setToLocalNow();
  void setToUniversalNow();
  // Conversions between the local zone and universal time at that date, through the
  // calendar date and time of day.
  void localToUtc();
  void utcToLocal();

  // Seconds since 1970 of the stamp read as a local time (daylight saving as in force then).
  std::int64_t toUnixTime() const;
  // Seconds since 1 January 1970 (universal), negative ones counting back.
  void setFromUnixTime(std::int64_t seconds);

  // "Thu Jan  1 00:00:00 1970": the local text of toUnixTime, without a line feed.
  void ctimeText(QvString& out) const;
  // The stamp through strftime conversions in the C locale; out is untouched when the
  // format is empty or gives no text.
  void formatText(const QvString& format, QvString& out) const;

private:
  void storeMilliseconds(std::int64_t milliseconds);

  std::uint32_t m_day = 0;
  std::uint32_t m_milliseconds = 0;
};
