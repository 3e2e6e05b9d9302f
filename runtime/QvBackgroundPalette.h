#pragma once
#include <cstdint>

// The screen palettes that map colour indexes to colours on a dark or a light
// background: 256 colours each, red in the low byte, then green, then blue.

// The light-background palette (entry 7 black) when any channel of the background
// (red in the low byte) is 128 or more, else the dark-background one (entry 7 white).
const std::uint32_t* paletteForBackground(std::uint32_t backgroundColor);
