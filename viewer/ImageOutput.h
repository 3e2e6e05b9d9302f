#pragma once
#include "platform/QvRasterEncoder.h"

#include <QString>

#include <functional>

class CPQDwgCtrl;

// What an image of the drawing is made of and where it goes.
struct ImageOutputRequest
{
  QString path;
  QvImageFormat format = QvImageFormat::Gif;
  int width = 800;
  int height = 600;
  // White and black rather than the drawing's colours.
  int whiteAndBlack = 0;
  int whiteBackground = 1;
  // 0 the extents, 1 the picked window, 2 the current display.
  int area = 0;
  int withMarkups = 0;
  // Mail the file once it is written.
  int mailAfterOutput = 0;
};

// Runs work that touches neither widgets nor the drawing, and returns once it is done.
using AsideRunner = std::function<void(const std::function<void()>& work)>;

// Draws the control's layout at the request's size, fitted, and writes it. Empty on
// success, else why nothing was written: a size of 0 or past the largest bitmap is refused
// before anything is made, and an existing file stays as it was when the new one cannot
// be written. The work on the bitmap's pixels alone (its background, its encoding and
// writing) goes to aside when given, else runs here.
QString writeDrawingImage(CPQDwgCtrl& control, const ImageOutputRequest& request, const AsideRunner& aside = {});
// The path with its extension (after the last dot of the file name) made the format's:
// ".bmp", ".jpg", ".gif", ".png" or ".tif"; an empty path stays empty.
QString withFormatExtension(const QString& path, QvImageFormat format);
