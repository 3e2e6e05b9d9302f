#pragma once
#include "platform/win32/WinGdiTypes.h"

// GDI device contexts and the drawing on them: memory DCs on bitmaps and DIB sections,
// window DCs, pens, brushes, clip regions and paths, saved states, blits, pixels and
// gradient fills. Coordinates are logical: the window and viewport origins offset them
// to device pixels. Drawing follows GDI's pixel rules: a line leaves its last pixel
// out, a fill leaves out the right and bottom edges, nothing is antialiased.

// Device contexts. A memory DC starts with a 1 x 1 monochrome bitmap, the black pen and
// the white brush selected.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Holds the DC on this thread until the hold ends (holds nest): the calls made meanwhile
// find it without taking a reference of their own, as a frame's thousands of drawing
// calls do. A DC deleted meanwhile is gone for the calls as at any time; its memory stays
// until the hold ends.
class GdiDcHold
{
public:
  explicit GdiDcHold(HDC dc);
  ~GdiDcHold();
  GdiDcHold(const GdiDcHold&) = delete;
  GdiDcHold& operator=(const GdiDcHold&) = delete;

private:
  HDC m_previous;
};
int SaveDC(HDC dc);
// A positive level restores that saved state, a negative one counts back from the last.
BOOL RestoreDC(HDC dc, int savedDc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
HGDIOBJ GetStockObject(int index);
UINT GetObjectType(HGDIOBJ object);
// Describes a pen (LOGPEN), brush (LOGBRUSH), bitmap (BITMAP or DIBSECTION) or palette
// (its WORD entry count); the bytes written, 0 when the buffer is too small.
int GetObject(HGDIOBJ object, int size, void* buffer);
int GetDeviceCaps(HDC dc, int index);

// Colours and modes; without a DC the setters do nothing and answer the failure value.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
// R2_COPYPEN, R2_XORPEN or R2_NOT (0 for any other mode); the mix applies to the pixels of
// one-pixel pens, the only lines drawn in those modes, and of solid fills; text is not
// mixed.
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int SetStretchBltMode(HDC dc, int mode);
int SetMapMode(HDC dc, int mode);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// Pens and brushes.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
// A style count above 16, or style entries without PS_USERSTYLE, give no pen.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styleEntries);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The bitmap is copied: a monochrome one paints its 0 bits in the text colour and its
// 1 bits in the background colour of the DC it fills on, in either background mode.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// Regions and clipping; the clip is kept in device pixels.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* rect);
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL SelectClipPath(HDC dc, int mode);
// A region of the pixels whose centres lie inside the polygon; FillRgn paints a region
// with a brush, offset by the DC's origins (on a page a solid brush fills the region's
// outline as one path).
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// The pixels whose centres lie inside the ellipse inscribed in the box, or inside the
// rectangle whose corners are rounded by quarters of the ellipse of width by height: the
// right and bottom edges stay out.
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
// The destination becomes the first region combined with the second by RGN_AND, RGN_OR,
// RGN_XOR or RGN_DIFF, or a copy of the first (RGN_COPY); the kind of the result,
// ERROR for a missing region or mode.
int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FillPath(HDC dc);
BOOL StrokePath(HDC dc);

// Drawing; between BeginPath and EndPath the shapes go into the path instead.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
// A LineTo to each point in turn.
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int loops);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// The arc of the ellipse in the box from the ray to the start point counter-clockwise
// (on the screen) to the ray to the end point; equal rays give the whole ellipse.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int startX, int startY, int endX, int endY);
// The ellipse inscribed in the box and the rectangle with corners rounded by quarters of
// the ellipse of width by height: filled with the brush where pixel centres lie inside
// (without the right and bottom edges) and outlined with the pen along the curve the
// same box gives Arc. On a page (PDF) these curves and Arc stay curves: filled and
// stroked outlines.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the bitmap or the clip, and on a DC that cannot be read back.
COLORREF GetPixel(HDC dc, int x, int y);
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, UINT vertexCount, const void* mesh, UINT meshCount, DWORD mode);

// Text. Fonts are made from a LOGFONT (SYSTEM_FONT is selected at first); TextOut fills
// the glyph outlines in the text colour with the rasteriser of the other shapes, over a
// box in the background colour when the background mode is OPAQUE, and adds the outlines
// to an open path. Texts are UTF-8 of the given byte count. The extent is the advance
// width and the cell height of the unturned text.
HFONT CreateFontIndirect(const LOGFONT* font);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size);
// The widths of the text's prefixes in one pass, each character's advance added to the
// ones before it: every byte of a character gets the width through that character. fit
// is the byte count of the longest prefix not wider than maxExtent; both outputs may be
// null.
BOOL GetTextExtentExPoint(HDC dc, const char* text, int count, int maxExtent, int* fit, int* extents, SIZE* size);

// Bitmaps. Sizes are checked before anything is allocated: each side at most 65536
// pixels, the pixels at most 1 GiB, the depth one of 1, 2, 4, 8, 16, 24 or 32.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// DIB_RGB_COLORS reads the colour table that follows the header; DIB_PAL_COLORS reads
// none and takes the colours of the DC's palette in order until SetDIBColorTable.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HGDIOBJ section, DWORD offset);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
// Samples the nearest source pixel in every stretch mode.
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop);
// The source rectangle of a bottom-up DIB counts rows from its bottom; the lines drawn,
// 0 on a refused header.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Windows of the stand-in: a surface of 32-bit pixels the viewer shows, and its DC.
HWND CreateSurfaceWindow(int width, int height);
BOOL DestroyWindow(HWND window);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
BOOL GetClientRect(HWND window, RECT* rect);
// Gives the surface the new size, its pixels cleared; the window's DCs draw on the new
// pixels. FALSE for no window or a refused size, which keeps the old surface.
BOOL ResizeSurfaceWindow(HWND window, int width, int height);
// The surface's rows, top-down, 4 bytes a pixel (blue, green, red, unused); null for no window.
const void* surfaceWindowBits(HWND window, int* width, int* height, int* rowBytes);
