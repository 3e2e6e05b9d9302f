#include "database/core/QvDbDate.h"

#include "database/core/QvDbDwgFiler.h"

namespace {
constexpr std::uint32_t kMillisecondsPerDay = 86400000;
}

JulianTimeStamp readJulianPair(QvDbDwgFiler* filer)
{
  const auto day = std::uint32_t(filer->readInt32());
  auto milliseconds = std::uint32_t(filer->readInt32());
  if (milliseconds >= kMillisecondsPerDay)
    milliseconds = kMillisecondsPerDay - 1;
  JulianTimeStamp date;
  date.set(day, milliseconds);
  return date;
}

void writeJulianPair(QvDbDwgFiler* filer, const JulianTimeStamp& date)
{
  filer->writeInt32(std::int32_t(date.julianDay()));
  filer->writeInt32(std::int32_t(date.milliseconds()));
}
