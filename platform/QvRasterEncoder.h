#pragma once
#include "platform/QvRasterDecoder.h"

#include <string>

// Writes a raster laid out as a decoded one (rows of rowBytes bytes, the bottom row
// first; 24-bit pixels blue, green, red; 32-bit ones blue, green, red and a byte not
// used; 8-bit ones palette indexes) to a PNG file. False when the depth is not 8, 24 or
// 32, the rows do not fill the pixels, or the file cannot be written.
bool writePngFile(const std::string& path, const QvDecodedRaster& raster);
