#include "platform/win32/WinTime.h"
#include "ZoneGuard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint64_t ticksOf(const FILETIME& fileTime)
{
  return std::uint64_t{fileTime.dwHighDateTime} << 32 | fileTime.dwLowDateTime;
}

FILETIME fileTimeOf(std::uint64_t ticks)
{
  return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// 100-nanosecond ticks from 1601 to 1970: the published offset between the two epochs.
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

TEST(WinTime, SystemTimesToCountsAndBack)
{
  const struct
  {
    SYSTEMTIME time;
    std::uint64_t ticks;
    WORD dayOfWeek;
  } cases[] = {
      {{1601, 1, 0, 1, 0, 0, 0, 0}, 0, 1},
      {{1970, 1, 0, 1, 0, 0, 0, 0}, kUnixEpochTicks, 4},
      {{2038, 1, 0, 19, 3, 14, 8, 0}, kUnixEpochTicks + 2'147'483'648ULL * kTicksPerSecond, 2},
      {{2000, 2, 0, 29, 23, 59, 59, 999}, kUnixEpochTicks + 951'868'799'999ULL * 10'000, 2},
      {{30827, 12, 0, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ULL, 5},
  };
  for (const auto& c : cases) {
    FILETIME fileTime{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &fileTime)) << c.time.wYear;
    EXPECT_EQ(ticksOf(fileTime), c.ticks) << c.time.wYear;
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.time.wYear;
    back.wDayOfWeek = 0;
    EXPECT_EQ(std::memcmp(&back, &c.time, sizeof back), 0) << c.time.wYear;
  }
}

TEST(WinTime, RefusedSystemTimesAndCounts)
{
  const SYSTEMTIME refused[] = {
      {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {2024, 4, 0, 31, 0, 0, 0, 0},
      {2024, 1, 0, 0, 0, 0, 0, 0},  {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 60, 0, 0},
      {2024, 1, 0, 1, 0, 0, 60, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000}, {1600, 12, 0, 31, 0, 0, 0, 0},
  };
  for (const auto& time : refused) {
    FILETIME fileTime{1, 2};
    EXPECT_FALSE(SystemTimeToFileTime(&time, &fileTime))
        << time.wYear << "-" << time.wMonth << "-" << time.wDay << " " << time.wHour;
    EXPECT_EQ(ticksOf(fileTime), 0x0000000200000001ULL);
  }
  const FILETIME topBit = fileTimeOf(0x8000000000000000ULL);
  SYSTEMTIME untouched{};
  EXPECT_FALSE(FileTimeToSystemTime(&topBit, &untouched));
  FILETIME out{};
  EXPECT_FALSE(FileTimeToLocalFileTime(&topBit, &out));
  EXPECT_FALSE(LocalFileTimeToFileTime(&topBit, &out));
}

TEST(WinTime, LocalCountsUseTheOffsetInForceAtThatTime)
{
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::uint64_t hour = 3600 * kTicksPerSecond;
  const struct
  {
    SYSTEMTIME universal;
    std::uint64_t offset;
  } cases[] = {
      {{2024, 1, 0, 15, 12, 0, 0, 0}, hour},
      {{2024, 7, 1, 12, 0, 0, 0, 1}, 2 * hour},
      {{2090, 7, 1, 12, 0, 0, 0, 1}, 2 * hour},
      {{1901, 12, 0, 13, 20, 45, 51, 0}, hour},
  };
  for (const auto& c : cases) {
    FILETIME universal{};
    FILETIME local{};
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.universal, &universal));
    ASSERT_TRUE(FileTimeToLocalFileTime(&universal, &local));
    EXPECT_EQ(ticksOf(local) - ticksOf(universal), c.offset) << c.universal.wYear;
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(ticksOf(back), ticksOf(universal));
  }
  // East of Greenwich, the first local hour of 1601 has no universal count.
  const FILETIME first = fileTimeOf(0);
  FILETIME out{};
  EXPECT_FALSE(LocalFileTimeToFileTime(&first, &out));
}

TEST(WinTime, LocalClockIsUniversalClockShiftedByTheZone)
{
  ZoneGuard zone("JST-9");
  SYSTEMTIME local{};
  SYSTEMTIME universal{};
  GetLocalTime(&local);
  GetSystemTime(&universal);
  FILETIME localCount{};
  FILETIME universalCount{};
  ASSERT_TRUE(SystemTimeToFileTime(&local, &localCount));
  ASSERT_TRUE(SystemTimeToFileTime(&universal, &universalCount));
  const auto difference = std::int64_t(ticksOf(localCount) - ticksOf(universalCount));
  EXPECT_NEAR(double(difference) / kTicksPerSecond, 9 * 3600.0, 60.0);
}

}
