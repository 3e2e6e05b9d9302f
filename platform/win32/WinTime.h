#pragma once
#include "platform/win32/WinGdiTypes.h"

// Win32 time services as the toolkit calls them: calendar times broken into parts
// (SYSTEMTIME) and 100-nanosecond counts since 1 January 1601 (FILETIME), local or
// universal. Built on <chrono> and the C library's time-zone rules, 64-bit throughout.

struct SYSTEMTIME
{
  WORD wYear;
  WORD wMonth; // 1 to 12
  WORD wDayOfWeek; // 0 = Sunday; ignored on input
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct FILETIME
{
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

void GetLocalTime(SYSTEMTIME* localTime);
void GetSystemTime(SYSTEMTIME* universalTime);

// Both return 0 and leave the output alone when a part is out of its range, when the
// date is not a real one (30 February), or when the count has its top bit set.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

// Shift between universal and local counts by the zone's offset in force at that
// instant (daylight saving included), not by today's offset. A local time that falls
// into a spring-forward gap is read as the C library's mktime reads it. They return 0
// when the result would leave the range of FILETIME.
BOOL FileTimeToLocalFileTime(const FILETIME* universalTime, FILETIME* localTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localTime, FILETIME* universalTime);
