#include "platform/QvRasterDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <utility>

namespace {

// The resolution Qt gives an image whose file names none; a file that names exactly
// this value reads as naming none.
int unsetDotsPerMeter()
{
  static const int value = QImage(1, 1, QImage::Format_Mono).dotsPerMeterX();
  return value;
}

double fileDotsPerMeter(int value)
{
  return value > 0 && value != unsetDotsPerMeter() ? double(value) : 0.0;
}

std::uint32_t paletteEntry(QRgb color)
{
  return std::uint32_t(qRed(color)) | std::uint32_t(qGreen(color)) << 8 | std::uint32_t(qBlue(color)) << 16 |
         std::uint32_t(qAlpha(color)) << 24;
}

// The image in one of the four layouts of a decoded raster.
QImage inRasterLayout(const QImage& image, std::uint32_t& bitsPerPixel)
{
  switch (image.format()) {
  case QImage::Format_Mono:
  case QImage::Format_MonoLSB:
    bitsPerPixel = 1;
    return image.convertToFormat(QImage::Format_Mono);
  case QImage::Format_Indexed8:
    bitsPerPixel = 8;
    return image;
  default:
    if (image.hasAlphaChannel()) {
      bitsPerPixel = 32;
      return image.convertToFormat(QImage::Format_ARGB32);
    }
    bitsPerPixel = 24;
    return image.convertToFormat(QImage::Format_BGR888);
  }
}

void copyRow(const QImage& image, int row, std::uint32_t bitsPerPixel, std::uint8_t* target)
{
  const std::size_t width = std::size_t(image.width());
  if (bitsPerPixel != 32) {
    const std::size_t usedBits = width * bitsPerPixel;
    std::memcpy(target, image.constScanLine(row), (usedBits + 7) / 8);
    // The bits past the last pixel of a packed row are cleared.
    if (usedBits % 8)
      target[usedBits / 8] &= std::uint8_t(0xFF << (8 - usedBits % 8));
    return;
  }
  // Pixel by pixel, so that the byte order does not hang on the machine's.
  const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
  for (std::size_t x = 0; x < width; ++x) {
    *target++ = std::uint8_t(qBlue(pixels[x]));
    *target++ = std::uint8_t(qGreen(pixels[x]));
    *target++ = std::uint8_t(qRed(pixels[x]));
    *target++ = std::uint8_t(qAlpha(pixels[x]));
  }
}

}

QvRasterDecodeResult decodeRaster(const std::uint8_t* bytes, std::size_t size, QvDecodedRaster& raster)
{
  raster = QvDecodedRaster();
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  // The reader refuses images past its allocation limit.
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead())
    return QvRasterDecodeResult::UnknownFormat;
  QImage decoded;
  if (!reader.read(&decoded) || decoded.isNull())
    return QvRasterDecodeResult::Damaged;

  std::uint32_t bitsPerPixel = 0;
  const QImage image = inRasterLayout(decoded, bitsPerPixel);
  if (image.isNull())
    return QvRasterDecodeResult::Damaged;
  const std::uint32_t width = std::uint32_t(image.width());
  const std::uint32_t height = std::uint32_t(image.height());
  const std::uint64_t rowBytes = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;

  QvDecodedRaster result;
  result.width = width;
  result.height = height;
  result.bitsPerPixel = bitsPerPixel;
  result.rowBytes = std::uint32_t(rowBytes);
  if (bitsPerPixel <= 8) {
    const QList<QRgb> table = image.colorTable();
    result.palette.reserve(std::size_t(table.size()));
    for (QRgb color : table)
      result.palette.push_back(paletteEntry(color));
  }
  result.pixels.assign(std::size_t(rowBytes * height), 0);
  for (std::uint32_t row = 0; row < height; ++row)
    copyRow(image, int(height - 1 - row), bitsPerPixel, result.pixels.data() + std::size_t(row * rowBytes));
  result.dotsPerMeterX = fileDotsPerMeter(decoded.dotsPerMeterX());
  result.dotsPerMeterY = fileDotsPerMeter(decoded.dotsPerMeterY());
  raster = std::move(result);
  return QvRasterDecodeResult::Decoded;
}
