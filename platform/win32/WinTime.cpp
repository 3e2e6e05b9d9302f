#include "platform/win32/WinTime.h"

#include <chrono>
#include <ctime>

namespace {

using namespace std::chrono;

// The unit of FILETIME; points on this clock are universal times, or wall-clock
// times for the local counts.
using FileTicks = duration<std::int64_t, std::ratio<1, 10'000'000>>;
using FilePoint = sys_time<FileTicks>;

constexpr FilePoint kFileTimeEpoch = sys_days{year{1601} / January / 1};
// A FILETIME with its top bit set is refused, as the counts are signed on the other side.
constexpr FilePoint kLastFileTime = kFileTimeEpoch + FileTicks::max();

bool toFilePoint(const FILETIME& fileTime, FilePoint& point)
{
  const std::uint64_t ticks = std::uint64_t{fileTime.dwHighDateTime} << 32 | fileTime.dwLowDateTime;
  if (ticks > std::uint64_t(FileTicks::max().count()))
    return false;
  point = kFileTimeEpoch + FileTicks(std::int64_t(ticks));
  return true;
}

bool toFileTime(FilePoint point, FILETIME& fileTime)
{
  if (point < kFileTimeEpoch || point > kLastFileTime)
    return false;
  const auto ticks = std::uint64_t((point - kFileTimeEpoch).count());
  fileTime.dwLowDateTime = DWORD(ticks);
  fileTime.dwHighDateTime = DWORD(ticks >> 32);
  return true;
}

void toSystemTime(FilePoint point, SYSTEMTIME& systemTime)
{
  const sys_days date = floor<days>(point);
  const year_month_day calendar{date};
  const hh_mm_ss<FileTicks> timeOfDay{point - date};
  systemTime.wYear = WORD(int(calendar.year()));
  systemTime.wMonth = WORD(unsigned(calendar.month()));
  systemTime.wDayOfWeek = WORD(weekday{date}.c_encoding());
  systemTime.wDay = WORD(unsigned(calendar.day()));
  systemTime.wHour = WORD(timeOfDay.hours().count());
  systemTime.wMinute = WORD(timeOfDay.minutes().count());
  systemTime.wSecond = WORD(timeOfDay.seconds().count());
  systemTime.wMilliseconds = WORD(floor<milliseconds>(timeOfDay.subseconds()).count());
}

// Offset of local time from universal time at the instant, by the C library's zone rules.
bool localOffsetAt(FilePoint universal, seconds& offset)
{
  const std::time_t instant = floor<seconds>(universal).time_since_epoch().count();
  std::tm parts{};
  if (!localtime_r(&instant, &parts))
    return false;
  offset = seconds(parts.tm_gmtoff);
  return true;
}

FilePoint universalNow()
{
  return floor<FileTicks>(system_clock::now());
}

} // namespace

void GetSystemTime(SYSTEMTIME* universalTime)
{
  toSystemTime(universalNow(), *universalTime);
}

void GetLocalTime(SYSTEMTIME* localTime)
{
  const FilePoint now = universalNow();
  seconds offset{0};
  // A zone the C library cannot apply to the present counts as universal time.
  localOffsetAt(now, offset);
  toSystemTime(now + offset, *localTime);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime)
{
  const SYSTEMTIME& parts = *systemTime;
  const year_month_day date{year{parts.wYear}, month{parts.wMonth}, day{parts.wDay}};
  if (parts.wYear < 1601 || parts.wYear > 30827 || !date.ok() || parts.wHour > 23 || parts.wMinute > 59 ||
      parts.wSecond > 59 || parts.wMilliseconds > 999)
    return 0;
  const FilePoint point = sys_days{date} + hours{parts.wHour} + minutes{parts.wMinute} +
                          seconds{parts.wSecond} + milliseconds{parts.wMilliseconds};
  return toFileTime(point, *fileTime);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
  FilePoint point;
  if (!toFilePoint(*fileTime, point))
    return 0;
  toSystemTime(point, *systemTime);
  return 1;
}

BOOL FileTimeToLocalFileTime(const FILETIME* universalTime, FILETIME* localTime)
{
  FilePoint universal;
  seconds offset;
  if (!toFilePoint(*universalTime, universal) || !localOffsetAt(universal, offset))
    return 0;
  return toFileTime(universal + offset, *localTime);
}

BOOL LocalFileTimeToFileTime(const FILETIME* localTime, FILETIME* universalTime)
{
  FilePoint local;
  if (!toFilePoint(*localTime, local))
    return 0;
  const auto wholeSeconds = floor<seconds>(local);
  const std::time_t wallClock = wholeSeconds.time_since_epoch().count();
  std::tm parts{};
  if (!gmtime_r(&wallClock, &parts))
    return 0;
  parts.tm_isdst = -1;
  // mktime leaves tm_wday alone when it fails; -1 is a legitimate result.
  parts.tm_wday = -1;
  const std::time_t instant = std::mktime(&parts);
  if (parts.tm_wday < 0)
    return 0;
  return toFileTime(FilePoint(seconds(instant)) + (local - wholeSeconds), *universalTime);
}
