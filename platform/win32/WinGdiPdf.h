#pragma once
#include "platform/win32/WinGdiTypes.h"

class QPagedPaintDevice;

// A device context on a PDF document: pages of a fixed size in device pixels at the
// given resolution. Lines, fills and text go onto the page as paths, blits as images; it
// cannot be read back: GetPixel fails, and the raster operations that would read the page
// fall back to transparency (an AND blit leaves the page where its source is white, an OR
// blit where it is black).
HDC CreatePdfDC(const char16_t* path, int width, int height, int dotsPerInch);
// The same on a paged device the caller keeps (a printer, a print preview's printer), in
// its device pixels; DeleteDC ends its last page. 0 when the device cannot be painted.
HDC CreatePageDC(QPagedPaintDevice* device);
// Ends the page and starts the next; DeleteDC ends the last page and writes the file.
BOOL EndPage(HDC dc);
