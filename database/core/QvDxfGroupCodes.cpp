#include "database/core/QvDxfGroupCodes.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

struct CodeRange
{
  int first;
  int last;
  QvDxfValueType type;
};

// Every code with a value type; the codes between the ranges have none. 220 and 230 are
// doubles while 221-223 and 231-233 are points: the table keeps that irregularity. 101
// is a string: newer files mark an embedded object with it and a text ("Embedded
// Object"), which a binary file's reader taking it for no value would misread.
constexpr CodeRange kCodeRanges[] = {
    {0, 4, kDxfString},         {5, 5, kDxfHandleText},      {6, 8, kDxfName},
    {9, 9, kDxfString},         {10, 19, kDxfPoint},         {20, 49, kDxfReal},
    {50, 59, kDxfAngle},        {60, 79, kDxfInt16},         {90, 99, kDxfInt32},
    {100, 100, kDxfString},     {101, 102, kDxfString},      {105, 105, kDxfHandleText},
    {110, 119, kDxfPoint},      {140, 149, kDxfReal},        {170, 179, kDxfInt16},
    {210, 213, kDxfPoint},      {220, 220, kDxfReal},        {221, 223, kDxfPoint},
    {230, 230, kDxfReal},       {231, 233, kDxfPoint},       {270, 279, kDxfInt16},
    {280, 289, kDxfInt8},       {290, 299, kDxfBool},        {300, 309, kDxfString},
    {310, 319, kDxfBinaryChunk}, {320, 329, kDxfObjectReference}, {330, 339, kDxfSoftPointer},
    {340, 349, kDxfHardPointer}, {350, 359, kDxfSoftOwner},  {360, 369, kDxfHardOwner},
    {370, 389, kDxfInt16},      {390, 399, kDxfObjectReference}, {400, 409, kDxfInt16},
    {410, 419, kDxfString},     {420, 427, kDxfInt32},       {430, 437, kDxfString},
    {440, 447, kDxfInt32},      {450, 459, kDxfInt32},       {460, 469, kDxfReal},
    {470, 479, kDxfString},     {1000, 1002, kDxfString},    {1003, 1003, kDxfLayerName},
    {1004, 1004, kDxfBinaryChunk}, {1005, 1005, kDxfHandleText}, {1010, 1013, kDxfPoint},
    {1020, 1023, kDxfReal},     {1030, 1033, kDxfReal},      {1040, 1042, kDxfReal},
    {1070, 1070, kDxfInt16},    {1071, 1071, kDxfInt32},     {5001, 5001, kDxfReal},
    {5002, 5002, kDxfPoint},    {5003, 5003, kDxfInt16},     {5004, 5004, kDxfAngle},
    {5005, 5005, kDxfString},   {5008, 5008, kDxfAngle},     {5009, 5009, kDxfPoint},
    {5010, 5010, kDxfInt32},    {5011, 5011, kDxfColor},
};

// The three byte tables the ranges expand to: codes 0-479, 1000-1071 and 5000-5011.
struct TypeTables
{
  std::array<std::uint8_t, 480> low{};
  std::array<std::uint8_t, 72> extended{};
  std::array<std::uint8_t, 12> value{};
};

constexpr TypeTables makeTables()
{
  TypeTables tables;
  for (const CodeRange& range : kCodeRanges) {
    for (int code = range.first; code <= range.last; ++code) {
      if (code < 480)
        tables.low[code] = std::uint8_t(range.type);
      else if (code < 1072)
        tables.extended[code - 1000] = std::uint8_t(range.type);
      else
        tables.value[code - 5000] = std::uint8_t(range.type);
    }
  }
  return tables;
}

constexpr TypeTables kTables = makeTables();

}

int groupCodeValueType(int code)
{
  if (code >= 0 && code < 480)
    return kTables.low[code];
  if (code >= 1000 && code < 1072)
    return kTables.extended[code - 1000];
  if (code >= 5000 && code < 5012)
    return kTables.value[code - 5000];
  return kDxfNoValue;
}

double storedDouble(double value)
{
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  return exponent == 0 || exponent == 0x7FF ? 0.0 : value;
}
