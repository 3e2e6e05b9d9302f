#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// Little-endian records built by hand.
class Bytes
{
public:
  Bytes& u16(std::uint32_t value)
  {
    data.push_back(BYTE(value));
    data.push_back(BYTE(value >> 8));
    return *this;
  }
  Bytes& u32(std::uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }
  Bytes& i32(std::int32_t value) { return u32(std::uint32_t(value)); }
  void put32(std::size_t at, std::uint32_t value)
  {
    for (int i = 0; i < 4; ++i)
      data[at + std::size_t(i)] = BYTE(value >> (8 * i));
  }

  std::vector<BYTE> data;
};

// An enhanced record: type, size, then 32-bit fields.
inline void emr(Bytes& out, std::uint32_t type, std::initializer_list<std::int32_t> fields)
{
  out.u32(type).u32(std::uint32_t(8 + 4 * fields.size()));
  for (std::int32_t field : fields)
    out.i32(field);
}

// An old-style record: size in words, function, then 16-bit words.
inline void wmfRecord(Bytes& out, std::uint16_t function, std::initializer_list<std::uint16_t> words)
{
  out.u32(std::uint32_t(3 + words.size())).u16(function);
  for (std::uint16_t word : words)
    out.u16(word);
}
