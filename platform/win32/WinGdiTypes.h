#pragma once
#include <cstdint>

// Win32 base types, GDI handles, structures and constants as the toolkit's code names
// them. Handles are 32-bit ids into the stand-in's handle table, 0 meaning none.

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using COLOR16 = std::uint16_t;

// Red in bits 0 to 7, green in 8 to 15, blue in 16 to 23.
using COLORREF = DWORD;

using HGDIOBJ = std::uint32_t;
using HPALETTE = HGDIOBJ;
using HDC = HGDIOBJ;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HFONT = HGDIOBJ;
using HENHMETAFILE = HGDIOBJ;
using HWND = HGDIOBJ;

// The largest device coordinate a double becomes: far beyond any device surface, and
// small enough that sums and differences of coordinates, and the products of such
// differences in the rasteriser, stay within their integer types.
constexpr std::int32_t kGdiCoordinateLimit = 1 << 28;

// A device coordinate as a GDI integer: rounded half away from zero and clamped to
// ±kGdiCoordinateLimit while still a double; NaN gives 0. Every double that becomes a
// pixel coordinate goes through here.
inline std::int32_t gdiRound(double value);
// gdiRound of values outside ±kGdiCoordinateLimit, and of NaN.
std::int32_t gdiRoundFar(double value);

inline std::int32_t gdiRound(double value)
{
  // Within the limit the shifted value truncates as floor or ceil would, and needs no clamp.
  if (value > -kGdiCoordinateLimit && value < kGdiCoordinateLimit)
    return std::int32_t(value > 0.0 ? value + 0.5 : value - 0.5);
  return gdiRoundFar(value);
}

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
  return COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
}
constexpr BYTE GetRValue(COLORREF color) { return BYTE(color); }
constexpr BYTE GetGValue(COLORREF color) { return BYTE(color >> 8); }
constexpr BYTE GetBValue(COLORREF color) { return BYTE(color >> 16); }

inline constexpr UINT CLR_INVALID = 0xFFFFFFFF;

struct POINT
{
  LONG x;
  LONG y;
};

struct SIZE
{
  LONG cx;
  LONG cy;
};

struct RECT
{
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct LOGPEN
{
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};

using ULONG_PTR = std::uintptr_t;

// A logical font. The height in pixels is the cell height when positive, the character
// height when negative, a default when 0; the escapement turns the text in tenths of a
// degree, counter-clockwise on the screen. The face name is UTF-8.
inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
struct LOGFONT
{
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

// Text alignment (SetTextAlign): one of left, right or centre with one of top, bottom
// or baseline.
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

struct LOGBRUSH
{
  UINT lbStyle;
  COLORREF lbColor;
  // The hatch style of BS_HATCHED, the bitmap handle of BS_PATTERN.
  ULONG_PTR lbHatch;
};

struct BITMAP
{
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

struct BITMAPINFOHEADER
{
  DWORD biSize;
  LONG biWidth;
  // Positive: rows bottom-up; negative: top-down.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD
{
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// bmiHeader.biClrUsed (or 2 to the bit count when 0) colours follow in place.
struct BITMAPINFO
{
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct DIBSECTION
{
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HGDIOBJ dshSection;
  DWORD dsOffset;
};

struct TRIVERTEX
{
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};

struct GRADIENT_TRIANGLE
{
  UINT Vertex1;
  UINT Vertex2;
  UINT Vertex3;
};

struct GRADIENT_RECT
{
  UINT UpperLeft;
  UINT LowerRight;
};

struct METAFILEPICT
{
  LONG mm;
  LONG xExt;
  LONG yExt;
  std::uint32_t hMF;
};

// Pen styles: the style in bits 0-3, the end cap in 8-11, the join in 12-15, the type in 16-19.
inline constexpr UINT PS_SOLID = 0;
inline constexpr UINT PS_DASH = 1;
inline constexpr UINT PS_DOT = 2;
inline constexpr UINT PS_DASHDOT = 3;
inline constexpr UINT PS_DASHDOTDOT = 4;
inline constexpr UINT PS_NULL = 5;
inline constexpr UINT PS_INSIDEFRAME = 6;
inline constexpr UINT PS_USERSTYLE = 7;
inline constexpr UINT PS_ALTERNATE = 8;
inline constexpr UINT PS_STYLE_MASK = 0x0000000F;
inline constexpr UINT PS_ENDCAP_ROUND = 0x00000000;
inline constexpr UINT PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr UINT PS_ENDCAP_FLAT = 0x00000200;
inline constexpr UINT PS_ENDCAP_MASK = 0x00000F00;
inline constexpr UINT PS_JOIN_ROUND = 0x00000000;
inline constexpr UINT PS_JOIN_BEVEL = 0x00001000;
inline constexpr UINT PS_JOIN_MITER = 0x00002000;
inline constexpr UINT PS_JOIN_MASK = 0x0000F000;
inline constexpr UINT PS_COSMETIC = 0x00000000;
inline constexpr UINT PS_GEOMETRIC = 0x00010000;
inline constexpr UINT PS_TYPE_MASK = 0x000F0000;

// Brush styles and hatches.
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Background modes, fill modes, region combination, stretch modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Mixes of a pen with the pixels beneath (SetROP2).
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ANISOTROPIC = 8;

// Ternary raster operations: the operation index in bits 16-23.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Bitmap compression and colour table use.
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

// GradientFill modes.
inline constexpr DWORD GRADIENT_FILL_RECT_H = 0;
inline constexpr DWORD GRADIENT_FILL_RECT_V = 1;
inline constexpr DWORD GRADIENT_FILL_TRIANGLE = 2;

// Object types of GetCurrentObject and GetObjectType.
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_DC = 3;
inline constexpr UINT OBJ_PAL = 5;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_REGION = 8;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr UINT OBJ_MEMDC = 10;
inline constexpr UINT OBJ_ENHMETAFILE = 13;
inline constexpr UINT OBJ_EXTPEN = 11;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_PALETTE = 15;

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// GetSysColor indexes.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;

// Deletes a GDI object of any kind; 0 for a handle that names none. A stock object
// stays; an object still selected into a device context lives on there until it is
// replaced.
BOOL DeleteObject(HGDIOBJ object);
