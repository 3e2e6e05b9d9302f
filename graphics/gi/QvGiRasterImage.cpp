#include "graphics/gi/QvGiRasterImage.h"

#include <limits>

namespace {

std::uint32_t roundedRowBytes(std::uint32_t width, std::uint32_t bitsPerPixel, std::uint32_t alignment)
{
  const std::uint64_t bytes = (std::uint64_t(width) * bitsPerPixel + 7) / 8;
  const std::uint64_t rounded = (bytes + alignment - 1) / alignment * alignment;
  if (rounded > std::numeric_limits<std::uint32_t>::max())
    throw QvError(eOutOfMemory);
  return std::uint32_t(rounded);
}

}

QV_DEFINE_RTTI_MEMBERS(QvGiRasterImage, QvRxObject, u"QvGiRasterImage")
QV_DEFINE_RTTI_MEMBERS(QvRasterConvertPE, QvRxObject, u"QvRasterConvertPE")

std::uint32_t QvGiRasterImage::scanLineSize() const
{
  const std::uint32_t alignment = scanLinesAlignment();
  return roundedRowBytes(pixelWidth(), colorDepth(), alignment ? alignment : 1);
}

int QvGiRasterImage::resolutionInfo(double* xPerPixel, double* yPerPixel) const
{
  if (xPerPixel)
    *xPerPixel = 0.0;
  if (yPerPixel)
    *yPerPixel = 0.0;
  return 0;
}

std::uint32_t scanLineBytes(std::uint32_t width, std::uint32_t bitsPerPixel)
{
  return roundedRowBytes(width, bitsPerPixel, 4);
}
