#pragma once
#include "platform/QvRasterDecoder.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

// How a 32-bit colour value is laid out: a value v decodes as
// red = (v >> redShift) & (2^redBits - 1), and likewise for the others.
struct QvGiPixelLayout
{
  std::uint8_t redShift = 0;
  std::uint8_t redBits = 0;
  std::uint8_t greenShift = 0;
  std::uint8_t greenBits = 0;
  std::uint8_t blueShift = 0;
  std::uint8_t blueBits = 0;
  std::uint8_t alphaShift = 0;
  std::uint8_t alphaBits = 0;
  std::int32_t bitsPerValue = 0;
};

// A raster image as the graphics system reads it.
class QvGiRasterImage : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiRasterImage);

  virtual std::uint32_t pixelWidth() const = 0;
  virtual std::uint32_t pixelHeight() const = 0;
  virtual std::uint32_t colorDepth() const = 0;
  // Rows start at multiples of this many bytes; 0 counts as 1.
  virtual std::uint32_t scanLinesAlignment() const = 0;

  // Bytes per row: the bits of a row rounded up to whole bytes, then up to the
  // alignment. A row beyond 32 bits throws eOutOfMemory.
  virtual std::uint32_t scanLineSize() const;
  // Stores 0 through both pointers and returns 0: no resolution is known. Otherwise
  // the result is the units the resolution is given in.
  virtual int resolutionInfo(double* xPerPixel, double* yPerPixel) const;

  // The palette of an image of 8 bits per pixel or fewer; entries hold red in bits
  // 0-7, green in 8-15, blue in 16-23 and alpha in 24-31. None by default.
  virtual std::uint32_t paletteCount() const { return 0; }
  virtual std::uint32_t paletteEntry(std::uint32_t index) const { throw QvError_InvalidIndex(); }
  // The palette index drawn transparent, -1 for none.
  virtual std::int32_t transparentIndex() const { return -1; }
  // The size of the palette data: by default four bytes an entry, laid out as
  // pixelLayout says.
  virtual std::uint32_t paletteByteCount() const { return paletteCount() * 4; }
  // Copies paletteByteCount bytes of palette data; returns their count.
  virtual std::uint32_t copyPalette(std::uint8_t* destination) const;
  // The layout of the colour values the image exposes: of its palette entries when it
  // has a palette, of its pixels otherwise. By default that of paletteEntry words.
  virtual QvGiPixelLayout pixelLayout() const;
  // The first row of pixels in memory, or null when the image keeps none to share.
  virtual const std::uint8_t* pixelsAddress() const { return nullptr; }
  // Copies rowCount rows of scanLineSize bytes each, from row firstRow on, in the
  // layout of a device-independent bitmap: row 0 is the bottom row; pixels below 8
  // bits are packed from the most significant bit; 24-bit pixels hold blue, green and
  // red bytes, 32-bit pixels blue, green, red and alpha. Rows past the image throw
  // QvError_InvalidIndex; an image without pixels of its own throws eNotApplicable.
  virtual void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const
  {
    throw QvError(eNotApplicable);
  }
};

// A description of an image (size, depth, resolution, palette) without pixels. The
// palette data is not owned: its creator keeps it alive.
class QvGiRasterImageDesc : public QvGiRasterImage
{
public:
  // A description of the given size and resolution, the rest as at construction.
  static QvSmartPtr<QvGiRasterImage> createObject(std::uint32_t width, std::uint32_t height, int units,
                                                  double xResolution, double yResolution);
  // An empty description, to be filled by the setters.
  static QvSmartPtr<QvGiRasterImageDesc> makeObject();

