#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"

#include "graphics/gi/QvGiContext.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiObject.h"

#include <algorithm>
#include <cstring>

namespace {

int cappedSide(std::int64_t side)
{
  return side <= kMaxGdiOutputSide ? int(side) : 0;
}

// "RasterImage": reads the device as its raster image; a write is checked and changes
// nothing.
class RasterImagePropDesc : public QvRxPropDesc
{
public:
  QvString propertyName() const override { return QvString(u"RasterImage"); }
  QvRxObjectPtr readValue(QvRxObject* object) const override
  {
    auto* device = dynamic_cast<ExGsGDIBitmapVectorizeDevice*>(object);
    if (!device)
      throw QvError(eNotThatKindOfClass);
    QvSmartPtr<QvRxVariant> value = QvRxObjectImpl<QvRxVariant>::createObject();
    value->storeObject(static_cast<QvGiRasterImage*>(device));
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

void ExGsGDISimpleVectorizeDevice::setOutputRect(const GsDeviceRect& rect)
{
  ExGiGDIGeometry::setOutputRect(rect.x1, rect.y1, rect.x2, rect.y2);
  QvGsBaseVectorizeDevice::setOutputRect(rect);
}

void ExGsGDISimpleVectorizeDevice::setPalette(const std::uint32_t* colors, std::uint32_t count)
{
  QvGsBaseVectorizeDevice::setPalette(colors, count);
  const std::vector<std::uint32_t>& held = palette();
  // The geometry counts its entries in 16 bits.
  ExGiGDIGeometry::setPalette(held.empty() ? nullptr : held.data(),
                              std::uint16_t(std::min<std::size_t>(held.size(), 0xFFFF)));
}

ExGsGDIVectorizeDevice::~ExGsGDIVectorizeDevice()
{
  releaseBackBuffer();
}

QvSmartPtr<QvRxDictionary> ExGsGDIVectorizeDevice::propertyDictionary() const
{
  return QvSmartPtr<QvRxDictionary>(const_cast<QvRxDictionary*>(static_cast<const QvRxDictionary*>(this)));
}

void ExGsGDIVectorizeDevice::describeProperties(QvRxDictionary& descriptions) const
{
  describeWindowProperties(descriptions);
  addFieldProperty<ExGsGDIVectorizeDevice, bool>(
      descriptions, u"ClearScreen", [](const ExGsGDIVectorizeDevice& d) { return d.clearScreen(); },
      [](ExGsGDIVectorizeDevice& d, bool on) { d.setClearScreen(on); });
  addFieldProperty<ExGsGDIVectorizeDevice, bool>(
      descriptions, u"EnableSoftwareHLR", [](const ExGsGDIVectorizeDevice& d) { return d.softwareHLR(); },
      [](ExGsGDIVectorizeDevice& d, bool on) { d.setSoftwareHLR(on); });
}

void ExGsGDIVectorizeDevice::updateViews()
{
  if (!m_contextReady)
    createContext();
  prepareFrame();
  if (!doubleBufferEnabled())
    invalidateAll();
  QvGsBaseVectorizeDevice::updateViews();
  finishFrame();
}

void ExGsGDIVectorizeDevice::setOutputRect(const GsDeviceRect& rect)
{
  ExGsGDISimpleVectorizeDevice::setOutputRect(rect);
  if (!m_backBuffer)
    return;
  const HBITMAP replacement = makeBackBufferBitmap();
  if (!replacement) {
    // No bitmap of the new size: from now on the frames go straight to the device context.
    releaseBackBuffer();
    m_drawingDc = windowDc();
    return;
  }
  SelectObject(m_memoryDc, replacement);
  DeleteObject(m_backBuffer);
  m_backBuffer = replacement;
  setBackBufferOrigin();
}

void ExGsGDIVectorizeDevice::createContext()
{
  setPaletteMode(storedColorDepth() < 16);
  makePalette(palette());
  createBackBuffer();
  m_contextReady = true;
}

void ExGsGDIVectorizeDevice::prepareFrame()
{
  ExGiGDIGeometry::setColor(background());
  beginFrame(m_drawingDc);
  ExGiGDIGeometry::setDrawSelection(selectionDrawing());
  ExGiGDIGeometry::setDrawDragging(draggingDrawing());
}

void ExGsGDIVectorizeDevice::finishFrame()
{
  endFrame();
  presentBackBuffer();
}

int ExGsGDIVectorizeDevice::cappedOutputWidth() const
{
  return cappedSide(outputRect().width());
}

int ExGsGDIVectorizeDevice::cappedOutputHeight() const
{
  return cappedSide(outputRect().height());
}

HBITMAP ExGsGDIVectorizeDevice::makeBackBufferBitmap() const
{
  const int width = cappedOutputWidth();
  const int height = cappedOutputHeight();
  if (width < 1 || height < 1)
    return 0;
  return CreateCompatibleBitmap(windowDc(), width, height);
}

void ExGsGDIVectorizeDevice::setBackBufferOrigin()
{
  const GsDeviceRect& rect = outputRect();
  SetWindowOrgEx(m_memoryDc, std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), nullptr);
}

void ExGsGDIVectorizeDevice::createBackBuffer()
{
  const QvGiContext* context = drawingContext();
  if (doubleBufferEnabled() && !(context && context->isPlotGeneration())) {
    m_memoryDc = CreateCompatibleDC(windowDc());
    if (m_memoryDc) {
      m_backBuffer = makeBackBufferBitmap();
      if (m_backBuffer) {
        m_previousBitmap = SelectObject(m_memoryDc, m_backBuffer);
        setBackBufferOrigin();
      } else {
        DeleteDC(m_memoryDc);
        m_memoryDc = 0;
      }
    }
  }
  m_drawingDc = m_memoryDc ? m_memoryDc : windowDc();
}

void ExGsGDIVectorizeDevice::presentBackBuffer()
{
  if (!m_backBuffer)
    return;
  const QvGiContext* context = drawingContext();
  if (context && context->isAborted())
    return;
  const GsDeviceRect& rect = outputRect();
  SetWindowOrgEx(m_memoryDc, 0, 0, nullptr);
  BitBlt(windowDc(), std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), cappedOutputWidth(),
         cappedOutputHeight(), m_memoryDc, 0, 0, SRCCOPY);
  setBackBufferOrigin();
}

void ExGsGDIVectorizeDevice::releaseBackBuffer()
{
  if (m_backBuffer) {
    SelectObject(m_memoryDc, m_previousBitmap);
    DeleteObject(m_backBuffer);
    DeleteDC(m_memoryDc);
    m_backBuffer = 0;
    m_memoryDc = 0;
    m_previousBitmap = 0;
  }
  m_drawingDc = 0;
}

// Bitmap device.

ExGsGDIBitmapVectorizeDevice::~ExGsGDIBitmapVectorizeDevice()
{
  ExGsWin32Device::releaseContext();
}

void ExGsGDIBitmapVectorizeDevice::describeProperties(QvRxDictionary& descriptions) const
{
  describeWindowProperties(descriptions);
  const QvSmartPtr<QvRxPropDesc> rasterImage(QvRxObjectImpl<RasterImagePropDesc>::createObject());
  descriptions.setItem(QvString(u"RasterImage"), rasterImage.get());
  addFieldProperty<ExGsGDIBitmapVectorizeDevice, std::int32_t>(
      descriptions, u"BitPerPixel", [](const ExGsGDIBitmapVectorizeDevice& d) { return d.m_dib.bitsPerPixel(); },
      [](ExGsGDIBitmapVectorizeDevice& d, std::int32_t bits) { d.setColorDepth(bits); });
}

void ExGsGDIBitmapVectorizeDevice::updateViews()
{
  const int width = cappedOutputWidth();
  const int height = cappedOutputHeight();
  // An output too large for a bitmap is refused as a size below 1 is.
  m_dib.create(width, height, storedColorDepth());
  ExGsGDIVectorizeDevice::updateViews();
}

void ExGsGDIBitmapVectorizeDevice::setOutputRect(const GsDeviceRect& rect)
{
  GsDeviceRect flipped = rect;
  if (flipped.y2 > flipped.y1)
    std::swap(flipped.y1, flipped.y2);
  ExGsGDIVectorizeDevice::setOutputRect(flipped);
}

void ExGsGDIBitmapVectorizeDevice::createContext()
{
  ExGsWin32Device::releaseContext();
  setWindowDc(m_dib.dc());
  ExGsGDIVectorizeDevice::createContext();
  if (gdiPalette())
    m_dib.setPalette(gdiPalette());
}

std::uint32_t ExGsGDIBitmapVectorizeDevice::paletteEntry(std::uint32_t index) const
{
  const QvArray<std::uint8_t>& table = m_dib.colorTable();
  if (index >= table.length() / 4)
    throw QvError_InvalidIndex();
  const std::uint8_t* entry = table.dataOrNull() + 4 * index;
  return std::uint32_t(entry[2]) | std::uint32_t(entry[1]) << 8 | std::uint32_t(entry[0]) << 16 |
         std::uint32_t(entry[3]) << 24;
}

std::uint32_t ExGsGDIBitmapVectorizeDevice::copyPalette(std::uint8_t* destination) const
{
  const QvArray<std::uint8_t>& table = m_dib.colorTable();
  if (table.length() != 0)
    std::memcpy(destination, table.dataOrNull(), table.length());
  return table.length();
}

QvGiPixelLayout ExGsGDIBitmapVectorizeDevice::pixelLayout() const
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
