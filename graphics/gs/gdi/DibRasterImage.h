#pragma once
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gs/ExGsWin32Device.h"
#include "graphics/gs/gdi/DibSection.h"
#include "graphics/gs/QvGsDevice.h"
#include "graphics/gs/QvRxDispatchImpl.h"

#include <cstdint>

// The largest output width or height a device makes a bitmap for; larger outputs get no
// back buffer and no DIB section.
inline constexpr std::int64_t kMaxGdiOutputSide = 1 << 16;
// An output side as a bitmap side: 0 past kMaxGdiOutputSide.
inline int cappedGdiOutputSide(std::int64_t side)
{
  return side <= kMaxGdiOutputSide ? int(side) : 0;
}

// The picture of a bitmap device as a raster image: every answer is read from the device's
// DIB section at the moment of the call.
class DibRasterImage : public QvGiRasterImage
{
public:
  const DibSection& dibSection() const { return m_dib; }

  std::uint32_t pixelWidth() const override { return std::uint32_t(m_dib.width()); }
  std::uint32_t pixelHeight() const override { return std::uint32_t(m_dib.height()); }
  std::uint32_t colorDepth() const override { return std::uint32_t(m_dib.bitsPerPixel()); }
  std::uint32_t scanLinesAlignment() const override { return 4; }
  std::uint32_t scanLineSize() const override { return m_dib.scanLineSize(); }
  std::uint32_t paletteCount() const override { return paletteByteCount() / 4; }
  // The colour-table entry as red, green, blue and flags from the low byte up.
  std::uint32_t paletteEntry(std::uint32_t index) const override;
  std::uint32_t paletteByteCount() const override { return m_dib.colorTable().length(); }
  std::uint32_t copyPalette(std::uint8_t* destination) const override;
  // 24-bit pixels, red at bit 16, whatever the depth.
  QvGiPixelLayout pixelLayout() const override;
  const std::uint8_t* pixelsAddress() const override { return static_cast<const std::uint8_t*>(m_dib.bits()); }
  void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const override
  {
    m_dib.copyScanLines(destination, firstRow, rowCount);
  }

  // The output rectangle of a bitmap device: the first corner always carries the larger y.
  static GsDeviceRect bitmapOutputRect(const GsDeviceRect& rect);
  // "RasterImage": the device read as its raster image; a write is checked and changes
  // nothing.
  static void describeRasterImageProperty(QvRxDictionary& descriptions);

protected:
  DibSection m_dib;
};

// "RasterImage", then "BitPerPixel": the DIB section's depth read, a write stored as the
// device's colour depth (palette mode below 16 bits).
template <class Device>
void describeBitmapProperties(QvRxDictionary& descriptions)
{
  DibRasterImage::describeRasterImageProperty(descriptions);
  addFieldProperty<Device, std::int32_t>(
      descriptions, u"BitPerPixel", [](const Device& d) { return d.dibSection().bitsPerPixel(); },
      [](Device& d, std::int32_t bits) { d.setColorDepth(bits); });
}

// A GDI device drawing into a DIB section of its own whose size follows the output
// rectangle and whose depth is "BitPerPixel"; the picture is offered as a raster image.
// Level is the device level of a GDI module, finished here for its bitmap device.
template <class Level>
class GdiBitmapDevice : public DibRasterImage, public Level
{
public:
  ~GdiBitmapDevice() override
  {
    // The palette goes back before the DIB section's DC does.
    ExGsWin32Device::releaseContext();
  }
  // One count for all of the object's sides, kept by the layer that finishes the class.
  int retain() const override = 0;
  int releaseRef() const override = 0;
  int referenceCount() const override = 0;

  // The DIB section is made for the output (an output too large for a bitmap is refused
  // as a size below 1 is), then the level draws the frame.
  void updateViews() override
  {
    m_dib.create(cappedGdiOutputSide(this->outputRect().width()), cappedGdiOutputSide(this->outputRect().height()),
                 this->storedColorDepth());
    Level::updateViews();
  }
  // The first corner always carries the larger y.
  void setOutputRect(const GsDeviceRect& rect) override { Level::setOutputRect(bitmapOutputRect(rect)); }

  QvSmartPtr<QvRxDictionary> propertyDescriptions() const override { return Level::descriptionsOf(*this); }
  // The window properties, then "RasterImage" and "BitPerPixel".
  void describeProperties(QvRxDictionary& descriptions) const override
  {
    QvCommonDeviceProps::describeWindowProperties(descriptions);
    describeBitmapProperties<GdiBitmapDevice>(descriptions);
  }
  std::int32_t deviceColorDepth() const override { return this->storedColorDepth(); }
  bool screenDeviceFlag() const override { return false; }
  // The DIB section's DC is the device's; the palette made for it becomes its colour table.
  void createContext() override
  {
    ExGsWin32Device::releaseContext();
    this->setWindowDc(m_dib.dc());
    Level::createContext();
    if (this->gdiPalette())
      m_dib.setPalette(this->gdiPalette());
  }
};
