#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <cstdint>
#include <memory>

// A device context on a PDF document: pages of a fixed size in device pixels at the
// given resolution. It draws as a memory DC does, but cannot be read back: GetPixel
// fails, and the raster operations that would read the page fall back to transparency
// (an AND blit leaves the page where its source is white, an OR blit where it is black).
HDC CreatePdfDC(const char16_t* path, int width, int height, int dotsPerInch);
// Ends the page and starts the next; DeleteDC ends the last page and writes the file.
BOOL EndPage(HDC dc);

// The page behind a PDF DC, in device pixels.
class PdfTarget
{
public:
  PdfTarget(const char16_t* path, int width, int height, int dotsPerInch);
  ~PdfTarget();
  PdfTarget(const PdfTarget&) = delete;
  PdfTarget& operator=(const PdfTarget&) = delete;

  bool valid() const;
  int width() const { return m_width; }
  int height() const { return m_height; }
  int dotsPerInch() const { return m_dotsPerInch; }
  // The colour is red in bits 16-23, green 8-15, blue 0-7.
  void fillSpan(int y, int x0, int x1, std::uint32_t rgb);
  // One pixel of a blit with the ternary raster operation's index.
  void blendPixel(int y, int x, std::uint32_t source, unsigned operation);
  void newPage();

private:
  void flush();

  struct Private;
  std::unique_ptr<Private> d;
  int m_width;
  int m_height;
  int m_dotsPerInch;
  // A run of equal pixels waiting to be written as one rectangle.
  int m_runY = -1;
  int m_runX0 = 0;
  int m_runX1 = 0;
  std::uint32_t m_runRgb = 0;
};

// Makes the DC around a page (defined with the other DCs).
HDC createDcOnPdf(std::shared_ptr<PdfTarget> target);
