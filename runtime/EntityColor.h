#pragma once
#include <cstdint>

// Colour methods, the top byte of a packed entity colour.
enum QvColorMethod : std::uint8_t
{
  kColorByLayer = 0xC0,
  kColorByBlock = 0xC1,
  kColorByColor = 0xC2,
  kColorByACI = 0xC3,
  kColorForeground = 0xC5,
  kColorNone = 0xC8,
};

// Colour indexes with a meaning of their own; 1 to 255 index the standard colour table.
inline constexpr int kColorIndexByBlock = 0;
inline constexpr int kColorIndexForeground = 7;
inline constexpr int kColorIndexByLayer = 256;
inline constexpr int kColorIndexNone = 257;

// The packed 32-bit colour of entities, layers and traits: the method in bits 24 to
// 31; a true colour (ByColor) in red 16-23, green 8-15, blue 0-7; a colour index
// (ByACI) in bits 0-15. The other methods keep the lower 24 bits 0.
class EntityColor
{
public:
  constexpr EntityColor() = default;
  constexpr explicit EntityColor(std::uint32_t word)
      : m_word(word)
  {
  }

  constexpr std::uint32_t word() const { return m_word; }
  constexpr std::uint8_t colorMethod() const { return std::uint8_t(m_word >> 24); }
  constexpr std::uint8_t red() const { return std::uint8_t(m_word >> 16); }
  constexpr std::uint8_t green() const { return std::uint8_t(m_word >> 8); }
  constexpr std::uint8_t blue() const { return std::uint8_t(m_word); }

  // Foreground becomes index 7; ByACI keeps its index; the other methods clear the
  // lower 24 bits. A method outside ByLayer, ByBlock, ByColor, ByACI, Foreground and
  // None throws eInvalidInput and leaves the colour unchanged.
  void assignMethod(std::uint8_t method);
  // 0 is ByBlock, 256 ByLayer, anything else up to 257 a ByACI index; outside 0 to
  // 257 eInvalidInput.
  void assignIndex(int index);
  // Copies another colour by its method; the colour stays unchanged when that throws.
  void setFrom(const EntityColor& other);
  // The colour index: 256 ByLayer, 7 Foreground, 257 None, the index of ByACI, the
  // nearest table entry (1 to 255) of a true colour, 0 for anything else.
  std::int16_t toIndexed() const;

  friend constexpr bool operator==(EntityColor a, EntityColor b) { return a.m_word == b.m_word; }

private:
  std::uint32_t m_word = 0;
};
