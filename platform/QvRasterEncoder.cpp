#include "platform/QvRasterEncoder.h"

#include <QImage>
#include <QString>

#include <cstring>

bool writePngFile(const std::string& path, const QvDecodedRaster& raster)
{
  QImage::Format format = QImage::Format_Invalid;
  std::uint64_t pixelBytes = 0;
  switch (raster.bitsPerPixel) {
  case 8: format = QImage::Format_Indexed8; pixelBytes = 1; break;
  case 24: format = QImage::Format_BGR888; pixelBytes = 3; break;
  case 32: format = QImage::Format_RGB32; pixelBytes = 4; break;
  default: return false;
  }
  if (raster.width == 0 || raster.height == 0 || std::uint64_t(raster.width) * pixelBytes > raster.rowBytes ||
      std::uint64_t(raster.rowBytes) * raster.height > raster.pixels.size())
    return false;
  QImage image(int(raster.width), int(raster.height), format);
  if (image.isNull())
    return false;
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
  return image.save(QString::fromStdString(path), "PNG");
}
