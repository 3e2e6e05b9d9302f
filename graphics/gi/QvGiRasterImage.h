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
