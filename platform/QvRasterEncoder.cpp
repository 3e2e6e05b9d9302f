#include "platform/QvRasterEncoder.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <gif_lib.h>

#include <cstring>

namespace {

// The raster as an image of its own depth; null when its layout is refused.
QImage imageOf(const QvDecodedRaster& raster)
{
  QImage::Format format = QImage::Format_Invalid;
  std::uint64_t pixelBytes = 0;
  switch (raster.bitsPerPixel) {
  case 8:
    format = QImage::Format_Indexed8;
    pixelBytes = 1;
    break;
  case 24:
    format = QImage::Format_BGR888;
    pixelBytes = 3;
    break;
  case 32:
    format = QImage::Format_RGB32;
    pixelBytes = 4;
    break;
  default:
    return QImage();
  }
  if (raster.width == 0 || raster.height == 0 || std::uint64_t(raster.width) * pixelBytes > raster.rowBytes ||
      std::uint64_t(raster.rowBytes) * raster.height > raster.pixels.size())
    return QImage();
  QImage image(int(raster.width), int(raster.height), format);
  if (image.isNull())
    return image;
  for (std::uint32_t row = 0; row < raster.height; ++row)
    std::memcpy(image.scanLine(int(raster.height - 1 - row)), raster.pixels.data() + std::size_t(row) * raster.rowBytes,
                std::size_t(raster.width * pixelBytes));
  if (format == QImage::Format_Indexed8) {
    QList<QRgb> colors;
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t entry = i < raster.palette.size() ? raster.palette[i] : 0;
      colors.append(qRgb(int(entry & 0xFF), int(entry >> 8 & 0xFF), int(entry >> 16 & 0xFF)));
    }
    image.setColorTable(colors);
  }
  return image;
}

int writeToDevice(GifFileType* gif, const GifByteType* bytes, int length)
{
  auto* device = static_cast<QIODevice*>(gif->UserData);
  return int(device->write(reinterpret_cast<const char*>(bytes), length));
}

// The image as a GIF of its colours (exact up to 256) onto the device; false when giflib fails.
bool writeGif(QIODevice& device, const QImage& source)
{
  QImage image =
      source.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  if (image.isNull())
    return false;
  const QList<QRgb> table = image.colorTable();
  // The colour map's size is a power of two of at least 2 entries.
  int bits = 1;
  while ((1 << bits) < table.size())
    ++bits;
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (!map)
    return false;
  for (int i = 0; i < (1 << bits); ++i) {
    const QRgb colour = i < table.size() ? table[i] : 0;
    map->Colors[i] = GifColorType{GifByteType(qRed(colour)), GifByteType(qGreen(colour)), GifByteType(qBlue(colour))};
  }
  int error = 0;
  GifFileType* gif = EGifOpen(&device, writeToDevice, &error);
  bool written = gif && EGifPutScreenDesc(gif, image.width(), image.height(), bits, 0, map) == GIF_OK &&
                 EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
  for (int y = 0; written && y < image.height(); ++y)
    written = EGifPutLine(gif, const_cast<GifPixelType*>(image.constScanLine(y)), image.width()) == GIF_OK;
  if (gif && EGifCloseFile(gif, &error) != GIF_OK)
    written = false;
  GifFreeMapObject(map);
  return written;
}

} // namespace

std::string writeRasterFile(const std::string& path, const QvDecodedRaster& raster, QvImageFormat format)
{
  const QImage image = imageOf(raster);
  if (image.isNull())
    return "the picture's layout cannot be written";
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly))
    return file.errorString().toStdString();
  if (format == QvImageFormat::Gif) {
    if (!writeGif(file, image)) {
      file.cancelWriting();
      return file.error() != QFileDevice::NoError ? file.errorString().toStdString() : "the GIF could not be encoded";
    }
  } else {
    static const char* const kNames[] = {"BMP", "JPEG", "GIF", "PNG", "TIFF"};
    QImageWriter writer(&file, kNames[int(format)]);
    if (!writer.write(image)) {
      file.cancelWriting();
      return writer.errorString().toStdString();
    }
  }
  if (!file.commit())
    return file.errorString().toStdString();
  return {};
}

bool writePngFile(const std::string& path, const QvDecodedRaster& raster)
{
  return writeRasterFile(path, raster, QvImageFormat::Png).empty();
}
