#pragma once
#include "runtime/QvString.h"

#include <cstdint>

// How a text style names its font: by file, by typeface, or both. The flags word holds
// the pitch and family (bits 0-7), the character set (bits 8-15), italic (bit 24) and
// bold (bit 25) of a typeface.
struct QvFontDescriptor
{
  std::uint32_t flags = 0;
  QvString fileName;
  QvString typeface;
};
