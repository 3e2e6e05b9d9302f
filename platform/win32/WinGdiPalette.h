#pragma once
#include "platform/win32/WinGdiTypes.h"

// Logical palettes: a list of colours, and the search for the entry nearest to a colour.

struct PALETTEENTRY
{
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

// palNumEntries entries follow in place, the first of them in palPalEntry.
struct LOGPALETTE
{
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

// 0 for a null description or one without entries.
HPALETTE CreatePalette(const LOGPALETTE* description);

// The index of the entry nearest to the colour (the smallest sum of squared channel
// differences, the first such entry on a tie); CLR_INVALID for a handle that names
// no palette.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);

// Copies up to count entries from start; with no buffer, the number of entries.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
