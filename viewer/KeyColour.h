#pragma once
#include <QImage>

// The bitmap as 32-bit ARGB, its pixels of the key colour transparent and all others
// opaque: the resources' bitmaps mark what is not drawn with a key colour.
QImage withKeyColourTransparent(const QImage& bitmap, QRgb key);
