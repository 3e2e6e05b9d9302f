#include "graphics/gs/gdi/DibRasterImage.h"

#include "runtime/QvError.h"

#include <cstring>
#include <utility>

namespace {

class RasterImagePropDesc : public QvRxPropDesc
{
public:
  QvString propertyName() const override { return QvString(u"RasterImage"); }
  QvRxObjectPtr readValue(QvRxObject* object) const override
  {
    auto* image = dynamic_cast<DibRasterImage*>(object);
    if (!image)
      throw QvError(eNotThatKindOfClass);
    QvSmartPtr<QvRxVariant> value = QvRxObjectImpl<QvRxVariant>::createObject();
    value->storeObject(static_cast<QvGiRasterImage*>(image));
    return QvRxObjectPtr(static_cast<QvRxObject*>(value.get()));
  }
  void writeValue(QvRxObject*, const QvRxObject* value) const override
  {
    const auto* variant = dynamic_cast<const QvVariant*>(value);
    if (!variant)
      throw QvError(eInvalidInput);
    if (!dynamic_cast<const QvGiRasterImage*>(variant->readObject().get()))
      throw QvError(eNotThatKindOfClass);
  }
};

} // namespace

std::uint32_t DibRasterImage::paletteEntry(std::uint32_t index) const
{
  const QvArray<std::uint8_t>& table = m_dib.colorTable();
  if (index >= table.length() / 4)
    throw QvError_InvalidIndex();
  const std::uint8_t* entry = table.dataOrNull() + 4 * index;
  return std::uint32_t(entry[2]) | std::uint32_t(entry[1]) << 8 | std::uint32_t(entry[0]) << 16 |
         std::uint32_t(entry[3]) << 24;
}

std::uint32_t DibRasterImage::copyPalette(std::uint8_t* destination) const
{
  const QvArray<std::uint8_t>& table = m_dib.colorTable();
  if (table.length() != 0)
    std::memcpy(destination, table.dataOrNull(), table.length());
  return table.length();
}

QvGiPixelLayout DibRasterImage::pixelLayout() const
{
  QvGiPixelLayout layout;
  layout.redShift = 16;
  layout.redBits = 8;
  layout.greenShift = 8;
  layout.greenBits = 8;
  layout.blueShift = 0;
  layout.blueBits = 8;
  layout.bitsPerValue = 24;
  return layout;
}

GsDeviceRect DibRasterImage::bitmapOutputRect(const GsDeviceRect& rect)
{
  GsDeviceRect flipped = rect;
  if (flipped.y2 > flipped.y1)
    std::swap(flipped.y1, flipped.y2);
  return flipped;
}

void DibRasterImage::describeRasterImageProperty(QvRxDictionary& descriptions)
{
  const QvSmartPtr<QvRxPropDesc> rasterImage(QvRxObjectImpl<RasterImagePropDesc>::createObject());
  descriptions.setItem(QvString(u"RasterImage"), rasterImage.get());
}
