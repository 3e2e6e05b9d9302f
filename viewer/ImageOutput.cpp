#include "viewer/ImageOutput.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiDevice.h"
#include "viewer/CPQDwgCtrl.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace {

const char* const kExtensions[] = {".bmp", ".jpg", ".gif", ".png", ".tif"};

}

QString withFormatExtension(const QString& path, QvImageFormat format)
{
  if (path.isEmpty())
    return path;
  const int nameStart = int(path.lastIndexOf(u'/')) + 1;
  const int dot = int(path.lastIndexOf(u'.'));
  return (dot >= nameStart ? path.left(dot) : path) + QString::fromLatin1(kExtensions[int(format)]);
}

QString writeDrawingImage(CPQDwgCtrl& control, const ImageOutputRequest& request, const AsideRunner& aside)
{
  const auto run = [&aside](const std::function<void()>& work) {
    if (aside)
      aside(work);
    else
      work();
  };
  if (!control.database())
    return QStringLiteral("No drawing is open.");
  const std::int64_t width = request.width, height = request.height;
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
      std::uint64_t(width) * std::uint64_t(height) * 4 > kMaxBitmapBytes)
    return QStringLiteral("An image of %1 by %2 pixels cannot be made.").arg(request.width).arg(request.height);

  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), LONG(width), LONG(height), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const HDC dc = CreateCompatibleDC(0);
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, 0, 0);
  if (!bitmap || !bits) {
    DeleteDC(dc);
    return QStringLiteral("An image of %1 by %2 pixels cannot be made.").arg(request.width).arg(request.height);
  }
  // The background everywhere first: a window of another shape than the image leaves an
  // edge that nothing draws.
  run([&] {
    std::fill_n(static_cast<std::uint32_t*>(bits), std::size_t(width * height), request.whiteBackground ? 0xFFFFFFu : 0u);
  });
  const HGDIOBJ previous = SelectObject(dc, bitmap);
  CPQDwgCtrl::PrintOptions options;
  options.fitToPaper = 1;
  // The image's areas in the print settings' numbers.
  static constexpr int kPrintArea[] = {1, 2, 0};
  options.area = kPrintArea[std::clamp(request.area, 0, 2)];
  options.markups = request.withMarkups;
  options.blackAndWhite = request.whiteAndBlack;
  options.background = request.whiteBackground ? 0xFFFFFF : 0;
  const bool drawn = control.renderToDc(dc, RECT{0, 0, LONG(width), LONG(height)}, options);
  control.endPrinting();
  std::string why;
  if (drawn) {
    const std::string path = request.path.toStdString();
    run([&] {
      QvDecodedRaster raster;
      raster.width = std::uint32_t(width);
      raster.height = std::uint32_t(height);
      raster.bitsPerPixel = 32;
      raster.rowBytes = std::uint32_t(width * 4);
      // The section's rows lie bottom-up, as the raster's do.
      raster.pixels.resize(std::size_t(width * height * 4));
      std::memcpy(raster.pixels.data(), bits, raster.pixels.size());
      why = writeRasterFile(path, raster, request.format);
    });
  }
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  if (!drawn)
    return QStringLiteral("The drawing could not be drawn.");
  if (why.empty())
    return QString();
  return QStringLiteral("%1 could not be written: %2")
      .arg(QDir::toNativeSeparators(request.path), QString::fromStdString(why));
}
