#include "runtime/JulianTimeStamp.h"
#include "QvTestSupport.h"
#include "ZoneGuard.h"
#include "runtime/QvError.h"
#include "runtime/QvString.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace std::chrono;

// Day numbers computed apart from the stamp, through the standard library's calendar.
std::uint32_t julianDayOf(int y, unsigned m, unsigned d)
{
  return std::uint32_t(sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count() + 2440588);
}

std::int64_t unixSecondsOf(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0)
{
  const auto time = sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
  return time.time_since_epoch().count();
}

struct CalendarDate
{
  int month, day, year;
  bool operator==(const CalendarDate&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CalendarDate& date)
{
  return out << date.year << '-' << date.month << '-' << date.day;
}

CalendarDate calendarDateOf(const JulianTimeStamp& stamp)
{
  std::int16_t month, day, year;
  stamp.toCalendarDate(month, day, year);
  return {month, day, year};
}

JulianTimeStamp stampOf(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
  JulianTimeStamp stamp;
  stamp.fromCalendarDate(m, d, y);
  stamp.setTimeOfDay(h, min, s, ms);
  return stamp;
}

void expectStamp(const JulianTimeStamp& stamp, std::uint32_t day, std::uint32_t milliseconds)
{
  EXPECT_EQ(stamp.julianDay(), day);
  EXPECT_EQ(stamp.milliseconds(), milliseconds);
}

constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(JulianTimeStamp, DefaultStampReadsAsFirstOfJanuary1990)
{
  const JulianTimeStamp stamp;
  EXPECT_EQ(calendarDateOf(stamp), (CalendarDate{1, 1, 1990}));
  std::int16_t hour, minute, second, millisecond;
  stamp.timeOfDayParts(hour, minute, second, millisecond);
  EXPECT_EQ(hour + minute + second + millisecond, 0);
  EXPECT_EQ(stamp.calendarYear(), 1990);
  expectStamp(JulianTimeStamp(1), 0, 0);
}

TEST(JulianTimeStamp, PublishedJulianDayNumbers)
{
  const struct
  {
    int year, month, day;
    std::uint32_t julianDay;
  } cases[] = {
      {2000, 1, 1, 2451545}, // epoch J2000.0
      {1858, 11, 17, 2400001}, // modified julian day 0
      {1970, 1, 1, 2440588},
      {1900, 1, 1, 2415021}, // day after epoch J1900.0
      {1582, 10, 15, 2299161}, // first day of the Gregorian calendar
      {2099, 12, 31, 2488069},
  };
  for (const auto& c : cases) {
    JulianTimeStamp stamp;
    stamp.fromCalendarDate(c.month, c.day, c.year);
    EXPECT_EQ(stamp.julianDay(), c.julianDay) << c.year;
    if (c.year > 1800) {
      EXPECT_EQ(calendarDateOf(stamp), (CalendarDate{c.month, c.day, c.year}));
    }
  }
}

TEST(JulianTimeStamp, EveryDayFrom1801To2099RoundTrips)
{
  for (sys_days date = sys_days{1801y / 1 / 1}; date <= sys_days{2099y / 12 / 31}; date += days{1}) {
    const year_month_day expected{date};
    const CalendarDate calendar{int(unsigned(expected.month())), int(unsigned(expected.day())),
                                int(expected.year())};
    JulianTimeStamp stamp;
    stamp.set(std::uint32_t(date.time_since_epoch().count() + 2440588), 0);
    ASSERT_EQ(calendarDateOf(stamp), calendar);
    JulianTimeStamp back;
    back.fromCalendarDate(calendar.month, calendar.day, calendar.year);
    ASSERT_EQ(back.julianDay(), stamp.julianDay()) << calendar;
  }
}

TEST(JulianTimeStamp, DaysOutsideTheCalendarReadAs1601)
{
  const std::uint32_t days[] = {
      julianDayOf(1800, 12, 31),
      julianDayOf(2100, 1, 1),
      1,
      0x80000000u, // negative when read signed
      0xFFFFFFFFu,
      // 1 January 67537: its year keeps only 2001 in 16 bits.
      julianDayOf(2337, 1, 1) + 163 * 146097,
  };
  for (std::uint32_t day : days) {
    JulianTimeStamp stamp;
    stamp.set(day, 0);
    EXPECT_EQ(calendarDateOf(stamp), (CalendarDate{1, 1, 1601})) << day;
  }
}

TEST(JulianTimeStamp, CalendarDateChecksItsParts)
{
  JulianTimeStamp stamp;
  stamp.fromCalendarDate(2, 31, 2001);
  EXPECT_EQ(stamp.julianDay(), 2451972u);
  EXPECT_EQ(calendarDateOf(stamp), (CalendarDate{3, 3, 2001}));

  const CalendarDate invalid[] = {{13, 1, 2001}, {0, 1, 2001}, {1, 0, 2001}, {1, 32, 2001},
                                  {1, 1, 0}, {1, 1, 32768}, {65537, 1, 2001}};
  for (const auto& date : invalid) {
    stamp.set(7, 8);
    EXPECT_EQ(errorCodeOf([&] { stamp.fromCalendarDate(date.month, date.day, date.year); }), eOutOfRange)
        << date;
    expectStamp(stamp, 7, 8);
  }
}

TEST(JulianTimeStamp, JulianDates)
{
  const struct
  {
    double julianDate;
    std::uint32_t day, milliseconds;
  } cases[] = {
      {2451545.25, 2451545, 21'600'000},
      {2451545.0, 2451545, 0},
      // A fraction that rounds up to a whole day stays on its day.
      {std::nextafter(2440589.0, 0.0), 2440588, 86'400'000},
      {4294967295.5, 0xFFFFFFFFu, 43'200'000},
  };
  for (const auto& c : cases) {
    JulianTimeStamp stamp;
    stamp.setFromJulianDate(c.julianDate);
    expectStamp(stamp, c.day, c.milliseconds);
  }
  JulianTimeStamp stamp;
  stamp.set(2451545, 21'600'000);
  EXPECT_DOUBLE_EQ(stamp.asJulianDate(), 2451545.25);

  stamp.setFromJulianDate(-0.5);
  expectStamp(stamp, 2451545, 21'600'000);
  for (double bad : {std::nan(""), 4294967296.0, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(errorCodeOf([&] { stamp.setFromJulianDate(bad); }), eOutOfRange) << bad;
    expectStamp(stamp, 2451545, 21'600'000);
  }
}

TEST(JulianTimeStamp, TimeOfDayParts)
{
  JulianTimeStamp stamp;
  stamp.setTimeOfDay(13, 45, 30, 250);
  EXPECT_EQ(stamp.milliseconds(), 13u * 3'600'000 + 45 * 60'000 + 30 * 1000 + 250);
  EXPECT_EQ(stamp.hourOfDay(), 13);
  EXPECT_EQ(stamp.minuteOfHour(), 45);
  EXPECT_EQ(stamp.secondOfMinute(), 30);
  EXPECT_EQ(stamp.millisecondOfSecond(), 250);
  stamp.setHour(2);
  stamp.setMinute(3);
  EXPECT_EQ(stamp.milliseconds(), 2u * 3'600'000 + 3 * 60'000 + 30 * 1000 + 250);

  const std::function<void()> outOfRange[] = {
      [&] { stamp.setHour(24); },        [&] { stamp.setHour(-1); },
      [&] { stamp.setMinute(60); },      [&] { stamp.setSecond(60); },
      [&] { stamp.setSecond(-1); },      [&] { stamp.setMillisecond(1000); },
      [&] { stamp.setMillisecond(-1); }, [&] { stamp.setHour(65536 + 5); },
  };
  const std::uint32_t before = stamp.milliseconds();
  for (const auto& action : outOfRange) {
    EXPECT_EQ(errorCodeOf(action), eOutOfRange);
    EXPECT_EQ(stamp.milliseconds(), before);
  }

  // Parts are set in order, so a bad second leaves the hour and minute set.
  EXPECT_EQ(errorCodeOf([&] { stamp.setTimeOfDay(1, 2, 60, 0); }), eOutOfRange);
  EXPECT_EQ(stamp.milliseconds(), 1u * 3'600'000 + 2 * 60'000 + 30 * 1000 + 250);
}

TEST(JulianTimeStamp, PartsOfAWordNearItsLimitDoNotWrap)
{
  JulianTimeStamp stamp;
  stamp.set(2451545, 0xFFFFFFFFu);
  EXPECT_EQ(stamp.hourOfDay(), 1193);
  EXPECT_EQ(errorCodeOf([&] { stamp.setMillisecond(999); }), eOutOfRange);
  EXPECT_EQ(errorCodeOf([&] { stamp.setMinute(59); }), eOutOfRange);
  EXPECT_EQ(stamp.milliseconds(), 0xFFFFFFFFu);
}

TEST(JulianTimeStamp, Ordering)
{
  const struct
  {
    std::uint32_t day, ms, otherDay, otherMs;
    int order; // -1 before, 0 equal, 1 after
  } cases[] = {
      {10, 5, 10, 5, 0},        {11, 0, 10, 86'399'999, 1}, {10, 6, 10, 5, 1},
      {10, 5, 10, 6, -1},       {9, 99, 10, 0, -1},          {10, 0x80000000u, 10, 1, 1},
      {0x80000000u, 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    JulianTimeStamp a;
    JulianTimeStamp b;
    a.set(c.day, c.ms);
    b.set(c.otherDay, c.otherMs);
    EXPECT_EQ(a.isEqual(b), c.order == 0);
    EXPECT_EQ(a.isAfter(b), c.order > 0);
    EXPECT_EQ(a.isBefore(b), c.order < 0);
  }
}

TEST(JulianTimeStamp, AdditionCarriesWholeDays)
{
  JulianTimeStamp stamp;
  JulianTimeStamp step;
  stamp.set(0, 86'399'999);
  step.set(0, 1);
  stamp.add(step);
  expectStamp(stamp, 1, 0);

  stamp.set(2451545, 43'200'000);
  step.set(1, 50'000'000);
  stamp.add(step);
  expectStamp(stamp, 2451547, 6'800'000);

  stamp.set(0xFFFFFFFFu, 86'399'999);
  step.set(0, 1);
  EXPECT_EQ(errorCodeOf([&] { stamp.add(step); }), eOutOfRange);
  expectStamp(stamp, 0xFFFFFFFFu, 86'399'999);
}

TEST(JulianTimeStamp, SecondsSince1970)
{
  const struct
  {
    std::int64_t seconds;
    std::uint32_t day, milliseconds;
  } cases[] = {
      {0, 2440588, 0},
      {86'399, 2440588, 86'399'000},
      {-1, 2440587, 86'399'000},
      {-86'400, 2440587, 0},
      {2'147'483'648, julianDayOf(2038, 1, 19), (3 * 3600 + 14 * 60 + 8) * 1000},
      {unixSecondsOf(2100, 1, 1), 2488070, 0},
      {unixSecondsOf(1850, 6, 15, 12, 34, 56), julianDayOf(1850, 6, 15), (12 * 3600 + 34 * 60 + 56) * 1000},
  };
  for (const auto& c : cases) {
    JulianTimeStamp stamp;
    stamp.setFromUnixTime(c.seconds);
    expectStamp(stamp, c.day, c.milliseconds);
  }
  JulianTimeStamp stamp;
  const std::int64_t refused[] = {std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min(), std::int64_t{-2440589} * 86'400};
  for (std::int64_t bad : refused) {
    EXPECT_EQ(errorCodeOf([&] { stamp.setFromUnixTime(bad); }), eOutOfRange) << bad;
    expectStamp(stamp, 0, 0);
  }
}

TEST(JulianTimeStamp, UnixTimeRoundTripsInUniversalTime)
{
  ZoneGuard zone("UTC0");
  const std::int64_t times[] = {
      unixSecondsOf(1850, 1, 1),          unixSecondsOf(1969, 12, 31, 23, 59, 59), 0,
      unixSecondsOf(2000, 2, 29, 6, 7, 8), 2'147'483'648, unixSecondsOf(2099, 12, 31, 23, 59, 59),
  };
  for (std::int64_t seconds : times) {
    JulianTimeStamp stamp;
    stamp.setFromUnixTime(seconds);
    EXPECT_EQ(stamp.toUnixTime(), seconds);
  }
}

TEST(JulianTimeStamp, UnixTimeOfALocalStampFollowsDaylightSaving)
{
  ZoneGuard zone(kCentralEurope);
  EXPECT_EQ(stampOf(2024, 7, 1, 12).toUnixTime(), unixSecondsOf(2024, 7, 1, 10));
  EXPECT_EQ(stampOf(2024, 1, 15, 12).toUnixTime(), unixSecondsOf(2024, 1, 15, 11));
  EXPECT_EQ(stampOf(2060, 8, 1, 12).toUnixTime(), unixSecondsOf(2060, 8, 1, 10));
}

TEST(JulianTimeStamp, ZoneShiftsRoundTrip)
{
  ZoneGuard zone(kCentralEurope);
  const struct
  {
    JulianTimeStamp local, universal;
  } cases[] = {
      {stampOf(2024, 7, 1, 12, 0, 0, 250), stampOf(2024, 7, 1, 10, 0, 0, 250)},
      {stampOf(2024, 1, 1, 0, 30), stampOf(2023, 12, 31, 23, 30)},
      {stampOf(2024, 2, 29, 23, 59, 59, 999), stampOf(2024, 2, 29, 22, 59, 59, 999)},
      {stampOf(1850, 1, 15, 12), stampOf(1850, 1, 15, 11)},
      {stampOf(2050, 7, 1, 12), stampOf(2050, 7, 1, 10)},
  };
  for (const auto& c : cases) {
    JulianTimeStamp stamp = c.local;
    stamp.localToUtc();
    EXPECT_TRUE(stamp.isEqual(c.universal)) << calendarDateOf(stamp) << " " << stamp.hourOfDay();
    stamp.utcToLocal();
    EXPECT_TRUE(stamp.isEqual(c.local));
  }
}

TEST(JulianTimeStamp, ZoneShiftsThatTheSystemRefusesLeaveTheStamp)
{
  ZoneGuard zone(kCentralEurope);
  JulianTimeStamp pastMidnight;
  pastMidnight.set(2451545, 86'400'000);
  // A day outside the calendar reads as 1 January 1601, whose first hour is before
  // the first universal time there is.
  JulianTimeStamp farAway;
  farAway.set(1, 1000);
  for (JulianTimeStamp stamp : {pastMidnight, farAway}) {
    const JulianTimeStamp before = stamp;
    EXPECT_EQ(errorCodeOf([&] { stamp.localToUtc(); }), eOutOfRange);
    EXPECT_TRUE(stamp.isEqual(before));
  }
}

TEST(JulianTimeStamp, UniversalNowIsLocalNowShiftedByTheZone)
{
  ZoneGuard zone("EST5");
  const JulianTimeStamp local(JulianTimeStamp::kInitLocalTime);
  const JulianTimeStamp universal(JulianTimeStamp::kInitUniversalTime);
  const std::int64_t difference = (std::int64_t{universal.julianDay()} - local.julianDay()) * 86'400'000 +
                                  universal.milliseconds() - std::int64_t{local.milliseconds()};
  EXPECT_NEAR(double(difference), 5.0 * 3'600'000, 60'000.0);
  EXPECT_GT(local.calendarYear(), 2000);
}

TEST(JulianTimeStamp, Texts)
{
  ZoneGuard zone("UTC0");
  JulianTimeStamp stamp;
  stamp.set(2440588, 0);
  QvString text;
  stamp.ctimeText(text);
  EXPECT_EQ(text.toStdU16(), u"Thu Jan  1 00:00:00 1970");

  // The weekday comes from the day number: 2440588 was a Thursday.
  stamp.setTimeOfDay(13, 5, 9, 0);
  stamp.formatText(u"%A %w %d %B %Y %H:%M:%S", text);
  EXPECT_EQ(text.toStdU16(), u"Thursday 4 01 January 1970 13:05:09");
  stamp.formatText(u"\U0001F600 %Y", text);
  EXPECT_EQ(text.toStdU16(), u"\U0001F600 1970");
  stamp.formatText(QvString(), text);
  EXPECT_EQ(text.toStdU16(), u"\U0001F600 1970");

  stampOf(2030, 2, 28, 9, 41, 7).ctimeText(text);
  EXPECT_EQ(text.toStdU16(), u"Thu Feb 28 09:41:07 2030");
}

}
