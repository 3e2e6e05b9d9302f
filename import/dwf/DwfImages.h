#pragma once
#include "database/ids/QvDbObjectId.h"
#include "import/dwf/W2dReader.h"

#include <cstdint>
#include <vector>

class QvDbDatabase;

// Pixels an image may have; a larger one is refused.
inline constexpr std::uint64_t kMaxW2dImagePixels = std::uint64_t(1) << 26;

// The file extension of the bytes an image of the format keeps: ".bmp" for the raw and
// group-4 formats, which are kept as a BMP, ".jpg", ".png", ".g3x", else none.
const char16_t* w2dImageExtension(std::uint8_t format);

// The bytes an image definition keeps: JPEG, PNG and group-3X data as they are, every
// other format as a BMP, bitonal and group-4 data decoded to one byte a pixel with a
// two-colour palette. Data that do not hold the image's pixels, an image without pixels
// or with more than the cap throw eInvalidInput.
std::vector<std::uint8_t> encodeW2dImage(const W2dImage& image);

// A new embedded image definition "Image<n>" in the drawing's image dictionary keeping the
// encoded bytes, its picture decoded by the raster services (a blank one of the image's
// size when they cannot), recorded with the drawing's reactor.
QvDbObjectId makeEmbeddedImageDef(QvDbDatabase& database, const W2dImage& image,
                                  const std::vector<std::uint8_t>& encoded);
