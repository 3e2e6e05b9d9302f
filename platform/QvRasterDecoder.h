#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A raster image decoded from the bytes of an image file (BMP, PNG, JPEG, GIF, TIFF and
// what else the image plug-ins read), laid out as a device-independent bitmap: rows of
// rowBytes bytes (a multiple of 4), the bottom row first. Pixels of 1 and 8 bits are
// palette indexes (1-bit pixels packed from the most significant bit); 24-bit pixels
// hold blue, green and red bytes, 32-bit pixels blue, green, red and alpha. Palette
// entries hold red in bits 0-7, green in 8-15, blue in 16-23 and alpha in 24-31.
struct QvDecodedRaster
{
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bitsPerPixel = 0;
  std::uint32_t rowBytes = 0;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> pixels;
  // Dots per metre the file gives; 0 when it gives none.
  double dotsPerMeterX = 0.0;
  double dotsPerMeterY = 0.0;
};

enum class QvRasterDecodeResult
{
  Decoded,
  // No image reader knows the bytes.
  UnknownFormat,
  // A reader knows the format but the data do not decode (cut short or damaged), or
  // the image is too large to hold.
  Damaged,
};

// Decodes the bytes into the raster, which is left empty unless the result is Decoded.
QvRasterDecodeResult decodeRaster(const std::uint8_t* bytes, std::size_t size, QvDecodedRaster& raster);
