#include "graphics/gi/QvGiRasterImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace {

std::uint32_t roundedRowBytes(std::uint32_t width, std::uint32_t bitsPerPixel, std::uint32_t alignment)
{
  const std::uint64_t bytes = (std::uint64_t(width) * bitsPerPixel + 7) / 8;
  const std::uint64_t rounded = (bytes + alignment - 1) / alignment * alignment;
  if (rounded > std::numeric_limits<std::uint32_t>::max())
    throw QvError(eOutOfMemory);
  return std::uint32_t(rounded);
}

std::uint32_t channel(std::uint32_t value, std::uint8_t shift, std::uint8_t bits)
{
  if (shift >= 32 || bits == 0)
    return 0;
  const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  return (value >> shift) & mask;
}

// Red, green and blue of a colour word with red in the low byte, weighted by how
// bright each looks.
std::uint32_t luminance(std::uint32_t color)
{
  return 30 * (color & 0xFF) + 59 * ((color >> 8) & 0xFF) + 11 * ((color >> 16) & 0xFF);
}

// Converted pixels beyond this many bytes are refused before anything is allocated.
constexpr std::uint64_t kMaxConvertedBytes = std::uint64_t(1) << 30;

// The resolution unit code of metres: decoders give dots per metre.
constexpr int kResolutionPerMeter = 3;

// A colour word with red in the low byte, each channel adjusted; alpha is kept.
std::uint32_t adjustedColor(std::uint32_t color, double brightness, double contrast, double fade,
                            std::uint32_t background)
{
  std::uint32_t result = color & 0xFF000000u;
  for (int shift : {0, 8, 16})
    result |= std::uint32_t(adjustedChannel(std::uint8_t(color >> shift), brightness, contrast, fade,
                                            std::uint8_t(background >> shift)))
              << shift;
  return result;
}

} // namespace

std::uint8_t adjustedChannel(std::uint8_t value, double brightness, double contrast, double fade,
                             std::uint8_t background)
{
  // Settings outside 0-100 act as their nearest end; contrast 100 is a step at mid grey.
  brightness = std::clamp(brightness, 0.0, 100.0);
  contrast = std::clamp(contrast, 0.0, 100.0);
  fade = std::clamp(fade, 0.0, 100.0);
  const double x = value / 255.0;
  double y;
  if (contrast >= 100.0)
    y = x > 0.5 ? 1.0 : x < 0.5 ? 0.0 : 0.5;
  else
    y = 0.5 + (x - 0.5) * std::tan(contrast * std::numbers::pi / 200.0);
  y = std::clamp(y + (brightness - 50.0) / 50.0, 0.0, 1.0);
  y += (background / 255.0 - y) * fade / 100.0;
  return std::uint8_t(std::lround(std::clamp(y, 0.0, 1.0) * 255.0));
}

QvSmartPtr<QvGiRasterImage> QvRasterConvertPE::convertImage(const QvGiRasterImage& source, double brightness,
                                                            double contrast, double fade, std::uint32_t background,
                                                            const QvGiRasterImage& target) const
{
  const std::uint32_t bpp = source.colorDepth();
  const std::uint32_t width = source.pixelWidth();
  const std::uint32_t height = source.pixelHeight();
  if (target.colorDepth() != bpp || target.pixelWidth() != width || target.pixelHeight() != height)
    throw QvError(eInvalidInput);
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    throw QvError(eInvalidInput);
  QvDecodedRaster raster;
  raster.width = width;
  raster.height = height;
  raster.bitsPerPixel = bpp;
  const std::uint32_t alignment = target.scanLinesAlignment() ? target.scanLinesAlignment() : 1;
  const std::uint32_t rowSize = roundedRowBytes(width, bpp, alignment);
  raster.rowBytes = rowSize;
  const std::uint32_t sourceRowSize = source.scanLineSize();
  // Sizes come from files: rows must hold their pixels and fit the cap.
  if (std::uint64_t(sourceRowSize) * 8 < std::uint64_t(width) * bpp)
    throw QvError(eInvalidInput);
  if (std::uint64_t(std::max(rowSize, sourceRowSize)) * height > kMaxConvertedBytes)
    throw QvError(eOutOfMemory);
  std::vector<std::uint8_t> copy;
  const std::uint8_t* rows = source.pixelsAddress();
  if (!rows) {
    copy.resize(std::size_t(sourceRowSize) * height);
    source.copyScanLines(copy.data(), 0, height);
    rows = copy.data();
  }
  raster.pixels.assign(std::size_t(rowSize) * height, 0);
  const std::size_t rowBytes = std::min(rowSize, sourceRowSize);
  for (std::uint32_t r = 0; r < height; ++r)
    std::memcpy(raster.pixels.data() + std::size_t(r) * rowSize, rows + std::size_t(r) * sourceRowSize, rowBytes);

  if (bpp <= 8) {
    // Indexed pixels stay; their colours change.
    const std::uint32_t count = std::min<std::uint32_t>(source.paletteCount(), 1u << bpp);
    for (std::uint32_t i = 0; i < count; ++i)
      raster.palette.push_back(adjustedColor(source.paletteEntry(i), brightness, contrast, fade, background));
    return QvRxObjectImpl<QvGiDecodedRasterImage>::createObject(std::move(raster), alignment);
  }
  // 16-bit pixels hold five bits a channel, red highest; the others blue, green, red bytes.
  const std::uint8_t bgRgb[] = {std::uint8_t(background >> 16), std::uint8_t(background >> 8),
                                std::uint8_t(background)};
  for (std::uint32_t r = 0; r < height; ++r) {
    std::uint8_t* row = raster.pixels.data() + std::size_t(r) * rowSize;
    for (std::uint32_t c = 0; c < width; ++c) {
      if (bpp == 16) {
        std::uint8_t* p = row + std::size_t(c) * 2;
        std::uint32_t value = p[0] | p[1] << 8;
        std::uint32_t out = value & 0x8000u;
        for (int k = 0; k < 3; ++k) {
          const int shift = 10 - 5 * k;
          const std::uint8_t channel8 = std::uint8_t(((value >> shift) & 0x1F) << 3);
          out |= std::uint32_t(adjustedChannel(channel8, brightness, contrast, fade, bgRgb[2 - k]) >> 3) << shift;
        }
        p[0] = std::uint8_t(out);
        p[1] = std::uint8_t(out >> 8);
        continue;
      }
      std::uint8_t* p = row + std::size_t(c) * (bpp / 8);
      for (int k = 0; k < 3; ++k)
        p[k] = adjustedChannel(p[k], brightness, contrast, fade, bgRgb[k]);
    }
  }
  return QvRxObjectImpl<QvGiDecodedRasterImage>::createObject(std::move(raster), alignment);
}

