#pragma once
#include "platform/win32/WinGdiTypes.h"

// A device context on a PDF document: pages of a fixed size in device pixels at the
// given resolution. It draws as a memory DC does, but cannot be read back: GetPixel
// fails, and the raster operations that would read the page fall back to transparency
// (an AND blit leaves the page where its source is white, an OR blit where it is black).
HDC CreatePdfDC(const char16_t* path, int width, int height, int dotsPerInch);
// Ends the page and starts the next; DeleteDC ends the last page and writes the file.
BOOL EndPage(HDC dc);
