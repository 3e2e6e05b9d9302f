#include "viewer/BitmapCursor.h"

#include "viewer/KeyColour.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kSnapCursorSize = 16;

// Marks the pixels of a line from (ax, ay) to (bx, by), one per step of the longer axis.
void markLine(bool (&symbol)[kSnapCursorSize][kSnapCursorSize], int ax, int ay, int bx, int by)
{
  const int steps = std::max(std::abs(bx - ax), std::abs(by - ay));
  for (int i = 0; i <= steps; ++i) {
    const int x = steps ? ax + int(std::lround(double(bx - ax) * i / steps)) : ax;
    const int y = steps ? ay + int(std::lround(double(by - ay) * i / steps)) : ay;
    symbol[y][x] = true;
  }
}

} // namespace

std::optional<QCursor> createCursorFromBitmap(const QImage& bitmap, QRgb key, int hotX, int hotY)
{
  if (bitmap.isNull())
    return std::nullopt;
  return QCursor(QPixmap::fromImage(withKeyColourTransparent(bitmap, key)), hotX, hotY);
}

QImage snapCursorBitmap(int resource)
{
  constexpr int c = kSnapCursorHotSpot;
  constexpr int r = 5;
  bool symbol[kSnapCursorSize][kSnapCursorSize] = {};
  switch (resource) {
  case kEndPointCursor:
    markLine(symbol, c - r, c - r, c + r, c - r);
    markLine(symbol, c + r, c - r, c + r, c + r);
    markLine(symbol, c + r, c + r, c - r, c + r);
    markLine(symbol, c - r, c + r, c - r, c - r);
    break;
  case kMidPointCursor:
    markLine(symbol, c, c - r, c + r, c + r);
    markLine(symbol, c + r, c + r, c - r, c + r);
    markLine(symbol, c - r, c + r, c, c - r);
    break;
  case kCentreCursor:
    for (int y = 0; y < kSnapCursorSize; ++y)
      for (int x = 0; x < kSnapCursorSize; ++x)
        symbol[y][x] = std::lround(std::hypot(x - c, y - c)) == r;
    break;
  default:
    return QImage();
  }
  // The point itself.
  symbol[c][c] = true;
  QImage image(kSnapCursorSize, kSnapCursorSize, QImage::Format_RGB32);
  image.fill(qRgb(255, 255, 255));
  for (int y = 0; y < kSnapCursorSize; ++y)
    for (int x = 0; x < kSnapCursorSize; ++x) {
      if (symbol[y][x]) {
        image.setPixel(x, y, qRgb(255, 255, 0));
        continue;
      }
      bool rim = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          rim = rim || (nx >= 0 && ny >= 0 && nx < kSnapCursorSize && ny < kSnapCursorSize && symbol[ny][nx]);
        }
      if (rim)
        image.setPixel(x, y, qRgb(0, 0, 0));
    }
  return image;
}
