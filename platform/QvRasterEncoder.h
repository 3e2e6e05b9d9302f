#pragma once
#include "platform/QvRasterDecoder.h"

#include <string>

enum class QvImageFormat
{
  Bmp,
  Jpeg,
  Gif,
  Png,
  Tiff,
};

// Writes a raster laid out as a decoded one (rows of rowBytes bytes, the bottom row
// first; 24-bit pixels blue, green, red; 32-bit ones blue, green, red and a byte not
// used; 8-bit ones palette indexes) to a file of the format. The file is written beside
// its place and then renamed over it, so a write that fails leaves an existing file as
// it was. GIF keeps up to 256 colours exactly and reduces more to 256. Empty on success,
// else why the raster was refused (depth not 8, 24 or 32, rows that do not fill the
// pixels) or the file could not be written.
std::string writeRasterFile(const std::string& path, const QvDecodedRaster& raster, QvImageFormat format);
// The same as a PNG file; false when it fails.
bool writePngFile(const std::string& path, const QvDecodedRaster& raster);
