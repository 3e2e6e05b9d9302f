#include "viewer/KeyColour.h"

QImage withKeyColourTransparent(const QImage& bitmap, QRgb key)
{
  QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
  const QRgb keyColour = key | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      row[x] = (row[x] | 0xFF000000u) == keyColour ? qRgba(0, 0, 0, 0) : (row[x] | 0xFF000000u);
  }
  return image;
}
