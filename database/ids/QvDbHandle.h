#pragma once
#include <cstdint>

class QvString;

// The persistent name of an object in its drawing: an unsigned 64-bit number, unique
// in one database. 0 means "no handle".
class QvDbHandleValue
{
public:
  constexpr QvDbHandleValue() = default;
  constexpr QvDbHandleValue(std::uint64_t value)
      : m_value(value)
  {
  }

  constexpr std::uint64_t value() const { return m_value; }
  constexpr bool isNull() const { return m_value == 0; }
  constexpr operator std::uint64_t() const { return m_value; }

  // Upper-case hexadecimal without leading zeros; 0 gives "0".
  QvString toText() const;
  // The text between parentheses, as audit reports name ids.
  QvString auditText() const;

  // Hexadecimal text as DXF writes it. Every character shifts the value by one digit;
  // characters that are not hexadecimal digits count as 0, and digits beyond the
  // sixteenth push the high ones out. A null text gives 0.
  static QvDbHandleValue fromText(const char16_t* text);
  static QvDbHandleValue fromText(const char* text);

private:
  std::uint64_t m_value = 0;
};