int QvGiDecodedRasterImage::resolutionInfo(double* xPerPixel, double* yPerPixel) const
{
  if (m_raster.dotsPerMeterX <= 0.0 || m_raster.dotsPerMeterY <= 0.0)
    return QvGiRasterImage::resolutionInfo(xPerPixel, yPerPixel);
  if (xPerPixel)
    *xPerPixel = m_raster.dotsPerMeterX;
  if (yPerPixel)
    *yPerPixel = m_raster.dotsPerMeterY;
  return kResolutionPerMeter;
}

std::uint32_t QvGiDecodedRasterImage::paletteEntry(std::uint32_t index) const
{
  if (index >= m_raster.palette.size())
    throw QvError_InvalidIndex();
  return m_raster.palette[index];
}

QvRxObjectPtr QvGiDecodedRasterImage::cloneObject() const
{
  const QvSmartPtr<QvGiRasterImageWrapper> copy = QvRxObjectImpl<QvGiRasterImageWrapper>::createObject();
  copy->setWrappedImage(this);
  return copy;
}

void QvGiDecodedRasterImage::copyScanLines(std::uint8_t* destination, std::uint32_t firstRow,
                                           std::uint32_t rowCount) const
{
  if (std::uint64_t(firstRow) + rowCount > m_raster.height)
    throw QvError_InvalidIndex();
  const std::size_t rowBytes = m_raster.rowBytes;
  if (rowCount)
    std::memcpy(destination, m_raster.pixels.data() + firstRow * rowBytes, rowCount * rowBytes);
}

QvSmartPtr<QvRasterConvertPE> QvRasterConvertPE::of(const QvGiRasterImage& image)
{
  static QvStaticRxObject<QvRasterConvertPE> builtIn;
  // Before the runtime registers the classes no extension can be found.
  QvRxClass* protocol = QvRasterConvertPE::classDescriptor();
  QvRxObject* registered = protocol && QvRxObject::classDescriptor() ? image.queryProtocol(protocol) : nullptr;
  if (registered)
    return QvSmartPtr<QvRasterConvertPE>::attachRaw(static_cast<QvRasterConvertPE*>(registered));
  return QvSmartPtr<QvRasterConvertPE>(static_cast<QvRasterConvertPE*>(&builtIn));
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

std::uint32_t QvGiRasterImage::copyPalette(std::uint8_t* destination) const
{
  const std::uint32_t count = paletteCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t entry = paletteEntry(i);
    for (int b = 0; b < 4; ++b)
      destination[4 * i + b] = std::uint8_t(entry >> (8 * b));
  }
  return count * 4;
}

QvGiPixelLayout QvGiRasterImage::pixelLayout() const
{
  return {0, 8, 8, 8, 16, 8, 24, 8, 32};
}

QvSmartPtr<QvGiRasterImage> QvGiRasterImageDesc::createObject(std::uint32_t width, std::uint32_t height, int units,
                                                              double xResolution, double yResolution)
{
  QvSmartPtr<QvGiRasterImageDesc> desc = QvRxObjectImpl<QvGiRasterImageDesc>::createObject();
  desc->setPixelWidth(width);
  desc->setPixelHeight(height);
  desc->setResolution(units, xResolution, yResolution);
  return QvSmartPtr<QvGiRasterImage>(desc);
}

