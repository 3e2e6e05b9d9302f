#pragma once
#include "runtime/QvRxClass.h"

#include <cstdint>

// A raster image as the graphics system reads it.
class QvGiRasterImage : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiRasterImage);

  virtual std::uint32_t pixelWidth() const = 0;
  virtual std::uint32_t pixelHeight() const = 0;
  virtual std::uint32_t colorDepth() const = 0;
  // Rows start at multiples of this many bytes; 0 counts as 1.
  virtual std::uint32_t scanLinesAlignment() const = 0;

  // Bytes per row: the bits of a row rounded up to whole bytes, then up to the
  // alignment. A row beyond 32 bits throws eOutOfMemory.
  virtual std::uint32_t scanLineSize() const;
  // Stores 0 through both pointers and returns 0: no resolution is known.
  virtual int resolutionInfo(double* xPerPixel, double* yPerPixel) const;

  // The palette of an image of 8 bits per pixel or fewer; entries hold red in bits
  // 0-7, green in 8-15, blue in 16-23 and alpha in 24-31. None by default.
  virtual std::uint32_t paletteCount() const { return 0; }
  virtual std::uint32_t paletteEntry(std::uint32_t index) const { throw QvError_InvalidIndex(); }
  // Copies rowCount rows of scanLineSize bytes each, from row firstRow on, in the
  // layout of a device-independent bitmap: row 0 is the bottom row; pixels below 8
  // bits are packed from the most significant bit; 24-bit pixels hold blue, green and
  // red bytes, 32-bit pixels blue, green, red and alpha. Rows past the image throw
  // QvError_InvalidIndex; an image without pixels of its own throws eNotApplicable.
  virtual void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const
  {
    throw QvError(eNotApplicable);
  }
};

// The protocol extension through which raster images are converted; none is
// registered in this system.
class QvRasterConvertPE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRasterConvertPE);
};

// Bytes per row of a device-independent bitmap: whole bytes, rounded up to a multiple
// of 4. A row beyond 32 bits throws eOutOfMemory.
std::uint32_t scanLineBytes(std::uint32_t width, std::uint32_t bitsPerPixel);
