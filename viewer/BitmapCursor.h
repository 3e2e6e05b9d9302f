#pragma once
#include <QCursor>
#include <QImage>

#include <optional>

// A cursor made from a bitmap whose pixels of the key colour are transparent and all
// others opaque, with its hot spot at (hotX, hotY); none for a null bitmap.
std::optional<QCursor> createCursorFromBitmap(const QImage& bitmap, QRgb key, int hotX, int hotY);

// The snap cursors' bitmaps: 16 x 16 pixels on white, the key colour, with the symbol
// centred on the hot spot kSnapCursorHotSpot.
enum SnapCursorBitmap
{
  kEndPointCursor = 202,
  kMidPointCursor = 203,
  kCentreCursor = 204,
};
constexpr int kSnapCursorHotSpot = 7;
// A square for an end point, a triangle for a mid point, a circle for a centre, each
// yellow with a black rim so that it shows on light and dark drawings; null for any
// other resource.
QImage snapCursorBitmap(int resource);
