#include "graphics/gi/QvGiRasterImage.h"

#include <algorithm>
#include <cstring>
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

} // namespace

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
