#pragma once
#include "fileio/dwg/QvDwgCrc.h"

#include <cstdint>
#include <cstring>
#include <vector>

// An R12 sample changed by the test: values written in place, check values of the
// header and of entity records computed anew.
struct R12Fixture
{
  std::vector<std::uint8_t> bytes;

  std::int32_t long32(std::uint32_t at) const
  {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
  }
  void put16(std::uint32_t at, std::int16_t value) { std::memcpy(bytes.data() + at, &value, sizeof value); }
  void put32(std::uint32_t at, std::int32_t value) { std::memcpy(bytes.data() + at, &value, sizeof value); }
  void putText(std::uint32_t at, const char* text, std::size_t size)
  {
    std::memset(bytes.data() + at, 0, size);
    std::memcpy(bytes.data() + at, text, std::strlen(text));
  }
  // The header's check value after its changes.
  void sealHeader()
  {
    put16(0x6BD, std::int16_t(dwgCrc8(0, bytes.data(), 0x6BD) ^ 0x6718));
  }
  // The check value of the entity record at the offset.
  void sealRecord(std::uint32_t at)
  {
    std::uint16_t length = 0;
    std::memcpy(&length, bytes.data() + at + 2, sizeof length);
    put16(at + length - 2, std::int16_t(dwgCrc8(kDwgSectionCrcSeed, bytes.data() + at, length - 2u)));
  }
  // The records go first in the entity list: its first record jumps into the extras,
  // which hold them and then the rest of the list. Answers where they start.
  std::uint32_t putBeforeEntities(const std::vector<std::uint8_t>& records, std::uint32_t firstKept);
  // The file offset of the table's record: the locator at locatorAt.
  std::uint32_t record(std::uint32_t locatorAt, int index) const
  {
    std::int16_t size = 0;
    std::memcpy(&size, bytes.data() + locatorAt, sizeof size);
    return std::uint32_t(long32(locatorAt + 6) + index * size);
  }
};

// Where r11/entities-2d.dwg keeps what the cases change.
constexpr std::uint32_t kLayerLocator = 0x36;
constexpr std::uint32_t kBlockLocator = 0x2C;
constexpr std::uint32_t kLinetypeLocator = 0x4A;
constexpr std::uint32_t kViewLocator = 0x54;
constexpr std::int16_t kViewRecordSize = 153;
constexpr std::uint32_t kCodePageAt = 0x3F9;
constexpr std::uint32_t kMaintenanceAt = 0x11;
constexpr std::uint32_t kVxLocator = 0x69F;
constexpr std::uint32_t kCurrentViewportAt = 0x635;
constexpr std::uint32_t kEntitiesStartAt = 0x14;
constexpr std::uint32_t kExtrasStartAt = 0x24;
constexpr std::uint32_t kExtrasSizeAt = 0x28;
constexpr std::uint32_t kNameAt = 1;
constexpr std::uint32_t kLayerColorAt = 35;
constexpr std::uint32_t kDependencyAt = 33;
constexpr std::uint32_t kVisretainAt = 0x6BB;
constexpr std::uint32_t kDashCountAt = 84;
// The first LINE record of the entity section and the deleted one after it.
constexpr std::uint32_t kFirstLine = 0x6F1;
constexpr std::uint32_t kDeletedLine = 0x821;

inline std::uint32_t R12Fixture::putBeforeEntities(const std::vector<std::uint8_t>& records, std::uint32_t firstKept)
{
  const std::uint32_t start = std::uint32_t(long32(kEntitiesStartAt));
  const std::uint32_t end = std::uint32_t(long32(kEntitiesStartAt + 4));
  const std::uint32_t extras = std::uint32_t(bytes.size());
  bytes.insert(bytes.end(), records.begin(), records.end());
  bytes.insert(bytes.end(), bytes.begin() + firstKept, bytes.begin() + end);
  put32(kExtrasStartAt, std::int32_t(extras));
  put32(kExtrasSizeAt, std::int32_t(bytes.size() - extras));
  sealHeader();
  bytes[start] = 18;
  put32(start + 4, std::int32_t(0x80000000u));
  return extras;
}

// An entity record of the file: type, flags, length, layer 0, opts 0, then the fields
// given and room for the check value.
inline std::vector<std::uint8_t> entityRecord(std::uint8_t type, std::uint8_t flags, const std::vector<std::uint8_t>& fields)
{
  std::vector<std::uint8_t> record = {type, flags, 0, 0, 0, 0, 0, 0};
  record.insert(record.end(), fields.begin(), fields.end());
  record.resize(record.size() + 2);
  const std::uint16_t length = std::uint16_t(record.size());
  std::memcpy(record.data() + 2, &length, sizeof length);
  return record;
}
