#pragma once
#include <QCursor>
#include <QImage>

#include <optional>

// A cursor made from a bitmap whose pixels of the key colour are transparent and all
// others opaque, with its hot spot at (hotX, hotY); none for a null bitmap.
std::optional<QCursor> createCursorFromBitmap(const QImage& bitmap, QRgb key, int hotX, int hotY);