  std::uint32_t pixelWidth() const override { return m_width; }
  std::uint32_t pixelHeight() const override { return m_height; }
  std::uint32_t colorDepth() const override { return m_bitsPerPixel; }
  std::uint32_t scanLinesAlignment() const override { return m_rowAlignment; }
  // No pixels, so no rows.
  std::uint32_t scanLineSize() const override { return 0; }
  int resolutionInfo(double* xPerPixel, double* yPerPixel) const override;
  // Palette bytes × 8 ÷ bits per entry.
  std::uint32_t paletteCount() const override;
  // Reads the entry's word by the palette layout; an index past the palette throws
  // QvError_InvalidIndex.
  std::uint32_t paletteEntry(std::uint32_t index) const override;
  std::uint32_t paletteByteCount() const override { return m_paletteBytes; }
  std::uint32_t copyPalette(std::uint8_t* destination) const override;
  QvGiPixelLayout pixelLayout() const override { return m_paletteLayout; }
  // Throws eNotApplicable: a description has no pixels.
  void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const override;
  // A new description with every member copied; the palette data is shared.
  QvRxObjectPtr cloneObject() const override;

  void setPixelWidth(std::uint32_t width) { m_width = width; }
  void setPixelHeight(std::uint32_t height) { m_height = height; }
  void setColorDepth(std::uint32_t bitsPerPixel) { m_bitsPerPixel = bitsPerPixel; }
  void setScanLinesAlignment(std::uint32_t alignment) { m_rowAlignment = alignment; }
  void setResolution(int units, double xResolution, double yResolution);
  // Entries of layout.bitsPerValue bits each, byteCount bytes in all.
  void setPalette(const std::uint8_t* data, std::uint32_t byteCount, const QvGiPixelLayout& layout);

private:
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
  std::uint32_t m_bitsPerPixel = 0;
  std::uint32_t m_paletteBytes = 0;
  std::uint32_t m_rowAlignment = 1;
  QvGiPixelLayout m_paletteLayout;
  int m_units = 0;
  double m_xResolution = 0.0;
  double m_yResolution = 0.0;
  const std::uint8_t* m_paletteData = nullptr;
};

// Answers every query from the image it holds, except the transparent index, which
// stays -1. Without an image every query throws eNotApplicable.
class QvGiRasterImageWrapper : public QvGiRasterImage
{
public:
  void setWrappedImage(const QvGiRasterImage* image);
  const QvGiRasterImage* wrappedImage() const { return m_wrapped.get(); }

  std::uint32_t pixelWidth() const override { return wrapped().pixelWidth(); }
  std::uint32_t pixelHeight() const override { return wrapped().pixelHeight(); }
  std::uint32_t colorDepth() const override { return wrapped().colorDepth(); }
  std::uint32_t scanLinesAlignment() const override { return wrapped().scanLinesAlignment(); }
  std::uint32_t scanLineSize() const override { return wrapped().scanLineSize(); }
  int resolutionInfo(double* xPerPixel, double* yPerPixel) const override
  {
    return wrapped().resolutionInfo(xPerPixel, yPerPixel);
  }
  std::uint32_t paletteCount() const override { return wrapped().paletteCount(); }
  std::uint32_t paletteEntry(std::uint32_t index) const override { return wrapped().paletteEntry(index); }
  std::uint32_t paletteByteCount() const override { return wrapped().paletteByteCount(); }
  std::uint32_t copyPalette(std::uint8_t* destination) const override { return wrapped().copyPalette(destination); }
  QvGiPixelLayout pixelLayout() const override { return wrapped().pixelLayout(); }
  const std::uint8_t* pixelsAddress() const override { return wrapped().pixelsAddress(); }
  void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const override
  {
    wrapped().copyScanLines(destination, firstRow, rowCount);
  }

protected:
  const QvGiRasterImage& wrapped() const;

private:
  QvSmartPtr<QvGiRasterImage> m_wrapped;
};

// Presents a two-colour image with a palette of two chosen colours, so that a
// black-and-white image draws in the entity's colours, optionally with one of them
// transparent.
class QvGiBitonalRasterTransformer : public QvGiRasterImageWrapper
{
public:
  // Holds the image; its darker palette entry (entry 0 on a tie) takes the first
  // colour, the other the second. With makeTransparent the entry of the second colour
  // becomes the transparent index. Returns that entry's index. An image without
  // exactly two palette entries throws eNotApplicable and stays held.
  int setWrappedImage(const QvGiRasterImage* image, std::uint32_t firstColor, std::uint32_t secondColor,
                      bool makeTransparent);