QvSmartPtr<QvGiRasterImageDesc> QvGiRasterImageDesc::makeObject()
{
  return QvRxObjectImpl<QvGiRasterImageDesc>::createObject();
}

int QvGiRasterImageDesc::resolutionInfo(double* xPerPixel, double* yPerPixel) const
{
  if (xPerPixel)
    *xPerPixel = m_xResolution;
  if (yPerPixel)
    *yPerPixel = m_yResolution;
  return m_units;
}

std::uint32_t QvGiRasterImageDesc::paletteCount() const
{
  const std::int32_t bits = m_paletteLayout.bitsPerValue;
  return bits > 0 ? std::uint32_t(std::uint64_t(m_paletteBytes) * 8 / std::uint32_t(bits)) : 0;
}

std::uint32_t QvGiRasterImageDesc::paletteEntry(std::uint32_t index) const
{
  if (index >= paletteCount() || !m_paletteData)
    throw QvError_InvalidIndex();
  const std::uint64_t offset = std::uint64_t(index) * std::uint32_t(m_paletteLayout.bitsPerValue) / 8;
  // Entries narrower than a word read only the bytes the palette holds.
  std::uint8_t bytes[4] = {};
  std::memcpy(bytes, m_paletteData + offset, std::min<std::uint64_t>(4, m_paletteBytes - offset));
  const std::uint32_t word = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
  const QvGiPixelLayout& l = m_paletteLayout;
  return channel(word, l.redShift, l.redBits) | channel(word, l.greenShift, l.greenBits) << 8 |
         channel(word, l.blueShift, l.blueBits) << 16 | channel(word, l.alphaShift, l.alphaBits) << 24;
}

std::uint32_t QvGiRasterImageDesc::copyPalette(std::uint8_t* destination) const
{
  if (m_paletteData && m_paletteBytes)
    std::memcpy(destination, m_paletteData, m_paletteBytes);
  return m_paletteData ? m_paletteBytes : 0;
}

void QvGiRasterImageDesc::copyScanLines(std::uint8_t*, std::uint32_t, std::uint32_t) const
{
  throw QvError(eNotApplicable);
}

QvRxObjectPtr QvGiRasterImageDesc::cloneObject() const
{
  return QvRxObjectPtr(QvRxObjectImpl<QvGiRasterImageDesc>::createObject(*this));
}

void QvGiRasterImageDesc::setResolution(int units, double xResolution, double yResolution)
{
  m_units = units;
  m_xResolution = xResolution;
  m_yResolution = yResolution;
}

void QvGiRasterImageDesc::setPalette(const std::uint8_t* data, std::uint32_t byteCount, const QvGiPixelLayout& layout)
{
  m_paletteData = data;
  m_paletteBytes = byteCount;
  m_paletteLayout = layout;
}

void QvGiRasterImageWrapper::setWrappedImage(const QvGiRasterImage* image)
{
  m_wrapped.assignObject(const_cast<QvGiRasterImage*>(image));
}

const QvGiRasterImage& QvGiRasterImageWrapper::wrapped() const
{
  if (!m_wrapped)
    throw QvError(eNotApplicable);
  return *m_wrapped;
}

int QvGiBitonalRasterTransformer::setWrappedImage(const QvGiRasterImage* image, std::uint32_t firstColor,
                                                  std::uint32_t secondColor, bool makeTransparent)
{
  QvGiRasterImageWrapper::setWrappedImage(image);
  if (!image || image->paletteCount() != 2)
    throw QvError(eNotApplicable);
  const int darker = luminance(image->paletteEntry(0)) <= luminance(image->paletteEntry(1)) ? 0 : 1;
  const int second = 1 - darker;
  setEntry(darker, firstColor);
  setEntry(second, secondColor);
  if (makeTransparent)
    m_transparentIndex = second;
  return second;
}

std::uint32_t QvGiBitonalRasterTransformer::paletteEntry(std::uint32_t index) const
{
  if (index >= 2)
    throw QvError_InvalidIndex();
  const std::uint8_t* e = m_entries[index];
  return e[2] | e[1] << 8 | std::uint32_t(e[0]) << 16;
}

std::uint32_t QvGiBitonalRasterTransformer::copyPalette(std::uint8_t* destination) const
{
  std::memcpy(destination, m_entries, sizeof m_entries);
  return sizeof m_entries;
}

void QvGiBitonalRasterTransformer::setEntry(int index, std::uint32_t color)
{
  m_entries[index][0] = std::uint8_t(color >> 16);
  m_entries[index][1] = std::uint8_t(color >> 8);
  m_entries[index][2] = std::uint8_t(color);
  m_entries[index][3] = 0;
}

std::uint32_t scanLineBytes(std::uint32_t width, std::uint32_t bitsPerPixel)
{
  return roundedRowBytes(width, bitsPerPixel, 4);
}
