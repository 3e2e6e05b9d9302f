#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QImage>

// The icons of collapsed boxed markups: 32 by 32 pixels in the 16 basic colours on
// white, the transparent colour. 173 a rectangle note, 174 a rounded note, 175 a cloud,
// 179 (the default) a pinned note; null for any other resource.
QImage markerIconBitmap(unsigned resource);
// A 32-bit bitmap of the image for blits; the caller deletes it.
HBITMAP markerIconToGdiBitmap(const QImage& image);
