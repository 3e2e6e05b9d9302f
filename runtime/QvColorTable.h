#pragma once
#include <cstdint>

// The standard 256-entry colour table of colour indexes, and the reduction of a true
// colour to the nearest of its entries 1 to 255.

struct QvRgbColor
{
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

inline constexpr int kColorTableSize = 256;

// The colour of an index as 0x00RRGGBB; only the low 8 bits of the index count.
std::uint32_t colorOfIndex(int index);

// The nearest entry of the table, 1 to 255 (index 0, ByBlock, is never the answer);
// only the low 8 bits of each channel count.
int nearestColorIndex(int red, int green, int blue);

// The process-wide logical palette of table entries 1 to 255, made on first use.
class ColorPalette
{
public:
  static ColorPalette& instance();

  // The nearest index, 1 to 255, of a colour reference (red in bits 0 to 7, green in
  // 8 to 15, blue in 16 to 23).
  int nearestIndex(std::uint32_t colorReference);

  ColorPalette(const ColorPalette&) = delete;
  ColorPalette& operator=(const ColorPalette&) = delete;

private:
  ColorPalette() = default;
  ~ColorPalette();

  std::uint32_t paletteHandle();

  std::uint32_t m_handle = 0;
};