  std::uint32_t paletteCount() const override { return 2; }
  std::int32_t transparentIndex() const override { return m_transparentIndex; }
  std::uint32_t paletteEntry(std::uint32_t index) const override;
  std::uint32_t paletteByteCount() const override { return sizeof m_entries; }
  std::uint32_t copyPalette(std::uint8_t* destination) const override;
  // The entries are stored blue, green, red, 0 as in a device-independent bitmap.
  QvGiPixelLayout pixelLayout() const override { return {16, 8, 8, 8, 0, 8, 24, 8, 32}; }

private:
  void setEntry(int index, std::uint32_t color);

  std::uint8_t m_entries[2][4] = {};
  std::int32_t m_transparentIndex = -1;
};

// An image held in memory: rows of rowBytes bytes, bottom row first, starting at
// multiples of the alignment; the resolution in dots per metre when the raster gives
// one.
class QvGiDecodedRasterImage : public QvGiRasterImage
{
public:
  explicit QvGiDecodedRasterImage(QvDecodedRaster&& raster, std::uint32_t alignment = 4)
      : m_raster(std::move(raster))
      , m_alignment(alignment)
  {
  }

  std::uint32_t pixelWidth() const override { return m_raster.width; }
  std::uint32_t pixelHeight() const override { return m_raster.height; }
  std::uint32_t colorDepth() const override { return m_raster.bitsPerPixel; }
  std::uint32_t scanLinesAlignment() const override { return m_alignment; }
  int resolutionInfo(double* xPerPixel, double* yPerPixel) const override;
  std::uint32_t paletteCount() const override { return std::uint32_t(m_raster.palette.size()); }
  // An index past the palette throws QvError_InvalidIndex.
  std::uint32_t paletteEntry(std::uint32_t index) const override;
  const std::uint8_t* pixelsAddress() const override { return m_raster.pixels.data(); }
  // Rows past the image throw QvError_InvalidIndex.
  void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const override;
  // The image never changes: a copy is a wrapper that holds it and shares its pixels.
  QvRxObjectPtr cloneObject() const override;

private:
  QvDecodedRaster m_raster;
  std::uint32_t m_alignment;
};

// The protocol extension through which raster images are converted. The built-in
// conversion adjusts brightness, contrast and fade; each colour channel x in [0, 1]
// becomes, with b, c and f the three settings in [0, 100] and g the background's
// channel:
//   y = clamp(0.5 + (x - 0.5) * tan(c * pi / 200) + (b - 50) / 50, 0, 1)
//   result = y + (g - y) * f / 100
// so 50, 50 and 0 keep every pixel, brightness 100 gives white and 0 black, contrast
// 0 gives mid grey and 100 splits at mid grey, and fade 100 gives the background.
// Images of 8 bits per pixel or fewer keep their pixels and adjust their palette.
class QvRasterConvertPE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRasterConvertPE);

  // A new image of target's width, height, depth and alignment holding source's
  // pixels adjusted; background is a colour word with red in the low byte. A source
  // whose description differs from target, or whose rows are shorter than their
  // pixels, throws eInvalidInput; more than 1 GiB of pixels throws eOutOfMemory.
  virtual QvSmartPtr<QvGiRasterImage> convertImage(const QvGiRasterImage& source, double brightness, double contrast,
                                                   double fade, std::uint32_t background,
                                                   const QvGiRasterImage& target) const;

  // The extension registered for the image's class, or else the built-in one.
  static QvSmartPtr<QvRasterConvertPE> of(const QvGiRasterImage& image);
};

// One colour channel of 0-255 adjusted as QvRasterConvertPE describes.
std::uint8_t adjustedChannel(std::uint8_t value, double brightness, double contrast, double fade,
                             std::uint8_t background);

// Bytes per row of a device-independent bitmap: whole bytes, rounded up to a multiple
// of 4. A row beyond 32 bits throws eOutOfMemory.
std::uint32_t scanLineBytes(std::uint32_t width, std::uint32_t bitsPerPixel);
