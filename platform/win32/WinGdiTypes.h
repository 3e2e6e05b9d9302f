#pragma once
#include <cstdint>

// Win32 base types and GDI handles as the toolkit's code names them. Handles are
// 32-bit ids into the stand-in's handle table, 0 meaning none.

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;

// Red in bits 0 to 7, green in 8 to 15, blue in 16 to 23.
using COLORREF = DWORD;

using HGDIOBJ = std::uint32_t;
using HPALETTE = HGDIOBJ;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
  return COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
}
constexpr BYTE GetRValue(COLORREF color) { return BYTE(color); }
constexpr BYTE GetGValue(COLORREF color) { return BYTE(color >> 8); }
constexpr BYTE GetBValue(COLORREF color) { return BYTE(color >> 16); }

inline constexpr UINT CLR_INVALID = 0xFFFFFFFF;

// Deletes a GDI object of any kind; 0 for a handle that names none.
BOOL DeleteObject(HGDIOBJ object);
